// The program's own office must never outlive it, however it ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QSet>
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

// The inodes of the sockets the process holds open.
QSet<QByteArray> SocketInodes(long long pid) {
  QSet<QByteArray> inodes;
  const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
  for (const QString& fd : QDir(folder).entryList(QDir::System | QDir::NoDotAndDotDot)) {
    char target[64] = {};
    const QByteArray link = QFile::encodeName(folder + QLatin1Char('/') + fd);
    if (::readlink(link.constData(), target, sizeof target - 1) <= 0) continue;
    const QByteArray text(target);  // "socket:[inode]"
    if (text.startsWith("socket:[")) inodes.insert(text.mid(8).chopped(1));
  }
  return inodes;
}

// The office has opened its UNO pipe: one of its own sockets is a Unix socket
// named OSL_PIPE_... The table lists every socket of the namespace, other
// offices' pipes included, so the office's own descriptors pick out its own.
bool ListensOnAPipe(long long pid) {
  QFile sockets(QStringLiteral("/proc/%1/net/unix").arg(pid));
  if (!sockets.open(QIODevice::ReadOnly)) return false;
  const QSet<QByteArray> own = SocketInodes(pid);
  for (const QByteArray& line : sockets.readAll().split('\n')) {
    // "Num RefCount Protocol Flags Type St Inode Path"
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() >= 8 && fields[7].contains("OSL_PIPE_") && own.contains(fields[6]))
      return true;
  }
  return false;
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
