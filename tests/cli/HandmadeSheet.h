#pragma once
// Spreadsheet tables written by hand, as a program other than ours might
// write them: the rows' XML as given, in a package of its own.
#include <QByteArray>
#include <utility>
#include <vector>

namespace vm::cli::test {

// A ZIP package of these entries, in this order, each deflated but a first
// entry named mimetype.
QByteArray HandmadePackage(const std::vector<std::pair<const char*, QByteArray>>& entries);

// A package whose content.xml holds one sheet with these table:table-row
// elements.
QByteArray HandmadeSheet(const QByteArray& rowsXml);

}  // namespace vm::cli::test
