// The writer against tables written by another xBase program: the same rows
// and tags must give the same records, the same index layout and the same
// key order as the fixture's own walk of its tags (keys/*.json).
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/core/CodePage.h"
#include "tools/dbfwriter/DbfWriter.h"
#include "platform/table/IndexKey.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/dbfwriter/ReadBack.h"

namespace {

using testing_support::ScratchDir;

std::string fixture(const std::string& name) { return (testing_support::fixturesDir() / name).string(); }

// Writes a copy of a fixture table from its own records and tags, read
// through the engine.
void rewriteFixture(const std::string& fixtureTable, const std::string& outTable) {
  // The definition copies the source's code page, last-update date, and each field's name, type,
  // length and decimals, so the header can come out byte-identical.
  const readback::Table src(fixture(fixtureTable));
  const kit::table::DbfHeader& h = src.header();
  dbfw::TableDef def;
  def.codePage = h.codePageMark;
  def.lastUpdate = kit::Date::fromYmd(h.lastUpdateYear, h.lastUpdateMonth, h.lastUpdateDay);
  for (const kit::table::DbfField& f : h.fields)
    def.fields.push_back({f.name, static_cast<dbfw::FieldType>(f.type), static_cast<int>(f.length), f.decimals});
  std::vector<std::string> tags = src.tagNames();
  // Tags are defined in the order their headers lie in the source file, which the layout and
  // tag-offset comparisons rely on.
  std::sort(tags.begin(), tags.end(), [&](const auto& a, const auto& b) { return src.tagOffset(a) < src.tagOffset(b); });
  for (const std::string& name : tags) {
    const kit::table::CdxTagHeader& t = src.tagHeader(name);
    // Bit 0 of the options is carried as the unique flag, the same bit expectSameWalk compares
    // with the JSON's "unique".
    def.tags.push_back({name, t.keyExpression, t.descending, (t.options & 1) != 0, t.forExpression});
  }

  dbfw::TableWriter w(outTable, def);
  for (std::uint32_t r = 1; r <= src.count(); ++r) {
    std::vector<kit::Value> row;
    for (const kit::table::DbfField& f : h.fields) {
      const std::string raw = src.raw(r, f.name);
      // A blank memo reference becomes an empty Value, so no memo is written. Otherwise the memo's
      // text is passed on.
      if (f.type == 'M') {
        if (kit::trimmed(raw).empty()) row.emplace_back();
        else row.emplace_back(src.value(r, f.name));
      } else {
        row.emplace_back(raw);  // the stored text; numbers are parsed and written again
      }
    }
    // The deleted mark is carried, since deleted records still occupy their slot and take part in
    // the comparison.
    w.append(row, src.deleted(r));
  }
  w.finish();
}

// The table's bytes with the memo references blanked: they name blocks of
// each program's own memo layout.
std::string withoutMemoRefs(const std::string& table) {
  // Record r starts at headerLength + (r-1)*recordLength. E.g. a header of 264 bytes and records
  // of 100 bytes put record 3's field at offset 10 at byte 474, which is overwritten with '#'.
  std::string b = testing_support::readFile(table + ".dbf");
  const readback::Table t(table);
  const kit::table::DbfHeader& h = t.header();
  for (const kit::table::DbfField& f : h.fields)
    if (f.type == 'M')
      for (std::uint32_t r = 1; r <= t.count(); ++r)
        b.replace(h.headerLength + std::size_t{r - 1} * h.recordLength + f.offset, f.length, f.length, '#');
  return b;
}

// The index's bytes without bytes 16..23 of every header, free for each
// program's own marks.
std::string withoutHeaderMarks(const std::string& table) {
  std::string b = testing_support::readFile(table + ".cdx");
  // The directory header at offset 0 is masked like every tag header.
  b.replace(16, 8, 8, '#');
  const readback::Table t(table);
  for (const std::string& tag : t.tagNames()) b.replace(t.tagOffset(tag) + 16, 8, 8, '#');
  return b;
}

QJsonObject keysJson(const std::string& table) {
  QFile f(QString::fromStdString(fixture("shop-basic/keys/" + table + ".json")));
  // A missing JSON gives an empty object, so a tag's entry count below fails against any non-empty
  // tag.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object();
}

// The fixture's walk of one tag against our index's, read through the engine.
void expectSameWalk(const QJsonObject& tagJson, const readback::Table& table, const std::string& tag,
                    const std::string& keyType) {
  const QJsonArray entries = tagJson.value("entries").toArray();
  const kit::table::CdxTagHeader& h = table.tagHeader(tag);
  std::vector<readback::Entry> ours = table.entries(tag);
  // A descending tag is walked from its last stored entry back.
  if (h.descending) std::reverse(ours.begin(), ours.end());
  ASSERT_EQ(static_cast<std::size_t>(entries.size()), ours.size()) << tag;
  EXPECT_EQ(tagJson.value("descending").toBool(), h.descending) << tag;
  EXPECT_EQ(tagJson.value("unique").toBool(), (h.options & 1) != 0) << tag;
  EXPECT_EQ(tagJson.value("key").toString().toStdString(), h.keyExpression) << tag;
  EXPECT_EQ(tagJson.value("for").toString().toStdString(), h.forExpression) << tag;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const readback::Entry& e = ours[static_cast<std::size_t>(i)];
    const QJsonArray want = entries[i].toArray();
    EXPECT_EQ(static_cast<std::uint32_t>(want[0].toInt()), e.recno) << tag << " entry " << i;
    // Numeric and date keys are decoded from their first 8 bytes. A shorter key leaves the rest of
    // the buffer zero.
    unsigned char k[8] = {};
    std::memcpy(k, e.key.data(), std::min<std::size_t>(8, e.key.size()));
    if (keyType == "N") {
      EXPECT_NEAR(want[1].toDouble(), kit::table::decodeSortableDouble(k), 1e-9) << tag << " entry " << i;
    } else if (keyType == "D") {
      // A date key holds a Julian day number. It is compared as the fixture's date string through
      // Date::dtos.
      const auto julian = static_cast<std::int32_t>(kit::table::decodeSortableDouble(k));
      EXPECT_EQ(want[1].toString().toStdString(), kit::Date{julian}.dtos()) << tag << " entry " << i;
    } else {
      // Character keys are compared right-trimmed and converted to UTF-8, the form the JSON holds.
      EXPECT_EQ(want[1].toString().toStdString(), kit::toUtf8(kit::rtrimmed(e.key))) << tag << " entry " << i;
    }
  }
}

// The memo of a record, with the 8 bytes before it in its block (type and
// length).
std::string memoBlock(const readback::Table& t, const std::string& fpt, std::uint32_t recno, const std::string& field) {
  // The stored reference times the block size gives the byte offset; e.g. reference 3 with 64-byte
  // blocks starts at byte 192. The 8 bytes before the text are included, so the type and length
  // are compared too.
  const std::size_t at = std::stoul(t.raw(recno, field)) * std::size_t{t.engine().memo()->blockSize()};
  return fpt.substr(at, 8 + t.value(recno, field).asText().size());
}

TEST(WriterAgainstFixtures, ArticuloComesOutAsTheOtherProgramWroteIt) {
  REQUIRE_FIXTURES();
  ScratchDir dir("fixt");
  const std::string theirPath = fixture("shop-basic/Articulo"), ourPath = dir.file("Articulo");
  rewriteFixture("shop-basic/Articulo", ourPath);

  EXPECT_EQ(testing_support::readFile(ourPath + ".dbf")[0], '\xF5');
  // The .dbf must match byte for byte, except the memo references.
  EXPECT_EQ(withoutMemoRefs(ourPath), withoutMemoRefs(theirPath));
  // Down to the packing of every leaf and the place of every node.
  EXPECT_EQ(withoutHeaderMarks(ourPath), withoutHeaderMarks(theirPath));

  const readback::Table theirs(theirPath), ours(ourPath);
  ours.checkIndex();
  const std::string theirMemo = testing_support::readFile(theirPath + ".fpt");
  const std::string ourMemo = testing_support::readFile(ourPath + ".fpt");
  for (std::uint32_t r = 1; r <= ours.count(); ++r) {
    const std::string a = kit::trimmed(theirs.raw(r, "NOTAS")), b = kit::trimmed(ours.raw(r, "NOTAS"));
    // Both copies must agree on which records have a memo, before their texts and blocks are
    // compared.
    ASSERT_EQ(a.empty(), b.empty()) << "record " << r;
    if (!a.empty()) {
      EXPECT_EQ(ours.value(r, "NOTAS").asText(), theirs.value(r, "NOTAS").asText()) << "record " << r;
      EXPECT_EQ(memoBlock(ours, ourMemo, r, "NOTAS"), memoBlock(theirs, theirMemo, r, "NOTAS")) << "record " << r;
    }
  }

  ASSERT_EQ(ours.tagNames(), theirs.tagNames());
  for (const std::string& tag : ours.tagNames()) {
    // Each tag's header lies at the same offset in both files.
    EXPECT_EQ(ours.tagOffset(tag), theirs.tagOffset(tag)) << tag;
    EXPECT_EQ(ours.tagHeader(tag).keyLength, theirs.tagHeader(tag).keyLength) << tag;
    EXPECT_EQ(ours.tagHeader(tag).options, theirs.tagHeader(tag).options) << tag;
    EXPECT_EQ(ours.entries(tag), theirs.entries(tag)) << tag;
  }

  const QJsonObject keys = keysJson("Articulo");
  // Each tag's key type, which picks how expectSameWalk decodes its keys: character, numeric or
  // date.
  const std::map<std::string, std::string> types = {{"CODIGO", "C"}, {"DESCRIP", "C"}, {"LINEA", "C"},
                                                    {"EXISTENCIA", "N"}, {"ALTA", "D"}};
  EXPECT_EQ(static_cast<std::size_t>(keys.size()), ours.tagNames().size());
  for (const auto& [name, type] : types) expectSameWalk(keys.value(QString::fromStdString(name)).toObject(), ours, name, type);
}

TEST(WriterAgainstFixtures, ArtSinnmAndParamsComeOutAsTheOtherProgramWroteThem) {
  REQUIRE_FIXTURES();
  ScratchDir dir("fixt");
  rewriteFixture("shop-basic/ArtSinnm", dir.file("ArtSinnm"));
  rewriteFixture("shop-basic/Params", dir.file("Params"));
  // These tables compare whole, with nothing masked.
  EXPECT_EQ(testing_support::readFile(dir.file("ArtSinnm.dbf")), testing_support::readFile(fixture("shop-basic/ArtSinnm.dbf")));
  EXPECT_EQ(testing_support::readFile(dir.file("Params.dbf")), testing_support::readFile(fixture("shop-basic/Params.dbf")));
  // Params has no tags, so the writer must not create an index for it.
  EXPECT_FALSE(std::filesystem::exists(dir.file("Params.cdx")));

  EXPECT_EQ(withoutHeaderMarks(dir.file("ArtSinnm")), withoutHeaderMarks(fixture("shop-basic/ArtSinnm")));
  const readback::Table ours(dir.file("ArtSinnm"));
  ours.checkIndex();
  const QJsonObject keys = keysJson("ArtSinnm");
  for (const char* name : {"SINONIMO", "CODIGO"}) expectSameWalk(keys.value(name).toObject(), ours, name, "C");
}

TEST(WriterAgainstFixtures, TheIndexChecksAcceptAMultiLevelIndexOfVisualFoxPro) {
  // The rules the writer's indexes are held to must hold for real files too.
  REQUIRE_FIXTURES();
  // A table from Visual FoxPro whose tags are two levels deep, so the checks between nodes, such
  // as sibling links and interior entries, are exercised on a file not written by this writer.
  const readback::Table t(fixture("vfp/Data/orders"));
  t.checkIndex();
  for (const char* tag : {"CUST_ID", "EMP_ID", "ORDER_ID"}) {
    EXPECT_EQ(t.tree(tag).depth, 2) << tag;
    const std::vector<readback::Entry> entries = t.entries(tag);
    ASSERT_EQ(entries.size(), t.count()) << tag;
    // Each key equals the raw bytes of the record's field named like the tag.
    for (const readback::Entry& e : entries) ASSERT_EQ(e.key, t.raw(e.recno, tag)) << tag;
  }
}

}  // namespace
