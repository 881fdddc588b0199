// The kit's Windows painter on a real 32-bit DIB section: shapes, gradients
// and text through GDI+ and GDI, read back pixel by pixel, and pictures
// written by GDI+'s own encoders, then loaded and drawn.
#include "platform/gui/win32/Win32_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gui/win32/GdiPainter.h"
#include "tests/support/TestSupport.h"

namespace {

namespace gp = Gdiplus;
using kit::Color;
using kit::RGB;

int red(Color c) { return kit::GetRValue(c); }
int green(Color c) { return kit::GetGValue(c); }
int blue(Color c) { return kit::GetBValue(c); }

int distance(Color a, Color b) {
  return std::max({std::abs(red(a) - red(b)), std::abs(green(a) - green(b)), std::abs(blue(a) - blue(b))});
}

std::string hex(Color c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d,%d,%d", red(c), green(c), blue(c));
  return buf;
}

#define EXPECT_COLOUR_NEAR(actual, expected, tolerance)                                   \
  EXPECT_LE(distance((actual), (expected)), (tolerance)) << "is " << hex(actual) << ", wanted " \
                                                         << hex(expected)

// A top-down 32-bit DIB section selected into a memory DC, like the buffer
// a window paints through.
class Canvas {
 public:
  Canvas(int width, int height, Color background) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = ::CreateCompatibleDC(nullptr);
    bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = ::SelectObject(dc_, bitmap_);
    const std::uint32_t fill = static_cast<std::uint32_t>(red(background)) << 16 |
                               static_cast<std::uint32_t>(green(background)) << 8 | blue(background);
    std::fill(bits_, bits_ + static_cast<std::size_t>(width) * height, fill);
  }
  ~Canvas() {
    ::SelectObject(dc_, old_);
    ::DeleteObject(bitmap_);
    ::DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool ok() const { return dc_ && bitmap_ && bits_; }
  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }

  Color at(int x, int y) const {
    ::GdiFlush();
    const std::uint32_t v = bits_[static_cast<std::size_t>(y) * width_ + x];
    return RGB(static_cast<int>(v >> 16 & 0xFF), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v & 0xFF));
  }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

const kit::Font kArial12Bold{"Arial", 12, kit::FW_BOLD};

// Paints on the canvas; the picture is there once the painter is gone.
template <class Draw>
void paint(const Canvas& canvas, Draw draw) {
  kit::detail::GdiPainter painter(canvas.dc(), canvas.width(), canvas.height(), kArial12Bold, 1.0);
  draw(static_cast<kit::Painter&>(painter));
}

// ------------------------------------------------------------------ fills

TEST(GdiPainter, FillRectCoversExactlyItsPixels) {
  Canvas canvas(30, 20, kit::clWhite);
  ASSERT_TRUE(canvas.ok());
  paint(canvas, [](kit::Painter& p) {
    EXPECT_EQ(p.Area(), (kit::Rect{0, 0, 30, 20}));
    p.FillRect({5, 6, 10, 4}, kit::clRed);
  });
  for (auto [x, y] : {std::pair{5, 6}, {14, 6}, {5, 9}, {14, 9}, {9, 7}}) EXPECT_EQ(canvas.at(x, y), kit::clRed);
  for (auto [x, y] : {std::pair{4, 6}, {15, 6}, {5, 5}, {5, 10}, {14, 10}}) EXPECT_EQ(canvas.at(x, y), kit::clWhite);
}

// Bands of one colour across; along, the colour Qt samples at the middle of
// each pixel, the gradient running from the first pixel's edge to the last
// one's: the first band is half a step in, the last is the end colour.
TEST(GdiPainter, GradientsRunFromEdgeToEdgeInEitherDirection) {
  const Color from = RGB(0, 100, 200), to = RGB(255, 0, 50);
  auto expected = [&](int i, int n) {
    const double t = std::clamp((i + 0.5) / (n - 1), 0.0, 1.0);
    auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return RGB(mix(red(from), red(to)), mix(green(from), green(to)), mix(blue(from), blue(to)));
  };
  struct Case {
    kit::Gradient direction;
    kit::Rect r;
  };
  const Case cases[] = {{kit::Gradient::Vertical, {4, 3, 20, 11}}, {kit::Gradient::Horizontal, {3, 4, 11, 20}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction == kit::Gradient::Vertical ? "vertical" : "horizontal");
    Canvas canvas(30, 30, kit::clWhite);
    paint(canvas, [&](kit::Painter& p) { p.FillGradient(c.r, from, to, c.direction); });
    const bool vertical = c.direction == kit::Gradient::Vertical;
    const int n = vertical ? c.r.nHeight : c.r.nWidth, across = vertical ? c.r.nWidth : c.r.nHeight;
    auto pixel = [&](int along, int side) {
      return vertical ? canvas.at(c.r.nLeft + side, c.r.nTop + along) : canvas.at(c.r.nLeft + along, c.r.nTop + side);
    };
    for (int along = 0; along < n; ++along)
      for (int side : {0, across / 2, across - 1}) EXPECT_COLOUR_NEAR(pixel(along, side), expected(along, n), 1);
    EXPECT_EQ(pixel(0, 0), RGB(13, 95, 193));
    EXPECT_EQ(pixel(n - 1, 0), to);
    // Nothing beyond either end.
    EXPECT_EQ(vertical ? canvas.at(c.r.nLeft, c.r.nTop - 1) : canvas.at(c.r.nLeft - 1, c.r.nTop), kit::clWhite);
    EXPECT_EQ(vertical ? canvas.at(c.r.nLeft, c.r.nTop + n) : canvas.at(c.r.nLeft + n, c.r.nTop), kit::clWhite);
  }
}

// ------------------------------------------------------------------ lines

// One-pixel lines and frames, pixel for pixel: both ends of a line are
// drawn, a frame runs through the pixels of both edges. The last case is a
// lowered bevel as the kit's bevels draw it (dark upper left, light lower
// right, the lines through the outermost pixels but one).
TEST(GdiPainter, LinesAndFramesFallOnExactPixels) {
  const Color background = RGB(0, 0, 128), dark = RGB(160, 160, 160);
  struct Case {
    const char* name;
    void (*draw)(kit::Painter&);
    std::vector<std::string> art;  // '.' background, '#' black, 'd' dark, 'l' white
  };
  const Case cases[] = {
      {"horizontal line", [](kit::Painter& p) { p.Line(1, 1, 5, 1, kit::clBlack); },
       {"........", ".#####..", "........", "........", "........", "........"}},
      {"vertical line drawn upwards", [](kit::Painter& p) { p.Line(3, 4, 3, 1, kit::clBlack); },
       {"........", "...#....", "...#....", "...#....", "...#....", "........"}},
      {"diagonal", [](kit::Painter& p) { p.Line(1, 1, 4, 4, kit::clBlack); },
       {"........", ".#......", "..#.....", "...#....", "....#...", "........"}},
      {"frame", [](kit::Painter& p) { p.Frame({1, 1, 4, 3}, kit::clBlack); },
       {"........", ".#####..", ".#...#..", ".#...#..", ".#####..", "........"}},
      {"lowered bevel",
       [](kit::Painter& p) {
         const Color d = RGB(160, 160, 160), l = kit::clWhite;
         p.Line(0, 0, 6, 0, d);
         p.Line(0, 0, 0, 4, d);
         p.Line(0, 4, 6, 4, l);
         p.Line(6, 0, 6, 4, l);
       },
       {"ddddddl.", "d.....l.", "d.....l.", "d.....l.", "lllllll.", "........"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(8, 6, background);
    paint(canvas, c.draw);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const char want = c.art[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        const Color expected = want == '#' ? kit::clBlack : want == 'd' ? dark : want == 'l' ? kit::clWhite : background;
        EXPECT_EQ(canvas.at(x, y), expected) << "at " << x << "," << y;
      }
  }
}

// A one-pixel pen on a half coordinate fills one row; on a whole coordinate
// it shares two rows, half and half where edges are smoothed (GDI+ under
// Wine smooths nothing and gives one of them whole): a row's worth of ink
// either way, nothing beyond.
TEST(GdiPainter, SmoothPensFallOnHalfPixels) {
  struct Case {
    double y;
    std::vector<int> inkRows, emptyRows;
  };
  const Case cases[] = {{5.5, {5}, {4, 6}}, {5.0, {4, 5}, {3, 6}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    Canvas canvas(20, 12, kit::clWhite);
    paint(canvas, [&](kit::Painter& p) {
      p.Antialias();
      p.LineF(4, c.y, 14, c.y, kit::clBlack, 1);
    });
    for (int x : {6, 9, 12}) {
      double ink = 0;
      for (int row : c.inkRows) ink += (255 - red(canvas.at(x, row))) / 255.0;
      EXPECT_NEAR(ink, 1.0, 0.1) << "at " << x;
      for (int row : c.emptyRows) EXPECT_EQ(canvas.at(x, row), kit::clWhite) << x << "," << row;
    }
    // Square ends: half a pixel past each end point, no further.
    for (int row : c.inkRows) {
      EXPECT_EQ(canvas.at(2, row), kit::clWhite);
      EXPECT_EQ(canvas.at(16, row), kit::clWhite);
    }
  }
}

// ------------------------------------------------------------------ rounded

TEST(GdiPainter, RoundedRectanglesLeaveTheirCornersOut) {
  struct Case {
    bool outline, fill;
  };
  for (const Case c : {Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(std::string(c.outline ? "outline" : "") + (c.fill ? " fill" : ""));
    Canvas canvas(80, 60, kit::clWhite);
    paint(canvas, [&](kit::Painter& p) {
      p.Antialias();
      p.RoundRect({10.5, 10.5, 59, 39}, 8, 8, c.outline, kit::clBlue, 1.5, c.fill, kit::clRed);
    });
    // The corner pixels lie outside the arcs. The pen runs through the
    // outermost pixels of the straight sides (its 1.5 pixels cover them
    // whole); the fill is whole one pixel in.
    for (auto [x, y] : {std::pair{10, 10}, {69, 10}, {10, 49}, {69, 49}}) EXPECT_EQ(canvas.at(x, y), kit::clWhite);
    if (c.outline) {
      for (auto [x, y] : {std::pair{40, 10}, {40, 49}, {10, 30}, {69, 30}}) {
        EXPECT_COLOUR_NEAR(canvas.at(x, y), kit::clBlue, 8) << x << "," << y;
      }
    }
    if (c.fill) {
      for (auto [x, y] : {std::pair{40, 12}, {40, 47}, {12, 30}, {67, 30}}) {
        EXPECT_COLOUR_NEAR(canvas.at(x, y), kit::clRed, 8) << x << "," << y;
      }
    }
    EXPECT_EQ(canvas.at(40, 30), c.fill ? kit::clRed : kit::clWhite);
    EXPECT_EQ(canvas.at(40, 5), kit::clWhite);
  }
}

// A glass button's face: a 16-bit shade rounded as Qt puts it on the screen,
// and the gradient with its sharp step in the middle.
TEST(GdiPainter, RoundedFillsTakeShadesAndGradientStops) {
  Canvas canvas(120, 120, kit::clWhite);
  const kit::Shade grey = kit::mixShades(kit::toShade(kit::clBlack), kit::toShade(kit::clWhite), 0.5);
  const kit::Shade top = kit::toShade(RGB(250, 250, 250)), upper = kit::toShade(RGB(200, 200, 255));
  const kit::Shade face = kit::toShade(RGB(0, 0, 160)), bottom = kit::toShade(RGB(0, 0, 40));
  paint(canvas, [&](kit::Painter& p) {
    p.Antialias();
    p.FillRoundRect({0.5, 0.5, 19, 19}, 4, grey);
    p.FillRoundRectGradient({20, 20, 100, 100}, 6, {{0, top}, {0.5, upper}, {0.51, face}, {1, bottom}});
  });
  EXPECT_EQ(canvas.at(10, 10), RGB(128, 128, 128));
  EXPECT_EQ(canvas.at(0, 0), kit::clWhite);
  EXPECT_COLOUR_NEAR(canvas.at(70, 20), RGB(250, 250, 250), 8);
  EXPECT_COLOUR_NEAR(canvas.at(70, 68), RGB(200, 200, 255), 8);
  EXPECT_COLOUR_NEAR(canvas.at(70, 72), RGB(0, 0, 160), 8);
  EXPECT_COLOUR_NEAR(canvas.at(70, 119), RGB(0, 0, 40), 8);
  EXPECT_EQ(canvas.at(20, 20), kit::clWhite);
}

// A focus outline is dotted one on, two off; a frame is solid.
TEST(GdiPainter, RoundFramesAreDottedOrSolid) {
  struct Case {
    bool dotted;
    double minimum, maximum;  // ink along 40 pixels of the top side, in whole pixels
  };
  for (const Case c : {Case{true, 11, 16}, Case{false, 38, 40}}) {
    SCOPED_TRACE(c.dotted ? "dotted" : "solid");
    Canvas canvas(80, 40, kit::clWhite);
    paint(canvas, [&](kit::Painter& p) {
      p.Antialias();
      p.RoundFrame({5.5, 5.5, 69, 29}, 4, kit::clBlack, c.dotted);
    });
    double dark = 0;
    for (int x = 20; x < 60; ++x) dark += (255 - red(canvas.at(x, 5))) / 255.0;
    EXPECT_GE(dark, c.minimum);
    EXPECT_LE(dark, c.maximum);
    EXPECT_EQ(canvas.at(40, 4), kit::clWhite);
    EXPECT_EQ(canvas.at(40, 6), kit::clWhite);
  }
}

// ------------------------------------------------------------------ text

struct Ink {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;  // inclusive
  int count = 0;
  int lines = 0;  // bands of rows with ink, three blank rows or more apart
  int lastBandTop = -1;
  bool any() const { return count > 0; }
  int width() const { return right - left + 1; }
};

Ink inkOf(const Canvas& canvas) {
  Ink ink;
  int blank = 3;
  for (int y = 0; y < canvas.height(); ++y) {
    bool row = false;
    for (int x = 0; x < canvas.width(); ++x)
      if (distance(canvas.at(x, y), kit::clWhite) > 96) {
        row = true;
        ++ink.count;
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
    if (row && blank >= 3) {
      ++ink.lines;
      ink.lastBandTop = y;
    }
    blank = row ? 0 : blank + 1;
  }
  return ink;
}

TEST(GdiPainter, TextWidthIsWhatWindowsMeasures) {
  // The font made by hand: 12 points at 96 pixels per inch.
  HFONT own = ::CreateFontW(-16, 0, 0, 0, 700, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial");
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, own);
  SIZE size{};
  ASSERT_TRUE(::GetTextExtentPoint32W(dc, L"C\u00f3digo", 6, &size));
  TEXTMETRICW metrics{};
  ASSERT_TRUE(::GetTextMetricsW(dc, &metrics));
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::DeleteObject(own);

  EXPECT_EQ(kit::TextWidth(kArial12Bold, "C\xF3" "digo"), size.cx);
  EXPECT_GT(size.cx, 30);
  EXPECT_EQ(kit::TextHeight(kArial12Bold), metrics.tmHeight);
  EXPECT_GE(metrics.tmHeight, 16);
  EXPECT_LT(kit::TextWidth(kit::Font{"Arial", 12, kit::FW_BOLD}, "C"), size.cx);
  EXPECT_EQ(kit::TextWidth(kArial12Bold, ""), 0);
  // One font handle for one font and factor, however often it is asked for.
  EXPECT_EQ(kit::detail::makeFont(kArial12Bold, 1.5), kit::detail::makeFont(kArial12Bold, 1.5));
  EXPECT_NE(kit::detail::makeFont(kArial12Bold, 1.5), kit::detail::makeFont(kArial12Bold, 1.0));
}

TEST(GdiPainter, TextLandsWhereItIsAligned) {
  const std::string text = "C\xF3" "digo";
  const double width = kit::TextWidth(kArial12Bold, text), line = kit::TextHeight(kArial12Bold);
  const kit::Rect box{20, 20, 160, 60};
  struct Case {
    kit::TextAlign align;
    kit::VertAlign vert;
    double inkMiddleX, inkMiddleY;  // where the middle of the ink should be
  };
  const double left = box.nLeft + width / 2, right = box.nLeft + box.nWidth - width / 2;
  const double top = box.nTop + line / 2, bottom = box.nTop + box.nHeight - line / 2;
  const Case cases[] = {
      {kit::TextAlign::Left, kit::VertAlign::Top, left, top},
      {kit::TextAlign::Center, kit::VertAlign::Center, box.nLeft + box.nWidth / 2.0, box.nTop + box.nHeight / 2.0},
      {kit::TextAlign::Right, kit::VertAlign::Bottom, right, bottom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.align));
    Canvas canvas(200, 100, kit::clWhite);
    paint(canvas, [&](kit::Painter& p) { p.Text(box, text, kit::clBlack, c.align, c.vert, 0); });
    const Ink ink = inkOf(canvas);
    ASSERT_TRUE(ink.any());
    EXPECT_EQ(ink.lines, 1);
    EXPECT_NEAR((ink.left + ink.right + 1) / 2.0, c.inkMiddleX, 3);
    EXPECT_NEAR((ink.top + ink.bottom + 1) / 2.0, c.inkMiddleY, 4);
    EXPECT_NEAR(ink.width(), width, 4);
    EXPECT_GE(ink.left, box.nLeft);
    EXPECT_LT(ink.right, box.nLeft + box.nWidth);
    EXPECT_GE(ink.top, box.nTop);
    EXPECT_LT(ink.bottom, box.nTop + box.nHeight);
  }
}

// The accent is drawn (the text crossed from Windows-1252 whole): the same
// letters' width with more ink above them.
TEST(GdiPainter, TextKeepsItsAccents) {
  auto draw = [](const std::string& text) {
    Canvas canvas(200, 40, kit::clWhite);
    paint(canvas, [&](kit::Painter& p) {
      p.Text(kit::Rect{10, 10, 180, 24}, text, kit::clBlack, kit::TextAlign::Left, kit::VertAlign::Top, 0);
    });
    return inkOf(canvas);
  };
  const Ink plain = draw("Codigo"), accented = draw("C\xF3" "digo");
  EXPECT_NEAR(accented.width(), plain.width(), 1);
  EXPECT_GT(accented.count, plain.count + 3);
}

// Line breaks, word wrapping, single lines and mnemonics as the kit's flags
// say.
TEST(GdiPainter, TextBreaksLinesAsTheFlagsSay) {
  struct Case {
    const char* name;
    std::string text;
    unsigned flags;
    int boxWidth;
    int minLines, maxLines;
    int breaks;               // line heights from the first line to the last (-1 to skip)
    std::string sameWidthAs;  // a text whose measure the ink has ("" to skip)
  };
  const Case cases[] = {
      {"CR LF", "Uno\r\nDos", 0, 180, 2, 2, 1, ""},
      {"lone CR", "Uno\rDos", 0, 180, 2, 2, 1, ""},
      {"lone LF", "Uno\nDos", 0, 180, 2, 2, 1, ""},
      {"CR LF CR", "Uno\r\n\rDos", 0, 180, 2, 2, 2, ""},
      {"single line", "Uno\r\nDos", kit::tfSingleLine, 180, 1, 1, 0, "Uno Dos"},
      {"wrapped", "uno dos tres cuatro", kit::tfWordWrap, 60, 3, 4, -1, ""},
      {"not wrapped", "uno dos", 0, 180, 1, 1, 0, "uno dos"},
      {"mnemonic", "&Abc", kit::tfMnemonic, 180, 1, 1, -1, "Abc"},
      {"ampersand", "&Abc", 0, 180, 1, 1, 0, "&Abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(200, 100, kit::clWhite);
    paint(canvas, [&](kit::Painter& p) {
      p.Text(kit::Rect{10, 5, c.boxWidth, 90}, c.text, kit::clBlack, kit::TextAlign::Left, kit::VertAlign::Top,
             c.flags);
    });
    const Ink ink = inkOf(canvas);
    ASSERT_TRUE(ink.any());
    EXPECT_GE(ink.lines, c.minLines);
    EXPECT_LE(ink.lines, c.maxLines);
    if (c.breaks >= 0) {
      EXPECT_NEAR(ink.lastBandTop - ink.top, c.breaks * kit::TextHeight(kArial12Bold), 1.5);
    }
    EXPECT_LE(ink.right, 10 + c.boxWidth);
    if (!c.sameWidthAs.empty()) {
      EXPECT_NEAR(ink.width(), kit::TextWidth(kArial12Bold, c.sameWidthAs), 4);
    }
  }
}

TEST(GdiPainter, TextIsCutAtItsRectangle) {
  Canvas canvas(100, 60, kit::clWhite);
  const kit::Rect box{30, 25, 30, 8};
  paint(canvas, [](kit::Painter& p) {
    p.Text(kit::RectF{30, 25, 30, 8}, "C\xF3" "digo largo", kit::clBlack, kit::TextAlign::Center,
           kit::VertAlign::Center, 0);
  });
  const Ink ink = inkOf(canvas);
  ASSERT_TRUE(ink.any());
  EXPECT_GE(ink.left, box.nLeft);
  EXPECT_LT(ink.right, box.nLeft + box.nWidth);
  EXPECT_GE(ink.top, box.nTop);
  EXPECT_LT(ink.bottom, box.nTop + box.nHeight);
}

// ------------------------------------------------------------------ pictures

// A picture GDI+ writes: red on the left half, blue on the right.
bool writePicture(const std::wstring& path, const wchar_t* mime, int width, int height) {
  UINT count = 0, size = 0;
  if (gp::GetImageEncodersSize(&count, &size) != gp::Ok || size == 0) return false;
  std::vector<std::uint64_t> buffer(size / sizeof(std::uint64_t) + 1);
  auto* encoders = reinterpret_cast<gp::ImageCodecInfo*>(buffer.data());
  if (gp::GetImageEncoders(count, size, encoders) != gp::Ok) return false;
  const gp::ImageCodecInfo* encoder = nullptr;
  for (UINT i = 0; i < count; ++i)
    if (std::wstring(encoders[i].MimeType) == mime) encoder = &encoders[i];
  if (!encoder) return false;
  // An indexed picture of two colours, which every encoder takes.
  gp::Bitmap bitmap(width, height, PixelFormat8bppIndexed);
  std::vector<std::uint64_t> paletteBuffer((sizeof(gp::ColorPalette) + 2 * sizeof(gp::ARGB)) / 8 + 1);
  auto* palette = reinterpret_cast<gp::ColorPalette*>(paletteBuffer.data());
  palette->Flags = 0;
  palette->Count = 2;
  palette->Entries[0] = gp::Color::MakeARGB(255, 255, 0, 0);
  (&palette->Entries[0])[1] = gp::Color::MakeARGB(255, 0, 0, 255);
  if (bitmap.SetPalette(palette) != gp::Ok) return false;
  gp::Rect all(0, 0, width, height);
  gp::BitmapData data{};
  if (bitmap.LockBits(&all, gp::ImageLockModeWrite, PixelFormat8bppIndexed, &data) != gp::Ok) return false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      static_cast<unsigned char*>(data.Scan0)[y * data.Stride + x] = x < width / 2 ? 0 : 1;
  bitmap.UnlockBits(&data);
  return bitmap.Save(path.c_str(), &encoder->Clsid, nullptr) == gp::Ok;
}

std::vector<char> readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::filesystem::path& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Format {
  const wchar_t* mime;
  const char* extension;
  int tolerance;  // JPEG is lossy; GIF has a palette
};
const Format kFormats[] = {
    {L"image/png", "png", 0}, {L"image/jpeg", "jpg", 40}, {L"image/bmp", "bmp", 0}, {L"image/gif", "gif", 8}};

class GdiPictures : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kit::detail::ensureGdiplus()); }
  // The picture's name in program text, with an accent; the same file's
  // name for the test's own writing.
  std::string name(const std::string& stem, const char* extension) const {
    return dir_.folder() + stem + "-C\xF3" "digo." + extension;
  }
  std::filesystem::path wide(const std::string& stem, const char* extension) const {
    return dir_.path() / (std::wstring(stem.begin(), stem.end()) + L"-C\u00f3digo." +
                          std::wstring(extension, extension + std::strlen(extension)));
  }
  testing_support::ScratchDir dir_{"gdi"};
};

TEST_F(GdiPictures, EachFormatLoadsWithItsSizeAndDrawsScaled) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.extension);
    ASSERT_TRUE(writePicture(wide("two", f.extension).wstring(), f.mime, 40, 20));
    kit::Picture picture;
    EXPECT_TRUE(picture.IsNull());
    ASSERT_TRUE(kit::detail::loadPicture(name("two", f.extension), picture));
    ASSERT_FALSE(picture.IsNull());
    EXPECT_EQ(picture.nWidth(), 40);
    EXPECT_EQ(picture.nHeight(), 20);

    Canvas canvas(100, 60, kit::clWhite);
    paint(canvas, [&](kit::Painter& p) { p.DrawPicture(picture, {10, 10, 80, 40}, {10, 10, 80, 40}); });
    EXPECT_COLOUR_NEAR(canvas.at(15, 15), kit::clRed, f.tolerance);
    EXPECT_COLOUR_NEAR(canvas.at(45, 30), kit::clRed, f.tolerance);
    EXPECT_COLOUR_NEAR(canvas.at(55, 30), kit::clBlue, f.tolerance);
    // The scaled edges keep their colour to the last pixel.
    EXPECT_COLOUR_NEAR(canvas.at(10, 10), kit::clRed, f.tolerance + 8);
    EXPECT_COLOUR_NEAR(canvas.at(89, 49), kit::clBlue, f.tolerance + 8);
    EXPECT_EQ(canvas.at(9, 30), kit::clWhite);
    EXPECT_EQ(canvas.at(90, 30), kit::clWhite);
    EXPECT_EQ(canvas.at(50, 9), kit::clWhite);
    EXPECT_EQ(canvas.at(50, 50), kit::clWhite);
  }
}

TEST_F(GdiPictures, DrawingStopsAtTheClip) {
  ASSERT_TRUE(writePicture(wide("clip", "png").wstring(), L"image/png", 40, 20));
  kit::Picture picture;
  ASSERT_TRUE(kit::detail::loadPicture(name("clip", "png"), picture));
  Canvas canvas(100, 60, kit::clWhite);
  paint(canvas, [&](kit::Painter& p) { p.DrawPicture(picture, {10, 10, 80, 40}, {30, 20, 40, 20}); });
  EXPECT_EQ(canvas.at(35, 25), kit::clRed);
  EXPECT_EQ(canvas.at(65, 35), kit::clBlue);
  for (auto [x, y] : {std::pair{29, 25}, {70, 25}, {35, 19}, {65, 40}, {15, 15}})
    EXPECT_EQ(canvas.at(x, y), kit::clWhite) << x << "," << y;
}

// A camera's JPEG carries which way is up (an EXIF orientation); it loads
// turned upright, as Qt's reader turns it.
std::vector<char> withOrientation(const std::vector<char>& jpeg, char orientation, bool motorola) {
  // One directory entry: tag 0x0112, a SHORT, count 1, the value.
  const char intel[] = {'\xFF', '\xE1', 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                        1,      0,      0x12, 1, 3,   0,   1,   0,   0, 0, orientation, 0, 0, 0, 0, 0, 0, 0};
  const char motorolas[] = {'\xFF', '\xE1', 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
                            0,      1,      1, 0x12, 0,   3,   0,   0,   0, 1, 0, orientation, 0, 0, 0, 0, 0, 0};
  const char* exif = motorola ? motorolas : intel;
  static_assert(sizeof intel == sizeof motorolas);
  // Right after the start-of-image mark.
  std::string out(jpeg.data(), 2);
  out.append(exif, sizeof intel);
  out.append(jpeg.data() + 2, jpeg.size() - 2);
  return std::vector<char>(out.begin(), out.end());
}

TEST_F(GdiPictures, PhotosAreTurnedUpright) {
  ASSERT_TRUE(writePicture(wide("plain", "jpg").wstring(), L"image/jpeg", 40, 20));
  const std::vector<char> plain = readAll(wide("plain", "jpg"));
  struct Case {
    char orientation;
    bool motorola;  // big-endian TIFF header
    int width, height;
    int redX, redY, blueX, blueY;  // on the picture drawn as it is
  };
  const Case cases[] = {
      {1, false, 40, 20, 5, 10, 35, 10},  // as stored
      {3, false, 40, 20, 35, 10, 5, 10},  // upside down
      {6, false, 20, 40, 10, 5, 10, 35},  // turned a quarter clockwise to be seen
      {8, false, 20, 40, 10, 35, 10, 5},  // a quarter the other way
      {6, true, 20, 40, 10, 5, 10, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.orientation) + (c.motorola ? " MM" : " II"));
    const std::string stem = "turned" + std::to_string(c.orientation) + (c.motorola ? "MM" : "II");
    writeAll(wide(stem, "jpg"), withOrientation(plain, c.orientation, c.motorola));
    kit::Picture picture;
    ASSERT_TRUE(kit::detail::loadPicture(name(stem, "jpg"), picture));
    EXPECT_EQ(picture.nWidth(), c.width);
    EXPECT_EQ(picture.nHeight(), c.height);
    Canvas canvas(50, 50, kit::clWhite);
    paint(canvas, [&](kit::Painter& p) {
      p.DrawPicture(picture, {0, 0, picture.nWidth(), picture.nHeight()}, {0, 0, 50, 50});
    });
    EXPECT_COLOUR_NEAR(canvas.at(c.redX, c.redY), kit::clRed, 40);
    EXPECT_COLOUR_NEAR(canvas.at(c.blueX, c.blueY), kit::clBlue, 40);
  }
}

// Damaged files load as nothing, and leave nothing of a picture loaded
// before.
TEST_F(GdiPictures, DamagedOrMissingFilesLoadAsNothing) {
  std::vector<std::pair<std::string, std::vector<char>>> files;
  for (const Format& f : kFormats) {
    ASSERT_TRUE(writePicture(wide("whole", f.extension).wstring(), f.mime, 40, 20));
    std::vector<char> bytes = readAll(wide("whole", f.extension));
    ASSERT_GT(bytes.size(), 40u);
    bytes.resize(24);
    files.emplace_back(std::string("truncated.") + f.extension, bytes);
  }
  const std::string garbage = "this is no picture at all, only some words";
  files.emplace_back("garbage.jpg", std::vector<char>(garbage.begin(), garbage.end()));
  files.emplace_back("garbage.png", std::vector<char>{'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n', 'x', 'y'});
  files.emplace_back("empty.bmp", std::vector<char>{});

  ASSERT_TRUE(writePicture(wide("good", "png").wstring(), L"image/png", 40, 20));
  for (const auto& [fileName, bytes] : files) {
    SCOPED_TRACE(fileName);
    writeAll(dir_.path() / fileName, bytes);
    kit::Picture picture;
    ASSERT_TRUE(kit::detail::loadPicture(name("good", "png"), picture));
    EXPECT_FALSE(kit::detail::loadPicture(dir_.folder() + fileName, picture));
    EXPECT_TRUE(picture.IsNull());
    EXPECT_EQ(picture.nWidth(), 0);
    EXPECT_EQ(picture.nHeight(), 0);
    Canvas canvas(20, 20, kit::clWhite);
    paint(canvas, [&](kit::Painter& p) { p.DrawPicture(picture, {0, 0, 20, 20}, {0, 0, 20, 20}); });
    EXPECT_EQ(canvas.at(10, 10), kit::clWhite);
  }
  kit::Picture missing;
  EXPECT_FALSE(kit::detail::loadPicture(dir_.folder() + "missing.png", missing));
  EXPECT_TRUE(missing.IsNull());
  EXPECT_FALSE(kit::detail::loadPicture("", missing));
}

}  // namespace
