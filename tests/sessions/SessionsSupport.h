// Settings and small file helpers shared by the session tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "AppDataQ.h"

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

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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
