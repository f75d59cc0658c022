#include "gui/ProgramIcon.h"

#include "shell/FileTests.h"

namespace vm {

QIcon ProgramIcon() {
  // Four pictures of one design beside the executable: 32 pixels with 24-bit
  // colour, 48, 128 and 256 pixels with an alpha channel.
  QIcon icon;
  for (const int size : {32, 48, 128, 256}) {
    const QString file = ProgramFile(QStringLiteral("icons/vellumark-%1.png").arg(size));
    if (PathExists(file)) icon.addFile(file, QSize(size, size));
  }
  return icon;
}

}  // namespace vm
