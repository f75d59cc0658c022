// The pure text rules of the command line: keywords by element and fields.
#include <gtest/gtest.h>

#include "plan/FormatFields.h"
#include "plan/KeywordEdits.h"

namespace vm::cli {
namespace {

using namespace plan;

struct KeywordCase {
  const char* current;
  const char* added;
  const char* removed;
  const char* expected;
};

class EditKeywordsTest : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(EditKeywordsTest, AddsMissingAndRemovesListedKeepingTheRest) {
  const KeywordCase& c = GetParam();
  EXPECT_EQ(EditKeywords(QString::fromUtf8(c.current), QString::fromUtf8(c.added),
                         QString::fromUtf8(c.removed)),
            QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditKeywordsTest,
    ::testing::Values(KeywordCase{"", "a, b", "", "a, b"},
                      KeywordCase{"a, b", "b, c", "", "a, b, c"},  // b is there already
                      KeywordCase{"a, b, c", "", "b", "a, c"},
                      KeywordCase{"a, b, a", "", "a", "b"},  // every copy goes
                      KeywordCase{"a,b", "", "", "a,b"},     // untouched text stays as it is
                      KeywordCase{"a,b", "a", "", "a,b"},    // no change: not rewritten
                      KeywordCase{"a,b", "", "x", "a,b"},
                      KeywordCase{" a ,, b ", "c", "", "a, b, c"},  // rewritten by the rule
                      KeywordCase{"Budget", "budget", "", "Budget, budget"},  // compared exactly
                      KeywordCase{"x, y", "z", "z", "x, y"},                  // removal comes last
                      KeywordCase{"Ära, Ωmega", " Ωmega , Zoë", "Ära", "Ωmega, Zoë"},
                      KeywordCase{"a", "\u00A0b", "", "a, b"}));  // a no-break space is a blank too

// A stored keyword that holds a comma stays one keyword, whether the list is
// edited one by one or given again as a text (a table's keywords cell).
TEST(Keywords, AStoredKeywordIsNeverSplit) {
  const QStringList stored{"sales", "north, south"};
  EXPECT_EQ(EditKeywordList(stored, "new", ""), (QStringList{"sales", "north, south", "new"}));
  EXPECT_EQ(EditKeywordList(stored, "", "sales"), QStringList{"north, south"});
  const struct {
    const char* text;
    QStringList keywords;
  } cases[] = {
      {"sales, north, south", stored},
      {"north,south ,sales, extra", {"north, south", "sales", "extra"}},
      {"south, north", {"south", "north"}},  // not in a row as stored: two keywords
      {"north", {"north"}},
      {"", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KeywordsOfText(QString::fromUtf8(c.text), stored), c.keywords) << c.text;
}

struct FormatCase {
  const char* format;
  const char* expected;
};

class ExpandFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ExpandFormatTest, FillsFields) {
  FieldValues values = FileFields(QStringLiteral("/data/Q1 2021/Sales.2021.final.ots"));
  values.title = QStringLiteral("Old");
  values.subject = QStringLiteral("Sub");
  values.comments = QStringLiteral("C\nD");
  EXPECT_EQ(ExpandFormat(QString::fromUtf8(GetParam().format), values),
            QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandFormatTest,
    ::testing::Values(FormatCase{"{stem}", "Sales.2021.final"},
                      FormatCase{"{name}", "Sales.2021.final.ots"},
                      FormatCase{"{folder}", "Q1 2021"},
                      FormatCase{"{title} ({subject})", "Old (Sub)"},
                      FormatCase{"{comments}!", "C\nD!"}, FormatCase{"{{stem}}", "{stem}"},
                      FormatCase{"{{{stem}}}", "{Sales.2021.final}"}, FormatCase{"", ""},
                      FormatCase{"plain", "plain"},
                      FormatCase{"é {folder}/{stem}", "é Q1 2021/Sales.2021.final"}));

TEST(CheckFormat, RefusesUnknownFieldsAndLoneBraces) {
  for (const char* bad : {"{size}", "{Stem}", "{stem", "stem}", "{}", "a { b"})
    EXPECT_THROW(CheckFormat(QString::fromUtf8(bad)), FormatError) << bad;
  EXPECT_NO_THROW(CheckFormat(QStringLiteral("{stem} {{x}} {title}")));
}

TEST(FileFields, FileWithoutExtensionOrAtTheRoot) {
  EXPECT_EQ(FileFields(QStringLiteral("/data/README")).stem, QStringLiteral("README"));
  EXPECT_EQ(FileFields(QStringLiteral("/top.ods")).folder, QString());
}

}  // namespace
}  // namespace vm::cli
