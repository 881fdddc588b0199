#include "Quorel/Source/Quorel.h"

#include <memory>

#include "platform/core/AppPaths.h"
#include "platform/core/Path.h"
#include "platform/gui/Application.h"
#include "Quorel/Source/ProdCotizador.h"
#include "qTools/Source/qMessage.h"
#include "qTools/Source/qMiscellaneous.h"

namespace quorel {
namespace {

std::optional<std::string>& appDirectoryOverride() {
  static std::optional<std::string> folder;
  return folder;
}

}  // namespace

TAppData::TAppData() {
  declare("RDD", kit::Value());
  declare("cFHelp", kit::Value());
  declare("cFileIni", kit::Value());
  declare("cDriver", kit::Value("DBFCDX"));
  declare("oDataSource", kit::Value());
}

std::string AppDirectory() {
  if (const auto& folder = appDirectoryOverride()) return kit::path::withSeparator(*folder);
  return kit::Application().cDirectory();
}

void SetAppDirectory(std::optional<std::string> folder) { appDirectoryOverride() = std::move(folder); }

std::string SettingsFile() {
  const kit::XAppData& app = kit::AppData();
  std::string name = "Quorel.Ini";
  if (app.IsData("cFileIni") && app.get("cFileIni").isText()) name = app.get("cFileIni").asText();
  return AppDirectory() + name;
}

std::string FolderSetting(const std::string& name) {
  const kit::XAppData& app = kit::AppData();
  if (!app.IsData(name)) return {};
  const kit::Value& v = app.get(name);
  if (v.isEmpty()) return {};
  return kit::TOSTRING(v);
}

void SetupApplication(int nScreenWidth, int nScreenHeight) {
  kit::XAppData& app = kit::AppData();
  app.SetData("RDD", kit::Value("DBFCDX"));
  app.SetData("cFHelp", kit::Value(kit::path::join("ayuda", "Bodegrix.Hlp")));
  app.SetData("cFileIni", kit::Value("Quorel.Ini"));

  qtools::QSETSTOPMESSAGE([](const std::string& text, const std::string& title) {
    qtools::QMSGSTOP(text, title.empty() ? std::nullopt : std::optional<std::string>(title));
  });

  kit::XApplication& application = kit::Application();
  application.cTitle("Quorel");
  application.oIcon("AplicacionIco");
  // Automatic scaling first: switching it on resets the scale from the
  // screen's pixels per inch, and the window's own scale then replaces it.
  application.lAutoScale(true);
  application.nScale(kit::scaleFor(nScreenWidth, nScreenHeight, TUnitCotizador::kDesignWidth,
                                    TUnitCotizador::kDesignHeight));
}

void MAIN() {
  SetupApplication(kit::Screen().nWidth(), kit::Screen().nHeight());
  auto window = std::make_unique<TUnitCotizador>();
  window->Show();
  kit::Application().Run();
}

}  // namespace quorel
