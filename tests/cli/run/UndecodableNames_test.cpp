// A file whose name is not valid UTF-8 cannot be named in text: a folder scan
// reports it, with its bytes shown, instead of leaving it out in silence.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CliProcess.h"

namespace vm::cli::test {
namespace {

TEST(CliUndecodableNames, AFolderScanReportsThemAndTheRunFails) {
  QTemporaryDir dir;
  MakeSpreadsheet(dir.filePath("in/good.ods"));
  const QByteArray bad = QFile::encodeName(dir.filePath("in/")) + "bad\xff\xfename.ods";
  // Qt cannot name it either: a link made by its bytes.
  ASSERT_EQ(::link(QFile::encodeName(dir.filePath("in/good.ods")).constData(), bad.constData()), 0);
  const QByteArray said = "in/bad\\xff\\xfename.ods: its name is not valid UTF-8 text";
  const struct {
    const char* what;
    QStringList arguments;
  } cases[] = {
      {"show", {"show", "in"}},
      {"set in place", {"set", "--engine", "builtin", "--title", "T", "--in-place", "in"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CliResult result = RunCli(c.arguments, dir.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("left out: " + said)) << result.err.toStdString();
  }
  // The file that has a name was worked on all the same.
  EXPECT_TRUE(RunCli({"show", "in/good.ods"}, dir.path()).out.contains("Title:       T\n"));
}

}  // namespace
}  // namespace vm::cli::test
