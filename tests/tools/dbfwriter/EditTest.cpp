// Changing a table in place as a shared writer does, and the locks that
// keep writers of an index apart.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "tools/dbfwriter/DbfWriter.h"
#include "platform/core/Error.h"
#include "platform/table/CdxFormat.h"
#include "tools/shopgen/ShopTables.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/dbfwriter/ReadBack.h"

namespace {

using readback::be32Bytes;
using readback::hex;
using readback::le32Bytes;
using testing_support::ScratchDir;

// Tests that edit an existing table in place: a record rewrite or append must change exactly that
// record, its memo and its keys, and leave the file identities and the other records as they were.
// The edits run through dbfw::rewriteRecord and dbfw::TableEditor, and everything is checked
// afterwards through readback::Table, each opened in its own block after the edit it checks. Other
// tests check that a rebuild keeps another program's tags byte for byte apart from its counters,
// and that a rebuild waits for a forked writer holding the index byte lock. The last tests check
// that a table still held by a TableWriter refuses a shared open with EG_SHARED, and that damaged
// files make an edit throw kit::Error. DemoShop gives each test a fresh demo shop; inode answers 0
// when stat fails, because the struct starts zeroed.
ino_t inode(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
}

// Compares the right-trimmed text of the field, and answers the first match by record number.
// Records are numbered from 1, so 0 means no record matched.
std::uint32_t findRecord(const readback::Table& t, const std::string& field, const std::string& value) {
  for (std::uint32_t r = 1; r <= t.count(); ++r)
    if (t.text(r, field) == value) return r;
  return 0;
}

// The entry whose key, without its trailing blanks, is `key`.
std::optional<readback::Entry> findKey(const readback::Table& t, const std::string& tag, const std::string& key) {
  // Goes in the tag's walk order, so when keys repeat the first one walked is answered.
  for (const readback::Entry& e : t.entries(tag))
    if (kit::rtrimmed(e.key) == key) return e;
  return std::nullopt;
}

// Each instance writes the demo shop into its own scratch directory. articulo is the table's path
// without an extension; the tests add .dbf, .fpt or .cdx to it.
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
  const std::string dbfBefore = testing_support::readFile(shop.articulo + ".dbf");
  const std::string fptBefore = testing_support::readFile(shop.articulo + ".fpt");
  std::vector<std::string> recordsBefore;
  std::uint32_t leche = 0, blockSize = 0;
  std::string descrip;
  {
    const readback::Table before(shop.articulo);
    for (std::uint32_t r = 1; r <= before.count(); ++r) recordsBefore.push_back(before.record(r));
    // The number of the record holding the first demo article. It is 0 if the demo lacks that
    // article, hence the assert below.
    leche = findRecord(before, "CODIGO", shopgen::demoArticles()[0].codigo);
    ASSERT_NE(leche, 0u);
    descrip = before.raw(leche, "DESCRIP");
    ASSERT_NE(before.engine().memo(), nullptr);
    blockSize = before.engine().memo()->blockSize();
  }
  // The memo file's header names its end as the next free block.
  const auto end = static_cast<std::uint32_t>(fptBefore.size() / blockSize);
  ASSERT_EQ(hex(fptBefore.substr(0, 4)), hex(be32Bytes(end)));
  // Taken before the edit, so the test can show below that the edit wrote into the same files
  // rather than replacing them.
  const ino_t dbfInode = inode(shop.articulo + ".dbf"), cdxInode = inode(shop.articulo + ".cdx");

  // The field name is written as "notas" here but read back as NOTAS below. PRECIO1 goes in as the
  // number 30.5 and comes back right-aligned with two decimals.
  dbfw::rewriteRecord(shop.articulo, leche, {{"CODIGO", "9999"}, {"PRECIO1", 30.5}, {"notas", "Nueva nota."}});

  {
    const readback::Table after(shop.articulo);
    after.checkIndex();
    ASSERT_EQ(after.count(), recordsBefore.size());
    // The size is unchanged because the record was overwritten where it stood, not appended.
    EXPECT_EQ(testing_support::readFile(shop.articulo + ".dbf").size(), dbfBefore.size());
    for (std::uint32_t r = 1; r <= after.count(); ++r)
      if (r != leche) {
        EXPECT_EQ(after.record(r), recordsBefore[r - 1]) << r;
      }
    EXPECT_EQ(after.raw(leche, "CODIGO"), "9999           ");
    EXPECT_EQ(after.raw(leche, "PRECIO1"), "       30.50");
    // A field the rewrite does not name keeps its old bytes.
    EXPECT_EQ(after.raw(leche, "DESCRIP"), descrip);
    const kit::table::DbfHeader& h = after.header();
    EXPECT_EQ(kit::Date::fromYmd(h.lastUpdateYear, h.lastUpdateMonth, h.lastUpdateDay), kit::Date::today());

    // The new memo goes at the end of the memo file; the old one stays where it was.
    EXPECT_EQ(std::stoul(after.raw(leche, "NOTAS")), end);
    // The reference also resolves through the engine's memo reader to the new text.
    EXPECT_EQ(after.value(leche, "NOTAS").asText(), "Nueva nota.");
    const std::string fptAfter = testing_support::readFile(shop.articulo + ".fpt");
    // The next-free block moved up by exactly one, so the short memo took a single block.
    EXPECT_EQ(hex(fptAfter.substr(0, 4)), hex(be32Bytes(end + 1)));
    // Past the first 8 bytes, the old length of the file is byte-identical, so the old memo and
    // every other memo are untouched.
    EXPECT_EQ(fptAfter.substr(0, fptBefore.size()).substr(8), fptBefore.substr(8));
    // The 19 bytes are a big-endian type of 1, then the length 11, then the 11 bytes of text (4 +
    // 4 + 11).
    EXPECT_EQ(hex(fptAfter.substr(std::size_t{end} * blockSize, 19)), hex(be32Bytes(1) + be32Bytes(11) + "Nueva nota."));

    // The old code's key was removed, not left beside the new one.
    EXPECT_FALSE(findKey(after, "CODIGO", shopgen::demoArticles()[0].codigo));
    const std::optional<readback::Entry> key = findKey(after, "CODIGO", "9999");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->recno, leche);
    // One entry per record, so no stale or doubled entries remain.
    EXPECT_EQ(after.entries("CODIGO").size(), after.count());
    // Every header's update counter, the directory's (at 8) too, went up by one.
    EXPECT_EQ(hex(testing_support::readFile(shop.articulo + ".cdx").substr(8, 4)), hex(le32Bytes(1)));
    for (const std::string& t : after.tagNames()) {
      EXPECT_EQ(after.tagHeader(t).counter, 1u) << t;
    }
  }

  // Same files, so a reader that holds them open sees the change.
  EXPECT_EQ(inode(shop.articulo + ".dbf"), dbfInode);
  EXPECT_EQ(inode(shop.articulo + ".cdx"), cdxInode);

  // No fields and a true flag: the check below shows that this deletes the record, and that the
  // counter went up by one again.
  dbfw::rewriteRecord(shop.articulo, leche, {}, true);
  const readback::Table again(shop.articulo);
  EXPECT_EQ(again.tagHeader("CODIGO").counter, 2u);
  EXPECT_TRUE(again.deleted(leche));
}

TEST(TableEdit, AppendedRecordsJoinTheIndexWhenItIsRebuilt) {
  DemoShop shop;
  dbfw::TableEditor ed(shop.articulo);
  const std::uint32_t n = ed.recordCount();
  // The literal is split after \xed because a hex escape would otherwise swallow the following
  // "c". append answers the new record's number.
  EXPECT_EQ(ed.append({"0000000000001", "Art\xed" "culo nuevo", "PZA", 1, 10}), n + 1);
  ed.rebuildIndex();
  const readback::Table t(shop.articulo);
  t.checkIndex();
  EXPECT_EQ(t.count(), n + 1);
  EXPECT_EQ(t.text(n + 1, "CODIGO"), "0000000000001");
  const std::string dbf = testing_support::readFile(shop.articulo + ".dbf");
  // The header, plus one fixed-length slot per record, plus the single end-of-file byte checked
  // next.
  EXPECT_EQ(dbf.size(), t.header().headerLength + std::size_t{n + 1} * t.header().recordLength + 1);
  EXPECT_EQ(dbf.back(), 0x1A);
  const std::vector<readback::Entry> codigo = t.entries("CODIGO");
  ASSERT_FALSE(codigo.empty());
  // The new code sorts before every demo code, so it must be the tag's first entry.
  EXPECT_EQ(codigo.front().recno, n + 1);
  bool found = false;
  for (const readback::Entry& e : t.entries("DESCRIP"))
    if (e.recno == n + 1) found = e.key == "ART\xed" "CULO NUEVO" + std::string(26, ' ');
  EXPECT_TRUE(found);
  // Replacing a record past the last one, or naming an unknown field, throws kit::Error rather
  // than writing anything.
  EXPECT_THROW(ed.replace(n + 2, {{"CODIGO", "x"}}), kit::Error);
  EXPECT_THROW(ed.replace(1, {{"NOSUCH", "x"}}), kit::Error);
}

TEST(TableEdit, AnotherProgramsIndexIsRebuiltWithItsOwnTags) {
  REQUIRE_FIXTURES();
  ScratchDir dir("edit");
  for (const char* ext : {".dbf", ".cdx", ".fpt"})
    std::filesystem::copy_file(testing_support::fixturesDir() / ("shop-basic/Articulo" + std::string(ext)),
                               dir.file(std::string("Articulo") + ext));
  // The copies are made writable by their owner so the editor can open them for writing.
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
  // The rebuild must reproduce the fixture's index, so the comparison below masks only the header
  // fields it may change.
  ed.rebuildIndex();

  // Nothing changed but the update counters (and the other program's own marks).
  std::string ours = testing_support::readFile(dir.file("Articulo.cdx"));
  std::string theirs = testing_support::readFile((testing_support::fixturesDir() / "shop-basic/Articulo.cdx").string());
  // Offset 0 is the directory header; each tag header's offset is added after it.
  std::vector<std::uint32_t> headers{0};
  {
    const readback::Table t(dir.file("Articulo"));
    for (const std::string& tag : t.tagNames()) headers.push_back(t.tagOffset(tag));
  }
  ASSERT_EQ(headers.size(), 1 + std::size(want));
  for (const std::uint32_t h : headers) {
    // Each header's counter at +8 is 1 after one rebuild. Bytes 8 to 23 of every header are then
    // masked in both copies, so the whole-file comparison ignores the counters and the marks.
    EXPECT_EQ(hex(ours.substr(h + 8, 4)), hex(le32Bytes(1)));
    for (std::string* s : {&ours, &theirs}) s->replace(h + 8, 16, 16, '#');
  }
  EXPECT_EQ(ours, theirs);
}

// A forked child takes the index byte lock, snapshots the .cdx, signals through the pipe, sleeps,
// and checks that the file did not change. The parent starts its rewrite only after the signal, so
// the rewrite must wait until the child releases the lock.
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
    // Reads at a growing offset until pread gives 0 or an error, so the file position is never
    // moved and no second descriptor is needed.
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
    lk.l_start = static_cast<off_t>(kit::table::kIndexLockByte);
    lk.l_len = 1;
    // Exit code 3 marks a setup failure and 1 a changed index. _exit leaves the child without
    // running exit handlers or flushing stdio buffers it shares with the parent.
    if (fd < 0 || ::fcntl(fd, F_SETLKW, &lk) != 0) ::_exit(3);
    const std::string held = contents();
    // One byte tells the parent that the lock is held and the snapshot taken.
    if (::write(ready[1], "x", 1) != 1) ::_exit(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const bool untouched = contents() == held;
    lk.l_type = F_UNLCK;
    ::fcntl(fd, F_SETLK, &lk);
    ::_exit(untouched ? 0 : 1);
  }
  char c = 0;
  // Blocks until the child holds the lock, so the rewrite below surely starts while it is held.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  dbfw::rewriteRecord(shop.articulo, 1, {{"CODIGO", "ZZZ"}});
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the index changed while another writer held its lock";
  // After the wait, the edit was still applied.
  EXPECT_TRUE(findKey(readback::Table(shop.articulo), "CODIGO", "ZZZ"));
}

TEST(TableEdit, ATableBeingCreatedCannotBeEdited) {
  ScratchDir dir("edit");
  dbfw::TableDef s = shopgen::paramsDef();
  { dbfw::TableWriter(dir.file("Params"), s).finish(); }
  // This writer stays open for the whole test, holding the table exclusively while the editor
  // tries to open it.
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
  // With cut, the file is replaced by the bytes; e.g. 20 blanks for a table shorter than its
  // header.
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
    // One tag, so that a .cdx exists for the index cases to damage.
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
      // Opened for both input and output, so the file is not truncated and only the given bytes
      // are overwritten.
      std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
      f.seekp(static_cast<std::streamoff>(d.offset));
      f.write(d.bytes.data(), static_cast<std::streamsize>(d.bytes.size()));
    }
    // The case's description is printed with a failure, naming which damage was not caught.
    EXPECT_THROW(dbfw::rewriteRecord(dir.file("Params"), 1, {{"PRECIOVTA", 2}}), kit::Error) << d.what;
  }
}

}  // namespace
