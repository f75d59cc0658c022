/*
 * Starts the built executable through QProcess and collects its exit code and both output streams.
 * RunCli and RunCliWithin differ only in how the child is set up; both then go through RunToEnd.
 * The remaining helpers build on RunCli and the repository's fixtures. ShowOne reads one file's
 * properties back through show --json, and Snapshot fingerprints a folder so a test can compare it
 * before and after a run.
 */
#include "CliProcess.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

#include "CliTestFiles.h"

namespace vm::cli::test {

std::vector<QJsonObject> CliResult::Records() const {
  std::vector<QJsonObject> records;
  // Empty lines, including the one after the final newline, are skipped. A line that is not a JSON
  // object still yields one empty object.
  for (const QByteArray& line : out.split('\n'))
    if (!line.isEmpty()) records.push_back(QJsonDocument::fromJson(line).object());
  return records;
}

namespace {

CliResult RunToEnd(QProcess& process, const QStringList& arguments, const QString& workingDir,
                   const QMap<QString, QString>& environment) {
  // Starts from the inherited environment, so the given variables add to or override it, including
  // the XDG folders set by the test main.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (auto it = environment.begin(); it != environment.end(); ++it)
    env.insert(it.key(), it.value());
  process.setProcessEnvironment(env);
  if (!workingDir.isEmpty()) process.setWorkingDirectory(workingDir);
  process.start(QStringLiteral(VELLUMARK_CLI), arguments);
  CliResult result;
  // The office engine may take a while to start on a busy machine.
  if (!process.waitForFinished(300'000)) {
    // After a kill the result keeps exitCode -1 and empty output, besides the added failure.
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << "vellumark-cli did not end: " << arguments.join(' ').toStdString();
    return result;
  }
  // A crash or a signal gives -1, so it is never mistaken for one of the program's own exit codes.
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = process.readAllStandardOutput();
  result.err = process.readAllStandardError();
  return result;
}

}  // namespace

CliResult RunCli(const QStringList& arguments, const QString& workingDir,
                 const QMap<QString, QString>& environment) {
  QProcess process;
  return RunToEnd(process, arguments, workingDir, environment);
}

CliResult RunCliWithin(qint64 addressSpace, const QStringList& arguments) {
  QProcess process;
  // The modifier runs in the child after fork and before exec, so only the executable is limited.
  // Soft and hard limits are both set, so the child cannot raise them; a failing setrlimit is
  // ignored.
  process.setChildProcessModifier([addressSpace] {
    const rlimit limit{rlim_t(addressSpace), rlim_t(addressSpace)};
    ::setrlimit(RLIMIT_AS, &limit);
  });
  return RunToEnd(process, arguments, {}, {});
}

bool AddressSpaceCanBeLimited() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}

void MakeSpreadsheet(const QString& path, const char* fixture) {
  // The fixture name is joined to a compile-time folder, for example "sales.ods" becomes
  // VELLUMARK_SOURCE_DIR "/tests/data/builtin/sales.ods".
  WriteFile(path, ReadFile(QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/data/builtin/") + fixture));
}

QJsonObject ShowOne(const QString& path) {
  const CliResult result = RunCli({"show", "--json", "--engine", "builtin", path});
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  const auto records = result.Records();
  // Any count other than one gives an empty object, so the caller's field checks fail instead of
  // reading past the list.
  return records.size() == 1 ? records.front() : QJsonObject();
}

QMap<QString, QString> Snapshot(const QString& folder) {
  QMap<QString, QString> entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    // Each value is "hash mtime-in-ms permission-bits", so a file rewritten with the same bytes
    // still differs by its modification time.
    const QByteArray hash =
        QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha1).toHex();
    entries.insert(path, QString::fromLatin1(hash) + u' ' +
                             QString::number(info.lastModified().toMSecsSinceEpoch()) + u' ' +
                             QString::number(int(info.permissions())));
  }
  return entries;
}

}  // namespace vm::cli::test
