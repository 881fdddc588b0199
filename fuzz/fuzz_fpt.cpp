// Fuzzes the memo readers (FPT and DBT): headers, block numbers and lengths.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/table/MemoFile.h"
#include "platform/table/TableError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kit::table;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Block numbers to read: some fixed, some from the input's own bytes.
  std::uint32_t blocks[24] = {0, 1, 2, 7, 8, 9, 16, 17, 64, 100, 1000, 0xFFFFFFFFu};
  for (std::size_t i = 12; i < 24; ++i)
    blocks[i] = size > i * 4 + 3 ? static_cast<std::uint32_t>(data[i * 4] | (data[i * 4 + 1] << 8) | (data[i * 4 + 2] << 16)) : 0;
  for (const bool fpt : {true, false}) {
    try {
      auto memo = fpt ? openFptMemo(memoryFile("fuzz.fpt", bytes)) : openDbtMemo(memoryFile("fuzz.dbt", bytes));
      for (const std::uint32_t b : blocks) {
        try {
          memo->read(b);
        } catch (const kit::Error&) {
        }
      }
    } catch (const kit::Error&) {
    }
  }
  return 0;
}
