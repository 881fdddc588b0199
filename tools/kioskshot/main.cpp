// kioskshot [--settings FILE] [--idle] DEMO_DIR OUT.png [CODE] [WIDTHxHEIGHT]
//
// Starts the kiosk on a shop (DEMO_DIR/Datos, Imagenes) on Qt's offscreen
// platform with a screen of the size given (1280x800 by default), types the
// code (7501045123455 by default) and Enter as a scanner would, and saves a
// picture of the window. Settings and users live in a temporary folder.
// --settings FILE  sections added to the kiosk's settings file (Bascula,
//                  Promociones, ...); "@DEMO@" in it stands for DEMO_DIR.
// --idle           the picture is taken after the display has cleared (the
//                  clear-display tick), as the kiosk stands idle.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gui/Application.h"
#include "platform/core/CodePage.h"
#include "platform/core/NumberText.h"
#include "platform/gui/Keys.h"
#include "platform/gui/qt/QtKit.h"
#include "platform/core/Os.h"
#include "Quorel/Source/ProdCotizador.h"
#include "Quorel/Source/Quorel.h"
#include "qTools/Source/qToolInit.h"
#include "qTools/Source/qUsers.h"

int main(int argc, char** argv) {
  std::string settingsFile;
  bool idle = false;
  std::vector<char*> args(argv, argv + argc);
  while (args.size() > 1 && std::string(args[1]).rfind("--", 0) == 0) {
    const std::string option = args[1];
    if (option == "--idle") {
      idle = true;
      args.erase(args.begin() + 1);
    } else if (option == "--settings" && args.size() > 2) {
      settingsFile = args[2];
      args.erase(args.begin() + 1, args.begin() + 3);
    } else {
      args.assign(1, argv[0]);  // usage
      break;
    }
  }
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: kioskshot [--settings FILE] [--idle] DEMO_DIR OUT.png [CODE] [WIDTHxHEIGHT]\n");
    return 2;
  }
  const std::string demo = QDir(QString::fromLocal8Bit(args[1])).absolutePath().toStdString() + "/";
  const std::string out = args[2];
  const std::string code = args.size() > 3 ? args[3] : "7501045123455";
  int width = 1280, height = 800;
  std::string extra;
  if (!settingsFile.empty()) {
    std::ifstream in(settingsFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "kioskshot: cannot read %s\n", settingsFile.c_str());
      return 2;
    }
    extra.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::string demoName = kit::os::programName(std::string_view(demo)).value_or(demo);
    for (std::size_t at; (at = extra.find("@DEMO@")) != std::string::npos;) extra.replace(at, 6, demoName);
  }
  if (args.size() > 4) {
    const std::string_view size(args[4]);
    const std::size_t x = size.find('x');
    const auto w = kit::parseInteger<int>(size.substr(0, x));
    const auto h = x == std::string_view::npos ? std::nullopt : kit::parseInteger<int>(size.substr(x + 1));
    if (!w || !h) {
      std::fprintf(stderr, "kioskshot: the size is WIDTHxHEIGHT\n");
      return 2;
    }
    width = *w;
    height = *h;
  }

  QTemporaryDir temp;
  if (!temp.isValid()) return 1;
  const std::string dir = temp.path().toStdString() + "/";
  const std::string programDir = kit::os::programName(std::string_view(dir)).value_or(dir);
  {
    std::ofstream(dir + "screen.json") << "{\"windowFrameMargins\": false, \"screens\": [{\"name\": \"kiosk\", \"x\": 0, \"y\": 0, \"width\": "
                                       << width << ", \"height\": " << height
                                       << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}";
  }
  const std::string platform = "offscreen:configfile=" + dir + "screen.json";
  ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  kit::startApplication(argc, argv);

  QDir().mkpath(QString::fromStdString(dir + "Usuarios"));
  {
    // The settings file holds the program's Windows-1252 names.
    const std::string demoName = kit::os::programName(std::string_view(demo)).value_or(demo);
    std::ofstream(dir + "Quorel.Ini") << "[DIR]\r\nDatos=" << demoName << "Datos/\r\nUsuarios="
                                      << programDir << "Usuarios/\r\nImagenes=" << demoName
                                      << "Imagenes/\r\n" << extra;
  }
  static quorel::TAppData appData;
  kit::installAppData(&appData);
  quorel::SetAppDirectory(programDir);
  qtools::QSETAPPDATA("DIR_Usuarios", kit::Value(programDir + "Usuarios/"));
  {
    qtools::QUser user;
    user.lNuevo = true;
    user.Save("Quorel1");
    user.Close();
  }

  quorel::SetupApplication(kit::Screen().nWidth(), kit::Screen().nHeight());
  int status = 0;
  {
    quorel::TUnitCotizador kiosk;
    kiosk.Show();
    if (!kiosk.lShowing()) {
      std::fprintf(stderr, "kioskshot: the kiosk did not start\n");
      return 1;
    }
    for (const char c : code) {
      int vk = static_cast<unsigned char>(c);
      if (vk >= 'a' && vk <= 'z') vk -= 32;
      kit::sendKey(kiosk.hWnd(), vk, c >= 'A' && c <= 'Z');
    }
    kit::sendKey(kiosk.hWnd(), kit::VK_RETURN);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    if (idle) {
      kiosk.Timer1Timer(*kiosk.oTimer1);
      for (int i = 0; i < 20; ++i) QApplication::processEvents();
    }
    const QImage shot = kit::widgetOf(&kiosk)->grab().toImage();
    if (!shot.save(QString::fromStdString(out))) {
      std::fprintf(stderr, "kioskshot: cannot write %s\n", out.c_str());
      status = 1;
    } else {
      std::printf("kioskshot: %s (%dx%d, scale %s%%): %s\n", out.c_str(), shot.width(), shot.height(),
                  kit::fixedText(kit::Application().nScale(), 2).c_str(), kit::toUtf8(kiosk.oDescripcion->cText()).c_str());
    }
  }
  quorel::SetAppDirectory(std::nullopt);
  kit::installAppData(nullptr);
  return status;
}
