#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>

#include "engines/builtin/Packages.h"
#include "support/TestEnvironment.h"

namespace vm::engines::builtin {
namespace {

// Batches of durable saves killed at random points, a few times; the bench
// script runs the same check in full.
TEST(SaveQueueKill, EveryOutputIsOldAbsentOrCompleteAndNew) {
  QTemporaryDir work;
  QProcess check;
  check.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  check.start(QStringLiteral(VELLUMARK_SAVE_KILL_CHECK),
              {work.path(), test::FixturePath("sales.ods"), QStringLiteral("300"),
               QStringLiteral("3"), QString::number(::getpid())});
  ASSERT_TRUE(check.waitForFinished(600000));
  const QByteArray said = check.readAllStandardOutput();
  EXPECT_EQ(check.exitCode(), 0) << said.toStdString();
  EXPECT_TRUE(said.contains("3 kills")) << said.toStdString();
}

}  // namespace
}  // namespace vm::engines::builtin
