// The program's own office must never outlive it, however it ends.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "TestOffice.h"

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

TEST(ProgramEndTest, AKilledProgramTakesItsOfficeAlong) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
  // A new profile: the office also goes through its first-start restart here.
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(VELLUMARK_PROGRAM), {});
  ASSERT_TRUE(program.waitForStarted());

  // Start-up checks for the office, which starts it.
  long long office = 0;
  for (int i = 0; i < 600 && !office; ++i) {
    QThread::msleep(100);
    office = OfficeChildOf(program.processId());
  }
  ASSERT_GT(office, 0) << "the program started no office";
  QThread::sleep(2);  // past the first-start restart, connected
  office = OfficeChildOf(program.processId());
  ASSERT_GT(office, 0);

  program.kill();  // no chance to shut its office down itself
  program.waitForFinished();
  for (int i = 0; i < 100 && test::ProcessExists(office); ++i) QThread::msleep(100);
  EXPECT_FALSE(test::ProcessExists(office));
}

}  // namespace
}  // namespace vm
