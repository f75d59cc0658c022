// `undo` after `set` and `import`: every replaced file gets its former bytes,
// every made file goes; a run that cannot keep its journal writes nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CliProcess.h"
#include "files/TestFiles.h"

namespace vm::cli::test {
namespace {

// Returns an empty array when the file cannot be opened, so a file that is gone compares equal to
// an empty one; tests that check removal use QFile::exists instead.
QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets fresh temporary folders: dir holds the documents, and state holds the program's
// state, where the undo journal of every run is kept.
class CliUndo : public ::testing::Test {
 protected:
  // The sources are src/a.ods and src/b.ods. A run with -o out replaces out/a.ods, which already
  // exists, and makes out/b.ods as a new file, so one undo has to cover both a restore and a
  // removal.
  void SetUp() override {
    MakeSpreadsheet(dir.filePath("src/a.ods"));
    MakeSpreadsheet(dir.filePath("src/b.ods"));
    QDir().mkpath(dir.filePath("out"));
    MakeSpreadsheet(dir.filePath("out/a.ods"));  // replaced by the run
    {
      // The QFile closes at the end of the braces, which flushes the appended bytes before any
      // test reads them.
      QFile older(dir.filePath("out/a.ods"));
      older.open(QIODevice::Append);
      older.write("an older output");  // bytes no save would make
    }
  }
  // XDG_STATE_HOME points the program at this test's own state folder, so runs never see or touch
  // the user's journal.
  CliResult Cli(const QStringList& arguments) {
    return RunCli(arguments, dir.path(), {{"XDG_STATE_HOME", state.path()}});
  }

  QTemporaryDir dir, state;
};

TEST_F(CliUndo, SetThenUndoPutsTheOutputFolderBackByteForByte) {
  // Only the keys of this snapshot are compared later, because undo must put back the set of
  // names. The bytes of out/a.ods are checked separately through formerA.
  const auto before = Snapshot(dir.filePath("out"));
  const QByteArray formerA = Bytes(dir.filePath("out/a.ods"));
  const CliResult set = Cli({"set", "--engine", "builtin", "--title", "T", "-o",
                             dir.filePath("out"), dir.filePath("src/a.ods"),
                             dir.filePath("src/b.ods")});
  ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
  ASSERT_TRUE(QFile::exists(dir.filePath("out/b.ods")));

  const CliResult list = Cli({"undo", "--list"});
  ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
  const QStringList runs = QString::fromUtf8(list.out).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(runs.size(), 1);
  EXPECT_TRUE(runs.front().contains("vellumark-cli set"));
  // The run counts two files: out/a.ods was replaced and out/b.ods was made.
  EXPECT_TRUE(runs.front().contains("2 file(s)"));
  EXPECT_TRUE(runs.front().endsWith("complete"));

  const CliResult undo = Cli({"undo"});
  ASSERT_EQ(undo.exitCode, 0) << undo.err.toStdString();
  EXPECT_EQ(Bytes(dir.filePath("out/a.ods")), formerA);
  EXPECT_FALSE(QFile::exists(dir.filePath("out/b.ods")));
  // After undo, out holds only the names it had before the run: b.ods is gone and a.ods has its
  // former bytes.
  EXPECT_EQ(Snapshot(dir.filePath("out")).keys(), before.keys());
  // Nothing left to undo.
  EXPECT_EQ(Cli({"undo"}).exitCode, 2);
  // The only run is already undone, so a second undo finds nothing and is a usage error. The list
  // still shows the run, marked undone.
  EXPECT_TRUE(QString::fromUtf8(Cli({"undo", "--list"}).out).contains("undone"));
}

TEST_F(CliUndo, InPlaceRunIsUndoneAndAFileEditedSinceIsLeftAlone) {
  const QByteArray formerA = Bytes(dir.filePath("src/a.ods"));
  const CliResult set =
      Cli({"set", "--engine", "builtin", "--subject", "S", "--in-place", dir.filePath("src")});
  ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
  vm::test::WriteFile(dir.filePath("src/b.ods"), "edited since");  // the same file, rewritten
  const CliResult undo = Cli({"undo"});
  // Undo restores a.ods but refuses to overwrite b.ods, which no longer holds the bytes the run
  // wrote. It exits 1 and names the file it left alone.
  EXPECT_EQ(undo.exitCode, 1);
  EXPECT_TRUE(undo.err.contains("b.ods")) << undo.err.toStdString();
  EXPECT_EQ(Bytes(dir.filePath("src/a.ods")), formerA);
  EXPECT_EQ(Bytes(dir.filePath("src/b.ods")), "edited since");
}

TEST_F(CliUndo, NoJournalNoWritesUnlessToldToGoOnWithoutUndo) {
  vm::test::WriteFile(state.filePath("vellumark"), {});  // a file where the folder must go
  const auto before = Snapshot(dir.filePath("out"));
  const QStringList set{"set", "--engine", "builtin",           "--title",
                        "T",   "-o",       dir.filePath("out"), dir.filePath("src/a.ods"),
                        dir.filePath("src/b.ods")};
  // The journal folder cannot be made where a plain file already sits, so the run must refuse
  // before writing anything.
  const CliResult refused = Cli(set);
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_TRUE(refused.err.contains("--no-undo")) << refused.err.toStdString();
  // The whole snapshot is compared here, not only the keys: no output file is made and none is
  // altered.
  EXPECT_EQ(Snapshot(dir.filePath("out")), before);
  const CliResult without = Cli(set + QStringList{"--no-undo"});
  EXPECT_EQ(without.exitCode, 0) << without.err.toStdString();
  EXPECT_TRUE(QFile::exists(dir.filePath("out/b.ods")));
}

TEST_F(CliUndo, UndoOfAnUnknownRunIsAUsageError) {
  // A name shaped like a run's name that the empty state folder does not hold.
  const CliResult undo = Cli({"undo", "run-19700101-000000-000-1"});
  EXPECT_EQ(undo.exitCode, 2);
  EXPECT_TRUE(undo.err.contains("no run")) << undo.err.toStdString();
}

}  // namespace
}  // namespace vm::cli::test
