// A save that fails only when its new file takes the target's place: the run
// says "failed" for that file and exits 1, however the output folder was
// typed, and leaves the target and its folder as they were.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "CliProcess.h"

namespace vm::cli::test {
namespace {

// An immutable file cannot be replaced, not even by root, yet its owner may
// write it as far as permissions tell: the failure shows only at the rename.
class ImmutableFile {
 public:
  explicit ImmutableFile(QString path) : path_(std::move(path)) {
    made_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
  }
  ~ImmutableFile() {
    if (made_) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
  }
  bool made() const { return made_; }

 private:
  QString path_;
  bool made_ = false;
};

TEST(CliLateFailure, FailsTheFileHoweverTheOutputFolderIsTyped) {
  QTemporaryDir dir;
  const QString work = dir.filePath("work");
  const QString out = dir.filePath("out");
  MakeSpreadsheet(work + "/x.ods");
  MakeSpreadsheet(out + "/x.ods");
  QFile::link(out, work + "/link");
  ImmutableFile target(out + "/x.ods");
  if (!target.made()) GTEST_SKIP() << "chattr +i needs root on a file system that has it";
  const auto before = Snapshot(out);
  const char* spellings[] = {"../out", "../out/", "./../out//", "link", "link/"};
  for (const char* spelling : spellings) {
    const CliResult result =
        RunCli({"set", "--engine", "builtin", "--title", "New", "-o", spelling, "x.ods"}, work);
    EXPECT_EQ(result.exitCode, 1) << spelling << ": " << result.err.toStdString();
    const QByteArray said = result.out + result.err;
    EXPECT_TRUE(said.contains("failed: x.ods")) << spelling << ": " << said.toStdString();
    EXPECT_TRUE(said.contains("1 failed")) << spelling << ": " << said.toStdString();
  }
  const CliResult absolute =
      RunCli({"set", "--engine", "builtin", "--title", "New", "-o", out, "x.ods"}, work);
  EXPECT_EQ(absolute.exitCode, 1) << absolute.err.toStdString();
  EXPECT_EQ(Snapshot(out), before) << "the target and its folder are as they were";
}

}  // namespace
}  // namespace vm::cli::test
