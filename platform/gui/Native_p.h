// What the kit's shared code asks of a toolkit's windows (inside the kit
// only). Each toolkit (qt/, win32/) implements these on its own windows; the
// controls' logic (layout, anchors, painting, keys) is written once on top.
//
// Geometry is in real pixels: a window's rectangle in its parent's
// coordinates, its client area in its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/Component.h"
#include "platform/gui/Painter.h"

namespace kit::detail {

// The windows of the controls the kit draws itself.
enum class PaneKind { Pane, Form, Label, GroupBox, Image, GlassButton };
WindowHandle makePaneWindow(PaneKind kind);

// Links a new window to its control and puts it in its parent (hidden);
// releaseWindow unlinks and destroys it.
void attachWindow(WindowHandle window, Control* control, WindowHandle parent);
void releaseWindow(WindowHandle window);

Rect windowRect(WindowHandle window);
void setWindowRect(WindowHandle window, const Rect& r);
// The client area within the window (a group box's title band is outside).
Rect clientRect(WindowHandle window);
// The window's rectangle in the client coordinates of its top-level window.
Rect rectInTopLevel(WindowHandle window);
void setClientTopMargin(WindowHandle window, int pixels);

void showWindow(WindowHandle window, bool visible);
// Shown, and so are all its parents up to its top-level window.
bool shownInTopLevel(WindowHandle window);
void enableWindow(WindowHandle window, bool enabled);
void setTabStop(WindowHandle window, bool tabStop);
void setToolTip(WindowHandle window, const std::string& tip);
// The control's text for the system (a self-drawn label's window text, so
// that screen readers and the test tools see it).
void setWindowText(WindowHandle window, std::string_view cp1252);

// A shown top-level window that blocks input to the others while it works.
void setApplicationModal(WindowHandle window, bool modal);

void focusWindow(WindowHandle window);
bool windowHasFocus(WindowHandle window);
// The window with the keyboard focus, or null.
WindowHandle focusedWindow();

// Paints later (coalesced) or at once.
void updateWindow(WindowHandle window);
void repaintWindow(WindowHandle window);

void setWindowFont(WindowHandle window, const Font& font, double factor);
Color defaultTextColor(WindowHandle window);
void setWindowTextColor(WindowHandle window, Color color);

// A text in the window's font: the widest line and the lines' height;
// wrapWidth > 0 wraps at word boundaries within that width.
struct TextExtent {
  int nWidth = 0;
  int nHeight = 0;
};
TextExtent measureText(WindowHandle window, std::string_view cp1252, int wrapWidth);
int lineHeight(WindowHandle window);

// Whether the user's language is Spanish (the kit's own texts follow it).
bool userLanguageIsSpanish();

// Loads a picture file; false (and a null picture) when it cannot.
bool loadPicture(const std::string& cp1252Path, Picture& picture);

}  // namespace kit::detail

namespace kit::detail {

// What a control keeps besides its window.
struct ControlState {
  WindowHandle window = nullptr;
  Rect design;
  bool boundsSet = false;
  int anchors = akDefault;
  Align align = Align::None;
  std::optional<Font> font;
  Color clrText = CLR_NONE;  // the control's own
  Color clrPane = clBtnFace;
  Color clrPaneEnd = CLR_NONE;
  Gradient gradient = Gradient::Vertical;
  bool transparent = false;
  bool visible = true;
  bool enabled = true;
  bool tabStop = true;
  std::string toolTip;
  std::vector<Control*> children;
  // Where the control was put by code, and the parent's client size then:
  // anchors keep the distances of that placement.
  Rect base;
  int parentBaseWidth = 0;
  int parentBaseHeight = 0;
  bool haveBase = false;
  bool inRelayout = false;
};

// Paints the pane of a control: its colour or gradient unless transparent.
void paintPane(Painter& p, const Rect& r, Control& c);
// Draws the border lines of a bevel style.
void paintBevel(Painter& p, const Rect& r, BevelStyle style);

}  // namespace kit::detail
