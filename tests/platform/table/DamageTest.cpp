// Damaged tables: cut short or with wrong bytes in DBF, CDX and FPT. Every
// case ends in a clear failure (or, where the damage does not touch what is
// read, a correct answer): never a crash, a hang or a wrong record.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/table/DataSet.h"
#include "platform/table/Table.h"
#include "tests/platform/table/TableBuilder.h"
#include "tests/platform/table/TableTestSupport.h"

using kit::Value;
using kit::table::Table;

namespace {

enum Stage { Open = 1, Seek = 2, Memo = 3, Walk = 4, Nowhere = 0 };

const char* stageName(int s) {
  switch (s) {
    case Open: return "open";
    case Seek: return "seek";
    case Memo: return "memo";
    case Walk: return "walk";
    default: return "nowhere";
  }
}

std::string pad15(std::string s) {
  s.resize(15, ' ');
  return s;
}

// Opens the table and does what the kiosk and dbftool do with it; returns
// the stage that failed (0: none) and checks the failure is a clear one.
int exercise(const std::string& dbf, std::string* what = nullptr) {
  int stage = Open;
  try {
    auto t = Table::open(dbf);
    stage = Seek;
    const int codigo = t->tagIndex("CODIGO");
    if (codigo >= 0) {
      t->setOrder(codigo);
      for (const char* code : {"7501055300075", "7502223331119", "A1", "ZZZ", "7509040901610"}) {
        const bool found = t->seek(Value(pad15(code)), false);
        if (found) {
          EXPECT_EQ(kit::rtrimmed(t->field(0).asText()), code) << "a found record holds its code";
        }
      }
    }
    stage = Memo;
    const int notas = t->header().fieldIndex("NOTAS");
    if (notas >= 0)
      for (std::uint32_t r = 1; r <= std::min<std::uint32_t>(t->recCount(), 40); ++r) {
        t->goTo(r);
        t->field(static_cast<std::size_t>(notas));
      }
    stage = Walk;
    for (int tag = 0; tag < t->tagCount(); ++tag) t->walk(tag, [](std::uint32_t, const unsigned char*) { return true; });
    return Nowhere;
  } catch (const kit::Error& e) {
    if (what) *what = e.what();
    EXPECT_TRUE(e.GENCODE == kit::EG_CORRUPTION || e.GENCODE == kit::EG_OPEN || e.GENCODE == kit::EG_READ)
        << e.what();
    return stage;
  }
}

class DamagedShop : public ::testing::Test {
 protected:
  // A fresh copy of the shop's Articulo in its own folder.
  std::string freshCopy() {
    const std::string d = dir_.file("copy" + std::to_string(++copies_));
    std::filesystem::create_directories(d);
    tabletest::copyTable(tabletest::shopTable("Articulo"), d, "Articulo");
    return d + "/Articulo";
  }
  testing_support::ScratchDir dir_{"damage"};
  int copies_ = 0;
};

}  // namespace

TEST_F(DamagedShop, CutShort) {
  const struct {
    const char* ext;
    std::uintmax_t length;
    int fails;  // the stage that must fail; -1: any or none
  } cases[] = {
      {".dbf", 0, Open},    {".dbf", 10, Open},  {".dbf", 31, Open},   {".dbf", 100, Open},
      {".dbf", 577, Open},  {".dbf", 578, Open}, {".dbf", 3000, Open}, {".dbf", 7539 - 232, -1},
      {".dbf", 7538, Nowhere},
      {".cdx", 0, Open},    {".cdx", 100, Open}, {".cdx", 512, Open},  {".cdx", 1024, Open},
      {".cdx", 1500, Open}, {".cdx", 2600, -1},  {".cdx", 5000, -1},   {".cdx", 9000, -1},
      {".fpt", 0, Open},    {".fpt", 4, Open},   {".fpt", 100, Memo},  {".fpt", 512, Memo},
      {".fpt", 540, Memo},  // inside the one memo (512 to 548)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ext) + " cut to " + std::to_string(c.length));
    const std::string base = freshCopy();
    std::filesystem::resize_file(base + c.ext, c.length);
    std::string what;
    const int failed = exercise(base + ".dbf", &what);
    if (c.fails >= 0) {
      EXPECT_EQ(failed, c.fails) << stageName(failed) << ": " << what;
    }
  }
}

// The table is cut while it is open (a share going away, a broken copy):
// a seek that reaches a record the file no longer holds is a failure, not a
// code that "does not exist".
TEST_F(DamagedShop, CutWhileOpen) {
  for (const std::uintmax_t length : {std::uintmax_t{0}, std::uintmax_t{10}, std::uintmax_t{600}}) {
    SCOPED_TRACE("cut to " + std::to_string(length));
    const std::string base = freshCopy();
    auto t = Table::open(base + ".dbf");
    t->setOrder(t->tagIndex("CODIGO"));
    ASSERT_TRUE(t->seek(Value(pad15("7501055300075")), false));
    std::filesystem::resize_file(base + ".dbf", length);
    try {
      t->seek(Value(pad15("7501000111206")), false);
      ADD_FAILURE() << "the seek of a record cut away succeeded or said not found";
    } catch (const kit::Error& e) {
      EXPECT_EQ(e.GENCODE, kit::EG_CORRUPTION) << e.what();
    }
  }
}

TEST_F(DamagedShop, WrongBytes) {
  // Offsets in the shop's files: the CDX's tag directory leaf at 1024, tag
  // CODIGO's header at 1536 and its root leaf at 2560; the FPT's first memo
  // at 512, right after its header; record 1 of the DBF at 578, its NOTAS
  // pointer at 578+222.
  const struct {
    const char* ext;
    std::size_t offset;
    std::string bytes;
    int fails;
  } cases[] = {
      {".dbf", 0, "\x07", Open},                         // unknown version
      {".dbf", 8, "\xFF\xFF", Open},                     // header longer than the file
      {".dbf", 10, std::string("\x00\x00", 2), Open},    // record length 0
      {".dbf", 4, "\xFF\xFF\xFF\x7F", Open},             // more records than the file holds
      {".dbf", 32 + 32 + 16, std::string(1, '\0'), Open},  // a field 0 long
      {".dbf", 32 + 11, "D", Open},                      // a date field 15 long
      {".dbf", 578 + 222, "  99999999", Memo},           // memo pointer beyond the file
      {".cdx", 0, std::string("\x00\xFF\x00\x00", 4), Open},  // directory root out of the file
      {".cdx", 1024 + 2, "\xFF\xFF", Open},                   // directory key count
      {".cdx", 1536, std::string("\x00\x06\x00\x00", 4), Open},  // root pointing at its header
      {".cdx", 1536, "\x01\x0A\x00\x00", Open},             // root not on a page boundary
      {".cdx", 2560 + 2, std::string("\xFF\x00", 2), Seek},  // key count out of range
      {".cdx", 2560 + 23, std::string(1, '\0'), Seek},     // no bytes per entry
      {".cdx", 2560, std::string("\x09\x00", 2), Seek},    // no such node type
      {".cdx", 2560 + 8, std::string("\x00\x0A\x00\x00", 4), Seek},  // right sibling is itself
      {".cdx", 2560 + 24, "\xFF\xFF\xFF", Seek},          // entry sizes beyond the key
      {".fpt", 6, std::string("\x00\x00", 2), Open},      // block size 0
      {".fpt", 512 + 4, "\x7F\xFF\xFF\xFF", Memo},        // memo longer than the file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ext) + " at " + std::to_string(c.offset));
    const std::string base = freshCopy();
    std::string bytes = testing_support::readFile(base + c.ext);
    bytes.replace(c.offset, c.bytes.size(), c.bytes);
    testing_support::writeFile(base + c.ext, bytes);
    std::string what;
    const int failed = exercise(base + ".dbf", &what);
    EXPECT_EQ(failed, c.fails) << stageName(failed) << ": " << what;
  }
}

// Page chains that loop back: the leaf chain (consistent both ways, so only
// the order of keys or the count of pages visited gives it away) and a
// branch whose child leads back up.
TEST(DamagedIndex, LoopsEndInAFailure) {
  testing_support::ScratchDir dir("loops");
  tablebuild::Dbf dbf;
  dbf.field("K", 'C', 4);
  tablebuild::Tag tag{"K", "K", "", 4, true, false, 0x60, {}, 2, 2};
  for (int i = 1; i <= 8; ++i) {
    const std::string k = "K" + std::to_string(i);
    dbf.record({k});
    tag.entries.push_back({k, static_cast<std::uint32_t>(i)});
  }
  const std::string good = tablebuild::Cdx().tag(tag).bytes();
  // Layout: 0 directory header, 1024 directory leaf, 1536 tag header, then
  // leaves at 2560, 3072, 3584, 4096, branches at 4608, 5120, root 5632.
  ASSERT_EQ(good.size(), 6144u);
  testing_support::writeFile(dir.file("t.dbf"), dbf.bytes());

  const struct {
    const char* name;
    std::vector<std::pair<std::size_t, std::uint32_t>> pointers;  // offset, new value
  } cases[] = {
      {"last leaf back to the first", {{4096 + 8, 2560}, {2560 + 4, 4096}}},
      {"two leaves in a ring", {{3072 + 8, 2560}, {2560 + 4, 3072}}},
      {"branch child back to the root", {{5120 + 32, 5632}}},
      {"root child is the root", {{5632 + 32, 5632}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bad = good;
    for (const auto& [at, value] : c.pointers) {
      if (at >= 4608 && (at - 4608) % 512 >= 12)
        tablebuild::put32be(bad, at, value);  // branch entries are big-endian
      else
        tablebuild::put32(bad, at, value);
    }
    testing_support::writeFile(dir.file("t.cdx"), bad);
    int failures = 0;
    try {
      auto t = Table::open(dir.file("t.dbf"));
      for (const char* k : {"K1", "K5", "K8", "K9", "A"}) {
        try {
          const bool found = t->seek(Value(k), true);
          if (found) {
            EXPECT_EQ(kit::rtrimmed(t->field(0).asText()), k);
          }
        } catch (const kit::Error& e) {
          EXPECT_EQ(e.GENCODE, kit::EG_CORRUPTION) << e.what();
          ++failures;
        }
      }
      try {
        int n = 0;
        t->walk(0, [&](std::uint32_t, const unsigned char*) { return ++n < 1000000; });
        EXPECT_EQ(n, 8) << "a walk that ends has seen each entry once";
      } catch (const kit::Error& e) {
        EXPECT_EQ(e.GENCODE, kit::EG_CORRUPTION) << e.what();
        ++failures;
      }
    } catch (const kit::Error& e) {
      EXPECT_EQ(e.GENCODE, kit::EG_CORRUPTION) << e.what();
      ++failures;
    }
    EXPECT_GT(failures, 0);
  }
}
