// The DBF and FPT bytes the writer produces, checked with the tests' own reader.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tools/dbfwriter/DbfWriter.h"
#include "platform/core/Error.h"
#include "tests/writer/FormatReaders.h"
#include "tests/support/TestSupport.h"

namespace {

using dbfw::FieldDef;
using dbfw::FieldType;
using dbfw::TableDef;
using dbfw::TableWriter;
using testing_support::ScratchDir;

TableDef sampleDef() {
  TableDef s;
  s.fields = {{"CODIGO", FieldType::Character, 10},
              {"PRECIO", FieldType::Numeric, 8, 2},
              {"ALTA", FieldType::Date},
              {"ACTIVO", FieldType::Logical},
              {"NOTAS", FieldType::Memo}};
  s.tags = {{"Codigo", "CODIGO"}};
  s.lastUpdate = kit::Date::fromYmd(2024, 5, 17);
  return s;
}

TEST(DbfWriterFormat, HeaderDescriptorsRecordsAndMemoFollowTheFoxProLayout) {
  ScratchDir dir("dbfw");
  TableWriter w(dir.file("Tabla"), sampleDef());
  EXPECT_EQ(w.append({"A1", 12.5, kit::Date::fromYmd(2024, 2, 29), true, "nota"}), 1u);
  EXPECT_EQ(w.append({"B2"}, true), 2u);
  w.finish();

  const readers::Dbf d = readers::readDbf(dir.file("Tabla.dbf"));
  EXPECT_EQ(d.version, 0xF5);  // FoxPro 2.x with memo
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 5);
  EXPECT_EQ(d.day, 17);
  EXPECT_EQ(d.count, 2u);
  EXPECT_EQ(d.headerLength, 32u + 5 * 32 + 2);
  EXPECT_EQ(d.recordLength, 1u + 10 + 8 + 8 + 1 + 10);
  EXPECT_EQ(d.flags, 0x01);  // structural index
  EXPECT_EQ(d.codePage, 0x03);
  EXPECT_EQ(d.bytes[32 + 5 * 32], 0x0D);
  EXPECT_EQ(d.bytes[32 + 5 * 32 + 1], 0x00);
  for (std::size_t i = 12; i < 28; ++i) EXPECT_EQ(d.bytes[i], 0) << "reserved header byte " << i;

  const struct {
    const char* name;
    char type;
    int length, decimals;
  } want[] = {{"CODIGO", 'C', 10, 0}, {"PRECIO", 'N', 8, 2}, {"ALTA", 'D', 8, 0}, {"ACTIVO", 'L', 1, 0}, {"NOTAS", 'M', 10, 0}};
  ASSERT_EQ(d.fields.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(d.fields[i].name, want[i].name);
    EXPECT_EQ(d.fields[i].type, want[i].type);
    EXPECT_EQ(d.fields[i].length, want[i].length);
    EXPECT_EQ(d.fields[i].decimals, want[i].decimals);
    const std::size_t at = 32 + 32 * i;
    const std::string name = want[i].name;
    EXPECT_EQ(d.bytes.substr(at, 11), name + std::string(11 - name.size(), '\0'));
    for (std::size_t k = 12; k < 32; ++k) {
      if (k != 16 && k != 17) {
        EXPECT_EQ(d.bytes[at + k], 0) << want[i].name << " byte " << k;
      }
    }
  }

  // The first memo block follows the 512-byte memo header: block 8 of 64 bytes.
  EXPECT_EQ(d.record(1), " A1           12.5020240229T         8");
  EXPECT_EQ(d.record(2), "*B2" + std::string(35, ' '));
  EXPECT_EQ(d.bytes.size(), d.headerLength + 2 * d.recordLength + 1);
  EXPECT_EQ(d.bytes.back(), 0x1A);

  const readers::Fpt f = readers::readFpt(dir.file("Tabla.fpt"));
  EXPECT_EQ(f.blockSize, 64u);
  EXPECT_EQ(f.nextFree, 9u);
  EXPECT_EQ(f.bytes.size(), 9u * 64);
  EXPECT_EQ(f.memo(8), std::make_pair(1u, std::string("nota")));
  EXPECT_EQ(f.bytes.substr(8, 504), std::string(504, '\0'));
}

TEST(DbfWriterFormat, TableWithoutMemoOrTagsIsPlainAndDropsStaleCompanions) {
  ScratchDir dir("dbfw");
  for (const char* stale : {"Params.cdx", "Params.fpt"}) testing_support::writeFile(dir.file(stale), "old");
  TableDef s;
  s.fields = {{"PRECIOVTA", FieldType::Numeric, 1}};
  s.codePage = 0xC8;
  TableWriter w(dir.file("Params"), s);
  w.append({3});
  w.finish();
  const readers::Dbf d = readers::readDbf(dir.file("Params.dbf"));
  EXPECT_EQ(d.version, 0x03);
  EXPECT_EQ(d.flags, 0x00);
  EXPECT_EQ(d.codePage, 0xC8);
  EXPECT_EQ(d.record(1), " 3");
  EXPECT_EQ(kit::Date::fromYmd(d.year, d.month, d.day), kit::Date::today());  // no date given: today
  EXPECT_FALSE(std::filesystem::exists(dir.file("Params.cdx")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("Params.fpt")));
}

TEST(DbfWriterFormat, FieldValuesEncodeAsXbaseStoresThem) {
  const struct {
    FieldDef def;
    kit::Value value;
    std::string bytes;
  } cases[] = {
      {{"N", FieldType::Numeric, 8, 2}, 2.675, "    2.68"},  // half away from zero despite binary 2.67499..
      {{"N", FieldType::Numeric, 8, 2}, -2.675, "   -2.68"},
      {{"N", FieldType::Numeric, 8, 2}, -5, "   -5.00"},
      {{"N", FieldType::Numeric, 8, 2}, -0.004, "    0.00"},  // no "-0.00"
      {{"N", FieldType::Numeric, 8, 2}, "  21.5 ", "   21.50"},
      {{"N", FieldType::Numeric, 5, 0}, 12345, "12345"},
      {{"N", FieldType::Numeric, 6, 3}, 0.5, " 0.500"},
      {{"N", FieldType::Numeric, 14, 3}, 1000000, "   1000000.000"},
      {{"N", FieldType::Numeric, 8, 2}, kit::Value(), "        "},
      {{"N", FieldType::Numeric, 8, 2}, "", "        "},
      {{"C", FieldType::Character, 5}, "abcdefg", "abcde"},  // cut to the width, as REPLACE does
      {{"C", FieldType::Character, 5}, "ab", "ab   "},
      {{"C", FieldType::Character, 4}, "\xf1\xe1", "\xf1\xe1  "},  // code-page bytes as given
      {{"C", FieldType::Character, 13}, 7501055300075.0, "7501055300075"},
      {{"C", FieldType::Character, 3}, kit::Value(), "   "},
      {{"D", FieldType::Date}, kit::Date::fromYmd(2024, 2, 29), "20240229"},
      {{"D", FieldType::Date}, "2024-02-29", "20240229"},
      {{"D", FieldType::Date}, "", "        "},
      {{"D", FieldType::Date}, kit::Date{}, "        "},
      {{"L", FieldType::Logical}, true, "T"},
      {{"L", FieldType::Logical}, false, "F"},
      {{"L", FieldType::Logical}, ".T.", "T"},
      {{"L", FieldType::Logical}, "n", "F"},
      {{"L", FieldType::Logical}, kit::Value(), " "},
  };
  for (const auto& c : cases) {
    const dbfw::FieldLayout f = dbfw::layoutFields({c.def})[0];
    std::string out(static_cast<std::size_t>(f.length), '#');
    dbfw::encodeField(f, c.value, nullptr, out.data());
    EXPECT_EQ(out, c.bytes) << kit::TOSTRING(c.value);
  }
}

TEST(DbfWriterFormat, ValuesThatDoNotFitAreRefusedNotMangled) {
  const struct {
    FieldDef def;
    kit::Value value;
  } cases[] = {
      {{"N", FieldType::Numeric, 5, 2}, 1234.5},
      {{"N", FieldType::Numeric, 3}, -100},
      {{"N", FieldType::Numeric, 8, 2}, "12abc"},
      {{"N", FieldType::Numeric, 8, 2}, true},
      {{"D", FieldType::Date}, "2024-02-30"},
      {{"D", FieldType::Date}, 5},
      {{"L", FieldType::Logical}, "maybe"},
      {{"C", FieldType::Character, 3}, kit::Array{}},
      {{"M", FieldType::Memo}, 12},
  };
  for (const auto& c : cases) {
    const dbfw::FieldLayout f = dbfw::layoutFields({c.def})[0];
    std::string out(static_cast<std::size_t>(f.length), '#');
    EXPECT_THROW(dbfw::encodeField(f, c.value, nullptr, out.data()), kit::Error) << kit::TOSTRING(c.value);
  }
}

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
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

TEST(DbfWriterFormat, MemosTakeWholeBlocksOfTheChosenSize) {
  ScratchDir dir("dbfw");
  for (const int blockSize : {64, 512}) {
    TableDef s;
    s.fields = {{"NOTAS", FieldType::Memo}};
    s.memoBlockSize = blockSize;
    const std::string longText(200, 'x'), binaryish("a\x1A\0b\r\n", 6);
    TableWriter w(dir.file("M" + std::to_string(blockSize)), s);
    w.append({longText});
    w.append({""});  // an empty memo takes no block
    w.append({binaryish});
    w.finish();
    const readers::Dbf d = readers::readDbf(dir.file("M" + std::to_string(blockSize) + ".dbf"));
    const readers::Fpt f = readers::readFpt(dir.file("M" + std::to_string(blockSize) + ".fpt"));
    const std::uint32_t first = 512 / static_cast<std::uint32_t>(blockSize);
    const std::uint32_t second = first + (8 + 200 + static_cast<std::uint32_t>(blockSize) - 1) /
                                             static_cast<std::uint32_t>(blockSize);
    EXPECT_EQ(std::stoul(d.value(1, "NOTAS")), first);
    EXPECT_EQ(d.value(2, "NOTAS"), std::string(10, ' '));
    EXPECT_EQ(std::stoul(d.value(3, "NOTAS")), second);
    EXPECT_EQ(f.blockSize, static_cast<std::uint32_t>(blockSize));
    EXPECT_EQ(f.memo(first).second, longText);
    EXPECT_EQ(f.memo(second).second, binaryish);
    EXPECT_EQ(f.nextFree, second + 1);
    EXPECT_EQ(f.bytes.size(), std::size_t{f.nextFree} * static_cast<std::size_t>(blockSize));
  }
}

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
  s.fields = {{"PAD", FieldType::Character, 250}};
  TableWriter w(dir.file("T"), s);
  for (int i = 0; i < 20000; ++i) w.append({std::to_string(i)});  // more than one write buffer
  w.setDeleted(1, true);       // already on disk
  w.setDeleted(20000, true);   // still pending
  w.setDeleted(2, true);
  w.setDeleted(2, false);
  EXPECT_THROW(w.setDeleted(20001, true), kit::Error);
  w.finish();
  const readers::Dbf d = readers::readDbf(dir.file("T.dbf"));
  EXPECT_TRUE(d.deleted(1));
  EXPECT_FALSE(d.deleted(2));
  EXPECT_TRUE(d.deleted(20000));
  EXPECT_EQ(d.value(19999, "PAD").substr(0, 5), "19998");
}

TEST(DbfWriterFormat, AnUnfinishedTableIsRemoved) {
  ScratchDir dir("dbfw");
  {
    TableWriter w(dir.file("T"), sampleDef());
    w.append({"A", 1, kit::Value(), true, "memo"});
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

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
