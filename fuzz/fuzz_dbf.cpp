// Fuzzes the DBF reader: header, field descriptors, records and every field
// value, and moving through the table in natural order.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/table/DbfFile.h"
#include "platform/table/Table.h"
#include "platform/table/TableError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kit::table;
  try {
    auto dbf = std::make_unique<DbfFile>(memoryFile("fuzz.dbf", std::string(reinterpret_cast<const char*>(data), size)));
    const DbfHeader& h = dbf->header();
    std::string record(dbf->recordLength(), ' ');
    const std::uint32_t count = std::min<std::uint32_t>(dbf->readRecordCount(), 64);
    for (std::uint32_t r = 1; r <= count; ++r) {
      if (!dbf->readRecord(r, record.data())) break;
      for (const auto& f : h.fields) {
        try {
          fieldValue(h, f, record.data(), nullptr);
        } catch (const kit::Error&) {
        }
      }
    }
    Table t(std::move(dbf), nullptr, nullptr);
    for (int i = 0; i < 64 && !t.eof(); ++i) t.skip(1);
    t.goBottom();
    for (int i = 0; i < 64 && !t.bof(); ++i) t.skip(-1);
    for (std::size_t i = 0; i < t.header().fields.size(); ++i) {
      try {
        t.field(i);
      } catch (const kit::Error&) {
      }
    }
  } catch (const kit::Error&) {
  }
  return 0;
}
