#pragma once
// The progress line on a terminal: files done of all, the rate and the time
// left, redrawn in place. Nothing is drawn when stderr is not a terminal, so
// logs and pipes get only the summary.
#include <QElapsedTimer>
#include <QString>
#include <mutex>

namespace vm::cli {

// "  37/120 files  12.3 files/s  0:07 left"; no rate or time before the first
// file is done.
QString ProgressText(qsizetype done, qsizetype total, double elapsedSeconds);

class ProgressLine {
 public:
  ProgressLine(qsizetype total, bool enabled);
  ~ProgressLine();
  // Safe from several workers at once.
  void FileDone();
  // Clears the line, so the summary starts at the margin.
  void Finish();

 private:
  void Draw();
  std::mutex mutex_;
  QElapsedTimer sinceStart_, sinceDrawn_;
  qsizetype total_, done_ = 0;
  bool enabled_, drawn_ = false;
};

bool StderrIsTerminal();

}  // namespace vm::cli
