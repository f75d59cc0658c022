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
  EXPECT_EQ(count({"--include", "ots odt"}), 3u);
  EXPECT_EQ(count({"--include", "all"}), 3u);
}

// A folder scan that passes over documents the engine could change says how
// many and how to take them: on stderr beside show's text, in the summary on
// stdout for set, and no more once --include takes them.
TEST(CliScripts, AFolderScanCountsTheOtherDocumentsItLeftOut) {
  QTemporaryDir dir;
  MakeSpreadsheet(dir.filePath("a.ods"));
  MakeSpreadsheet(dir.filePath("n.odt"), "notes.odt");
  MakeSpreadsheet(dir.filePath("sub/deck.pptx"), "deck.pptx");
  MakeSpreadsheet(dir.filePath("sub/deck2.pptx"), "deck.pptx");
  WriteFile(dir.filePath("readme.txt"), "not a document");
  const QByteArray note =
      "note: the folder scan left out 3 other documents (1 .odt, 2 .pptx); add --include "
      "odt,pptx to take them too, or --include all for every kind this program reads\n";

  const CliResult shown = RunCli({"show", "--engine", "builtin", dir.path()});
  EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
  EXPECT_EQ(shown.err, note);
  EXPECT_FALSE(shown.out.contains("note:"));

  const CliResult dry =
      RunCli({"set", "--engine", "builtin", "--dry-run", "--title", "T", dir.path()});
  EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
  EXPECT_TRUE(dry.out.endsWith(note + "would change 1, 0 unchanged, 0 failed (1 files)\n"))
      << dry.out.toStdString();

  const CliResult all = RunCli(
      {"set", "--engine", "builtin", "--dry-run", "--title", "T", "--include", "all", dir.path()});
  EXPECT_EQ(all.exitCode, 0) << all.err.toStdString();
  EXPECT_FALSE(all.out.contains("note:")) << all.out.toStdString();
  EXPECT_TRUE(all.out.endsWith("would change 4, 0 unchanged, 0 failed (4 files)\n"))
      << all.out.toStdString();
}

}  // namespace
}  // namespace vm::cli::test
