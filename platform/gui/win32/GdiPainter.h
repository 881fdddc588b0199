// The kit's drawing on Windows: GDI+ for shapes, gradients and pictures (so
// that edges are smooth and half-pixel pens fall where Qt puts them), GDI's
// DrawTextW for text in the control's font. No Windows header here: handles
// are named by their own types, the same ones <windows.h> declares.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/GuiTypes.h"
#include "platform/gui/Painter.h"

struct HDC__;
struct HFONT__;
typedef struct HDC__* HDC;
typedef struct HFONT__* HFONT;
namespace Gdiplus {
class Bitmap;
}

namespace kit {

// A loaded picture's pixels, held by the kit rather than by GDI+ (a GDI+
// bitmap made from a file keeps the file open while it lives).
struct Picture::Native {
  int width = 0;
  int height = 0;
  // Premultiplied 0xAARRGGBB, top row first, width pixels a row.
  std::vector<std::uint32_t> pixels;
};

namespace detail {

// Starts GDI+ for the process the first time it is needed; false when it
// could not start (then nothing is drawn with it).
bool ensureGdiplus();

// The GDI font for a kit font at `factor` times its size (points at the
// screen's 96 pixels per inch). Fonts are kept for the process: the same
// font and factor always give the same handle, which the caller never frees.
HFONT makeFont(const Font& font, double factor = 1.0);

// Loads a JPEG, PNG, BMP or GIF (the first frame) file named in program
// text; a photo is turned upright as its EXIF orientation says. A file that is missing
// or cannot be read leaves `out` null, and false is returned.
bool loadPicture(const std::string& cp1252Path, Picture& out);

// Paints through a buffer of the area's size: what dc shows there is taken
// in when the painter is made, and the finished picture is put back on dc
// when it goes (so a paint never shows half drawn, and GDI+ draws into
// memory, where it smooths edges everywhere, Wine included).
class GdiPainter final : public Painter {
 public:
  // Draws on dc, whose area is (0, 0, width, height), with the control's
  // font at fontFactor times its size.
  GdiPainter(HDC dc, int width, int height, const Font& font, double fontFactor);
  ~GdiPainter() override;
  GdiPainter(const GdiPainter&) = delete;
  GdiPainter& operator=(const GdiPainter&) = delete;

  Rect Area() const override;
  void Antialias() override;
  void FillRect(const Rect& r, Color color) override;
  void FillGradient(const Rect& r, Color from, Color to, Gradient direction) override;
  void Line(int x1, int y1, int x2, int y2, Color color) override;
  void Frame(const Rect& r, Color color) override;
  void RoundRect(const RectF& r, double rx, double ry, bool outline, Color pen, double penWidth, bool fill,
                 Color fillColor) override;
  void LineF(double x1, double y1, double x2, double y2, Color color, double width) override;
  void FillRoundRect(const RectF& r, double radius, Shade shade) override;
  void FillRoundRectGradient(const RectF& r, double radius,
                             const std::vector<std::pair<double, Shade>>& stops) override;
  void RoundFrame(const RectF& r, double radius, Color color, bool dotted) override;
  void Text(const Rect& r, std::string_view text, Color color, TextAlign align, VertAlign vertAlign,
            unsigned flags) override;
  void Text(const RectF& r, std::string_view text, Color color, TextAlign align, VertAlign vertAlign,
            unsigned flags) override;
  void DrawPicture(const Picture& picture, const Rect& target, const Rect& clip) override;

 private:
  struct Surface;
  HDC target() const;
  Gdiplus::Bitmap* image() const;

  HDC dc_;
  int width_;
  int height_;
  Font font_;
  double fontFactor_;
  bool antialias_ = false;
  std::unique_ptr<Surface> surface_;  // null when no buffer could be made: drawn on dc directly
};

}  // namespace detail

}  // namespace kit
