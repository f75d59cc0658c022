// The order in which a real run reaches the disk, read from a trace of its
// system calls: nothing is renamed before its data and every journal record
// written so far are flushed, and every folder a file was renamed in is
// flushed after.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>

#include "CliProcess.h"

namespace vm::cli::test {
namespace {

struct Call {
  QString name;
  QString rawArgs;
  long long result = -1;
  int started = 0;   // line of the call
  int finished = 0;  // line it returned on
};

// The calls of a trace written by strace -f -o, each with the line it began
// and the line it returned on (a call another thread interrupted is written
// as "<unfinished ...>" and "<... name resumed>").
std::vector<Call> ReadTrace(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  static const QRegularExpression whole(
      QStringLiteral(R"(^(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+))"));
  static const QRegularExpression begun(QStringLiteral(R"(^(\d+)\s+(\w+)\((.*) <unfinished \.\.\.>$)"));
  static const QRegularExpression resumed(
      QStringLiteral(R"(^(\d+)\s+<\.\.\. (\w+) resumed>(.*)\)\s+=\s+(-?\d+))"));
  std::vector<Call> calls;
  QHash<QString, Call> open;  // by pid
  int line = 0;
  for (const QByteArray& bytes : file.readAll().split('\n')) {
    ++line;
    const QString text = QString::fromUtf8(bytes);
    if (auto m = whole.match(text); m.hasMatch()) {
      calls.push_back({m.captured(2), m.captured(3), m.captured(4).toLongLong(), line, line});
    } else if (auto b = begun.match(text); b.hasMatch()) {
      open.insert(b.captured(1), {b.captured(2), b.captured(3), -1, line, 0});
    } else if (auto r = resumed.match(text); r.hasMatch() && open.contains(r.captured(1))) {
      Call call = open.take(r.captured(1));
      call.rawArgs += r.captured(3);
      call.result = r.captured(4).toLongLong();
      call.finished = line;
      calls.push_back(call);
    }
  }
  // In the order they took effect. A descriptor is given when its open
  // returns, but taken back while close runs: another thread's open may get
  // the same number and return before this close is written as returned, so
  // a close counts from the line it began on.
  const auto tookEffect = [](const Call& call) {
    return call.name == "close" ? call.started : call.finished;
  };
  std::stable_sort(calls.begin(), calls.end(), [&](const Call& a, const Call& b) {
    return tookEffect(a) < tookEffect(b);
  });
  return calls;
}

int FirstFd(const Call& call) { return call.rawArgs.section(',', 0, 0).trimmed().toInt(); }

bool IsWrite(const Call& call) {
  return call.name.startsWith(QLatin1String("write")) ||
         call.name.startsWith(QLatin1String("pwrite")) || call.name == "copy_file_range" ||
         call.name == "sendfile";
}
// The descriptor a write goes to: copy_file_range names it third.
int WrittenFd(const Call& call) {
  return call.name == "copy_file_range" ? call.rawArgs.section(',', 2, 2).trimmed().toInt()
                                        : FirstFd(call);
}
QString Quoted(const Call& call, int n) { return call.rawArgs.section('"', 2 * n + 1, 2 * n + 1); }

TEST(CliSaveOrder, NothingIsRenamedBeforeItsDataAndTheJournalAreOnDisk) {
  const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
  if (strace.isEmpty()) GTEST_SKIP() << "strace is not installed";
  // A container may forbid tracing altogether.
  if (QProcess::execute(strace, {"-o", "/dev/null", "/bin/true"}) != 0)
    GTEST_SKIP() << "this machine does not allow tracing";
  QTemporaryDir dir;
  const QString work = dir.filePath("work");
  for (int i = 0; i < 40; ++i) MakeSpreadsheet(work + QStringLiteral("/s%1.ods").arg(i));
  QProcess traced;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath("state"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath("config"));
  traced.setProcessEnvironment(environment);
  traced.setWorkingDirectory(work);
  const QString trace = dir.filePath("trace");
  traced.start(strace, {"-f", "-qq", "-o", trace, "-e",
                        "trace=openat,write,pwrite64,writev,pwritev,pwritev2,copy_file_range,sendfile,fsync,"
                        "fdatasync,syncfs,renameat,renameat2,close",
                        QStringLiteral(VELLUMARK_CLI), "set", "--engine", "builtin", "--title",
                        "Traced", "--in-place", "--jobs", "2", "--quiet", "."});
  ASSERT_TRUE(traced.waitForFinished(300000));
  ASSERT_EQ(traced.exitCode(), 0) << traced.readAllStandardError().toStdString();
  const std::vector<Call> calls = ReadTrace(trace);
  ASSERT_FALSE(calls.empty());

  QHash<int, QString> fds;  // what each open descriptor is: "records", "temporary", "folder"
  // The temporary file each open descriptor is: a descriptor closed is soon
  // given to another file, by another thread too.
  QHash<int, QString> temporaryAt;
  int recordsWritten = 0;   // line the last write to the records returned on
  int recordsFlushed = 0;   // line the last flush that took them returned on
  QHash<QString, int> dataWritten, dataFlushed;  // per temporary file, by name
  int wholeFlush = 0;                         // last syncfs
  int renames = 0;
  QHash<int, int> renamedIn;  // folder fd -> line of its last rename not yet flushed
  for (const Call& call : calls) {
    const int fd = FirstFd(call);
    if (call.name == "openat" && call.result >= 0) {
      const int opened = int(call.result);
      const QString name = Quoted(call, 0);
      fds[opened] = name.endsWith("/records") ? "records"
                    : name.endsWith(".tmp")    ? "temporary"
                                               : "other";
      if (name.endsWith(".tmp"))
        temporaryAt[opened] = name.section('/', -1);
      else
        temporaryAt.remove(opened);
    } else if (IsWrite(call) && call.result > 0) {
      const int fd = WrittenFd(call);
      if (fds.value(fd) == "records") recordsWritten = call.finished;
      if (fds.value(fd) == "temporary") dataWritten[temporaryAt.value(fd)] = call.finished;
    } else if ((call.name == "fsync" || call.name == "fdatasync") && call.result == 0) {
      if (fds.value(fd) == "records") recordsFlushed = call.finished;
      if (fds.value(fd) == "temporary") dataFlushed[temporaryAt.value(fd)] = call.finished;
      renamedIn.remove(fd);
    } else if (call.name == "syncfs" && call.result == 0) {
      wholeFlush = call.finished;
    } else if ((call.name == "renameat" || call.name == "renameat2") && call.result == 0 &&
               Quoted(call, 0).endsWith(".tmp")) {
      ++renames;
      // Every record written so far, this save's among them, was flushed
      // before the rename began.
      const int journal = std::max(recordsFlushed, wholeFlush);
      EXPECT_GT(journal, recordsWritten) << "line " << call.started;
      EXPECT_LT(journal, call.started) << "line " << call.started;
      // So was the new file's data.
      const QString temporary = Quoted(call, 0).section('/', -1);
      ASSERT_TRUE(dataWritten.contains(temporary)) << "line " << call.started;
      const int data = std::max(dataFlushed.value(temporary), wholeFlush);
      EXPECT_GT(data, dataWritten.value(temporary)) << "line " << call.started;
      EXPECT_LT(data, call.started) << "line " << call.started;
      renamedIn[fd] = call.started;
    } else if (call.name == "close") {
      fds.remove(fd);
      temporaryAt.remove(fd);
    }
  }
  EXPECT_EQ(renames, 40);
  // Every folder a file was renamed in was flushed after its last rename.
  EXPECT_TRUE(renamedIn.isEmpty()) << renamedIn.size() << " folders left unflushed";
}

}  // namespace
}  // namespace vm::cli::test
