// Drawing for the controls the kit paints itself: panes and gradients,
// bevels, labels and banners, group boxes, pictures and glass buttons. The
// toolkit's implementation stands behind it; coordinates are real pixels of
// the control, the text is Windows-1252 in the control's font.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gui/GuiTypes.h"

namespace kit {

// A rectangle with fractional edges (lines between pixels, half-pixel pens).
struct RectF {
  double nLeft = 0;
  double nTop = 0;
  double nWidth = 0;
  double nHeight = 0;
};
inline RectF toRectF(const Rect& r) {
  return {double(r.nLeft), double(r.nTop), double(r.nWidth), double(r.nHeight)};
}
// The edges moved by these amounts (right and bottom: positive is outward).
inline RectF adjusted(const RectF& r, double left, double top, double right, double bottom) {
  return {r.nLeft + left, r.nTop + top, r.nWidth + right - left, r.nHeight + bottom - top};
}

// A colour in the finer steps that blends take.
struct Shade {
  std::uint16_t r = 0, g = 0, b = 0;
};
Shade toShade(Color color);
// a moved the fraction t (0..1) of the way to b, as the toolkit blends.
Shade mixShades(Shade a, Shade b, double t);

// Text layout flags beside the alignment.
enum TextFlag : unsigned {
  tfWordWrap = 1,    // wraps at word boundaries
  tfSingleLine = 2,  // line feeds are spaces
  tfMnemonic = 4,    // "&x" underlines x
};

// A picture loaded for an image box; what holds it belongs to the toolkit.
class Picture {
 public:
  Picture();
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  bool IsNull() const;
  int nWidth() const;
  int nHeight() const;

  struct Native;
  Native& native() const { return *native_; }

 private:
  std::unique_ptr<Native> native_;
};

class Painter {
 public:
  virtual ~Painter() = default;

  // The control's area: (0, 0, width, height).
  virtual Rect Area() const = 0;
  // Smooth edges for what follows (rounded shapes, fractional lines).
  virtual void Antialias() = 0;

  virtual void FillRect(const Rect& r, Color color) = 0;
  // From one colour at the top (left) edge to the other at the bottom (right).
  virtual void FillGradient(const Rect& r, Color from, Color to, Gradient direction) = 0;
  // One-pixel lines and outlines.
  virtual void Line(int x1, int y1, int x2, int y2, Color color) = 0;
  virtual void Frame(const Rect& r, Color color) = 0;

  // A rounded rectangle, outlined with a pen of that width and/or filled.
  virtual void RoundRect(const RectF& r, double rx, double ry, bool outline, Color pen, double penWidth,
                         bool fill, Color fillColor) = 0;
  virtual void LineF(double x1, double y1, double x2, double y2, Color color, double width) = 0;
  // A rounded rectangle filled with a shade or a top-to-bottom gradient
  // (stops at 0..1), and a one-pixel rounded outline, dotted or solid.
  virtual void FillRoundRect(const RectF& r, double radius, Shade shade) = 0;
  virtual void FillRoundRectGradient(const RectF& r, double radius,
                                     const std::vector<std::pair<double, Shade>>& stops) = 0;
  virtual void RoundFrame(const RectF& r, double radius, Color color, bool dotted) = 0;

  // Text in the control's font; CR LF and lone CR break lines.
  virtual void Text(const Rect& r, std::string_view text, Color color, TextAlign align, VertAlign vertAlign,
                    unsigned flags = 0) = 0;
  virtual void Text(const RectF& r, std::string_view text, Color color, TextAlign align, VertAlign vertAlign,
                    unsigned flags = 0) = 0;

  // The picture scaled into target, cut at clip.
  virtual void DrawPicture(const Picture& picture, const Rect& target, const Rect& clip) = 0;
};

}  // namespace kit
