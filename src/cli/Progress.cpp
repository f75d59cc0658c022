/*
 * Builds the progress text and draws it on stderr as one line that is rewritten in place: a
 * carriage return, the text, then an erase-to-end-of-line escape. FileDone counts each finished
 * file under the mutex and redraws at most every 100 ms, and once more when the last file is done.
 * Finish erases the line and turns drawing off; the destructor calls it, so a later second call
 * draws nothing.
 */
#include "cli/Progress.h"

#include <unistd.h>

#include <cstdio>

namespace vm::cli {
namespace {
constexpr qint64 kRedrawMilliseconds = 100;

QString Duration(qint64 seconds) {
  if (seconds >= 3600)
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
}  // namespace

QString ProgressText(qsizetype done, qsizetype total, double elapsedSeconds) {
  QString text = QStringLiteral("  %1/%2 files").arg(done).arg(total);
  if (done == 0 || elapsedSeconds <= 0) return text;
  const double rate = done / elapsedSeconds;
  // For example, 30 of 120 files done in 10 s gives a rate of 3.0; left = 90 / 3 + 0.5, truncated
  // to 30 s, shown as "0:30".
  const auto left = qint64((total - done) / rate + 0.5);
  return text + QStringLiteral("  %1 files/s  %2 left").arg(rate, 0, 'f', 1).arg(Duration(left));
}

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

ProgressLine::ProgressLine(qsizetype total, bool enabled) : total_(total), enabled_(enabled) {
  sinceStart_.start();
  sinceDrawn_.start();
  if (enabled_) Draw();
}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::FileDone() {
  std::lock_guard lock(mutex_);
  ++done_;
  if (enabled_ && (sinceDrawn_.hasExpired(kRedrawMilliseconds) || done_ == total_)) Draw();
}

void ProgressLine::Draw() {
  const QByteArray line = ProgressText(done_, total_, sinceStart_.elapsed() / 1000.0).toUtf8();
  std::fprintf(stderr, "\r%s\033[K", line.constData());
  std::fflush(stderr);
  sinceDrawn_.restart();
  drawn_ = true;
}

void ProgressLine::Finish() {
  std::lock_guard lock(mutex_);
  if (drawn_) std::fputs("\r\033[K", stderr);
  drawn_ = false;
  enabled_ = false;
}

}  // namespace vm::cli
