// Helpers shared by the table-opening, SQL and lookup tests (no windows).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "qTools/Source/AppDataQ.h"
#include "tests/support/SampleShop.h"
#include "tests/support/TestSupport.h"
#include "qTools/Source/qMiscellaneous.h"
#include "qTools/Source/qRDD.h"

namespace rdd_test {

// A settings object of the test's own, installed while it lives.
class ScopedAppData {
 public:
  ScopedAppData() { kit::installAppData(&data); }
  ~ScopedAppData() { kit::installAppData(nullptr); }
  ScopedAppData(const ScopedAppData&) = delete;
  ScopedAppData& operator=(const ScopedAppData&) = delete;
  qtools::QAppData data;
};

// The component that owns datasets in the tests (the window in the kiosk).
class Owner : public kit::Object {
 public:
  std::string className() const override { return "TFORM"; }
};

// The sample shop (SampleShop.h).
inline const std::filesystem::path& shopDir() { return sampleshop::dir(); }

// The same shop as another program wrote it, in ../shared/fixtures (empty
// path when absent).
inline std::filesystem::path fixtureShopDir() {
  const auto dir = testing_support::fixturesDir();
  return dir.empty() ? dir : dir / "shop-basic";
}

// Copies the sample shop's tables (Params too, when asked) into a scratch
// folder, so a test can remove, damage or restore them.
inline void copyShop(const std::filesystem::path& to, bool withParams = true) {
  if (withParams) sampleshop::copyTables(to, {"Articulo", "ArtSinnm", "Params"});
  else sampleshop::copyTables(to, {"Articulo", "ArtSinnm"});
}

// Writes a Params table (dBase III, Windows-1252, no index) with PRECIOVTA N1;
// no record when level is empty.
inline void writeParams(const std::filesystem::path& file, std::optional<int> level) {
  std::string h(32, '\0');
  h[0] = 0x03;
  h[1] = 124;  // 2024
  h[2] = 1;
  h[3] = 1;
  const std::uint32_t count = level ? 1 : 0;
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  const std::uint16_t headerLen = 32 + 32 + 1, recordLen = 1 + 1;
  h[8] = static_cast<char>(headerLen & 0xFF);
  h[9] = static_cast<char>(headerLen >> 8);
  h[10] = static_cast<char>(recordLen & 0xFF);
  h[11] = static_cast<char>(recordLen >> 8);
  h[29] = 0x03;
  std::string field(32, '\0');
  field.replace(0, 9, "PRECIOVTA");
  field[11] = 'N';
  field[16] = 1;
  std::string data = h + field + "\x0D";
  if (level) data.append(" ").append(std::to_string(*level).substr(0, 1));
  data += "\x1A";
  testing_support::writeFile(file, data);
}

}  // namespace rdd_test
