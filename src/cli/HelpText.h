#pragma once
// What --help prints, and the manual page made from the same text.
#include <QString>

namespace vm::cli {

QString HelpText();
QString ManPage(const QString& version);

}  // namespace vm::cli
