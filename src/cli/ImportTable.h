#pragma once
// An edited export read back: one row per file, keyed by path; only the
// columns present change, and an empty cell clears its property.
#include <QHash>
#include <QString>
#include <QStringList>

#include "cli/Csv.h"
#include "cli/Edits.h"

namespace vm::cli {

// path, title, subject, keywords, comments.
CsvRow ExportHeader();

struct ImportTable {
  QStringList paths;  // in row order
  QHash<QString, Edits> edits;
};

// Throws UsageError, naming the row, for a table that cannot be applied as a
// whole: no path column, an unknown or doubled column, a row of the wrong
// width, a path given twice.
ImportTable ParseImportTable(const std::vector<CsvRow>& rows);
// Reads and parses the file; a file that cannot be read is a UsageError too.
ImportTable ReadImportTable(const QString& csvPath);

}  // namespace vm::cli
