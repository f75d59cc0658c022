// A run of `set -o` into a folder named through a link: whatever happens to
// the link during the run, every result and every sub-folder goes into the
// folder the run started with, and undo takes them back from there.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "CliTestFiles.h"
#include "cli/Commands.h"
#include "save/DurableSave.h"

namespace vm::cli {
namespace {

QStringList FilesUnder(const QString& folder) {
  QStringList found;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) found << it.next().mid(folder.size() + 1);
  found.sort();
  return found;
}

TEST(CliOutputLink, ALinkRepointedDuringTheRunChangesNothing) {
  QTemporaryDir dir;
  const QByteArray fixture =
      test::ReadFile(QStringLiteral(VELLUMARK_SOURCE_DIR "/tests/data/builtin/sales.ods"));
  ASSERT_FALSE(fixture.isEmpty());
  // A tree of sources: the run makes a sub-folder per folder in the output.
  // A run keeps a quarter of its file limit's files waiting for the disk:
  // with 256, the 65th save waits for the first renames, so the folder
  // "two" is first used after them.
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  const rlimit before = limit;
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  QStringList names = {"in/a.ods", "in/two/c.ods"};
  for (int i = 0; i < 70; ++i) names << QStringLiteral("in/one/b%1.ods").arg(i, 2, 10, QLatin1Char('0'));
  QStringList expected;
  for (const QString& name : names) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(dir.filePath(name)).path()));
    test::WriteFile(dir.filePath(name), fixture);
    expected << name;  // the folder given keeps its name
  }
  expected.sort();
  const QString mine = dir.filePath("mine"), theirs = dir.filePath("theirs");
  const QString link = dir.filePath("out");
  ASSERT_TRUE(QDir().mkpath(mine) && QDir().mkpath(theirs));
  ASSERT_TRUE(QFile::link(mine, link));

  // The link is repointed right before the first result is renamed into
  // place, after the sub-folders were made.
  bool repointed = false;
  const engine::BeforeRenameHook previous =
      engine::SetBeforeRenameHookForTest([&](const QString&) {
        if (repointed) return;
        repointed = true;
        QFile::remove(link);
        QFile::link(theirs, link);
      });
  const Options options =
      ParseOptions({"vellumark-cli", "set", "--engine", "builtin", "--title", "T",
                    "--jobs", "1", "-o", link, dir.filePath("in")});
  std::FILE* sink = std::tmpfile();
  const int status = RunSet(
      options, [] { return MakeEngines(engine::EngineKind::Builtin); }, {sink, sink, false});
  std::fclose(sink);
  engine::SetBeforeRenameHookForTest(previous);
  ::setrlimit(RLIMIT_NOFILE, &before);

  EXPECT_EQ(status, 0);
  EXPECT_TRUE(repointed);
  EXPECT_EQ(FilesUnder(mine), expected);
  EXPECT_EQ(FilesUnder(theirs), QStringList());
  EXPECT_EQ(QDir(theirs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

  // The link still names the other folder; undo goes where the run wrote.
  std::FILE* report = std::tmpfile();
  EXPECT_EQ(RunUndo(ParseOptions({"vellumark-cli", "undo"}), {report, report, false}), 0);
  std::rewind(report);
  char line[512] = {};
  const QString said = QString::fromUtf8(std::fgets(line, sizeof line, report));
  std::fclose(report);
  EXPECT_TRUE(said.contains(QStringLiteral("%1 file(s) removed").arg(expected.size())))
      << said.toStdString();
  EXPECT_EQ(FilesUnder(mine), QStringList());
  EXPECT_EQ(QDir(theirs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

}  // namespace
}  // namespace vm::cli
