// Changing a table in place as a shared writer does, and the locks that
// keep writers of an index apart.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tools/dbfwriter/DbfWriter.h"
#include "platform/core/Error.h"
#include "tests/writer/FormatReaders.h"
#include "tools/shopgen/ShopTables.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::ScratchDir;

ino_t inode(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
}

std::uint32_t findRecord(const readers::Dbf& d, const std::string& field, const std::string& value) {
  for (std::uint32_t r = 1; r <= d.count; ++r)
    if (kit::rtrimmed(d.value(r, field)) == value) return r;
  return 0;
}

const readers::Entry* findKey(const readers::CdxTree& t, const std::string& key) {
  for (const readers::Entry& e : t.entries)
    if (kit::rtrimmed(e.key) == key) return &e;
  return nullptr;
}

struct DemoShop {
  ScratchDir dir{"edit"};
  std::string articulo;
  DemoShop() {
    shopgen::DemoOptions o;
    o.date = kit::Date::fromYmd(2024, 1, 1);
    shopgen::writeDemoShop(dir.str(), o);
    articulo = dir.file("Datos/Articulo");
  }
};

TEST(TableEdit, RewritingARecordChangesItAndItsKeysInPlace) {
  DemoShop shop;
  const readers::Dbf before = readers::readDbf(shop.articulo + ".dbf");
  const readers::Fpt memoBefore = readers::readFpt(shop.articulo + ".fpt");
  const std::uint32_t leche = findRecord(before, "CODIGO", shopgen::demoArticles()[0].codigo);
  ASSERT_NE(leche, 0u);
  const ino_t dbfInode = inode(shop.articulo + ".dbf"), cdxInode = inode(shop.articulo + ".cdx");

  dbfw::rewriteRecord(shop.articulo, leche, {{"CODIGO", "9999"}, {"PRECIO1", 30.5}, {"notas", "Nueva nota."}});

  const readers::Dbf after = readers::readDbf(shop.articulo + ".dbf");
  EXPECT_EQ(after.count, before.count);
  EXPECT_EQ(after.bytes.size(), before.bytes.size());
  for (std::uint32_t r = 1; r <= after.count; ++r)
    if (r != leche) {
      EXPECT_EQ(after.record(r), before.record(r)) << r;
    }
  EXPECT_EQ(after.value(leche, "CODIGO"), "9999           ");
  EXPECT_EQ(after.value(leche, "PRECIO1"), "       30.50");
  EXPECT_EQ(after.value(leche, "DESCRIP"), before.value(leche, "DESCRIP"));
  EXPECT_EQ(kit::Date::fromYmd(after.year, after.month, after.day), kit::Date::today());

  // The new memo goes at the end of the memo file; the old one stays where it was.
  const readers::Fpt memoAfter = readers::readFpt(shop.articulo + ".fpt");
  EXPECT_EQ(std::stoul(after.value(leche, "NOTAS")), memoBefore.nextFree);
  EXPECT_EQ(memoAfter.memo(memoBefore.nextFree).second, "Nueva nota.");
  EXPECT_EQ(memoAfter.nextFree, memoBefore.nextFree + 1);

  const readers::Cdx cdx = readers::readCdx(shop.articulo + ".cdx");
  const readers::CdxTree& codigo = cdx.tag("CODIGO");
  EXPECT_EQ(findKey(codigo, shopgen::demoArticles()[0].codigo), nullptr);
  ASSERT_NE(findKey(codigo, "9999"), nullptr);
  EXPECT_EQ(findKey(codigo, "9999")->recno, leche);
  EXPECT_EQ(codigo.entries.size(), after.count);
  EXPECT_EQ(cdx.directory.counter, 1u);
  for (const auto& t : cdx.tags) {
    EXPECT_EQ(t.counter, 1u) << t.name;
  }

  // Same files, so a reader that holds them open sees the change.
  EXPECT_EQ(inode(shop.articulo + ".dbf"), dbfInode);
  EXPECT_EQ(inode(shop.articulo + ".cdx"), cdxInode);

  dbfw::rewriteRecord(shop.articulo, leche, {}, true);
  const readers::Cdx again = readers::readCdx(shop.articulo + ".cdx");
  EXPECT_EQ(again.tag("CODIGO").counter, 2u);
  EXPECT_TRUE(readers::readDbf(shop.articulo + ".dbf").deleted(leche));
}

TEST(TableEdit, AppendedRecordsJoinTheIndexWhenItIsRebuilt) {
  DemoShop shop;
  dbfw::TableEditor ed(shop.articulo);
  const std::uint32_t n = ed.recordCount();
  EXPECT_EQ(ed.append({"0000000000001", "Art\xed" "culo nuevo", "PZA", 1, 10}), n + 1);
  ed.rebuildIndex();
  const readers::Dbf d = readers::readDbf(shop.articulo + ".dbf");
  EXPECT_EQ(d.count, n + 1);
  EXPECT_EQ(d.bytes.size(), d.headerLength + std::size_t{d.count} * d.recordLength + 1);
  EXPECT_EQ(d.bytes.back(), 0x1A);
  const readers::Cdx cdx = readers::readCdx(shop.articulo + ".cdx");
  ASSERT_FALSE(cdx.tag("CODIGO").entries.empty());
  EXPECT_EQ(cdx.tag("CODIGO").entries.front().recno, n + 1);
  bool found = false;
  for (const readers::Entry& e : cdx.tag("DESCRIP").entries)
    if (e.recno == n + 1) found = e.key == "ART\xed" "CULO NUEVO" + std::string(26, ' ');
  EXPECT_TRUE(found);
  EXPECT_THROW(ed.replace(n + 2, {{"CODIGO", "x"}}), kit::Error);
  EXPECT_THROW(ed.replace(1, {{"NOSUCH", "x"}}), kit::Error);
}

TEST(TableEdit, AnotherProgramsIndexIsRebuiltWithItsOwnTags) {
  REQUIRE_FIXTURES();
  ScratchDir dir("edit");
  for (const char* ext : {".dbf", ".cdx", ".fpt"})
    std::filesystem::copy_file(testing_support::fixturesDir() / ("shop-basic/Articulo" + std::string(ext)),
                               dir.file(std::string("Articulo") + ext));
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  for (const auto& f : std::filesystem::directory_iterator(dir.path()))
    std::filesystem::permissions(f.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  dbfw::TableEditor ed(dir.file("Articulo"));
  const struct {
    const char* name;
    const char* expr;
    bool descending;
  } want[] = {{"CODIGO", "CODIGO", false}, {"DESCRIP", "Upper(DESCRIP)", false}, {"LINEA", "LINEA+CODIGO", false},
              {"EXISTENCIA", "EXISTENCIA", false}, {"ALTA", "FECHAALTA", true}};
  ASSERT_EQ(ed.tags().size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(ed.tags()[i].name, want[i].name);
    EXPECT_EQ(ed.tags()[i].expression, want[i].expr);
    EXPECT_EQ(ed.tags()[i].descending, want[i].descending);
  }
  ed.rebuildIndex();

  // Nothing changed but the update counters (and the other program's own marks).
  std::string ours = testing_support::readFile(dir.file("Articulo.cdx"));
  std::string theirs = testing_support::readFile((testing_support::fixturesDir() / "shop-basic/Articulo.cdx").string());
  const readers::Cdx c = readers::readCdx(dir.file("Articulo.cdx"));
  for (std::uint32_t h : {0u, c.tag("CODIGO").header, c.tag("DESCRIP").header, c.tag("LINEA").header,
                          c.tag("EXISTENCIA").header, c.tag("ALTA").header}) {
    EXPECT_EQ(readers::le(ours, h + 8, 4), 1u);
    for (std::string* s : {&ours, &theirs}) s->replace(h + 8, 16, 16, '#');
  }
  EXPECT_EQ(ours, theirs);
}

TEST(TableEdit, ARebuildWaitsForTheIndexByteLockOfAnotherWriter) {
  DemoShop shop;
  const std::string cdxPath = shop.articulo + ".cdx";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another writer: holds the byte lock a while and checks that nobody
    // changes the index meanwhile. It reads through its one descriptor:
    // closing any other would drop its lock.
    const int fd = ::open(cdxPath.c_str(), O_RDWR);
    const auto contents = [fd] {
      std::string all;
      char buf[65536];
      for (ssize_t n; (n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(all.size()))) > 0;)
        all.append(buf, static_cast<std::size_t>(n));
      return all;
    };
    struct flock lk {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    lk.l_start = 0x7FFFFFFE;
    lk.l_len = 1;
    if (fd < 0 || ::fcntl(fd, F_SETLKW, &lk) != 0) ::_exit(3);
    const std::string held = contents();
    if (::write(ready[1], "x", 1) != 1) ::_exit(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const bool untouched = contents() == held;
    lk.l_type = F_UNLCK;
    ::fcntl(fd, F_SETLK, &lk);
    ::_exit(untouched ? 0 : 1);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  dbfw::rewriteRecord(shop.articulo, 1, {{"CODIGO", "ZZZ"}});
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the index changed while another writer held its lock";
  EXPECT_NE(findKey(readers::readCdx(cdxPath).tag("CODIGO"), "ZZZ"), nullptr);
}

TEST(TableEdit, ATableBeingCreatedCannotBeEdited) {
  ScratchDir dir("edit");
  dbfw::TableDef s = shopgen::paramsDef();
  { dbfw::TableWriter(dir.file("Params"), s).finish(); }
  dbfw::TableWriter creating(dir.file("Params"), s);
  try {
    dbfw::TableEditor ed(dir.file("Params"));
    ADD_FAILURE() << "opened shared while held exclusively";
  } catch (const kit::Error& e) {
    EXPECT_EQ(e.GENCODE, kit::EG_SHARED);
  }
}

TEST(TableEdit, DamagedFilesGiveAnErrorNotACrash) {
  struct Damage {
    const char* what;
    const char* file;
    std::size_t offset;  // where to write, or npos to cut the file there
    std::string bytes;
  };
  const std::size_t cut = std::string::npos;
  const Damage cases[] = {
      {"table shorter than a header", "Params.dbf", cut, std::string(20, ' ')},
      {"more records counted than stored", "Params.dbf", 4, std::string("\x50\x00\x00\x00", 4)},
      {"record length not matching the fields", "Params.dbf", 10, std::string("\x07\x00", 2)},
      {"index shorter than a header", "Params.cdx", cut, std::string(700, '\0')},
      {"directory root outside the file", "Params.cdx", 0, std::string("\x00\x00\x10\x00", 4)},
      {"directory root not on a node boundary", "Params.cdx", 0, std::string("\x01\x04\x00\x00", 4)},
      {"leaf counting more keys than fit", "Params.cdx", 0x402, std::string("\xff\x7f", 2)},
      {"leaf links to itself", "Params.cdx", 0x408, std::string("\x00\x04\x00\x00", 4)},
      {"leaf packing wider than its entries", "Params.cdx", 0x414, std::string("\x40", 1)},
  };
  for (const Damage& d : cases) {
    ScratchDir dir("edit");
    dbfw::TableDef s = shopgen::paramsDef();
    s.tags = {{"Empresa", "EMPRESA"}};
    {
      dbfw::TableWriter w(dir.file("Params"), s);
      w.append({"Tienda", 1, 1});
      w.finish();
    }
    const std::string path = dir.file(d.file);
    if (d.offset == cut) {
      testing_support::writeFile(path, d.bytes);
    } else {
      std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
      f.seekp(static_cast<std::streamoff>(d.offset));
      f.write(d.bytes.data(), static_cast<std::streamsize>(d.bytes.size()));
    }
    EXPECT_THROW(dbfw::rewriteRecord(dir.file("Params"), 1, {{"PRECIOVTA", 2}}), kit::Error) << d.what;
  }
}

}  // namespace
