#pragma once
// Spreadsheet tables written by hand, as a program other than ours might
// write them: the rows' XML as given, in a package of its own.
#include <QByteArray>

namespace vm::cli::test {

// A package whose content.xml holds one sheet with these table:table-row
// elements.
QByteArray HandmadeSheet(const QByteArray& rowsXml);

}  // namespace vm::cli::test
