#pragma once
// Why a small file of ours cannot be read or written, in words a user can act
// on. QSettings only says "access error"; the file system knows more.
#include <QString>

namespace vm {

// Looks at the file, its folders and its disk, and names the first obstacle
// found, for example "the folder /x cannot be written (permission denied)".
QString WhyStoreFails(const QString& file);

}  // namespace vm
