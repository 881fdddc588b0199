// Shared helpers for the tests: a scratch folder and the shared fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "tests/support/FileBytes.h"

namespace testing_support {

// A fresh folder under the system's temp folder, removed with the object.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag = "t") {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("quorel-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // The folder with a trailing separator, as settings values carry it (the
  // system's own: a backslash on Windows).
  std::string folder() const {
    return path_.string() + static_cast<char>(std::filesystem::path::preferred_separator);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// ../shared/fixtures beside the project, or empty when it is absent.
// QUOREL_FIXTURES_DIR, when set, names another folder (a missing one, or an
// empty value, runs the tests as a clone with nothing beside it would).
inline std::filesystem::path fixturesDir() {
  std::filesystem::path dir = std::filesystem::path(QUOREL_SOURCE_DIR) / ".." / "shared" / "fixtures";
  if (const char* other = std::getenv("QUOREL_FIXTURES_DIR")) dir = other;
  std::error_code ec;
  return !dir.empty() && std::filesystem::is_directory(dir, ec) ? std::filesystem::canonical(dir)
                                                               : std::filesystem::path();
}

}  // namespace testing_support

// Skips the test when the shared fixtures are not beside the project.
#define REQUIRE_FIXTURES()                                               \
  do {                                                                   \
    if (::testing_support::fixturesDir().empty())                        \
      GTEST_SKIP() << "../shared/fixtures not beside the clone";    \
  } while (0)
