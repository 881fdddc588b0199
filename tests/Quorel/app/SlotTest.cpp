// Session slots between real kiosks: two copies of the kiosk program hold
// Quorel1 and Quorel2; a third kiosk finds no slot left.
#include <QProcess>

#include "tests/Quorel/app/AppTestSupport.h"

namespace {

using apptest::KioskSetup;
using apptest::MessageWatch;
namespace fs = std::filesystem;

// Whether the user's activity log of the day exists: opening the user
// writes it once the user's file is held.
bool logged(const std::string& users, const std::string& name) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(users + "Bitacoras", ec))
    if (e.path().filename().string().rfind(name + "(", 0) == 0) return true;
  return false;
}

class Kiosk {
 public:
  explicit Kiosk(const std::string& program) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QString::fromStdString(program), {});
  }
  ~Kiosk() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(10000);
    }
  }
  bool running() { return process_.state() == QProcess::Running && !process_.waitForFinished(0); }

 private:
  QProcess process_;
};

// An installation on the demo shop with the slots Quorel1 and Quorel2, and
// the kiosk program copied into it: the program reads Quorel.Ini beside itself.
class Slots : public testing::Test {
 protected:
  void SetUp() override {
    setup.writeDemoIni();
    setup.addSlot("Quorel1");
    setup.addSlot("Quorel2");
    fs::copy_file(QUOREL_KIOSK, program);
  }

  // Waits until some kiosk has opened the user.
  bool loggedSoon(const std::string& name) const {
    return apptest::waitFor([&] { return logged(setup.users, name); }, 60000);
  }

  KioskSetup setup;
  const std::string program = setup.appDir + "quorel";
};

TEST_F(Slots, TwoKiosksHoldTheFirstTwoSlotsAndAThirdFindsNoneAndEnds) {
  Kiosk first(program);
  ASSERT_TRUE(loggedSoon("Quorel1"));
  EXPECT_FALSE(logged(setup.users, "Quorel2"));
  Kiosk second(program);
  ASSERT_TRUE(loggedSoon("Quorel2"));
  EXPECT_TRUE(first.running());
  EXPECT_TRUE(second.running());

  // The third, here: both slots are held, there is no Quorel3.
  {
    MessageWatch watch;
    quorel::TUnitCotizador third;
    third.Show();
    EXPECT_EQ(watch.texts(), (std::vector<std::string>{apptest::kNoUsuario}));
    EXPECT_EQ(third.oUser()->cName, "Quorel3");
    EXPECT_FALSE(third.lShowing());
    EXPECT_TRUE(kit::Application().lTerminated());
    QElapsedTimer clock;
    clock.start();
    kit::Application().Run();
    EXPECT_LT(clock.elapsed(), 5000) << "the message loop ends at once";
  }
  EXPECT_TRUE(first.running());
  EXPECT_TRUE(second.running());
  EXPECT_FALSE(fs::exists(setup.users + "Quorel3.acq"));
}

TEST_F(Slots, ASlotIsFreedWithTheKioskThatHeldIt) {
  {
    Kiosk first(program);
    ASSERT_TRUE(loggedSoon("Quorel1"));
    MessageWatch watch;
    quorel::TUnitCotizador here;
    here.Show();
    EXPECT_TRUE(watch.shown.empty());
    EXPECT_EQ(here.oUser()->cName, "Quorel2");
  }
  // The first kiosk has ended; its slot is the first free one again. (This
  // process keeps Quorel2 for its lifetime.)
  MessageWatch watch;
  quorel::TUnitCotizador again;
  again.Show();
  EXPECT_TRUE(watch.shown.empty());
  EXPECT_EQ(again.oUser()->cName, "Quorel1");
}

}  // namespace
