#include "shell/TimeZone.h"

#include <QByteArray>
#include <QtGlobal>

namespace vm {

void ReadTimeZoneOnce() {
#ifdef Q_OS_UNIX
  // An empty TZ means UTC and is kept as it is.
  if (!qEnvironmentVariableIsSet("TZ")) qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
#endif
}

}  // namespace vm
