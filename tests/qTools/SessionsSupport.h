// Settings and small file helpers shared by the session tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "qTools/Source/AppDataQ.h"
#include "tests/support/TestSupport.h"
#include "platform/core/Value.h"

namespace sessions_test {

inline qtools::QAppData& settings() {
  static qtools::QAppData appData;
  kit::installAppData(&appData);
  return appData;
}

inline void setSetting(const std::string& name, kit::Value value) {
  auto& a = settings();
  if (a.IsData(name))
    a.SetData(name, std::move(value));
  else
    a.AddData(name, std::move(value));
}

// Today as the logs' file names carry it: yyyy-mm-dd.
inline std::string isoToday() {
  int y, m, d;
  kit::Date::today().ymd(y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

// A scratch folder that is the users' folder (DIR_Usuarios) for the test.
class UsersFolderTest : public testing::Test {
 protected:
  explicit UsersFolderTest(const std::string& tag) : dir(tag) {}
  void SetUp() override { setSetting("DIR_Usuarios", dir.folder()); }

  testing_support::ScratchDir dir;
};

// Digits in no simple period, so a shifted copy never passes; no letters,
// CR or LF, so searched texts are only where a test puts them.
inline std::string pattern(std::size_t n, unsigned seed = 7) {
  std::string s(n, '\0');
  unsigned x = seed;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>('0' + (x >> 16) % 10);
  }
  return s;
}

}  // namespace sessions_test
