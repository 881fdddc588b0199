// Plain types of the window kit: colours as Windows stores them, fonts by
// their Windows face names, anchors, alignments and the enumerations that
// forms are written with. No Qt here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

// The system's window behind a control or a dialog; what it is belongs to
// the kit's implementation (its private glue turns it back).
struct NativeWindow;
using WindowHandle = NativeWindow*;

// A colour as a Windows colour value, 0x00BBGGRR.
using Color = std::uint32_t;

constexpr Color RGB(int r, int g, int b) {
  return static_cast<Color>(r & 0xFF) | static_cast<Color>(g & 0xFF) << 8 |
         static_cast<Color>(b & 0xFF) << 16;
}
constexpr int GetRValue(Color c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(Color c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(Color c) { return static_cast<int>((c >> 16) & 0xFF); }

// No colour: no gradient end, nothing painted.
inline constexpr Color CLR_NONE = 0xFFFFFFFF;

inline constexpr Color clBlack = RGB(0, 0, 0);
inline constexpr Color clMaroon = RGB(128, 0, 0);
inline constexpr Color clGreen = RGB(0, 128, 0);
inline constexpr Color clOlive = RGB(128, 128, 0);
inline constexpr Color clNavy = RGB(0, 0, 128);
inline constexpr Color clPurple = RGB(128, 0, 128);
inline constexpr Color clTeal = RGB(0, 128, 128);
inline constexpr Color clGray = RGB(128, 128, 128);
inline constexpr Color clSilver = RGB(192, 192, 192);
inline constexpr Color clRed = RGB(255, 0, 0);
inline constexpr Color clLime = RGB(0, 255, 0);
inline constexpr Color clYellow = RGB(255, 255, 0);
inline constexpr Color clBlue = RGB(0, 0, 255);
inline constexpr Color clFuchsia = RGB(255, 0, 255);
inline constexpr Color clAqua = RGB(0, 255, 255);
inline constexpr Color clWhite = RGB(255, 255, 255);
// The system's face and window colours as Windows 10 paints them.
inline constexpr Color clBtnFace = RGB(240, 240, 240);
inline constexpr Color clWindow = RGB(255, 255, 255);
inline constexpr Color clWindowText = RGB(0, 0, 0);
inline constexpr Color clActiveCaption = RGB(153, 180, 209);

// Font weights as Windows numbers them.
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_MEDIUM = 500;
inline constexpr int FW_BOLD = 700;

// A font by its Windows face name and size in points. The kit draws it with
// the metric-compatible Debian font (Arial -> Liberation Sans and so on).
struct Font {
  std::string cFace = "Tahoma";
  double nSize = 8;
  int nWeight = FW_NORMAL;
  bool lItalic = false;
  bool lUnderline = false;
  bool lStrikeOut = false;

  bool lBold() const { return nWeight >= FW_BOLD; }
  friend bool operator==(const Font&, const Font&) = default;
};

// The face the kit draws for a Windows face name.
std::string fontFamilyFor(std::string_view windowsFace);

// Width and height of a text (Windows-1252 bytes) in a font at design size,
// in design pixels, as the Windows text-extent functions measure it. The
// height is the font's line height.
double TextWidth(const Font& font, std::string_view text);
double TextHeight(const Font& font, std::string_view text = "B");

// A rectangle in pixels.
struct Rect {
  int nLeft = 0;
  int nTop = 0;
  int nWidth = 0;
  int nHeight = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Anchor bits: the parent's edges a control keeps its distance to.
enum Anchor : int { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
inline constexpr int akDefault = akLeft | akTop;
inline constexpr int akAll = akLeft | akTop | akRight | akBottom;

// Docking to an edge of the parent, or filling what is left of it.
enum class Align { None, Top, Bottom, Left, Right, Client };

// Horizontal alignment of a text (the VCL's taLeftJustify, taRightJustify,
// taCenter) and vertical alignment.
enum class TextAlign { Left = 0, Right = 1, Center = 2 };
enum class VertAlign { Top, Center, Bottom };

enum class Gradient { Horizontal, Vertical };

enum class BorderStyle { None, Single, Sizeable, Dialog, ToolWindow };
enum class ShowMode { Normal, Maximized, Minimized };
enum class Position { Designed, ScreenCenter, OwnerCenter };

// Border lines of bevels, panels and image boxes.
enum class BevelStyle { None, Lowered, Raised, Frame, Win10 };

// Modal results: what a button closes its modal form with.
enum ModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
};

}  // namespace kit
