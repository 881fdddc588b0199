// Fuzzes the CDX reader: tag directory, tag headers, key expressions, leaf
// and branch pages, over a small fixed table: walks, seeks and moves.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/table/DbfFile.h"
#include "platform/table/Table.h"
#include "tests/platform/table/TableBuilder.h"
#include "platform/table/TableError.h"

namespace {

// A table with character, numeric and date fields and 40 records.
std::string table() {
  tablebuild::Dbf dbf(0x03, 0x00);  // no code page mark
  dbf.field("CODIGO", 'C', 15).field("PRECIO", 'N', 10, 2).field("ALTA", 'D', 8).field("ACTIVO", 'L', 1);
  for (unsigned r = 1; r <= 40; ++r) {
    char price[16], date[16];
    std::snprintf(price, sizeof price, "%10.2f", r * 1.25);
    std::snprintf(date, sizeof date, "2024%02u%02u", r % 12 + 1, r % 28 + 1);
    dbf.record({"C" + std::to_string(r * 37 % 100), price, date, r % 2 ? "T" : "F"}, r % 7 == 0);
  }
  return dbf.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kit::table;
  static const std::string dbfBytes = table();
  try {
    auto dbf = std::make_unique<DbfFile>(memoryFile("fuzz.dbf", dbfBytes));
    Table t(std::move(dbf), memoryFile("fuzz.cdx", std::string(reinterpret_cast<const char*>(data), size)), nullptr);
    for (int tag = 0; tag < t.tagCount() && tag < 8; ++tag) {
      try {
        int n = 0;
        t.walk(tag, [&](std::uint32_t, const unsigned char* key) {
          keyValue(t.tag(tag).format(), key);
          return ++n < 1000;
        });
        t.setOrder(tag);
        t.goTop();
        for (int i = 0; i < 20 && !t.eof(); ++i) t.skip(1);
        t.goBottom();
        for (int i = 0; i < 20 && !t.bof(); ++i) t.skip(-1);
        const KeyKind kind = t.tag(tag).format().kind;
        const kit::Value keys[] = {kit::Value("C3"), kit::Value(""), kit::Value("ZZZZ"), kit::Value(12.5),
                                   kit::Value(-1), kit::Value(kit::Date::fromYmd(2024, 5, 6)), kit::Value(true)};
        for (const auto& k : keys) {
          try {
            t.seek(k, true);
            t.seek(k, false);
            if (!t.eof()) t.skip(1);
          } catch (const kit::Error& e) {
            if (e.GENCODE != kit::EG_DATATYPE) throw;
          }
        }
        (void)kind;
      } catch (const kit::Error&) {
      }
    }
  } catch (const kit::Error&) {
  }
  return 0;
}
