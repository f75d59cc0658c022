#include "shell/ProgramIcon.h"

#include "shell/FileTests.h"

namespace vm {

QIcon ProgramIcon() {
  // Built on the first call only, from the PNG sizes found then; missing sizes are skipped, and
  // with none the icon is null.
  static const QIcon icon = [] {
    QIcon loaded;
    for (const int size : {32, 48, 128, 256}) {
      const QString file = ProgramFile(QStringLiteral("icons/vellumark-%1.png").arg(size));
      if (PathExists(file)) loaded.addFile(file, QSize(size, size));
    }
    return loaded;
  }();
  return icon;
}

}  // namespace vm
