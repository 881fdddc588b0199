// Display texts and number reading, whatever the process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/support/TestSupport.h"
#include "platform/core/Value.h"
#include "qTools/Source/qToolInit.h"

using kit::Value;

namespace {

// Shared by both tests so the same cases run in the default locale and in a comma-decimal one.
void expectDisplayTexts() {
  // The date case below expects this format.
  kit::setDateFormat("dd/mm/yyyy");
  const struct {
    Value value;
    const char* text;
  } cases[] = {
      {Value(12), "12"},
      {Value(-3), "-3"},
      {Value::number(1.5, 2), "1.50"},
      {Value::number(1.0 / 3.0, 2), "0.3333333333333333"},
      {Value::number(-0.0, 0), "0"},
      {Value::number(-0.0001, 2), "-0.0001"},
      {Value::number(1e15, 0), "1000000000000000"},
      {Value(true), ".T."},
      {Value(), "NIL"},
      {Value(kit::Date::fromYmd(2024, 12, 31)), "31/12/2024"},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::TOSTRING(c.value), c.text);

  const struct {
    const char* text;
    double value;
    int decimals;
  } vals[] = {
      {"12.5", 12.5, 1}, {"  -.5x", -0.5, 1}, {"+3", 3, 0},   {"5.", 5, 0},
      {"1-2", 1, 0},     {"abc", 0, 0},       {"0.16", 0.16, 2}, {"123.456", 123.456, 3},
  };
  for (const auto& v : vals) {
    SCOPED_TRACE(v.text);
    EXPECT_EQ(kit::VAL(v.text).asNumber(), v.value);
    EXPECT_EQ(kit::VAL(v.text).decimals(), v.decimals);
  }
  // typeIniValue accepts a number with no digit before the point.
  EXPECT_EQ(qtools::typeIniValue(".16").asNumber(), 0.16);
}

}  // namespace

TEST(DisplayText, NumbersAndDates) { expectDisplayTexts(); }

// The GUI sets the user's locale; a Spanish one writes "1,50" through printf.
TEST(DisplayText, DoesNotFollowTheProcessLocale) {
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  testing_support::ScratchDir dir("locale");
  const char* spanish = "es_ES.UTF-8";
  // If the locale is missing, it is built into the scratch folder with localedef and found through
  // LOCPATH; the test is skipped when that cannot be done.
  if (!std::setlocale(LC_NUMERIC, spanish)) {
    if (!std::filesystem::exists("/usr/share/i18n/locales/es_ES"))
      GTEST_SKIP() << "no Spanish locale to test with";
    const std::string cmd =
        "localedef -i es_ES -f UTF-8 '" + dir.str() + "/es_ES.UTF-8' >/dev/null 2>&1";
    // The return code is not checked; the second setlocale decides.
    [[maybe_unused]] const int rc = std::system(cmd.c_str());
    setenv("LOCPATH", dir.str().c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, spanish)) {
      unsetenv("LOCPATH");
      GTEST_SKIP() << "the Spanish locale could not be made";
    }
  }
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  // Proves the process really writes a comma, so the cases below show that TOSTRING and VAL ignore
  // it.
  EXPECT_STREQ(probe, "1,5");
  expectDisplayTexts();
  // Restores the locale and LOCPATH for later tests.
  std::setlocale(LC_NUMERIC, previous.c_str());
  unsetenv("LOCPATH");
}
