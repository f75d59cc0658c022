#include "update/FrameRateProgress.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTest>

namespace vm {
namespace {

// A thousand changes in a burst reach the bar a frame at a time: the first at
// once, the latest value and text with the next frame, and few in between.
TEST(FrameRateProgress, ShowsABurstOfChangesAFrameAtATime) {
  QProgressBar bar;
  bar.setRange(0, 1000);
  auto* progress = new FrameRateProgress(&bar);
  int shown = 0;
  QObject::connect(&bar, &QProgressBar::valueChanged, [&] { ++shown; });
  progress->SetValue(1);
  EXPECT_EQ(bar.value(), 1);
  for (int i = 2; i <= 1000; ++i) {
    progress->SetValue(i);
    progress->SetText(QStringLiteral("Processing: %1.ods").arg(i));
  }
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return bar.value() == 1000 && bar.format() == QLatin1String("Processing: 1000.ods"); },
      5000));
  // Even a burst slowed to a second by a busy machine shows about 60 frames.
  EXPECT_LT(shown, 100);
}

}  // namespace
}  // namespace vm
