#include "shell/AppTitle.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(AppTitle, IsCutAtWordBoundaries) {
  const std::pair<QString, QString> cases[] = {
      // A single word has no blank to cut at: the whole name stays.
      {QStringLiteral("Vellumark"), QStringLiteral("Vellumark")},
      // Short names lose their last word too.
      {QStringLiteral("Alpha Bravo Charlie Delta"), QStringLiteral("Alpha Bravo Charlie")},
      // Five words, exactly 40 characters: the first four stay.
      {QStringLiteral("Batch Spreadsheet Properties Editor Pro1"),
       QStringLiteral("Batch Spreadsheet Properties Editor")},
      // Longer than 40 after the first cut: cut again.
      {QStringLiteral("Averyveryverylongname Anotherveryverylongname Tail"),
       QStringLiteral("Averyveryverylongname")},
  };
  for (const auto& [name, title] : cases)
    EXPECT_EQ(ShortenedTitle(name), title) << name.toStdString();
}

// Forty characters after a cut are short enough; forty-one are cut again.
TEST(AppTitle, ACutStopsAtFortyCharacters) {
  const QString forty = QString(19, QLatin1Char('a')) + QLatin1Char(' ') + QString(20, 'b');
  const QString fortyOne = QString(20, QLatin1Char('a')) + QLatin1Char(' ') + QString(20, 'b');
  EXPECT_EQ(ShortenedTitle(forty + QStringLiteral(" tail")), forty);
  EXPECT_EQ(ShortenedTitle(fortyOne + QStringLiteral(" tail")), QString(20, QLatin1Char('a')));
}

TEST(AppTitle, ProductTitleIsTheWholeName) {
  SetAppTitle();
  EXPECT_EQ(AppTitle(), QStringLiteral("Vellumark"));
}

}  // namespace
}  // namespace vm
