// Fonts and text measures on Windows: a kit font is a GDI font of its face,
// at its points over the screen's 96 pixels per inch.
#include "platform/gui/win32/Win32_p.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/gui/win32/GdiPainter.h"
#include "platform/gui/win32/Win32Kit_p.h"

namespace kit {

namespace detail {

namespace {

using FontKey = std::tuple<std::string, double, int, bool, bool, bool, double>;

// A DC of the screen's kind to measure text on, without a window.
class MeasuringDc {
 public:
  explicit MeasuringDc(const Font& font) : dc_(::CreateCompatibleDC(nullptr)) {
    if (dc_) ::SelectObject(dc_, makeFont(font));
  }
  ~MeasuringDc() {
    if (dc_) ::DeleteDC(dc_);
  }
  MeasuringDc(const MeasuringDc&) = delete;
  MeasuringDc& operator=(const MeasuringDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

}  // namespace

HFONT makeFont(const Font& font, double factor) {
  static std::mutex mutex;
  static std::map<FontKey, HFONT> fonts;
  const FontKey key{font.cFace, font.nSize, font.nWeight, font.lItalic, font.lUnderline, font.lStrikeOut, factor};
  const std::lock_guard<std::mutex> lock(mutex);
  if (const auto found = fonts.find(key); found != fonts.end()) return found->second;

  LOGFONTW lf{};
  // Points to pixels as MulDiv(points, 96, 72) rounds them; a character
  // height (negative), so that the letters, not the line, have the size.
  const long pixels = std::lround(font.nSize * factor * 96.0 / 72.0);
  lf.lfHeight = -static_cast<LONG>(std::max(pixels, 1L));
  lf.lfWeight = font.nWeight > 0 ? std::clamp(font.nWeight, 1, 1000) : 400;
  lf.lfItalic = font.lItalic ? TRUE : FALSE;
  lf.lfUnderline = font.lUnderline ? TRUE : FALSE;
  lf.lfStrikeOut = font.lStrikeOut ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  const std::wstring face = toWide(font.cFace.empty() ? std::string_view("Tahoma") : font.cFace);
  face.copy(lf.lfFaceName, LF_FACESIZE - 1);

  HFONT handle = ::CreateFontIndirectW(&lf);
  if (!handle) return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  fonts.emplace(key, handle);
  return handle;
}

}  // namespace detail

double TextWidth(const Font& font, std::string_view text) {
  const detail::MeasuringDc dc(font);
  const std::wstring wide = toWide(text);
  SIZE size{};
  if (!dc.get() || wide.empty() || !::GetTextExtentPoint32W(dc.get(), wide.c_str(), static_cast<int>(wide.size()), &size))
    return 0;
  return size.cx;
}

double TextHeight(const Font& font, std::string_view text) {
  (void)text;  // the line height, whatever the letters
  const detail::MeasuringDc dc(font);
  TEXTMETRICW metrics{};
  if (!dc.get() || !::GetTextMetricsW(dc.get(), &metrics)) return 0;
  return metrics.tmHeight;
}

}  // namespace kit
