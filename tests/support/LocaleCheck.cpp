// In every test program: a locale that LC_ALL names (CTest sets it for the
// runs under a decimal-comma locale) must be on the machine. Without it the
// C library and Qt would quietly fall back to the C locale, and the run
// would pass without having tested anything.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "tests/support/LocaleSupport.h"

namespace {

class LocaleOfTheEnvironment : public testing::Environment {
 public:
  void SetUp() override {
#ifndef _WIN32
    const char* wanted = std::getenv("LC_ALL");
    if (!wanted || !*wanted) return;
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const bool available = std::setlocale(LC_ALL, "") != nullptr;
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_TRUE(available) << "LC_ALL=" << wanted << ": " << testing_support::missingLocaleMessage(wanted);
#endif
  }
};

[[maybe_unused]] testing::Environment* const kLocaleCheck =
    testing::AddGlobalTestEnvironment(new LocaleOfTheEnvironment);

}  // namespace
