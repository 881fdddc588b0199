// The writer against tables written by another xBase program: the same rows
// and tags must give the same records, the same index layout and the same
// key order as the fixture's own walk of its tags (keys/*.json).
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/core/CodePage.h"
#include "tools/dbfwriter/DbfWriter.h"
#include "tests/writer/FormatReaders.h"
#include "platform/table/IndexKey.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::ScratchDir;

std::string fixture(const std::string& name) { return (testing_support::fixturesDir() / name).string(); }

// Writes a copy of a fixture table from its own records and tags.
void rewriteFixture(const std::string& fixtureTable, const std::string& outTable) {
  const readers::Dbf src = readers::readDbf(fixture(fixtureTable + ".dbf"));
  dbfw::TableDef def;
  def.codePage = src.codePage;
  def.lastUpdate = kit::Date::fromYmd(src.year, src.month, src.day);
  for (const readers::DbfField& f : src.fields)
    def.fields.push_back({f.name, static_cast<dbfw::FieldType>(f.type), f.length, f.decimals});
  if (std::filesystem::exists(fixture(fixtureTable + ".cdx"))) {
    std::vector<readers::CdxTree> tags = readers::readCdx(fixture(fixtureTable + ".cdx")).tags;
    std::sort(tags.begin(), tags.end(), [](const auto& a, const auto& b) { return a.header < b.header; });
    for (const readers::CdxTree& t : tags)
      def.tags.push_back({t.name, t.expression, t.descending, (t.options & 1) != 0, t.forExpression});
  }
  const bool memo = std::filesystem::exists(fixture(fixtureTable + ".fpt"));
  const readers::Fpt fpt = memo ? readers::readFpt(fixture(fixtureTable + ".fpt")) : readers::Fpt{};

  dbfw::TableWriter w(outTable, def);
  for (std::uint32_t r = 1; r <= src.count; ++r) {
    std::vector<kit::Value> row;
    for (const readers::DbfField& f : src.fields) {
      const std::string raw = src.value(r, f.name);
      if (f.type == 'M') {
        const std::string block = kit::trimmed(raw);
        if (block.empty()) row.emplace_back();
        else row.emplace_back(fpt.memo(static_cast<std::uint32_t>(std::stoul(block))).second);
      } else {
        row.emplace_back(raw);  // the stored text; numbers are parsed and written again
      }
    }
    w.append(row, src.deleted(r));
  }
  w.finish();
}

// Blanks the memo references, which name blocks of each program's own memo layout.
std::string withoutMemoRefs(const readers::Dbf& d) {
  std::string b = d.bytes;
  for (const readers::DbfField& f : d.fields)
    if (f.type == 'M')
      for (std::uint32_t r = 1; r <= d.count; ++r)
        b.replace(d.headerLength + std::size_t{r - 1} * d.recordLength + static_cast<std::size_t>(f.offset),
                  static_cast<std::size_t>(f.length), static_cast<std::size_t>(f.length), '#');
  return b;
}

// Bytes 16..23 of every index header are free for each program's own marks.
std::string withoutHeaderMarks(const readers::Cdx& c) {
  std::string b = c.bytes;
  b.replace(16, 8, 8, '#');
  for (const readers::CdxTree& t : c.tags) b.replace(t.header + 16, 8, 8, '#');
  return b;
}

QJsonObject keysJson(const std::string& table) {
  QFile f(QString::fromStdString(fixture("shop-basic/keys/" + table + ".json")));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object();
}

// The fixture's walk of one tag against the entries of our index.
void expectSameWalk(const QJsonObject& tagJson, const readers::CdxTree& tag, const std::string& keyType) {
  const QJsonArray entries = tagJson.value("entries").toArray();
  ASSERT_EQ(static_cast<std::size_t>(entries.size()), tag.entries.size()) << tag.name;
  EXPECT_EQ(tagJson.value("descending").toBool(), tag.descending) << tag.name;
  EXPECT_EQ(tagJson.value("unique").toBool(), (tag.options & 1) != 0) << tag.name;
  EXPECT_EQ(tagJson.value("key").toString().toStdString(), tag.expression) << tag.name;
  EXPECT_EQ(tagJson.value("for").toString().toStdString(), tag.forExpression) << tag.name;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    // A descending tag is walked from its last stored entry back.
    const std::size_t at = tag.descending ? tag.entries.size() - 1 - static_cast<std::size_t>(i) : static_cast<std::size_t>(i);
    const readers::Entry& e = tag.entries[at];
    const QJsonArray want = entries[i].toArray();
    EXPECT_EQ(static_cast<std::uint32_t>(want[0].toInt()), e.recno) << tag.name << " entry " << i;
    unsigned char k[8] = {};
    std::memcpy(k, e.key.data(), std::min<std::size_t>(8, e.key.size()));
    if (keyType == "N") {
      EXPECT_NEAR(want[1].toDouble(), kit::table::decodeSortableDouble(k), 1e-9) << tag.name << " entry " << i;
    } else if (keyType == "D") {
      const auto julian = static_cast<std::int32_t>(kit::table::decodeSortableDouble(k));
      EXPECT_EQ(want[1].toString().toStdString(), kit::Date{julian}.dtos()) << tag.name << " entry " << i;
    } else {
      EXPECT_EQ(want[1].toString().toStdString(), kit::toUtf8(kit::rtrimmed(e.key))) << tag.name << " entry " << i;
    }
  }
}

TEST(WriterAgainstFixtures, ArticuloComesOutAsTheOtherProgramWroteIt) {
  REQUIRE_FIXTURES();
  ScratchDir dir("fixt");
  rewriteFixture("shop-basic/Articulo", dir.file("Articulo"));

  const readers::Dbf theirs = readers::readDbf(fixture("shop-basic/Articulo.dbf"));
  const readers::Dbf ours = readers::readDbf(dir.file("Articulo.dbf"));
  EXPECT_EQ(ours.version, 0xF5);
  EXPECT_EQ(withoutMemoRefs(ours), withoutMemoRefs(theirs));

  const readers::Fpt theirMemo = readers::readFpt(fixture("shop-basic/Articulo.fpt"));
  const readers::Fpt ourMemo = readers::readFpt(dir.file("Articulo.fpt"));
  for (std::uint32_t r = 1; r <= ours.count; ++r) {
    const std::string a = kit::trimmed(theirs.value(r, "NOTAS")), b = kit::trimmed(ours.value(r, "NOTAS"));
    ASSERT_EQ(a.empty(), b.empty()) << "record " << r;
    if (!a.empty()) {
      EXPECT_EQ(ourMemo.memo(static_cast<std::uint32_t>(std::stoul(b))),
                theirMemo.memo(static_cast<std::uint32_t>(std::stoul(a))));
    }
  }

  const readers::Cdx theirIndex = readers::readCdx(fixture("shop-basic/Articulo.cdx"));
  const readers::Cdx ourIndex = readers::readCdx(dir.file("Articulo.cdx"));
  ASSERT_EQ(ourIndex.tags.size(), theirIndex.tags.size());
  for (std::size_t i = 0; i < ourIndex.tags.size(); ++i) {
    const readers::CdxTree &a = ourIndex.tags[i], &b = theirIndex.tags[i];
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.header, b.header) << a.name;
    EXPECT_EQ(a.keyLength, b.keyLength) << a.name;
    EXPECT_EQ(a.options, b.options) << a.name;
    ASSERT_EQ(a.entries.size(), b.entries.size()) << a.name;
    for (std::size_t e = 0; e < a.entries.size(); ++e) {
      EXPECT_EQ(a.entries[e].recno, b.entries[e].recno) << a.name << " entry " << e;
      EXPECT_EQ(a.entries[e].key, b.entries[e].key) << a.name << " entry " << e;
    }
  }
  // Down to the packing of every leaf and the place of every node.
  EXPECT_EQ(withoutHeaderMarks(ourIndex), withoutHeaderMarks(theirIndex));

  const QJsonObject keys = keysJson("Articulo");
  const std::map<std::string, std::string> types = {{"CODIGO", "C"}, {"DESCRIP", "C"}, {"LINEA", "C"},
                                                    {"EXISTENCIA", "N"}, {"ALTA", "D"}};
  EXPECT_EQ(static_cast<std::size_t>(keys.size()), ourIndex.tags.size());
  for (const auto& [name, type] : types) expectSameWalk(keys.value(QString::fromStdString(name)).toObject(), ourIndex.tag(name), type);
}

TEST(WriterAgainstFixtures, ArtSinnmAndParamsComeOutAsTheOtherProgramWroteThem) {
  REQUIRE_FIXTURES();
  ScratchDir dir("fixt");
  rewriteFixture("shop-basic/ArtSinnm", dir.file("ArtSinnm"));
  rewriteFixture("shop-basic/Params", dir.file("Params"));
  EXPECT_EQ(testing_support::readFile(dir.file("ArtSinnm.dbf")), testing_support::readFile(fixture("shop-basic/ArtSinnm.dbf")));
  EXPECT_EQ(testing_support::readFile(dir.file("Params.dbf")), testing_support::readFile(fixture("shop-basic/Params.dbf")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("Params.cdx")));

  const readers::Cdx ours = readers::readCdx(dir.file("ArtSinnm.cdx"));
  EXPECT_EQ(withoutHeaderMarks(ours), withoutHeaderMarks(readers::readCdx(fixture("shop-basic/ArtSinnm.cdx"))));
  const QJsonObject keys = keysJson("ArtSinnm");
  for (const char* name : {"SINONIMO", "CODIGO"}) expectSameWalk(keys.value(name).toObject(), ours.tag(name), "C");
}

TEST(WriterAgainstFixtures, TheTestReaderAcceptsAMultiLevelIndexOfVisualFoxPro) {
  // The reader that checks the writer must itself agree with real files.
  REQUIRE_FIXTURES();
  const readers::Cdx c = readers::readCdx(fixture("vfp/Data/orders.cdx"));
  const readers::Dbf d = readers::readDbf(fixture("vfp/Data/orders.dbf"));
  for (const char* tag : {"CUST_ID", "EMP_ID", "ORDER_ID"}) {
    const readers::CdxTree& t = c.tag(tag);
    EXPECT_EQ(t.depth, 2) << tag;
    ASSERT_EQ(t.entries.size(), d.count) << tag;
    for (const readers::Entry& e : t.entries) ASSERT_EQ(e.key, d.value(e.recno, tag)) << tag;
  }
}

}  // namespace
