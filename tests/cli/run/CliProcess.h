#pragma once
// Running vellumark-cli as a user would, and looking at what it left.
#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <vector>

namespace vm::cli::test {

struct CliResult {
  int exitCode = -1;
  QByteArray out, err;
  // Each line of out as a JSON object (an empty object for a line that is not).
  std::vector<QJsonObject> Records() const;
};

// Runs the executable to its end (bounded; a run that does not end fails the
// test) in workingDir, with extra environment variables.
CliResult RunCli(const QStringList& arguments, const QString& workingDir = {},
                 const QMap<QString, QString>& environment = {});

// The same, with the process's address space limited to addressSpace bytes:
// a run that would take more fails instead of growing.
CliResult RunCliWithin(qint64 addressSpace, const QStringList& arguments);
// False where the address space cannot be limited (AddressSanitizer reserves
// terabytes of it up front).
bool AddressSpaceCanBeLimited();

// The small spreadsheet fixture of the repository, copied to path.
void MakeSpreadsheet(const QString& path, const char* fixture = "sales.ods");
// show --json of one file through the built-in engine; fails the test when it
// cannot be read.
QJsonObject ShowOne(const QString& path);

// Every entry under folder (hidden ones too) with its bytes' hash and its
// modification time, to tell that nothing changed.
QMap<QString, QString> Snapshot(const QString& folder);

}  // namespace vm::cli::test
