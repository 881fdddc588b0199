// Shared helpers of the window kit's tests.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTest>

#include <functional>
#include <ostream>

#include "platform/gui/Gui.h"

namespace kit {
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.nLeft << ", " << r.nTop << ", " << r.nWidth << ", " << r.nHeight << "}";
}
}  // namespace kit

namespace guitest {

// Starts the kit (and Qt) and puts the application's scale back to 100 %
// and the locale back to the system's when the test ends.
class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::Application();
    kit::Application().lAutoScale(false);
    kit::Application().nScale(100);
  }
  void TearDown() override {
    kit::Application().lAutoScale(false);
    kit::Application().nScale(100);
    QLocale::setDefault(QLocale::system());
  }
};

// Processes events until done() or the time is up.
inline bool waitFor(const std::function<bool()>& done, int milliseconds = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > milliseconds) return false;
    QTest::qWait(5);
  }
  return true;
}

// Windows-1252 bytes of a UTF-8 literal.
std::string cp(const char* utf8);

}  // namespace guitest
