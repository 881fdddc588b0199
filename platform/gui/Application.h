// The application and screen objects of the window kit.
//
// Application() and Screen() exist before the program's entry routine uses
// them: the first call starts the toolkit (Qt) when main() has not done so
// through startApplication().
#pragma once

#include <string>
#include <string_view>

#include "platform/gui/GuiTypes.h"

namespace kit {

class Form;

class XApplication {
 public:
  XApplication();
  XApplication(const XApplication&) = delete;
  XApplication& operator=(const XApplication&) = delete;

  // Full path of the executable, and its folder ending in the separator.
  const std::string& cFileName() const { return fileName_; }
  const std::string& cDirectory() const { return directory_; }

  const std::string& cTitle() const { return title_; }
  void cTitle(std::string title);

  // The icon by resource name; it is looked for as a Qt resource
  // (":/<name>" with .ico/.png) and then beside the executable.
  const std::string& oIcon() const { return icon_; }
  void oIcon(std::string resourceName);

  // Switching automatic scaling on resets nScale from the screen's pixels per
  // inch; an explicit nScale then replaces it.
  bool lAutoScale() const { return autoScale_; }
  void lAutoScale(bool on);
  double nScale() const { return scale_; }
  void nScale(double percent);

  // What forms created from now on are scaled by: the whole-number part of
  // nScale / 100 for coordinates and sizes, the whole-number part of
  // nScale * 96 / ppi percent for fonts; 1 when automatic scaling is off.
  double ScaleFactor() const;
  double FontScaleFactor() const;

  // The message loop. Returns when the main form closes or after
  // Terminate(), at once when Terminate() came before it.
  void Run();
  void Terminate();
  bool lTerminated() const { return terminated_; }
  // Runs the pending events once.
  void ProcessMessages();

  // The main form: the first form shown without an owner.
  Form* oMainForm() const { return mainForm_; }
  // The form that has the focus, else the topmost modal form, else the main
  // form; null when there is none.
  Form* ActiveForm() const;

  // The busy mark: the wait cursor over the whole application.
  void lBusy(bool busy);
  bool lBusy() const { return busy_; }

  // For the kit.
  void formShown(Form* form);
  void formClosed(Form* form);
  void formDestroyed(Form* form);

 private:
  std::string fileName_;
  std::string directory_;
  std::string title_;
  std::string icon_;
  bool autoScale_ = false;
  double scale_ = 100;
  bool terminated_ = false;
  bool running_ = false;
  bool busy_ = false;
  Form* mainForm_ = nullptr;
};

class XScreen {
 public:
  // The primary screen in pixels, and its pixels per inch.
  int nWidth() const;
  int nHeight() const;
  double nPpi() const;
  // The screen less the task bar.
  Rect WorkArea() const;
};

// Starts the toolkit with the program's arguments (main() calls it first).
void startApplication(int& argc, char** argv);

XApplication& Application();
XScreen& Screen();

// The kit's own texts, by the user's locale (Spanish or English).
enum class KitText { Warning, Ok, Cancel, Yes, No, Abort, Retry, Ignore, TryAgain, Continue };
// Windows-1252 bytes: "¡ATENCIÓN!" on a Spanish system, "WARNING!" otherwise.
std::string kitText(KitText which);

}  // namespace kit
