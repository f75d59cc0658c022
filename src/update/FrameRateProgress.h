#pragma once
// Shows a run's progress on its bar at most once a frame. A batch of small
// files changes the value and the text hundreds of times a second, and every
// change would repaint the bar at once; the eye sees no more than a frame.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QProgressBar;

namespace vm {

class FrameRateProgress : public QObject {
 public:
  explicit FrameRateProgress(QProgressBar* bar);
  // Each shows at once when the bar has not changed for a frame, otherwise
  // with the next frame (the latest value and text win).
  void SetValue(int value);
  void SetText(const QString& text);

 private:
  void ShowSoon();
  void Show();

  QProgressBar* bar_;
  int value_;
  QString text_;
  QElapsedTimer sinceShown_;
  QTimer nextFrame_;
};

}  // namespace vm
