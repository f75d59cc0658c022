/*
 * Tests the output-path helpers with the separator passed explicitly, so Windows and Linux paths
 * are both checked on any host. OutputStem keeps a source path up to and including the dot that
 * begins the file's extension. OutputPathFor puts the file name into the output folder, always
 * ends it in ".ods" and writes forward slashes. FileUrl turns such a path into a percent-encoded
 * file URL. GetFileName returns the text after the last separator.
 */
#include "engine/OutputPath.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

// These are passed as the dialect argument; neither is taken from the host platform.
const QChar kBackslash = QLatin1Char('\\');
const QChar kSlash = QLatin1Char('/');

TEST(OutputPathTest, WorkedExampleInBothDialects) {
  // Windows: C:\Out\ and D:\Data\Q1.2021\Budget.ots.
  const QString windowsSource = QStringLiteral("D:\\Data\\Q1.2021\\Budget.ots");
  // The dot inside the folder name "Q1.2021" is not taken; only the file name's last dot ends the
  // stem, and that dot is kept.
  EXPECT_EQ(OutputStem(windowsSource, kBackslash), QStringLiteral("D:\\Data\\Q1.2021\\Budget."));
  // The backslashes of both the folder and the source come out as forward slashes in the result.
  EXPECT_EQ(OutputPathFor(windowsSource, QStringLiteral("C:\\Out\\"), kBackslash),
            QStringLiteral("C:/Out/Budget.ods"));
  EXPECT_EQ(FileUrl(QStringLiteral("C:/Out/Budget.ods")),
            QStringLiteral("file:///C:/Out/Budget.ods"));
  EXPECT_EQ(GetFileName(windowsSource, kBackslash), QStringLiteral("Budget.ots"));

  // Linux: the same with slashes.
  const QString linuxSource = QStringLiteral("/data/Q1.2021/Budget.ots");
  // On Linux the stem is cut at the same place, at the dot after "Budget".
  EXPECT_EQ(OutputStem(linuxSource, kSlash), QStringLiteral("/data/Q1.2021/Budget."));
  EXPECT_EQ(OutputPathFor(linuxSource, QStringLiteral("/home/me/Out/"), kSlash),
            QStringLiteral("/home/me/Out/Budget.ods"));
  EXPECT_EQ(FileUrl(QStringLiteral("/home/me/Out/Budget.ods")),
            QStringLiteral("file:///home/me/Out/Budget.ods"));
  EXPECT_EQ(GetFileName(linuxSource, kSlash), QStringLiteral("Budget.ots"));
}

// Raw UTF-8 texts, converted with QString::fromUtf8 so that the non-ASCII names in the Linux table
// arrive intact.
struct OutputCase {
  const char* source;
  const char* folder;
  const char* expected;
};

// Each row gives a source path, an output folder and the expected output; a failing row names its
// source and folder.
TEST(OutputPathTest, OutputNamesInBothDialects) {
  const OutputCase windows[] = {
      {"C:\\In\\Budget.ods", "C:\\Out\\", "C:/Out/Budget.ods"},
      {"C:\\In\\Budget.ots", "C:\\Out\\", "C:/Out/Budget.ods"},
      {"C:\\In\\Sales.2021.final.ots", "C:\\Out\\", "C:/Out/Sales.2021.final.ods"},
      {"C:\\a.b\\c.ods", "C:\\Out\\", "C:/Out/c.ods"},
      // No extension: the whole name, so such files do not clash as "ods".
      {"C:\\In\\Budget", "C:\\Out\\", "C:/Out/Budget.ods"},
      // The dot is the folder's: treated as no dot at all.
      {"C:\\a.b\\Budget", "C:\\Out\\", "C:/Out/Budget.ods"},
      {"C:\\In\\Budget.ods", "C:\\Out", "C:/Out/Budget.ods"},
      {"C:\\In\\Budget.ods", "C:\\", "C:/Budget.ods"},
  };
  // A folder with or without a trailing separator, and a drive root, all give exactly one
  // separator before the file name.
  for (const auto& c : windows) {
    EXPECT_EQ(OutputPathFor(QString::fromUtf8(c.source), QString::fromUtf8(c.folder), kBackslash),
              QString::fromUtf8(c.expected))
        << c.source << " into " << c.folder;
  }
  // Here the separator is '/', so the backslash in "a\b.ods" stays part of the file name instead
  // of splitting it.
  const OutputCase linux[] = {
      {"/in/Budget.ods", "/out/", "/out/Budget.ods"},
      {"/in/Budget.ots", "/out/", "/out/Budget.ods"},
      {"/in/Sales.2021.final.ots", "/out/", "/out/Sales.2021.final.ods"},
      {"/a.b/c.ods", "/out/", "/out/c.ods"},
      {"/in/Budget", "/out/", "/out/Budget.ods"},
      {"/a.b/Budget", "/out/", "/out/Budget.ods"},
      {"/in/d.e/noext2", "/out/", "/out/noext2.ods"},
      {"/in/Budget.ods", "/out", "/out/Budget.ods"},
      {"/in/Budget.ods", "/", "/Budget.ods"},
      {"/in/Ünïcødé #1 %20.ods", "/out dir/", "/out dir/Ünïcødé #1 %20.ods"},
      // A backslash is an ordinary character in a Linux name.
      {"/in/a\\b.ods", "/out/", "/out/a\\b.ods"},
  };
  for (const auto& c : linux) {
    EXPECT_EQ(OutputPathFor(QString::fromUtf8(c.source), QString::fromUtf8(c.folder), kSlash),
              QString::fromUtf8(c.expected))
        << c.source << " into " << c.folder;
  }
}

// The folder ends in two backslashes and two slashes survive in the result, so a run of separators
// is not squeezed down to one.
TEST(OutputPathTest, DoubledSeparatorsCollapseOncePerPair) {
  // One pass from left to right, pairs not overlapping.
  EXPECT_EQ(OutputPath(QStringLiteral("C:\\Out\\\\"), QStringLiteral("x."), kBackslash),
            QStringLiteral("C:/Out//x.ods"));
  // A folder with one trailing slash joined to the file name gives a single slash between them.
  EXPECT_EQ(OutputPath(QStringLiteral("/out/"), QStringLiteral("/in/x."), kSlash),
            QStringLiteral("/out/x.ods"));
}

// An empty path, or one that ends in its separator, gives an empty name; a path with no separator
// comes back whole.
TEST(OutputPathTest, FileNameIsTheTextAfterTheLastSeparator) {
  const std::tuple<const char*, QChar, const char*> cases[] = {
      {"C:\\In\\Budget.ots", kBackslash, "Budget.ots"},
      {"Budget.ots", kBackslash, "Budget.ots"},
      {"C:\\In\\", kBackslash, ""},
      {"", kSlash, ""},
      {"/in/sub/Budget.ods", kSlash, "Budget.ods"},
      {"/in/a\\b.ods", kSlash, "a\\b.ods"},
  };
  for (const auto& [path, separator, expected] : cases)
    EXPECT_EQ(GetFileName(QString::fromUtf8(path), separator), QString::fromUtf8(expected)) << path;
}

// A space becomes %20, '#' %23 and '%' %25; non-ASCII characters become their UTF-8 bytes, each
// percent-encoded, so 'ö' gives %C3%B6.
TEST(OutputPathTest, FileUrlsEscapeWhatWouldChangeTheirMeaning) {
  EXPECT_EQ(FileUrl(QString::fromUtf8("/tmp/a b/#1 100%.ods")),
            QStringLiteral("file:///tmp/a%20b/%231%20100%25.ods"));
  EXPECT_EQ(FileUrl(QString::fromUtf8("/tmp/Björn’s Übersicht.ods")),
            QStringLiteral("file:///tmp/Bj%C3%B6rn%E2%80%99s%20%C3%9Cbersicht.ods"));
  EXPECT_EQ(FileUrl(QString::fromUtf8("/tmp/中文.ods")),
            QStringLiteral("file:///tmp/%E4%B8%AD%E6%96%87.ods"));
}

}  // namespace
}  // namespace vm
