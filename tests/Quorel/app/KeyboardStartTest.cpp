// A first start from the keyboard alone, and the kiosk's window filling a
// screen that runs no window manager (a kiosk started from xinit).
#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <csignal>
#include <filesystem>

#include "tests/Quorel/app/AppTestSupport.h"
#include "platform/core/Ini.h"

namespace {

using apptest::KioskSetup;
using apptest::MessageWatch;
namespace fs = std::filesystem;

TEST(KeyboardStart, TypingTheDataFolderThenAltGSavesItAndTheKioskStarts) {
  KioskSetup setup;
  const fs::path tienda = setup.root.path() / "Tienda";
  fs::create_directories(tienda / "Datos");
  for (const auto& e : fs::directory_iterator(apptest::demoDatos()))
    fs::copy_file(e.path(), tienda / "Datos" / e.path().filename());
  fs::create_directories(tienda / "Usuarios");
  fs::create_directories(tienda / "Imagenes");
  setup.writeIni("[DEFAULT]\r\nINICIO=.T.\r\n");
  const std::string sep(1, kit::kPathSeparator);

  auto kiosk = std::make_unique<quorel::TUnitCotizador>();
  int dialogs = 0;
  MessageWatch watch([&](kit::ModalDialog& d) {
    auto* dirs = dynamic_cast<quorel::TParamsDirs*>(d.form());
    ASSERT_NE(dirs, nullptr) << d.text();
    ++dialogs;
    // The cursor starts in the data folder's field.
    ASSERT_TRUE(dirs->oEditMod1->HasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString((tienda / "Datos").string()));
    // Alt+G as X delivers it, with the text "g".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
    EXPECT_FALSE(d.open());
  });
  kiosk->Show();
  EXPECT_EQ(dialogs, 1);
  const kit::TIni ini(setup.iniPath());
  EXPECT_EQ(ini.GetEntry("DIR", "Datos"), (tienda / "Datos").string() + sep);
  EXPECT_EQ(ini.GetEntry("DIR", "Usuarios"), (tienda / "Usuarios").string() + sep);
  EXPECT_TRUE(kiosk->lShowing());
  EXPECT_TRUE(kiosk->Lookup().TablesOpen());
  ASSERT_NE(kiosk->oUser(), nullptr);
  EXPECT_EQ(kiosk->oUser()->cName, "Quorel1");
}

TEST(KeyboardStart, CancellingTheDirectoriesDialogWithAltCWritesNothing) {
  KioskSetup setup;
  setup.addSlot("Quorel1");  // the kiosk goes on (and the program does not end)
  const std::string before = "[DIR]\r\nDatos=\r\nUsuarios=" + setup.users + "\r\n";
  setup.writeIni(before);
  int dialogs = 0;
  MessageWatch watch([&](kit::ModalDialog& d) {
    if (dynamic_cast<quorel::TParamsDirs*>(d.form())) {
      ++dialogs;
      QTest::keyClicks(QApplication::focusWidget(), "/tmp/otra");
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
      return;
    }
    d.pressKey(kit::VK_RETURN);  // what the kiosk says next
  });
  auto kiosk = std::make_unique<quorel::TUnitCotizador>();
  kiosk->Show();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(setup.ini(), before);
  EXPECT_FALSE(kit::Application().lTerminated());
}

// ---------------------------------------------------------------- no window manager

// A virtual X screen of its own, without a window manager, for as long as
// it lives.
class VirtualScreen {
 public:
  VirtualScreen(int width, int height) {
    for (int n = 80 + static_cast<int>(::getpid() % 40); n < 200; ++n) {
      if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
        continue;
      display_ = ":" + std::to_string(n);
      server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      server_.start("Xvfb", {QString::fromStdString(display_), "-screen", "0",
                             QString("%1x%2x24").arg(width).arg(height), "-nolisten", "tcp"});
      if (!server_.waitForStarted(10000)) return;
      // Ready once its socket is there (or it gave up on this number).
      for (int i = 0; i < 1000 && server_.state() == QProcess::Running; ++i) {
        if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
          ready_ = true;
          return;
        }
        server_.waitForFinished(10);
      }
      server_.kill();
      server_.waitForFinished(5000);
    }
  }
  ~VirtualScreen() {
    if (server_.state() != QProcess::NotRunning) {
      server_.terminate();
      if (!server_.waitForFinished(5000)) server_.kill();
    }
  }
  bool ready() const { return ready_; }
  const std::string& display() const { return display_; }

 private:
  QProcess server_;
  std::string display_;
  bool ready_ = false;
};

TEST(NoWindowManager, TheMaximisedKioskFillsA1024x768Screen) {
  if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
  VirtualScreen screen(1024, 768);
  ASSERT_TRUE(screen.ready());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", QString::fromStdString(screen.display()));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QString::fromStdString(kit::Application().cFileName()),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=NoWindowManagerChild.DISABLED_ShowKiosk"});
  ASSERT_TRUE(child.waitForFinished(60000));
  const std::string out = child.readAllStandardOutput().toStdString();
  const auto at = out.find("window: ");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.substr(at + 8, out.find('\n', at) - at - 8), "xcb 1024x768 at 0,0 on 1024x768");
}

// Run by the test above on the virtual screen.
TEST(NoWindowManagerChild, DISABLED_ShowKiosk) {
  KioskSetup setup;
  setup.writeDemoIni();
  setup.addSlot("Quorel1");
  const QSize size = QGuiApplication::primaryScreen()->size();
  quorel::SetupApplication(size.width(), size.height());
  quorel::TUnitCotizador kiosk;
  kiosk.Show();
  QWidget* w = kit::widgetOf(&kiosk);
  // The server has mapped the window once it is exposed.
  for (int i = 0; i < 500 && !w->windowHandle()->isExposed(); ++i) QTest::qWait(10);
  QTest::qWait(50);
  const QRect g = w->geometry();
  std::printf("window: %s %dx%d at %d,%d on %dx%d\n", qPrintable(QGuiApplication::platformName()), g.width(),
              g.height(), g.x(), g.y(), size.width(), size.height());
}

}  // namespace
