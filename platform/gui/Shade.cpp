// The colour arithmetic of the kit's drawing, the same for every toolkit.
// The steps are those of Qt's QColor (16-bit channels, float fractions), so
// that a blend comes out the same whatever draws it.
#include "platform/gui/Painter.h"

namespace kit {

namespace {

// An 8-bit channel widened as QColor widens it (0xAB -> 0xABAB).
std::uint16_t widen(int channel) { return static_cast<std::uint16_t>(channel * 257); }

float fraction(std::uint16_t channel) { return channel / 65535.0f; }

// QColor::fromRgbF's rounding: the fraction scaled in float, half up.
std::uint16_t fromFraction(float f) {
  if (!(f > 0.0f)) return 0;
  if (f >= 1.0f) return 65535;
  return static_cast<std::uint16_t>(static_cast<int>(f * 65535.0f + 0.5f));
}

std::uint16_t mix(std::uint16_t a, std::uint16_t b, double t) {
  return fromFraction(static_cast<float>(fraction(a) * (1 - t) + fraction(b) * t));
}

}  // namespace

Shade toShade(Color color) {
  return {widen(GetRValue(color)), widen(GetGValue(color)), widen(GetBValue(color))};
}

Shade mixShades(Shade a, Shade b, double t) {
  return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}

}  // namespace kit
