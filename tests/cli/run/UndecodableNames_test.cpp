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

// A list read by --files-from: a name that is not UTF-8 is reported as a
// folder scan's is; NULs without --null are a usage error, and nothing is
// written under a name made of two.
TEST(CliUndecodableNames, AListReportsThemAndRefusesNulsWithoutNull) {
  QTemporaryDir dir;
  MakeSpreadsheet(dir.filePath("in/a.ods"));
  MakeSpreadsheet(dir.filePath("in/b.ods"));
  QDir().mkpath(dir.filePath("out"));
  QFile list(dir.filePath("list"));
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  list.write(QByteArray("in/a.ods\0in/b.ods\0", 18));
  list.close();
  const QStringList set{"set", "--engine", "builtin",      "--title", "X",
                        "-o",  "out",      "--files-from", "list"};
  const CliResult joined = RunCli(set, dir.path());
  EXPECT_EQ(joined.exitCode, 2);
  EXPECT_TRUE(joined.err.contains("line 1 of list holds a NUL byte")) << joined.err.toStdString();
  EXPECT_TRUE(QDir(dir.filePath("out")).isEmpty());

  ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
  list.write("in/a.ods\nin/b\xff.ods\n");
  list.close();
  const CliResult reported = RunCli(set, dir.path());
  EXPECT_EQ(reported.exitCode, 1);
  EXPECT_TRUE(reported.err.contains("left out: in/b\\xff.ods: its name is not valid UTF-8 text"))
      << reported.err.toStdString();
  EXPECT_EQ(ShowOne(dir.filePath("out/a.ods"))["title"], "X");
}

}  // namespace
}  // namespace vm::cli::test
