// Reading tables that other programs write: changes show at the next seek,
// lookups while the index is rewritten under its write lock never give a
// wrong answer, cached pages go when the index changes, and the sharing
// modes exclude exclusive maintenance and running readers from each other.
// The other programs are real processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/table/DataSet.h"
#include "platform/table/Table.h"
#include "tests/platform/table/TableBuilder.h"
#include "platform/table/TableFile.h"
#include "tests/platform/table/TableTestSupport.h"

using kit::Value;
using kit::table::Table;

namespace {

// Writes bytes into a file the way an inventory program in shared mode does.
bool patch(const std::string& path, std::uint64_t offset, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDWR);
  if (fd < 0) return false;
  ::flock(fd, LOCK_SH);
  const bool ok = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
                  static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return ok;
}

int setWriteLock(int fd, short type, bool wait) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(kit::table::kIndexLockByte);
  fl.l_len = 1;
  return ::fcntl(fd, wait ? F_SETLKW : F_SETLK, &fl);
}

// Replaces an index's bytes page by page, holding the write lock (or not).
void rewriteIndex(int fd, const std::string& image, bool lock) {
  if (lock) setWriteLock(fd, F_WRLCK, true);
  for (std::size_t at = 0; at < image.size(); at += 512) {
    [[maybe_unused]] const auto n =
        ::pwrite(fd, image.data() + at, std::min<std::size_t>(512, image.size() - at), static_cast<off_t>(at));
    sched_yield();
  }
  if (lock) setWriteLock(fd, F_UNLCK, false);
}

std::string pad15(std::string s) {
  s.resize(15, ' ');
  return s;
}

// The CODIGO entries of the shop's Articulo (raw key, recno), deleted
// records too, in key order: from the shop's rows.
std::vector<std::pair<std::string, std::uint32_t>> codigoEntries() {
  std::vector<std::pair<std::string, std::uint32_t>> out;
  std::uint32_t recno = 0;
  for (const auto& a : sampleshop::articles()) out.push_back({pad15(a.codigo), ++recno});
  std::sort(out.begin(), out.end());
  return out;
}

std::string codigoIndex(const std::vector<std::pair<std::string, std::uint32_t>>& entries,
                        std::size_t maxPerLeaf = 1000, std::size_t maxPerBranch = 1000) {
  tablebuild::Tag tag{"CODIGO", "CODIGO", "", 15, true, false, 0x60, entries, maxPerLeaf, maxPerBranch};
  return tablebuild::Cdx().tag(tag).bytes();
}

class LiveShop : public ::testing::Test {
 protected:
  void SetUp() override {
    tabletest::copyTable(tabletest::shopTable("Articulo"), dir_.str(), "Articulo");
    dbf_ = dir_.file("Articulo.dbf");
    cdx_ = dir_.file("Articulo.cdx");
  }
  std::shared_ptr<kit::TDbfDataSet> open() {
    auto src = std::make_shared<kit::TCdxDataSource>();
    src->cConnect = dir_.str();
    src->Create();
    auto ds = std::make_shared<kit::TDbfDataSet>();
    ds->oDataSource = src;
    ds->cName = "Articulo";
    ds->lDisplayErrors = false;
    ds->lOpen = true;
    ds->Create();
    ds->OrdSetFocus("CODIGO");
    return ds;
  }
  std::uint64_t fieldOffset(const kit::TDbfDataSet& ds, std::uint32_t recno, const char* field) {
    const auto& h = ds.engine()->header();
    const std::uint64_t record = h.headerLength + static_cast<std::uint64_t>(recno - 1) * h.recordLength;
    if (!field[0]) return record;  // the deleted mark
    return record + h.fields[static_cast<std::size_t>(h.fieldIndex(field))].offset;
  }

  testing_support::ScratchDir dir_{"live"};
  std::string dbf_, cdx_;
};

}  // namespace

TEST_F(LiveShop, ChangesByAnotherProgramShowAtTheNextSeek) {
  auto ds = open();
  ASSERT_TRUE(ds->Seek(Value(pad15("7501055300075"))));
  const double before = ds->Get("PRECIO3").asNumber();
  ASSERT_NE(before, 99.99);

  // A price changed in place.
  const std::uint64_t price = fieldOffset(*ds, 1, "PRECIO3");
  ASSERT_EQ(tabletest::inChild([&] { return patch(dbf_, price, "       99.99") ? 0 : 1; }), 0);
  ASSERT_TRUE(ds->Seek(Value(pad15("7501055300075"))));
  EXPECT_EQ(ds->Get("PRECIO3").asNumber(), 99.99);

  // An article deleted by marking.
  const std::uint64_t mark = fieldOffset(*ds, 4, "");
  ASSERT_EQ(tabletest::inChild([&] { return patch(dbf_, mark, "*") ? 0 : 1; }), 0);
  ds->GoTo(1);
  EXPECT_FALSE(ds->Seek(Value(pad15("7502223331119"))));
  EXPECT_EQ(ds->RecNo(), 1u);
  EXPECT_FALSE(ds->Seek(Value(pad15("7502223331119")), true));
  EXPECT_EQ(kit::rtrimmed(ds->Get("CODIGO").asText()), "7509040901610") << "the next live key";
}

TEST_F(LiveShop, AnArticleAddedShowsWithoutARestart) {
  auto entries = codigoEntries();
  testing_support::writeFile(cdx_, codigoIndex(entries));
  auto ds = open();
  const std::string code = pad15("7777777777777");
  EXPECT_FALSE(ds->Seek(Value(code)));
  EXPECT_EQ(ds->RecCount(), 30u);

  // The inventory program appends the record, counts it, and indexes it.
  const auto& h = ds->engine()->header();
  std::string record = testing_support::readFile(dbf_).substr(h.headerLength, h.recordLength);
  std::memcpy(record.data() + 1, code.data(), 15);
  auto withNew = entries;
  withNew.push_back({code, 31});
  const std::string newIndex = codigoIndex(withNew);
  ASSERT_EQ(tabletest::inChild([&] {
              std::string count(4, '\0');
              tablebuild::put32(count, 0, 31);
              const std::uint64_t end = h.headerLength + 30ull * h.recordLength;
              if (!patch(dbf_, end, record + "\x1A") || !patch(dbf_, 4, count)) return 1;
              const int fd = ::open(cdx_.c_str(), O_RDWR);
              rewriteIndex(fd, newIndex, true);
              ::close(fd);
              return 0;
            }),
            0);
  EXPECT_EQ(ds->RecCount(), 31u);
  ASSERT_TRUE(ds->Seek(Value(code)));
  EXPECT_EQ(ds->RecNo(), 31u);
  EXPECT_EQ(ds->Get("CODIGO").asText(), code);
}

// Lookups while another process keeps rewriting the index between two valid
// images of it (one leaf, or a tree of small leaves and branches) under the
// write lock: every answer is right.
TEST_F(LiveShop, LookupsWhileTheIndexIsRewrittenUnderItsLockAreAlwaysRight) {
  const auto entries = codigoEntries();
  std::string flat = codigoIndex(entries);
  std::string deep = codigoIndex(entries, 3, 3);
  const std::size_t size = std::max(flat.size(), deep.size());
  flat.resize(size, '\0');
  deep.resize(size, '\0');
  testing_support::writeFile(cdx_, flat);
  auto ds = open();

  // What each code must give: from the table at rest.
  std::vector<std::pair<std::string, long>> expected;
  for (const auto& e : entries) {
    const bool live = ds->Seek(Value(e.first));
    expected.push_back({e.first, live ? static_cast<long>(ds->RecNo()) : -1});
  }
  for (const char* missing : {"0000", "7501055300076", "ZZZ", "a1"}) expected.push_back({pad15(missing), -1});

  for (const bool locking : {true, false}) {
    SCOPED_TRACE(locking ? "writer locks" : "writer does not lock");
    std::atomic<bool> stop{false};
    tabletest::Companion writer([&](int ready) {
      const int fd = ::open(cdx_.c_str(), O_RDWR);
      tabletest::Companion::signalReady(ready);
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(locking ? 1500 : 600);
      for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        rewriteIndex(fd, i % 2 ? flat : deep, locking);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      rewriteIndex(fd, flat, true);
      ::close(fd);
      return 0;
    });
    ASSERT_TRUE(writer.waitReady());
    int lookups = 0, wrong = 0, failures = 0, missed = 0;
    std::thread watcher([&] {
      writer.wait();
      stop = true;
    });
    while (!stop) {
      for (const auto& [code, recno] : expected) {
        try {
          const bool found = ds->Seek(Value(code));
          ++lookups;
          if (found && static_cast<long>(ds->RecNo()) != recno) ++wrong;
          if (!found && recno != -1) ++missed;
        } catch (const kit::Error& e) {
          ++failures;
          EXPECT_EQ(e.GENCODE, kit::EG_CORRUPTION) << e.what();
        }
      }
    }
    watcher.join();
    EXPECT_GT(lookups, 100);
    EXPECT_EQ(wrong, 0) << "of " << lookups;
    if (locking) {
      EXPECT_EQ(missed, 0) << "of " << lookups;
      EXPECT_EQ(failures, 0) << "of " << lookups;
    }
  }
}

TEST_F(LiveShop, CachedPagesGoWhenTheIndexChanges) {
  const auto entries = codigoEntries();
  auto without = entries;
  std::erase_if(without, [](const auto& e) { return e.first == pad15("A1"); });
  std::string full = codigoIndex(entries);
  std::string less = codigoIndex(without);
  less.resize(full.size(), '\0');
  testing_support::writeFile(cdx_, full);
  // Written long ago: its pages may be kept between seeks.
  struct timespec old[2];
  old[0].tv_sec = old[1].tv_sec = ::time(nullptr) - 3600;
  old[0].tv_nsec = old[1].tv_nsec = 0;
  ASSERT_EQ(::utimensat(AT_FDCWD, cdx_.c_str(), old, 0), 0);

  auto ds = open();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(ds->Seek(Value(pad15("A1"))));
  const auto reads = ds->engine()->indexPageReads();
  const auto locked = ds->engine()->indexLockedScopes();
  ASSERT_TRUE(ds->Seek(Value(pad15("A1"))));
  EXPECT_EQ(ds->engine()->indexPageReads(), reads) << "an unchanged index is read from the cache";
  EXPECT_EQ(ds->engine()->indexLockedScopes(), locked + 1) << "yet under the lock";

  ASSERT_EQ(tabletest::inChild([&] {
              const int fd = ::open(cdx_.c_str(), O_RDWR);
              rewriteIndex(fd, less, true);
              ::close(fd);
              return 0;
            }),
            0);
  EXPECT_FALSE(ds->Seek(Value(pad15("A1")))) << "the rewritten index is read again";
  EXPECT_GT(ds->engine()->indexPageReads(), reads);
}

TEST_F(LiveShop, ASeekWaitsForTheWriterBoundedly) {
  kit::table::TableOptions patient;
  patient.lockWaitMs = 5000;
  auto t = Table::open(dbf_, patient);
  t->setOrder(t->tagIndex("CODIGO"));
  {
    tabletest::Companion writer([&](int ready) {
      const int fd = ::open(cdx_.c_str(), O_RDWR);
      setWriteLock(fd, F_WRLCK, true);
      tabletest::Companion::signalReady(ready);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      setWriteLock(fd, F_UNLCK, false);
      ::close(fd);
      return 0;
    });
    ASSERT_TRUE(writer.waitReady());
    EXPECT_TRUE(t->seek(Value(pad15("A1")), false)) << "waited for the writer, then read";
  }

  kit::table::TableOptions hasty;
  hasty.lockWaitMs = 50;
  auto h = Table::open(dbf_, hasty);
  h->setOrder(h->tagIndex("CODIGO"));
  tabletest::Companion writer([&](int ready) {
    const int fd = ::open(cdx_.c_str(), O_RDWR);
    setWriteLock(fd, F_WRLCK, true);
    tabletest::Companion::signalReady(ready);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ::close(fd);
    return 0;
  });
  ASSERT_TRUE(writer.waitReady());
  try {
    h->seek(Value(pad15("A1")), false);
    ADD_FAILURE() << "a writer holding the index too long is a failure";
  } catch (const kit::Error& e) {
    EXPECT_EQ(e.GENCODE, kit::EG_LOCK);
  }
  EXPECT_EQ(writer.wait(), 0);
  EXPECT_TRUE(h->seek(Value(pad15("A1")), false));
}

// Pages served from the cache are still read under the lock: a writer that
// holds the index is waited for, however warm the cache.
TEST_F(LiveShop, AWarmCacheStillWaitsForTheWriter) {
  struct timespec old[2];
  old[0].tv_sec = old[1].tv_sec = ::time(nullptr) - 3600;
  old[0].tv_nsec = old[1].tv_nsec = 0;
  ASSERT_EQ(::utimensat(AT_FDCWD, cdx_.c_str(), old, 0), 0);
  kit::table::TableOptions hasty;
  hasty.lockWaitMs = 50;
  auto t = Table::open(dbf_, hasty);
  t->setOrder(t->tagIndex("CODIGO"));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(t->seek(Value(pad15("A1")), false));
  const auto reads = t->indexPageReads();

  tabletest::Companion writer([&](int ready) {
    const int fd = ::open(cdx_.c_str(), O_RDWR);
    setWriteLock(fd, F_WRLCK, true);
    tabletest::Companion::signalReady(ready);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::close(fd);
    return 0;
  });
  ASSERT_TRUE(writer.waitReady());
  try {
    t->seek(Value(pad15("A1")), false);
    ADD_FAILURE() << "a seek from the cache went past the writer's lock";
  } catch (const kit::Error& e) {
    EXPECT_EQ(e.GENCODE, kit::EG_LOCK);
  }
  EXPECT_EQ(writer.wait(), 0);
  EXPECT_TRUE(t->seek(Value(pad15("A1")), false));
  EXPECT_EQ(t->indexPageReads(), reads) << "the unchanged index is still served from the cache";
}

TEST_F(LiveShop, ExclusiveMaintenanceAndReadersExcludeEachOther) {
  // Maintenance running: a shared open fails.
  {
    tabletest::Companion maintenance([&](int ready) {
      const int fd = ::open(dbf_.c_str(), O_RDWR);
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return 1;
      tabletest::Companion::signalReady(ready);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return 0;
    });
    ASSERT_TRUE(maintenance.waitReady());
    try {
      open();
      ADD_FAILURE() << "opened while another program holds the table exclusively";
    } catch (const kit::Error& e) {
      EXPECT_EQ(e.GENCODE, kit::EG_OPEN);
      EXPECT_EQ(e.OSCODE, EWOULDBLOCK);
    }
  }
  // A reader running: maintenance cannot take any of the three files.
  {
    auto ds = open();
    const std::string fpt = dir_.file("Articulo.fpt");
    EXPECT_EQ(tabletest::inChild([&] {
                for (const std::string& p : {dbf_, cdx_, fpt}) {
                  const int fd = ::open(p.c_str(), O_RDWR);
                  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 1;
                }
                return 0;
              }),
              0);
  }
  // An exclusive open keeps every other open out, ours included.
  auto src = std::make_shared<kit::TCdxDataSource>();
  src->cConnect = dir_.str();
  src->Create();
  kit::TDbfDataSet exclusive;
  exclusive.oDataSource = src;
  exclusive.cName = "Articulo";
  exclusive.lShared = false;
  exclusive.lDisplayErrors = false;
  exclusive.lOpen = true;
  exclusive.Create();
  ASSERT_TRUE(exclusive.lOpen);
  EXPECT_EQ(tabletest::inChild([&] {
              const int fd = ::open(dbf_.c_str(), O_RDONLY);
              return ::flock(fd, LOCK_SH | LOCK_NB) == 0 ? 1 : 0;
            }),
            0);
  EXPECT_THROW(open(), kit::Error);
  exclusive.Close();
  EXPECT_NO_THROW(open());
}

// The inventory program changes an article's code in the table first and in
// the index after: in between, the old code must not show that article.
TEST_F(LiveShop, AnEntryWhoseRecordNoLongerHoldsItsKeyIsPassedOver) {
  auto ds = open();
  auto* t = ds->engine();
  for (const char* tag : {"CODIGO", "DESCRIP", "LINEA", "EXISTENCIA", "ALTA"})
    EXPECT_TRUE(t->checksKeys(t->tagIndex(tag))) << tag;
  ASSERT_TRUE(ds->Seek(Value(pad15("7501000111206"))));
  ASSERT_EQ(ds->RecNo(), 2u);
  const std::uint64_t code = fieldOffset(*ds, 2, "CODIGO");
  ASSERT_EQ(tabletest::inChild([&] { return patch(dbf_, code, pad15("7501000111299")) ? 0 : 1; }), 0);
  ds->GoTo(5);
  EXPECT_FALSE(ds->Seek(Value(pad15("7501000111206"))));
  EXPECT_EQ(ds->RecNo(), 5u);
  ds->OrdSetFocus("LINEA");
  EXPECT_FALSE(ds->Seek(Value("GEN  7501000111206")));
  ds->OrdSetFocus("DESCRIP");
  EXPECT_TRUE(ds->Seek(Value("JAM"))) << "the description did not change";
  EXPECT_EQ(ds->RecNo(), 2u);
}

namespace {

// A real file whose stamp can be looked at by a test at a chosen moment: the
// test changes the file just before the engine's n-th look at it.
class WatchedFile final : public kit::table::RandomAccessFile {
 public:
  explicit WatchedFile(std::unique_ptr<kit::table::RandomAccessFile> inner) : inner_(std::move(inner)) {}
  const std::string& name() const override { return inner_->name(); }
  std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const override {
    return inner_->readAt(offset, buffer, n);
  }
  kit::table::FileStamp stamp() const override {
    ++looks_;
    return inner_->stamp();
  }
  bool lockIndexRead(int waitMs) override {
    if (hook_) {
      auto hook = std::move(hook_);
      hook_ = nullptr;
      hook();
    }
    return inner_->lockIndexRead(waitMs);
  }
  void unlockIndexRead() override { inner_->unlockIndexRead(); }
  // Runs hook just before the engine next asks for the lock.
  void beforeNextLock(std::function<void()> hook) { hook_ = std::move(hook); }
  int looks() const { return looks_; }

 private:
  std::unique_ptr<kit::table::RandomAccessFile> inner_;
  mutable int looks_ = 0;
  std::function<void()> hook_;
};

}  // namespace

// A lookup with a warm cache whose index is rewritten just before it takes
// the lock: the changed stamp sends the cached pages away and the answer
// comes from the index as it is now.
TEST_F(LiveShop, ALookupFromTheCacheStartsAgainWhenTheIndexChangedMeanwhile) {
  const auto entries = codigoEntries();
  auto without = entries;
  const std::string gone = pad15("7509555143970");  // record 28, in a leaf not yet read
  std::erase_if(without, [&](const auto& e) { return e.first == gone; });
  std::string before = codigoIndex(entries, 3, 3);
  std::string after = codigoIndex(without, 4, 2);
  const std::size_t size = std::max(before.size(), after.size());
  before.resize(size, '\0');
  after.resize(size, '\0');
  testing_support::writeFile(cdx_, before);
  struct timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, cdx_.c_str(), old, 0), 0);

  auto watched = std::make_unique<WatchedFile>(kit::table::openTableFile(cdx_, kit::table::ShareMode::Shared));
  WatchedFile* cdx = watched.get();
  auto dbf = std::make_unique<kit::table::DbfFile>(kit::table::openTableFile(dbf_, kit::table::ShareMode::Shared));
  Table t(std::move(dbf), std::move(watched), nullptr);
  t.setOrder(0);
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(t.seek(Value(pad15("A1")), false));  // only that path is cached
  const auto locked = t.indexLockedScopes();

  // When the lookup goes for the lock, another program has just rewritten
  // the index.
  cdx->beforeNextLock([&] {
    ASSERT_EQ(tabletest::inChild([&] {
                const int fd = ::open(cdx_.c_str(), O_RDWR);
                rewriteIndex(fd, after, true);
                ::close(fd);
                return 0;
              }),
              0);
  });
  EXPECT_FALSE(t.seek(Value(gone), false)) << "answered from the index as it is now";
  EXPECT_GT(t.indexLockedScopes(), locked);
  EXPECT_TRUE(t.seek(Value(pad15("7509685878315")), false));
  EXPECT_EQ(t.recNo(), 27u);
}
