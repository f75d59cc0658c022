/*
 * Checks NormalizePath for both separator dialects, using only input and expected output pairs.
 * Inside a path, each non-overlapping pair of the given separator becomes one: three give two,
 * four give two, five give three. The leading run becomes two separators for the backslash dialect
 * and one for the slash dialect.
 */
#include <gtest/gtest.h>

#include "gather/NormalizePath.h"

namespace vm {
namespace {

struct Case {
  const char* in;
  const char* out;
};

TEST(NormalizePath, WindowsDialect) {
  const Case cases[] = {
      {R"(C:\\Data\\x.ods)", R"(C:\Data\x.ods)"},
      {R"(C:\Data\x.ods)", R"(C:\Data\x.ods)"},
      {R"(C:\Data\\\x.ods)", R"(C:\Data\\x.ods)"},
      {R"(C:\Data\\\\x.ods)", R"(C:\Data\\x.ods)"},
      {R"(C:\Data\\\\\x.ods)", R"(C:\Data\\\x.ods)"},
      {R"(\\server\share\\folder\\x.ods)", R"(\\server\share\folder\x.ods)"},
      {R"(\\\server\share\x.ods)", R"(\\server\share\x.ods)"},
      {"", ""},
      {R"(\\)", R"(\\)"},
      {R"(\\\\\)", R"(\\)"},
      {R"(C:/Mixed//Case\\X.ODS)", R"(C:/Mixed//Case\X.ODS)"},
      {R"(D:\\report.ods)", R"(D:\report.ods)"},
  };
  // The other separator is left alone, as the mixed case shows: "C:/Mixed//" keeps its doubled
  // slash.
  for (const auto& c : cases)
    EXPECT_EQ(NormalizePath(QString::fromUtf8(c.in), QLatin1Char('\\')), QString::fromUtf8(c.out))
        << c.in;
}

TEST(NormalizePath, LinuxDialect) {
  const Case cases[] = {
      {"/home//user//x.ods", "/home/user/x.ods"},
      {"/home/user/x.ods", "/home/user/x.ods"},
      {"/data///x.ods", "/data//x.ods"},
      {"//x.ods", "/x.ods"},  // a root folder joined with a name
      {"///srv/x.ods", "/srv/x.ods"},
      {"", ""},
      {"////", "/"},
      {"/Dätä//Ünïcode.ods", "/Dätä/Ünïcode.ods"},
  };
  // Two leading slashes also shrink to one here, with no share prefix kept.
  for (const auto& c : cases)
    EXPECT_EQ(NormalizePath(QString::fromUtf8(c.in), QLatin1Char('/')), QString::fromUtf8(c.out))
        << c.in;
}

}  // namespace
}  // namespace vm
