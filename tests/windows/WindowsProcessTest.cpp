// The Windows branches between real Windows processes: lock_holder plays the
// inventory program (LockFileEx on the index's lock byte, opens with or
// without sharing), the engine and the file services are ours.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/core/Error.h"
#include "platform/core/Os.h"
#include "platform/core/Value.h"
#include "platform/table/Table.h"
#include "platform/table/TableFile.h"
#include "tests/support/Process.h"
#include "tests/support/SampleShop.h"
#include "tests/support/TestSupport.h"

using kit::Value;
using kit::table::Table;
using testing_support::Child;

namespace {

// Runs the table engine against a second real process, the lock_holder helper, to check Windows
// locking and sharing: a seek on the CODIGO order either gives up with EG_LOCK or waits while the
// holder keeps the index lock, a killed holder frees it, exclusive and shared opens refuse each
// other, and an open table file can be neither replaced nor removed. Each test starts from a fresh
// copy of Articulo in its own scratch directory. The holder prints one line once it holds its lock
// or open, and every test reads that line before acting on the table.
std::string pad15(std::string s) {
  s.resize(15, ' ');
  return s;
}

class WindowsProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    sampleshop::copyTables(dir_.path(), {"Articulo"});
    dbf_ = dir_.file("Articulo.dbf");
    cdx_ = dir_.file("Articulo.cdx");
    // The first sample article's code, padded with spaces to 15 characters, is the key every seek
    // uses; a longer code would be cut to 15.
    code_ = pad15(sampleshop::articles().front().codigo);
  }
  std::unique_ptr<Child> holder(std::vector<std::string> args) {
    // The helper's path goes first, so the given args become its command-line arguments.
    args.insert(args.begin(), LOCK_HOLDER);
    return std::make_unique<Child>(args);
  }
  // A small lockWaitMs such as 50 makes a held lock fail fast; 120000 lets a reader outlast the
  // writer.
  std::unique_ptr<Table> openTable(int lockWaitMs) {
    kit::table::TableOptions options;
    options.lockWaitMs = lockWaitMs;
    auto t = Table::open(dbf_, options);
    t->setOrder(t->tagIndex("CODIGO"));
    return t;
  }

  testing_support::ScratchDir dir_{"win"};
  std::string dbf_, cdx_, code_;
};

}  // namespace

TEST_F(WindowsProcesses, ASeekGivesUpWhileAWriterHoldsTheIndexLock) {
  auto t = openTable(50);
  // Seeking before the writer starts shows the key exists, so the later failure comes from the
  // lock alone.
  ASSERT_TRUE(t->seek(Value(code_), false));
  auto writer = holder({"index", cdx_});
  ASSERT_EQ(writer->readLine(), "locked");
  try {
    t->seek(Value(code_), false);
    ADD_FAILURE() << "the seek went past the writer's lock";
  } catch (const kit::Error& e) {
    EXPECT_EQ(e.GENCODE, kit::EG_LOCK);
  }
  writer->send("exit");
  EXPECT_EQ(writer->wait(), 0);
  EXPECT_TRUE(t->seek(Value(code_), false));
}

TEST_F(WindowsProcesses, ASeekWaitsForTheWriterAndThenReads) {
  auto t = openTable(120000);
  auto writer = holder({"index", cdx_});
  ASSERT_EQ(writer->readLine(), "locked");
  // -1 means the seek has not returned yet, 1 found, 0 not found, 2 threw.
  std::atomic<int> found{-1};
  std::thread reader([&] {
    try {
      found = t->seek(Value(code_), false) ? 1 : 0;
    } catch (const kit::Error&) {
      found = 2;
    }
  });
  // After 300 ms the reader must still be blocked; a finished seek here means it did not wait for
  // the lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(found.load(), -1) << "the reader did not wait for the writer";
  writer->send("exit");
  reader.join();
  EXPECT_EQ(found.load(), 1);
  EXPECT_EQ(writer->wait(), 0);
}

TEST_F(WindowsProcesses, AKilledWriterReleasesTheIndexLock) {
  auto t = openTable(50);
  auto writer = holder({"index", cdx_});
  ASSERT_EQ(writer->readLine(), "locked");
  EXPECT_THROW(t->seek(Value(code_), false), kit::Error);
  // The killed holder never unlocks, so a successful seek afterwards shows the lock went away with
  // its process.
  writer->kill(SIGKILL);
  writer->wait();
  EXPECT_TRUE(t->seek(Value(code_), false));
}

TEST_F(WindowsProcesses, ExclusiveMaintenanceAndReadersExcludeEachOther) {
  {
    auto maintenance = holder({"open", dbf_, "none"});
    ASSERT_EQ(maintenance->readLine(), "open");
    try {
      openTable(50);
      ADD_FAILURE() << "a shared open got past exclusive maintenance";
    } catch (const kit::Error& e) {
      EXPECT_EQ(e.GENCODE, kit::EG_OPEN);
      EXPECT_EQ(e.OSCODE, kit::os::kErrSharingViolation);
    }
  }
  {
    auto t = openTable(50);  // shared: another reader and a shared writer may come
    auto reader = holder({"try", dbf_, "rw"});
    EXPECT_EQ(reader->readLine(), "open");
    auto maintenance = holder({"try", dbf_, "none"});
    // Error 32 is Windows' sharing violation, which the holder reports when it cannot open the
    // file.
    EXPECT_EQ(maintenance->readLine(), "error 32");
  }
  {
    kit::table::TableOptions exclusive;
    exclusive.share = kit::table::ShareMode::Exclusive;
    auto t = Table::open(dbf_, exclusive);
    auto reader = holder({"try", dbf_, "rw"});
    EXPECT_EQ(reader->readLine(), "error 32");
  }
}

// Our open refuses to be renamed over or removed, so the table on disk is
// always the one we read: the replacement check sees the same file.
TEST_F(WindowsProcesses, AnOpenTableFileStaysAtItsPath) {
  auto file = kit::table::openTableFile(dbf_, kit::table::ShareMode::Shared);
  EXPECT_TRUE(file->stillAtPath());
  const std::string copy = dir_.file("copy.dbf");
  std::filesystem::copy_file(dbf_, copy);
  // While our handle is open, a rename over the path and a removal must both fail.
  EXPECT_FALSE(::MoveFileExA(copy.c_str(), dbf_.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(kit::os::services().removeFile(dbf_), kit::os::kErrSharingViolation);
  EXPECT_TRUE(file->stillAtPath());
  // Closing our handle lets the same rename succeed, and the file reopened at the path is the
  // replacement.
  file.reset();
  ASSERT_TRUE(::MoveFileExA(copy.c_str(), dbf_.c_str(), MOVEFILE_REPLACE_EXISTING));
  auto again = kit::table::openTableFile(dbf_, kit::table::ShareMode::Shared);
  EXPECT_TRUE(again->stillAtPath());
}
