// The program's own office must never outlive it, however it ends.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "TestOffice.h"
#include "support/Poll.h"

namespace vm {
namespace {

// The soffice.bin started by the given process, or 0.
long long OfficeChildOf(long long parent) {
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const long long pid = entry.toLongLong(&number);
    if (!number) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray text = stat.readAll();
    // "pid (comm) state ppid ..."
    const qsizetype close = text.lastIndexOf(')');
    const QByteArray comm = text.mid(text.indexOf('(') + 1, close - text.indexOf('(') - 1);
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (comm == "soffice.bin" && fields.value(1).toLongLong() == parent) return pid;
  }
  return 0;
}

// The office has opened its UNO pipe (a listening Unix socket).
bool ListensOnAPipe(long long pid) {
  QFile sockets(QStringLiteral("/proc/%1/net/unix").arg(pid));
  if (!sockets.open(QIODevice::ReadOnly)) return false;
  return sockets.readAll().contains("OSL_PIPE_");
}

TEST(ProgramEndTest, AKilledProgramTakesItsOfficeAlong) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
  // A new profile: the office also goes through its first-start restart here.
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
  // Only the choice "office" starts an office at start-up.
  environment.insert(QStringLiteral("VELLUMARK_ENGINE"), QStringLiteral("office"));
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(VELLUMARK_PROGRAM), {});
  ASSERT_TRUE(program.waitForStarted());

  // Start-up checks for the office, which starts it; the office is connected
  // once the one that listens on the program's pipe is its child (a new
  // profile has the first office restart itself before that).
  long long office = 0;
  const bool connected = test::PollUntil(
      [&] {
        const long long child = OfficeChildOf(program.processId());
        if (child && ListensOnAPipe(child)) office = child;
        return office > 0;
      },
      std::chrono::minutes(2));
  ASSERT_TRUE(connected) << "the program started no office";

  program.kill();  // no chance to shut its office down itself
  ASSERT_TRUE(program.waitForFinished(test::kOfficeGoneBoundMs));
  EXPECT_TRUE(test::WaitUntilGone(office));
}

}  // namespace
}  // namespace vm
