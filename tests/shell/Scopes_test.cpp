// The test scopes themselves: each puts back exactly what it found, also when
// scopes nest and when a test leaves early.
#include "support/Scopes.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace vm {
namespace {

constexpr char kVariable[] = "VELLUMARK_SCOPE_TEST";

std::optional<QByteArray> Current() {
  if (!qEnvironmentVariableIsSet(kVariable)) return std::nullopt;
  return qgetenv(kVariable);
}

// Every state before × every change: afterwards the variable is as it was,
// "unset" and "set but empty" included.
TEST(EnvironmentVariableScope, PutsBackTheValueOrItsAbsence) {
  const std::optional<QByteArray> states[] = {std::nullopt, QByteArray(), QByteArray("before")};
  for (const auto& before : states) {
    test::EnvironmentVariableScope outer(kVariable, before);
    for (const auto& during : {std::optional<QByteArray>(), std::optional<QByteArray>("during")}) {
      {
        test::EnvironmentVariableScope inner(kVariable, during);
        EXPECT_EQ(Current(), during);
      }
      EXPECT_EQ(Current(), before);
    }
  }
  EXPECT_FALSE(qEnvironmentVariableIsSet(kVariable));
}

TEST(OverrideScope, AnInnerScopeGivesBackTheOuterOneAndTheLastGivesBackTheReal) {
  {
    test::ClockScope outer([] { return 100.0; });
    {
      test::ClockScope inner([] { return 200.0; });
      EXPECT_EQ(SecondsSinceMidnight(), 200.0);
    }
    EXPECT_EQ(SecondsSinceMidnight(), 100.0);
  }
  // Nothing is installed any more: the setter gives back an empty function.
  EXPECT_FALSE(SetClockForTest({}));
}

TEST(OverrideScope, ATestThatStopsEarlyLeavesNothingBehind) {
  const QString realFolder = ProgramFolder();
  EXPECT_THROW(
      {
        test::ProgramFolderScope folder(QStringLiteral("/elsewhere"));
        EXPECT_EQ(ProgramFolder(), QStringLiteral("/elsewhere"));
        throw std::runtime_error("stopped");
      },
      std::runtime_error);
  EXPECT_EQ(ProgramFolder(), realFolder);
}

}  // namespace
}  // namespace vm
