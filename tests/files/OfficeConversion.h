#pragma once
// LibreOffice's own conversion (soffice --convert-to), the tests' way of
// asking the real office whether it reads a file and what it reads in it.
#include <QString>
#include <QStringList>

namespace vm::test {

// The office program; empty when none is installed.
QString OfficeProgram();

struct Conversion {
  bool finished = false;  // the office ended within the time allowed
  QString log;            // what it printed, for a failure's message
};

// Converts every file into format (as --convert-to takes it: "fods",
// "ods:calc8") in outFolder, with a user profile of its own in
// profileFolder, so that no user's settings and no other office count.
Conversion ConvertWithOffice(const QString& office, const QString& format, const QStringList& files,
                             const QString& outFolder, const QString& profileFolder,
                             int timeoutMs = 5 * 60 * 1000);

// Where the conversion puts a file's result.
QString ConvertedPath(const QString& outFolder, const QString& file, const QString& extension);

}  // namespace vm::test
