// Shared pieces of the kiosk's tests: a kiosk installation in a scratch
// folder (settings file, users folder), the demo shop, the kiosk's window
// under test, and a watch that answers the kiosk's messages the way a
// customer would.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/AppData.h"
#include "platform/core/AppPaths.h"
#include "platform/gui/Gui.h"
#include "platform/gui/qt/QtKit.h"
#include "Quorel/Source/ParamDirs.h"
#include "Quorel/Source/ProdCotizador.h"
#include "Quorel/Source/Quorel.h"
#include "tests/support/TestSupport.h"
#include "qTools/Source/qToolInit.h"
#include "qTools/Source/qUsers.h"

namespace apptest {

namespace fs = std::filesystem;

// The demo shop the build makes (build/demo).
inline std::string demoDir() { return std::string(QUOREL_DEMO_DIR) + "/"; }
inline std::string demoDatos() { return demoDir() + "Datos/"; }
inline std::string demoImagenes() { return demoDir() + "Imagenes/"; }

// Processes events until done() or the time is up.
inline bool waitFor(const std::function<bool()>& done, int milliseconds = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > milliseconds) return false;
    QTest::qWait(10);
  }
  return true;
}

// A kiosk installed in a scratch folder: app/ (where Quorel.Ini lives) and
// Usuarios/. The kiosk's settings object is a fresh TAppData with the fixed
// members MAIN sets, at a scale of 100 %.
class KioskSetup {
 public:
  testing_support::ScratchDir root{"app"};
  std::string appDir = root.folder() + "app/";
  std::string users = root.folder() + "Usuarios/";
  quorel::TAppData appData;

  KioskSetup() {
    fs::create_directories(appDir);
    fs::create_directories(users);
    kit::installAppData(&appData);
    quorel::SetAppDirectory(appDir);
    quorel::SetupApplication(quorel::TUnitCotizador::kDesignWidth, quorel::TUnitCotizador::kDesignHeight);
    quorel::TUnitCotizador::cPendingCode().clear();
  }
  ~KioskSetup() {
    quorel::SetAppDirectory(std::nullopt);
    kit::installAppData(nullptr);
  }
  KioskSetup(const KioskSetup&) = delete;
  KioskSetup& operator=(const KioskSetup&) = delete;

  std::string iniPath() const { return appDir + "Quorel.Ini"; }
  void writeIni(const std::string& text) const { testing_support::writeFile(iniPath(), text); }
  std::string ini() const { return testing_support::readFile(iniPath()); }

  // Settings on the demo shop (read in place) and this users folder.
  void writeDemoIni(const std::string& datos = demoDatos(), const std::string& extra = "") const {
    writeIni("[DIR]\r\nDatos=" + datos + "\r\nDrivers=" + root.folder() + "Drivers/\r\nUsuarios=" + users +
             "\r\nImagenes=" + demoImagenes() + "\r\n" + extra);
  }

  // A session slot user file, as a first start writes it.
  void addSlot(const std::string& name) {
    qtools::QSETAPPDATA("DIR_Usuarios", kit::Value(users));
    qtools::QUser user;
    user.lNuevo = true;
    user.Save(name);
    user.Close();
  }
};

// The kiosk's window in a test, driven by real key events as a scanner and a
// keyboard send them.
class KioskTest : public ::testing::Test {
 protected:
  // On the demo shop with these extra settings, holding the slot Quorel1,
  // on the US keyboard layout; its tables must open.
  void start(const std::string& extra = "") {
    kit::setKeyboardLayout(kit::KeyboardLayout::US);
    setup.writeDemoIni(demoDatos(), extra);
    setup.addSlot("Quorel1");
    showKiosk();
    ASSERT_TRUE(kiosk->Lookup().TablesOpen());
  }
  // A new kiosk window on the settings the test wrote.
  void showKiosk() {
    kiosk = std::make_unique<quorel::TUnitCotizador>();
    kiosk->Show();
    ASSERT_TRUE(kiosk->lShowing());
    w = kit::widgetOf(kiosk);
  }
  void TearDown() override { kiosk.reset(); }

  void type(const std::string& keys) { QTest::keyClicks(w, QString::fromLatin1(keys.c_str())); }
  void enter() { QTest::keyClick(w, Qt::Key_Return); }
  void scan(const std::string& code) {
    type(code);
    enter();
  }

  KioskSetup setup;
  std::unique_ptr<quorel::TUnitCotizador> kiosk;
  QWidget* w = nullptr;
};

// A message or dialog the kiosk showed.
struct Shown {
  kit::ModalDialog::Kind kind;
  std::string caption;
  std::string text;
};

// Records every modal dialog and answers it: by default Enter (the stop
// message's "&Aceptar").
class MessageWatch {
 public:
  explicit MessageWatch(std::function<void(kit::ModalDialog&)> answer = {})
      : answer_(std::move(answer)),
        watch_([this](kit::ModalDialog& d) {
          shown.push_back({d.kind(), d.caption(), d.text()});
          if (answer_)
            answer_(d);
          else
            d.pressKey(kit::VK_RETURN);
        }) {}

  std::vector<Shown> shown;
  // The message texts without the CR LF the message functions add.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Shown& s : shown) {
      std::string t = s.text;
      while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
      out.push_back(t);
    }
    return out;
  }

 private:
  std::function<void(kit::ModalDialog&)> answer_;
  kit::ModalWatch watch_;
};

// The kiosk's stop messages, as Windows-1252 bytes.
inline const std::string kNoExiste = "El C\xF3" "digo ingresado no existe.";
inline const std::string kNoUsuario = "No Existe Usuario para el Checador.";
inline const std::string kCatalogo =
    "No se pudo leer el cat\xE1" "logo de art\xED" "culos. Avise al encargado.";

}  // namespace apptest
