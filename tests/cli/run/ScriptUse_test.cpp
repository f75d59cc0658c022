// The command line as a script writer drives it: a NUL-separated list from
// find, a tree of clashing names through -o, outputs that must not be
// replaced.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "CliTestFiles.h"

namespace vm::cli::test {
namespace {

TEST(CliScripts, FindPrint0ThroughFilesFromWithATreeOfClashingNames) {
  QTemporaryDir dir;
  for (const char* name : {"in/east/a.ods", "in/west/a.ods", "in/west/deep/b c.ods"})
    MakeSpreadsheet(dir.filePath(name));
  QProcess find;
  find.start("find", {dir.filePath("in"), "-name", "*.ods", "-print0"});
  ASSERT_TRUE(find.waitForFinished(30'000));
  WriteFile(dir.filePath("list"), find.readAllStandardOutput());
  QDir().mkpath(dir.filePath("out"));
  const CliResult result = RunCli({"set", "--engine", "builtin", "--title", "T", "--files-from",
                                   dir.filePath("list"), "--null", "--in-place"});
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_EQ(ShowOne(dir.filePath("in/west/deep/b c.ods"))["title"], "T");

  // Two folders' a.ods go to two places; a second run leaves them alone.
  const QStringList tree{"set",
                         "--engine",
                         "builtin",
                         "--title",
                         "U",
                         "-o",
                         dir.filePath("out"),
                         dir.filePath("in/east"),
                         dir.filePath("in/west")};
  ASSERT_EQ(RunCli(tree).exitCode, 0);
  for (const char* name : {"out/east/a.ods", "out/west/a.ods", "out/west/deep/b c.ods"})
    EXPECT_EQ(ShowOne(dir.filePath(name))["title"], "U") << name;
  const auto before = Snapshot(dir.filePath("out"));
  const CliResult again = RunCli(QStringList{tree} << "--no-clobber"
                                                   << "--json");
  EXPECT_EQ(again.exitCode, 0);
  for (const QJsonObject& record : again.Records()) EXPECT_EQ(record["status"], "skipped");
  EXPECT_EQ(Snapshot(dir.filePath("out")), before);
}

TEST(CliScripts, IncludeTakesTemplatesAndOtherKindsFromFolders) {
  QTemporaryDir dir;
  MakeSpreadsheet(dir.filePath("a.ods"));
  MakeSpreadsheet(dir.filePath("t.ots"), "sales.ots");
  MakeSpreadsheet(dir.filePath("n.odt"), "notes.odt");
  const auto count = [&](const QStringList& extra) {
    return RunCli(QStringList{"show", "--json", "--engine", "builtin"} + extra +
                  QStringList{dir.path()})
        .Records()
        .size();
  };
  EXPECT_EQ(count({}), 1u);
  EXPECT_EQ(count({"--include-templates"}), 2u);
  EXPECT_EQ(count({"--include", "ots,odt"}), 3u);
}

}  // namespace
}  // namespace vm::cli::test
