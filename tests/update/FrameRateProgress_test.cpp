#include "update/FrameRateProgress.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTest>

namespace vm {
namespace {

// A thousand changes in a burst reach the bar a frame at a time: the first at
// once, the latest value and text with the next frame, and in between no more
// than one a frame of the time the burst really took, however slow the
// machine.
TEST(FrameRateProgress, ShowsABurstOfChangesAFrameAtATime) {
  QProgressBar bar;
  bar.setRange(0, 1000);
  auto* progress = new FrameRateProgress(&bar);
  int shown = 0;
  QObject::connect(&bar, &QProgressBar::valueChanged, [&] { ++shown; });
  QElapsedTimer burst;
  burst.start();
  progress->SetValue(1);
  EXPECT_EQ(bar.value(), 1);
  for (int i = 2; i <= 1000; ++i) {
    progress->SetValue(i);
    progress->SetText(QStringLiteral("Processing: %1.ods").arg(i));
  }
  const qint64 frames = burst.elapsed() / 16 + 1;
  EXPECT_LE(shown, 1 + frames);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return bar.value() == 1000 && bar.format() == QLatin1String("Processing: 1000.ods"); },
      5000));
}

}  // namespace
}  // namespace vm
