// A locale that writes decimals with a comma (Argentina's Spanish), for the
// tests that hold the program to the same numbers under it as under C.
#pragma once

#include <clocale>
#include <string>

namespace testing_support {

#ifdef _WIN32
inline constexpr const char* kCommaLocale = "Spanish_Argentina.1252";
#else
inline constexpr const char* kCommaLocale = "es_AR.UTF-8";
#endif

// What a test says when a locale it needs ("es_AR.UTF-8") is not on the
// machine.
inline std::string missingLocaleMessage(const std::string& name) {
  return "the locale " + name + " is not installed (see `locale -a`); as root, `localedef -i " +
         name.substr(0, name.find('.')) + " -f UTF-8 " + name +
         "` makes it (the test command, scripts/quorel.sh test, makes es_AR.UTF-8 itself)";
}

// The C library's locale (every category) switched while it lives.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
    ok_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  // Whether the locale could be set.
  bool ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = false;
};

}  // namespace testing_support
