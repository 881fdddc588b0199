#include "platform/gui/win32/Win32_p.h"

#include "platform/gui/win32/GdiPainter.h"
#include "platform/gui/win32/Win32Kit_p.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

namespace kit::detail {

namespace gp = Gdiplus;

namespace {

COLORREF toColorRef(Color c) { return static_cast<COLORREF>(c & 0xFFFFFF); }

BYTE channel(Color c, int shift) { return static_cast<BYTE>((c >> shift) & 0xFF); }

gp::Color toGp(Color c) { return gp::Color(255, channel(c, 0), channel(c, 8), channel(c, 16)); }

// A 16-bit channel to 8 bits, rounded as Qt puts a fine colour on the screen.
BYTE to8(std::uint16_t c) { return static_cast<BYTE>((c - (c >> 8) + 0x80) >> 8); }

gp::Color toGp(Shade s) { return gp::Color(255, to8(s.r), to8(s.g), to8(s.b)); }

gp::REAL real(double v) { return static_cast<gp::REAL>(v); }

// Pixel (x, y) covers x..x+1 and y..y+1, as in Qt: a half-pixel pen on a
// whole coordinate shares two rows, one on a half coordinate fills one.
void prepare(gp::Graphics& g, bool smooth) {
  g.SetSmoothingMode(smooth ? gp::SmoothingModeAntiAlias : gp::SmoothingModeNone);
  g.SetPixelOffsetMode(gp::PixelOffsetModeHalf);
}

// Qt's pen: square ends, bevelled corners.
void shapePen(gp::Pen& pen) {
  pen.SetLineCap(gp::LineCapSquare, gp::LineCapSquare, gp::DashCapFlat);
  pen.SetLineJoin(gp::LineJoinBevel);
}

// A rectangle with elliptic corners, from the left end of the upper left
// corner clockwise, as Qt lays it out (a dotted outline starts there too).
// Radii beyond half the sides are cut to them; none makes a plain rectangle.
void addRounded(gp::GraphicsPath& path, const RectF& r, double rx, double ry) {
  const double w = r.nWidth, h = r.nHeight;
  rx = std::min(rx, w / 2);
  ry = std::min(ry, h / 2);
  if (rx <= 0 || ry <= 0) {
    path.AddRectangle(gp::RectF(real(r.nLeft), real(r.nTop), real(w), real(h)));
    return;
  }
  const gp::REAL x = real(r.nLeft), y = real(r.nTop), dx = real(2 * rx), dy = real(2 * ry);
  const gp::REAL right = real(r.nLeft + w) - dx, bottom = real(r.nTop + h) - dy;
  path.AddArc(x, y, dx, dy, 180, 90);
  path.AddArc(right, y, dx, dy, 270, 90);
  path.AddArc(right, bottom, dx, dy, 0, 90);
  path.AddArc(x, bottom, dx, dy, 90, 90);
  path.CloseFigure();
}

bool drawable(const RectF& r) { return r.nWidth > 0 && r.nHeight > 0; }

void fillSolid(HDC dc, int x, int y, int w, int h, Color color) {
  if (w <= 0 || h <= 0) return;
  const RECT box{x, y, x + w, y + h};
  ::SetDCBrushColor(dc, toColorRef(color));
  ::FillRect(dc, &box, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

int mixChannel(int a, int b, double t) { return static_cast<int>(std::lround(a + (b - a) * t)); }

// CR LF, a lone CR and a lone LF are each one line break, which DrawTextW
// reads as CR LF; a single line has spaces there instead (tabs too, as Qt).
std::wstring layoutText(std::string_view text, unsigned flags) {
  const std::wstring wide = toWide(text);
  const bool single = (flags & tfSingleLine) != 0;
  std::wstring out;
  out.reserve(wide.size() + 8);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const wchar_t c = wide[i];
    if (c == L'\r' || c == L'\n') {
      if (c == L'\r' && i + 1 < wide.size() && wide[i + 1] == L'\n') ++i;
      out += single ? L" " : L"\r\n";
    } else if (c == L'\t' && single) {
      out += L' ';
    } else {
      out += c;
    }
  }
  return out;
}

UINT horizontalFormat(TextAlign align) {
  switch (align) {
    case TextAlign::Right: return DT_RIGHT;
    case TextAlign::Center: return DT_CENTER;
    case TextAlign::Left: break;
  }
  return DT_LEFT;
}

}  // namespace

bool ensureGdiplus() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    gp::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // Never shut down: pictures and painters may be used up to the very end.
    started = gp::GdiplusStartup(&token, &input, nullptr) == gp::Ok;
  });
  return started;
}

// A top-down 32-bit DIB section in a memory DC, and the same pixels as a
// GDI+ bitmap.
struct GdiPainter::Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  void* bits = nullptr;
  std::unique_ptr<gp::Bitmap> image;

  Surface(HDC like, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = ::CreateCompatibleDC(like);
    if (dc) bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) old = ::SelectObject(dc, bitmap);
  }
  ~Surface() {
    image.reset();
    if (old) ::SelectObject(dc, old);
    if (bitmap) ::DeleteObject(bitmap);
    if (dc) ::DeleteDC(dc);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  bool ok() const { return old != nullptr && bits != nullptr; }
};

namespace {

// GDI+ on the buffer, or on the DC itself when there is none; GDI's work
// is handed over first.
class Drawing {
 public:
  Drawing(HDC dc, gp::Bitmap* image, bool smooth) {
    ::GdiFlush();
    if (image)
      g_.emplace(image);
    else
      g_.emplace(dc);
    prepare(*g_, smooth);
  }
  gp::Graphics* operator->() { return &*g_; }

  // A pen's stroke as the area it covers, filled: GDI+ under Wine draws
  // pens of a pixel or less by a rounding of its own, a row off on half
  // coordinates, while a filled outline falls where Qt's stroke does.
  void stroke(gp::GraphicsPath& path, const gp::Pen& pen, Color color) {
    path.Widen(&pen);
    path.SetFillMode(gp::FillModeWinding);
    gp::SolidBrush brush(toGp(color));
    g_->FillPath(&brush, &path);
  }

 private:
  std::optional<gp::Graphics> g_;
};

}  // namespace

GdiPainter::GdiPainter(HDC dc, int width, int height, const Font& font, double fontFactor)
    : dc_(dc), width_(width), height_(height), font_(font), fontFactor_(fontFactor) {
  if (width <= 0 || height <= 0) return;
  auto surface = std::make_unique<Surface>(dc, width, height);
  if (!surface->ok()) return;
  ::BitBlt(surface->dc, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  ::GdiFlush();
  if (ensureGdiplus()) {
    // Opaque whatever GDI left in the fourth byte.
    surface->image = std::make_unique<gp::Bitmap>(width, height, width * 4, PixelFormat32bppRGB,
                                                  static_cast<BYTE*>(surface->bits));
    if (surface->image->GetLastStatus() != gp::Ok) surface->image.reset();
  }
  surface_ = std::move(surface);
}

GdiPainter::~GdiPainter() {
  if (!surface_) return;
  ::GdiFlush();
  ::BitBlt(dc_, 0, 0, width_, height_, surface_->dc, 0, 0, SRCCOPY);
}

HDC GdiPainter::target() const { return surface_ ? surface_->dc : dc_; }

gp::Bitmap* GdiPainter::image() const { return surface_ ? surface_->image.get() : nullptr; }

Rect GdiPainter::Area() const { return {0, 0, width_, height_}; }

void GdiPainter::Antialias() { antialias_ = true; }

void GdiPainter::FillRect(const Rect& r, Color color) { fillSolid(target(), r.nLeft, r.nTop, r.nWidth, r.nHeight, color); }

void GdiPainter::FillGradient(const Rect& r, Color from, Color to, Gradient direction) {
  // A band a row (or column) of the colour Qt samples at its middle: the
  // gradient runs from the first pixel's edge to the last one's.
  const bool vertical = direction == Gradient::Vertical;
  const int n = vertical ? r.nHeight : r.nWidth;
  for (int i = 0; i < n; ++i) {
    const double t = n > 1 ? std::clamp((i + 0.5) / (n - 1), 0.0, 1.0) : 0.0;
    const Color c = RGB(mixChannel(GetRValue(from), GetRValue(to), t), mixChannel(GetGValue(from), GetGValue(to), t),
                        mixChannel(GetBValue(from), GetBValue(to), t));
    if (vertical)
      fillSolid(target(), r.nLeft, r.nTop + i, r.nWidth, 1, c);
    else
      fillSolid(target(), r.nLeft + i, r.nTop, 1, r.nHeight, c);
  }
}

void GdiPainter::Line(int x1, int y1, int x2, int y2, Color color) {
  if (antialias_) {
    LineF(x1, y1, x2, y2, color, 1);
    return;
  }
  // Both ends drawn, as Qt's one-pixel pen draws them.
  if (x1 == x2 || y1 == y2) {
    fillSolid(target(), std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1, color);
    return;
  }
  const HDC dc = target();
  const int saved = ::SaveDC(dc);
  ::SelectObject(dc, ::GetStockObject(DC_PEN));
  ::SetDCPenColor(dc, toColorRef(color));
  ::MoveToEx(dc, x1, y1, nullptr);
  ::LineTo(dc, x2, y2);
  ::SetPixelV(dc, x2, y2, toColorRef(color));
  ::RestoreDC(dc, saved);
}

void GdiPainter::Frame(const Rect& r, Color color) {
  if (r.nWidth < 0 || r.nHeight < 0) return;
  if (antialias_) {
    if (!ensureGdiplus()) return;
    Drawing g(target(), image(), true);
    gp::GraphicsPath path;
    path.AddRectangle(gp::RectF(real(r.nLeft), real(r.nTop), real(r.nWidth), real(r.nHeight)));
    gp::Pen pen(toGp(color), 1);
    shapePen(pen);
    g.stroke(path, pen, color);
    return;
  }
  // The outline runs through the pixels of both edges: width + 1 across.
  const int right = r.nLeft + r.nWidth, bottom = r.nTop + r.nHeight;
  fillSolid(target(), r.nLeft, r.nTop, r.nWidth + 1, 1, color);
  fillSolid(target(), r.nLeft, bottom, r.nWidth + 1, 1, color);
  fillSolid(target(), r.nLeft, r.nTop, 1, r.nHeight + 1, color);
  fillSolid(target(), right, r.nTop, 1, r.nHeight + 1, color);
}

void GdiPainter::RoundRect(const RectF& r, double rx, double ry, bool outline, Color pen, double penWidth,
                           bool fill, Color fillColor) {
  if (!drawable(r) || (!outline && !fill) || !ensureGdiplus()) return;
  Drawing g(target(), image(), antialias_);
  gp::GraphicsPath path;
  addRounded(path, r, rx, ry);
  if (fill) {
    gp::SolidBrush brush(toGp(fillColor));
    g->FillPath(&brush, &path);
  }
  if (outline) {
    gp::Pen p(toGp(pen), real(penWidth));
    shapePen(p);
    g.stroke(path, p, pen);
  }
}

void GdiPainter::LineF(double x1, double y1, double x2, double y2, Color color, double width) {
  if (!ensureGdiplus()) return;
  Drawing g(target(), image(), antialias_);
  gp::GraphicsPath path;
  path.AddLine(real(x1), real(y1), real(x2), real(y2));
  gp::Pen pen(toGp(color), real(width));
  shapePen(pen);
  g.stroke(path, pen, color);
}

void GdiPainter::FillRoundRect(const RectF& r, double radius, Shade shade) {
  if (!drawable(r) || !ensureGdiplus()) return;
  Drawing g(target(), image(), antialias_);
  gp::GraphicsPath path;
  addRounded(path, r, radius, radius);
  gp::SolidBrush brush(toGp(shade));
  g->FillPath(&brush, &path);
}

void GdiPainter::FillRoundRectGradient(const RectF& r, double radius,
                                       const std::vector<std::pair<double, Shade>>& stops) {
  if (!drawable(r) || !ensureGdiplus()) return;
  // Qt's rules for stops: in order, the later of two at one place wins, the
  // ends carry the nearest colour, and none at all is black to white.
  std::vector<std::pair<double, Shade>> sorted;
  for (const auto& [at, shade] : stops) {
    const double where = std::clamp(at, 0.0, 1.0);
    const auto place = std::find_if(sorted.begin(), sorted.end(), [&](const auto& s) { return s.first >= where; });
    if (place != sorted.end() && place->first == where)
      place->second = shade;
    else
      sorted.insert(place, {where, shade});
  }
  if (sorted.empty()) sorted = {{0.0, Shade{}}, {1.0, Shade{65535, 65535, 65535}}};
  if (sorted.front().first > 0) sorted.insert(sorted.begin(), {0.0, sorted.front().second});
  if (sorted.back().first < 1 || sorted.size() < 2) sorted.push_back({1.0, sorted.back().second});
  std::vector<gp::Color> colors;
  std::vector<gp::REAL> positions;
  for (const auto& [at, shade] : sorted) {
    colors.push_back(toGp(shade));
    positions.push_back(real(at));
  }

  Drawing g(target(), image(), antialias_);
  gp::GraphicsPath path;
  addRounded(path, r, radius, radius);
  const gp::PointF top(real(r.nLeft), real(r.nTop)), bottom(real(r.nLeft), real(r.nTop + r.nHeight));
  gp::LinearGradientBrush brush(top, bottom, colors.front(), colors.back());
  brush.SetInterpolationColors(colors.data(), positions.data(), static_cast<INT>(colors.size()));
  // Mirrored past the ends, so that the edge rows keep the end colours.
  brush.SetWrapMode(gp::WrapModeTileFlipXY);
  g->FillPath(&brush, &path);
}

void GdiPainter::RoundFrame(const RectF& r, double radius, Color color, bool dotted) {
  if (!drawable(r) || !ensureGdiplus()) return;
  Drawing g(target(), image(), antialias_);
  gp::GraphicsPath path;
  addRounded(path, r, radius, radius);
  gp::Pen pen(toGp(color), 1);
  shapePen(pen);
  if (dotted) {
    // Qt's dots: one pixel on, two off.
    const gp::REAL pattern[] = {1, 2};
    pen.SetDashPattern(pattern, 2);
  }
  g.stroke(path, pen, color);
}

void GdiPainter::Text(const Rect& r, std::string_view text, Color color, TextAlign align, VertAlign vertAlign,
                      unsigned flags) {
  if (text.empty() || r.nWidth <= 0 || r.nHeight <= 0) return;
  const std::wstring wide = layoutText(text, flags);
  const RECT area{r.nLeft, r.nTop, r.nLeft + r.nWidth, r.nTop + r.nHeight};
  UINT format = DT_NOCLIP | DT_EXPANDTABS | DT_TOP | horizontalFormat(align);
  if (flags & tfWordWrap) format |= DT_WORDBREAK;
  if (flags & tfSingleLine) format |= DT_SINGLELINE;
  if (!(flags & tfMnemonic)) format |= DT_NOPREFIX;

  const HDC dc = target();
  const int saved = ::SaveDC(dc);
  ::SelectObject(dc, makeFont(font_, fontFactor_));
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, toColorRef(color));
  ::SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  RECT box = area;
  if (vertAlign != VertAlign::Top) {
    // DrawTextW centres and bottoms single lines only: the block is measured
    // and placed here, and may stand out of the area on both sides, cut.
    RECT measured = area;
    ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &measured, format | DT_CALCRECT);
    const int textHeight = measured.bottom - measured.top, room = area.bottom - area.top;
    const int spare = room - textHeight;
    box.top += vertAlign == VertAlign::Center ? static_cast<int>(std::floor(spare / 2.0)) : spare;
    box.bottom = box.top + textHeight;
  }
  ::IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &box, format);
  ::RestoreDC(dc, saved);
}

void GdiPainter::Text(const RectF& r, std::string_view text, Color color, TextAlign align, VertAlign vertAlign,
                      unsigned flags) {
  // GDI places text on whole pixels: the edges rounded.
  const int left = static_cast<int>(std::lround(r.nLeft)), top = static_cast<int>(std::lround(r.nTop));
  const int right = static_cast<int>(std::lround(r.nLeft + r.nWidth));
  const int bottom = static_cast<int>(std::lround(r.nTop + r.nHeight));
  Text(Rect{left, top, right - left, bottom - top}, text, color, align, vertAlign, flags);
}

void GdiPainter::DrawPicture(const Picture& picture, const Rect& into, const Rect& clip) {
  if (picture.IsNull() || into.nWidth <= 0 || into.nHeight <= 0 || clip.nWidth <= 0 || clip.nHeight <= 0 ||
      !ensureGdiplus())
    return;
  const Picture::Native& n = picture.native();
  // GDI+ only reads the pixels here, the cast notwithstanding.
  gp::Bitmap bitmap(n.width, n.height, n.width * 4, PixelFormat32bppPARGB,
                    reinterpret_cast<BYTE*>(const_cast<std::uint32_t*>(n.pixels.data())));
  Drawing g(target(), image(), false);
  g->SetInterpolationMode(gp::InterpolationModeHighQualityBicubic);
  g->IntersectClip(gp::Rect(clip.nLeft, clip.nTop, clip.nWidth, clip.nHeight));
  // Mirrored past its edges, so that the scaled edges do not fade out.
  gp::ImageAttributes attributes;
  attributes.SetWrapMode(gp::WrapModeTileFlipXY);
  g->DrawImage(&bitmap, gp::Rect(into.nLeft, into.nTop, into.nWidth, into.nHeight), 0, 0, n.width, n.height,
               gp::UnitPixel, &attributes);
}

}  // namespace kit::detail
