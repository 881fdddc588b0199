// The DBF and FPT files the writer produces: their bytes against bytes
// written out here, their values read back through the table engine.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tools/dbfwriter/DbfWriter.h"
#include "platform/core/Error.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/dbfwriter/ReadBack.h"

namespace {

using dbfw::FieldDef;
using dbfw::FieldType;
using dbfw::TableDef;
using dbfw::TableWriter;
using readback::be32Bytes;
using readback::hex;
using readback::le32Bytes;
using testing_support::ScratchDir;

// Builds the table definition shared by several tests. With widths 10, 8, 8, 1 and 10 plus the
// deletion flag, each record takes 38 bytes. Five descriptors of 32 bytes after the 32-byte
// header, plus the two terminator bytes, make a 194-byte header.
TableDef sampleDef() {
  TableDef s;
  s.fields = {{"CODIGO", FieldType::Character, 10},
              {"PRECIO", FieldType::Numeric, 8, 2},
              {"ALTA", FieldType::Date},
              {"ACTIVO", FieldType::Logical},
              {"NOTAS", FieldType::Memo}};
  s.tags = {{"Codigo", "CODIGO"}};
  // A fixed last-update date keeps the header bytes independent of the day the test runs. The
  // byte-for-byte comparisons below depend on this.
  s.lastUpdate = kit::Date::fromYmd(2024, 5, 17);
  return s;
}

// One field descriptor as the format lays it out: the name NUL-padded to 11
// bytes, the type, four zero bytes, length, decimals, fourteen zero bytes.
std::string descriptor(const std::string& name, char type, int length, int decimals) {
  // Builds 11 name bytes, then the type, four zeros, length, decimals and fourteen zeros, which
  // gives 32 bytes. The name must be 11 characters or fewer, or the padding length goes negative.
  std::string d = name + std::string(11 - name.size(), '\0') + type + std::string(4, '\0');
  d += static_cast<char>(length);
  d += static_cast<char>(decimals);
  return d + std::string(14, '\0');
}

TEST(DbfWriterFormat, HeaderDescriptorsRecordsAndMemoFollowTheFoxProLayout) {
  ScratchDir dir("dbfw");
  TableWriter w(dir.file("Tabla"), sampleDef());
  // append returns the 1-based number of the record it wrote.
  EXPECT_EQ(w.append({"A1", 12.5, kit::Date::fromYmd(2024, 2, 29), true, "nota"}), 1u);
  // The second argument marks the record deleted. The fields not given are written blank, which is
  // why record 2 is "*B2" followed by 35 spaces.
  EXPECT_EQ(w.append({"B2"}, true), 2u);
  w.finish();

  // Every byte of the table, written out here: FoxPro 2.x with memo (F5),
  // last update 2024-05-17 (124 5 17), 2 records, a header of 194 bytes,
  // records of 38, the structural-index flag and code page mark 03. The
  // first memo block follows the 512-byte memo header: block 8 of 64 bytes.
  const std::string header = std::string("\xF5\x7C\x05\x11", 4) + le32Bytes(2) + std::string("\xC2\x00\x26\x00", 4) +
                             std::string(16, '\0') + std::string("\x01\x03\x00\x00", 4) +
                             descriptor("CODIGO", 'C', 10, 0) + descriptor("PRECIO", 'N', 8, 2) +
                             descriptor("ALTA", 'D', 8, 0) + descriptor("ACTIVO", 'L', 1, 0) +
                             descriptor("NOTAS", 'M', 10, 0) + std::string("\x0D\x00", 2);
  // Guards the hand-built header against a miscount before the whole file is compared.
  ASSERT_EQ(header.size(), 194u);
  // The first record is the flag, "A1" padded to 10, "   12.50", "20240229", "T" and the memo
  // block 8 right-aligned in 10. That is 1+10+8+8+1+10 = 38 bytes. The file then ends with 0x1A.
  const std::string records = " A1           12.5020240229T         8"
                              "*B2" + std::string(35, ' ');
  EXPECT_EQ(hex(testing_support::readFile(dir.file("Tabla.dbf"))), hex(header + records + "\x1A"));

  // The memo file: next free block 9, block size 64, then block 8 with its
  // type (1, text) and length, big-endian.
  const std::string memo = be32Bytes(9) + std::string("\x00\x00\x00\x40", 4) + std::string(504, '\0') +
                           be32Bytes(1) + be32Bytes(4) + "nota" + std::string(52, '\0');
  // The memo header is 512 bytes and blocks are 64 bytes, so block 8 starts at offset 512. Its
  // 8-byte prefix plus "nota" fits in one block, so the file is 9 blocks and the next free block
  // is 9.
  EXPECT_EQ(hex(testing_support::readFile(dir.file("Tabla.fpt"))), hex(memo));

  // And what the engine makes of them.
  const readback::Table t(dir.file("Tabla"));
  EXPECT_EQ(t.header().version, 0xF5);
  EXPECT_EQ(t.header().codePageMark, 0x03);
  EXPECT_EQ(t.count(), 2u);
  // Character values come back padded to the field width of 10.
  EXPECT_EQ(t.value(1, "CODIGO").asText(), "A1        ");
  EXPECT_EQ(t.value(1, "PRECIO").asNumber(), 12.5);
  EXPECT_EQ(t.value(1, "PRECIO").decimals(), 2);
  EXPECT_EQ(t.value(1, "ALTA").asDate(), kit::Date::fromYmd(2024, 2, 29));
  EXPECT_TRUE(t.value(1, "ACTIVO").asLogical());
  EXPECT_EQ(t.value(1, "NOTAS").asText(), "nota");
  EXPECT_FALSE(t.deleted(1));
  EXPECT_TRUE(t.deleted(2));
  // A record written without a memo or date reads back as an empty text and an empty date.
  EXPECT_EQ(t.value(2, "NOTAS").asText(), "");
  EXPECT_TRUE(t.value(2, "ALTA").asDate().empty());
}

// Leftover .cdx and .fpt files are planted first, so the test can show that a table with no memo
// and no tags deletes them.
TEST(DbfWriterFormat, TableWithoutMemoOrTagsIsPlainAndDropsStaleCompanions) {
  ScratchDir dir("dbfw");
  for (const char* stale : {"Params.cdx", "Params.fpt"}) testing_support::writeFile(dir.file(stale), "old");
  TableDef s;
  s.fields = {{"PRECIOVTA", FieldType::Numeric, 1}};
  s.codePage = 0xC8;
  TableWriter w(dir.file("Params"), s);
  w.append({3});
  w.finish();
  const std::string bytes = testing_support::readFile(dir.file("Params.dbf"));
  EXPECT_EQ(bytes[0], 0x03);  // no memo
  EXPECT_EQ(bytes[28], 0x00);  // no structural index
  EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0xC8);
  const readback::Table t(dir.file("Params"));
  // The 1-wide numeric field holds " 3", which is the deletion flag followed by the one digit.
  EXPECT_EQ(t.record(1), " 3");
  EXPECT_EQ(t.value(1, "PRECIOVTA").asNumber(), 3);
  EXPECT_EQ(t.engine().tagCount(), 0);
  const kit::table::DbfHeader& h = t.header();
  EXPECT_EQ(kit::Date::fromYmd(h.lastUpdateYear, h.lastUpdateMonth, h.lastUpdateDay), kit::Date::today());  // no date given: today
  EXPECT_FALSE(std::filesystem::exists(dir.file("Params.cdx")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("Params.fpt")));
}

TEST(DbfWriterFormat, FieldValuesEncodeAsXbaseStoresThem) {
  // The field as plain members: a FieldDef (a string inside) in a case
  // table trips g++ 12's -Wmaybe-uninitialized in optimised builds.
  const struct {
    FieldType type;
    int length, decimals;
    kit::Value value;
    std::string bytes;
  } cases[] = {
      {FieldType::Numeric, 8, 2, 2.675, "    2.68"},  // half away from zero despite binary 2.67499..
      {FieldType::Numeric, 8, 2, -2.675, "   -2.68"},
      {FieldType::Numeric, 8, 2, -5, "   -5.00"},
      {FieldType::Numeric, 8, 2, -0.004, "    0.00"},  // no "-0.00"
      {FieldType::Numeric, 8, 2, "  21.5 ", "   21.50"},
      {FieldType::Numeric, 5, 0, 12345, "12345"},
      {FieldType::Numeric, 6, 3, 0.5, " 0.500"},
      {FieldType::Numeric, 14, 3, 1000000, "   1000000.000"},
      {FieldType::Numeric, 8, 2, kit::Value(), "        "},
      {FieldType::Numeric, 8, 2, "", "        "},
      {FieldType::Character, 5, 0, "abcdefg", "abcde"},  // cut to the width, as REPLACE does
      {FieldType::Character, 5, 0, "ab", "ab   "},
      {FieldType::Character, 4, 0, "\xf1\xe1", "\xf1\xe1  "},  // code-page bytes as given
      {FieldType::Character, 13, 0, 7501055300075.0, "7501055300075"},
      {FieldType::Character, 3, 0, kit::Value(), "   "},
      {FieldType::Date, 0, 0, kit::Date::fromYmd(2024, 2, 29), "20240229"},
      {FieldType::Date, 0, 0, "2024-02-29", "20240229"},
      {FieldType::Date, 0, 0, "", "        "},
      {FieldType::Date, 0, 0, kit::Date{}, "        "},
      {FieldType::Logical, 0, 0, true, "T"},
      {FieldType::Logical, 0, 0, false, "F"},
      {FieldType::Logical, 0, 0, ".T.", "T"},
      {FieldType::Logical, 0, 0, "n", "F"},
      {FieldType::Logical, 0, 0, kit::Value(), " "},
  };
  for (const auto& c : cases) {
    // layoutFields supplies the fixed widths that the cases leave as 0. A Date gets 8 bytes and a
    // Logical gets 1, and that layout width sizes the output buffer.
    const dbfw::FieldLayout f = dbfw::layoutFields({{"F", c.type, c.length, c.decimals}})[0];
    // Filling the buffer with '#' beforehand exposes any byte that encodeField leaves unwritten.
    std::string out(static_cast<std::size_t>(f.length), '#');
    dbfw::encodeField(f, c.value, nullptr, out.data());
    EXPECT_EQ(out, c.bytes) << kit::TOSTRING(c.value);
  }
}

// Each case must throw rather than write a truncated or guessed value. For example, 1234.5 at 2
// decimals needs "1234.50", which is 7 bytes in a 5-byte field. Likewise, -100 needs 4 bytes in a
// width of 3.
TEST(DbfWriterFormat, ValuesThatDoNotFitAreRefusedNotMangled) {
  const struct {
    FieldType type;
    int length, decimals;
    kit::Value value;
  } cases[] = {
      {FieldType::Numeric, 5, 2, 1234.5},
      {FieldType::Numeric, 3, 0, -100},
      {FieldType::Numeric, 8, 2, "12abc"},
      {FieldType::Numeric, 8, 2, true},
      {FieldType::Date, 0, 0, "2024-02-30"},
      {FieldType::Date, 0, 0, 5},
      {FieldType::Logical, 0, 0, "maybe"},
      {FieldType::Character, 3, 0, kit::Array{}},
      {FieldType::Memo, 0, 0, 12},
  };
  for (const auto& c : cases) {
    const dbfw::FieldLayout f = dbfw::layoutFields({{"F", c.type, c.length, c.decimals}})[0];
    std::string out(static_cast<std::size_t>(f.length), '#');
    EXPECT_THROW(dbfw::encodeField(f, c.value, nullptr, out.data()), kit::Error) << kit::TOSTRING(c.value);
  }
}

// Each definition breaks a different rule. The cases include a name starting with a digit, an
// 11-character name, names or tags equal apart from case, a zero or 255 width, a numeric width of
// 21, and 4 decimals in a width of 5. The tag expressions cover an unknown field, UPPER of a
// number, a character-plus-number mix, STR, a FOR comparison and an unbalanced parenthesis.
TEST(DbfWriterFormat, BadDefinitionsFailBeforeAnyFileIsMade) {
  const auto with = [](std::vector<FieldDef> fields, std::vector<dbfw::TagDef> tags = {}) {
    TableDef s;
    s.fields = std::move(fields);
    s.tags = std::move(tags);
    return s;
  };
  const std::vector<FieldDef> ok = {{"A", FieldType::Character, 5}, {"N", FieldType::Numeric, 5}};
  const TableDef bad[] = {
      with({}),
      with({{"1ABC", FieldType::Character, 5}}),
      with({{"ELEVENCHARS", FieldType::Character, 5}}),
      with({{"A", FieldType::Character, 5}, {"a", FieldType::Character, 5}}),
      with({{"A", FieldType::Character, 0}}),
      with({{"A", FieldType::Character, 255}}),
      with({{"A", FieldType::Numeric, 21}}),
      with({{"A", FieldType::Numeric, 5, 4}}),
      with({{"A", FieldType::Date, 9}}),
      with({{"A", static_cast<FieldType>('I'), 4}}),
      with(ok, {{"T", "MISSING"}}),
      with(ok, {{"T", "UPPER(N)"}}),
      with(ok, {{"T", "A+N"}}),
      with(ok, {{"T", "STR(N)"}}),
      with(ok, {{"T", "A"}, {"t", "A"}}),
      with(ok, {{"TOOLONGNAME", "A"}}),
      with(ok, {{"T", "A", false, false, "N > 3"}}),
      with(ok, {{"T", "A)"}}),
  };
  for (const TableDef& s : bad) {
    ScratchDir dir("dbfw");
    EXPECT_THROW(TableWriter(dir.file("T"), s), kit::Error);
    // An empty directory shows that the constructor checks the whole definition before it creates
    // any file.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

// The test runs the same three memos at two block sizes to check the block arithmetic. The loop
// shares one scratch directory and names each table by its block size.
TEST(DbfWriterFormat, MemosTakeWholeBlocksOfTheChosenSize) {
  ScratchDir dir("dbfw");
  for (const int blockSize : {64, 512}) {
    TableDef s;
    s.fields = {{"NOTAS", FieldType::Memo}};
    s.memoBlockSize = blockSize;
    const std::string longText(200, 'x'), binaryish("a\x1A\0b\r\n", 6);
    const std::string name = dir.file("M" + std::to_string(blockSize));
    TableWriter w(name, s);
    w.append({longText});
    w.append({""});  // an empty memo takes no block
    w.append({binaryish});
    w.finish();
    const auto bs = static_cast<std::uint32_t>(blockSize);
    // The 512-byte memo header occupies the first blocks. At 64-byte blocks the first memo is
    // block 8, and at 512-byte blocks it is block 1.
    const std::uint32_t first = 512 / bs;
    // The 200-byte memo plus its 8-byte prefix rounds up to whole blocks. With 64-byte blocks that
    // is (208+63)/64 = 4, so the second memo is block 12. With 512-byte blocks it is 1 block, so
    // the second memo is block 2.
    const std::uint32_t second = first + (8 + 200 + bs - 1) / bs;
    const readback::Table t(name);
    EXPECT_EQ(std::stoul(t.raw(1, "NOTAS")), first);
    // The empty memo stores ten blanks instead of a block number.
    EXPECT_EQ(t.raw(2, "NOTAS"), std::string(10, ' '));
    EXPECT_EQ(std::stoul(t.raw(3, "NOTAS")), second);
    EXPECT_EQ(t.value(1, "NOTAS").asText(), longText);
    EXPECT_EQ(t.value(2, "NOTAS").asText(), "");
    // The text contains 0x1A, NUL and CR LF, yet comes back whole. This works because the stored
    // length bounds the read, not a terminator.
    EXPECT_EQ(t.value(3, "NOTAS").asText(), binaryish);
    ASSERT_NE(t.engine().memo(), nullptr);
    EXPECT_EQ(t.engine().memo()->blockSize(), bs);

    // The memo file's header names the next free block and the block size;
    // each memo starts on a block with its type and length, big-endian.
    const std::string fpt = testing_support::readFile(name + ".fpt");
    // The block size sits in the last two header bytes, big-endian: 64 gives 00 40 and 512 gives
    // 02 00.
    EXPECT_EQ(hex(fpt.substr(0, 8)), hex(be32Bytes(second + 1) + std::string(2, '\0') + static_cast<char>(bs >> 8) +
                                         static_cast<char>(bs & 0xFF)));
    // The file ends right after the second memo's single block, so its size is (second+1) times
    // the block size. That is 13×64 = 832 or 3×512 = 1536.
    EXPECT_EQ(fpt.size(), std::size_t{second + 1} * bs);
    EXPECT_EQ(hex(fpt.substr(std::size_t{first} * bs, 8)), hex(be32Bytes(1) + be32Bytes(200)));
    EXPECT_EQ(hex(fpt.substr(std::size_t{second} * bs, 14)), hex(be32Bytes(1) + be32Bytes(6) + binaryish));
  }
}

// Two tables are written from identical input, and every companion file must match byte for byte.
// The input has a descending tag, periodic memos and deleted records. The fixed last-update date
// in sampleDef is what makes the headers equal.
TEST(DbfWriterFormat, SameInputGivesTheSameBytes) {
  ScratchDir dir("dbfw");
  for (const char* name : {"uno", "dos"}) {
    TableDef s = sampleDef();
    s.tags.push_back({"Precio", "PRECIO", true});
    TableWriter w(dir.file(name), s);
    for (int i = 0; i < 500; ++i)
      w.append({std::string("C").append(std::to_string(i * 7919 % 500)), i * 1.25 - 100,
                kit::Date::fromYmd(2020, 1 + i % 12, 1 + i % 28), i % 3 == 0,
                i % 50 == 0 ? kit::Value(std::string("memo ").append(std::to_string(i))) : kit::Value()},
               i % 17 == 0);
    w.finish();
  }
  for (const char* ext : {".dbf", ".fpt", ".cdx"})
    EXPECT_EQ(testing_support::readFile(dir.file(std::string("uno") + ext)), testing_support::readFile(dir.file(std::string("dos") + ext)))
        << ext;
}

TEST(DbfWriterFormat, DeletedMarksCanBeSetOnWrittenAndPendingRecords) {
  ScratchDir dir("dbfw");
  TableDef s;
  // Each record is 251 bytes, so 20000 records far exceed one write buffer. This lets the test
  // mark records both already flushed and still buffered.
  s.fields = {{"PAD", FieldType::Character, 250}};
  TableWriter w(dir.file("T"), s);
  for (int i = 0; i < 20000; ++i) w.append({std::to_string(i)});  // more than one write buffer
  w.setDeleted(1, true);       // already on disk
  w.setDeleted(20000, true);   // still pending
  w.setDeleted(2, true);
  // Clearing a mark restores the record, so only the last call for a record counts.
  w.setDeleted(2, false);
  // A record number past the last appended record throws.
  EXPECT_THROW(w.setDeleted(20001, true), kit::Error);
  w.finish();
  const readback::Table t(dir.file("T"));
  EXPECT_TRUE(t.deleted(1));
  EXPECT_FALSE(t.deleted(2));
  EXPECT_TRUE(t.deleted(20000));
  // Records are 1-based while the loop counter starts at 0, so record 19999 holds "19998".
  EXPECT_EQ(t.raw(19999, "PAD").substr(0, 6), "19998 ");
}

// The writer leaves scope without finish(), and every file it started, memo included, must be
// gone.
TEST(DbfWriterFormat, AnUnfinishedTableIsRemoved) {
  ScratchDir dir("dbfw");
  {
    TableWriter w(dir.file("T"), sampleDef());
    w.append({"A", 1, kit::Value(), true, "memo"});
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The test writes a table and then holds a shared flock on its index. A second writer for the same
// name must fail with EG_SHARED and name the .cdx in its operation. The existing .dbf must stay
// unchanged.
TEST(DbfWriterFormat, ATableInUseElsewhereIsNotReplaced) {
  ScratchDir dir("dbfw");
  {
    TableWriter w(dir.file("T"), sampleDef());
    w.append({"A", 1});
    w.finish();
  }
  const std::string before = testing_support::readFile(dir.file("T.dbf"));
  // Another program holds the index open shared, as a reader on POSIX does.
  const int fd = ::open(dir.file("T.cdx").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // The lock stays held across the constructor attempt and is released only after the catch.
  ASSERT_EQ(::flock(fd, LOCK_SH), 0);
  try {
    TableWriter w(dir.file("T"), sampleDef());
    ADD_FAILURE() << "the table was opened for writing while in use";
  } catch (const kit::Error& e) {
    EXPECT_EQ(e.GENCODE, kit::EG_SHARED);
    EXPECT_NE(kit::TOSTRING(e.OPERATION).find("T.cdx"), std::string::npos);
  }
  ::close(fd);
  EXPECT_EQ(testing_support::readFile(dir.file("T.dbf")), before);
}

}  // namespace
