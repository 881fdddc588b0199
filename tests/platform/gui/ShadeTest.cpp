// The kit's blends are computed without a toolkit; Qt's QColor arithmetic is
// the reference the drawn pictures were made with, so every blend must come
// out to the same 16-bit channels, blends of blends included.
#include <gtest/gtest.h>

#include <QColor>

#include "platform/gui/Painter.h"

namespace {

QColor toQ(kit::Shade s) { return QColor::fromRgba64(s.r, s.g, s.b); }

kit::Shade fromQ(const QColor& c) {
  const QRgba64 v = c.rgba64();
  return {v.red(), v.green(), v.blue()};
}

kit::Shade qtMix(kit::Shade a, kit::Shade b, double t) {
  const QColor x = toQ(a), y = toQ(b);
  return fromQ(QColor::fromRgbF(static_cast<float>(x.redF() * (1 - t) + y.redF() * t),
                                static_cast<float>(x.greenF() * (1 - t) + y.greenF() * t),
                                static_cast<float>(x.blueF() * (1 - t) + y.blueF() * t)));
}

bool same(kit::Shade a, kit::Shade b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

TEST(Shade, EightBitChannelsWidenAsQColorWidensThem) {
  for (int c = 0; c < 256; ++c) {
    const kit::Shade s = kit::toShade(kit::RGB(c, 255 - c, c / 3));
    ASSERT_TRUE(same(s, fromQ(QColor(c, 255 - c, c / 3)))) << c;
  }
  EXPECT_EQ(kit::toShade(kit::RGB(0xAB, 0, 0xFF)).r, 0xABAB);
  EXPECT_EQ(kit::toShade(kit::RGB(0xAB, 0, 0xFF)).b, 0xFFFF);
}

TEST(Shade, BlendsMatchQColorToTheLastStep) {
  // The fractions the controls blend with, and a few others.
  const double fractions[] = {0, 0.15, 0.2, 0.35, 0.45, 0.5, 0.51, 0.6, 1, 0.1, 0.3, 0.7, 0.95};
  for (int a = 0; a < 256; a += 3)
    for (int b = 0; b < 256; ++b)
      for (double t : fractions) {
        const kit::Shade x = kit::toShade(kit::RGB(a, 255 - a, b)), y = kit::toShade(kit::RGB(b, a / 2, 255 - b));
        const kit::Shade once = kit::mixShades(x, y, t);
        ASSERT_TRUE(same(once, qtMix(x, y, t))) << a << " " << b << " " << t;
        // A blended face blended again, as a pressed glass button's top.
        ASSERT_TRUE(same(kit::mixShades(once, y, 0.45), qtMix(once, y, 0.45))) << a << " " << b << " " << t;
      }
}

}  // namespace
