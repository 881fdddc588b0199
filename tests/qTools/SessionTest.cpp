// Session slots between real processes: session_holder plays the other kiosk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/Process.h"
#include "tests/qTools/SessionsSupport.h"
#include "qTools/Source/qToolsDisk.h"
#include "qTools/Source/qUsers.h"

using qtools::QUser;
using testing_support::Child;
using testing_support::readFile;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh users folder, USERS_Version3 turned on and a saved Quorel1. So every test
// starts with one free user file and no holder process.
class SessionTest : public sessions_test::UsersFolderTest {
 protected:
  SessionTest() : UsersFolderTest("session") {}
  void SetUp() override {
    UsersFolderTest::SetUp();
    sessions_test::setSetting("USERS_Version3", true);
    makeUser("Quorel1");
  }

  void makeUser(const std::string& name) {
    QUser user;
    // With lNuevo set, Save creates the user file. Close then lets it go, so no hold from this
    // process remains when the test begins.
    user.lNuevo = true;
    user.Save(name);
    user.Close();
  }

  // Another kiosk: holds the user until told to exit.
  std::unique_ptr<Child> holder(const std::string& name, std::vector<std::string> flags = {}) {
    // The child opens the user, prints one status line and keeps its hold until it reads "exit" or
    // is killed.
    std::vector<std::string> args{SESSION_HOLDER, dir.folder(), "hold", name};
    args.insert(args.end(), flags.begin(), flags.end());
    return std::make_unique<Child>(args);
  }

  // What another kiosk gets when it opens the user now.
  std::string tryFromAnotherProcess(const std::string& name, std::vector<std::string> flags = {}) {
    // "try" opens once, prints its status line and ends. wait() reaps the child before the line is
    // returned.
    std::vector<std::string> args{SESSION_HOLDER, dir.folder(), "try", name};
    args.insert(args.end(), flags.begin(), flags.end());
    Child child(args);
    std::string line = child.readLine();
    child.wait();
    return line;
  }

  // Opens in this process with the given nFileOpen (1 unless a test passes 0) and closes again,
  // returning the status and whether the open took.
  static std::pair<int, bool> openHere(const std::string& name, int fileOpen = 1) {
    QUser user;
    user.nFileOpen = fileOpen;
    user.Open(name);
    const std::pair<int, bool> result{user.nStatus, user.lOpen};
    user.Close();
    return result;
  }
};

}  // namespace

TEST_F(SessionTest, AHeldUserIsRefusedToOtherKiosksAndItsFileIsKept) {
  auto a = holder("Quorel1");
  // Reading the holder's status line first ensures its hold is in place before this process tries
  // the user.
  ASSERT_EQ(a->readLine(), "status 0 open 1");
  const std::string before = readFile(dir.folder() + "Quorel1.acq");

  QUser user;
  user.cName = "Quorel1";
  user.lNuevo = false;
  user.Open();
  // 32 is the refusal every test expects while another process holds the user, whether the other
  // open is exclusive or shared.
  EXPECT_EQ(user.nStatus, 32);
  EXPECT_FALSE(user.lOpen);
  EXPECT_FALSE(user.lNuevo);  // only -1 makes it new
  EXPECT_EQ(tryFromAnotherProcess("Quorel1"), "status 32 open 0");
  EXPECT_EQ(tryFromAnotherProcess("Quorel1", {"shared"}), "status 32 open 0");

  // Neither saving nor erasing touches the held file.
  user.nLevel = 5;
  user.cPassWord = "otra";
  // Save and QERASE on the held user must leave its bytes as they were. The directory count then
  // checks that Save left no temporary file behind.
  user.Save("Quorel1");
  qtools::QERASE(dir.folder() + "Quorel1.acq");
  EXPECT_EQ(readFile(dir.folder() + "Quorel1.acq"), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
      << "the user file and the log folder, no temporary file";

  a->send("exit");
  EXPECT_EQ(a->wait(), 0);
  // Once the holder has exited with code 0, the same object opens the user normally.
  user.Open("Quorel1");
  EXPECT_EQ(user.nStatus, 0);
  EXPECT_TRUE(user.lOpen);
  user.Close();
}

TEST_F(SessionTest, AKilledKioskFreesItsSlotAtOnce) {
  auto a = holder("Quorel1");
  ASSERT_EQ(a->readLine(), "status 0 open 1");
  EXPECT_EQ(openHere("Quorel1"), std::make_pair(32, false));
  // SIGKILL gives the holder no chance to let go, so a free slot right after shows that the hold
  // ends with the process. wait() reports 128 plus the signal number.
  a->kill(SIGKILL);
  EXPECT_EQ(a->wait(), 128 + SIGKILL);
  EXPECT_EQ(openHere("Quorel1"), std::make_pair(0, true));
}

TEST_F(SessionTest, LockAfterOpenGives32AndTheFileStaysHeld) {
  {
    QUser user;
    user.Open("Quorel1");
    ASSERT_EQ(user.nStatus, 0);
    // Lock after Open reports 32, clears lOpen and leaves the handle at -1. Other processes are
    // still refused, even after Close.
    user.Lock();
    EXPECT_EQ(user.nStatus, 32);
    EXPECT_FALSE(user.lOpen);
    ASSERT_TRUE(std::holds_alternative<kit::os::FileHandle>(user.hUser));
    EXPECT_EQ(std::get<kit::os::FileHandle>(user.hUser), -1);
    EXPECT_EQ(tryFromAnotherProcess("Quorel1"), "status 32 open 0");
    user.Close();
    EXPECT_EQ(tryFromAnotherProcess("Quorel1"), "status 32 open 0");
  }
  // The hold outlives the object: it lasts as long as the process.
  EXPECT_EQ(tryFromAnotherProcess("Quorel1"), "status 32 open 0");
}

TEST_F(SessionTest, LockInAnotherKioskHoldsTheSlotEitherWay) {
  auto kiosk = holder("Quorel1", {"lock"});  // Open then Lock, as the kiosk does
  // A holder that opens and then locks prints 32 itself, yet this process is still refused.
  EXPECT_EQ(kiosk->readLine(), "status 32 open 0");
  EXPECT_EQ(openHere("Quorel1"), std::make_pair(32, false));
  kiosk->send("exit");
  kiosk->wait();
  EXPECT_EQ(openHere("Quorel1"), std::make_pair(0, true));

  auto lockOnly = holder("Quorel1", {"lockonly"});
  // "lockonly" locks without opening first. Then both an exclusive and a shared open here are
  // refused until the holder is killed.
  EXPECT_EQ(lockOnly->readLine(), "status 0 open 1");
  EXPECT_EQ(openHere("Quorel1"), std::make_pair(32, false));
  EXPECT_EQ(openHere("Quorel1", 0), std::make_pair(32, false));
  lockOnly->kill(SIGKILL);
  lockOnly->wait();
  EXPECT_EQ(openHere("Quorel1"), std::make_pair(0, true));

  // Lock of a user without a file: the file-system error, 2.
  QUser nobody;
  nobody.cName = "Quorel9";
  // Lock on a name that has no user file reports 2 and does not open.
  nobody.Lock();
  EXPECT_EQ(nobody.nStatus, 2);
  EXPECT_FALSE(nobody.lOpen);
}

TEST_F(SessionTest, SharedOpensLetTwoProcessesHaveOneUser) {
  auto a = holder("Quorel1", {"shared"});
  ASSERT_EQ(a->readLine(), "status 0 open 1");
  // While a shared holder runs, a shared open here (nFileOpen 0) and a shared open from a third
  // process both succeed.
  EXPECT_EQ(openHere("Quorel1", 0), std::make_pair(0, true));
  EXPECT_EQ(tryFromAnotherProcess("Quorel1", {"shared"}), "status 0 open 1");
  // A kiosk that wants it to itself cannot have it meanwhile.
  EXPECT_EQ(openHere("Quorel1", 1), std::make_pair(32, false));
  EXPECT_EQ(tryFromAnotherProcess("Quorel1"), "status 32 open 0");
  a->send("exit");
  a->wait();
  EXPECT_EQ(openHere("Quorel1", 1), std::make_pair(0, true));
}

TEST_F(SessionTest, KiosksClaimConsecutiveSlots) {
  makeUser("Quorel2");
  // The claiming loop of the kiosk's window.
  auto claim = [](QUser& user) {
    for (int n = 1;; ++n) {
      user.cName = "Quorel" + std::to_string(n);
      user.Open();
      if (user.nStatus == 32) continue;
      if (user.nStatus == -1) return std::string();
      if (user.lOpen) break;
    }
    user.Lock();
    return user.cName;
  };
  auto first = holder("Quorel1", {"lock"});
  ASSERT_EQ(first->readLine(), "status 32 open 0");
  QUser second;
  EXPECT_EQ(claim(second), "Quorel2");
  EXPECT_EQ(tryFromAnotherProcess("Quorel2"), "status 32 open 0");
  QUser third;
  // Quorel1 is held by the child and Quorel2 by this process's own lock, which refuses other
  // objects in the same process too. Quorel3 has no file, so the status is -1.
  EXPECT_EQ(claim(third), "");
  EXPECT_EQ(third.nStatus, -1);
}
