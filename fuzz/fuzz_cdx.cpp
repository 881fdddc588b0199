// Fuzzes the CDX reader: tag directory, tag headers, key expressions, leaf
// and branch pages, over a small fixed table: walks, seeks and moves.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "DbfFile.h"
#include "Table.h"
#include "TableError.h"

namespace {

// A table with character, numeric and date fields and 40 records.
std::string table() {
  std::string h(32 + 4 * 32 + 1, '\0');
  h[0] = 0x03;
  auto put16 = [&](std::size_t at, unsigned v) {
    h[at] = static_cast<char>(v & 0xFF);
    h[at + 1] = static_cast<char>(v >> 8);
  };
  const struct {
    const char* name;
    char type;
    unsigned len, dec;
  } fields[] = {{"CODIGO", 'C', 15, 0}, {"PRECIO", 'N', 10, 2}, {"ALTA", 'D', 8, 0}, {"ACTIVO", 'L', 1, 0}};
  std::size_t p = 32;
  unsigned recLen = 1;
  for (const auto& f : fields) {
    std::memcpy(&h[p], f.name, std::strlen(f.name));
    h[p + 11] = f.type;
    h[p + 16] = static_cast<char>(f.len);
    h[p + 17] = static_cast<char>(f.dec);
    recLen += f.len;
    p += 32;
  }
  h[p] = 0x0D;
  const unsigned count = 40;
  h[4] = static_cast<char>(count);
  put16(8, static_cast<unsigned>(h.size()));
  put16(10, recLen);
  std::string out = h;
  for (unsigned r = 1; r <= count; ++r) {
    char rec[64];
    std::snprintf(rec, sizeof rec, "%c%-15s%10.2f2024%02u%02u%c", r % 7 ? ' ' : '*', ("C" + std::to_string(r * 37 % 100)).c_str(),
                  r * 1.25, r % 12 + 1, r % 28 + 1, r % 2 ? 'T' : 'F');
    out.append(rec, recLen);
  }
  return out + '\x1A';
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
