// The kiosk's entry routine and its settings class.
#pragma once

#include <optional>
#include <string>

#include "qTools/Source/AppDataQ.h"
#include "Quorel/Source/Utilerias.h"

namespace quorel {

// The settings object of the kiosk: the library's settings plus the fixed
// members MAIN sets (RDD, cFHelp, cFileIni) and the table driver.
class TAppData : public qtools::QAppData {
 public:
  TAppData();
  std::string className() const override { return "TAPPDATA"; }
};

// The entry routine: fixed settings, title, icon and scale, then the
// price-checker window and the message loop. Returns when the window closes
// or the program was told to end.
void MAIN();

// Steps of MAIN before the window: the fixed members of AppData and the
// application's title, icon and scale for a screen of this size.
void SetupApplication(int nScreenWidth, int nScreenHeight);

// The folder the settings file is looked for in: the executable's folder
// (Application:cDirectory). Programs that drive the kiosk from elsewhere
// (the tests) may point it at another folder; nullopt goes back.
std::string AppDirectory();
void SetAppDirectory(std::optional<std::string> folder);

// The settings file: AppDirectory() + AppData:cFileIni.
std::string SettingsFile();

// A folder setting as text: "" when it is missing, empty or not a text.
std::string FolderSetting(const std::string& name);

}  // namespace quorel
