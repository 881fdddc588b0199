// The window timer's rules, alike on every toolkit; starting and stopping
// the system's timer is the toolkit's (qt/Timer_qt.cpp, win32/Timer_win32.cpp).
#include "platform/gui/Timer.h"

namespace kit {

void Timer::nInterval(int milliseconds) {
  interval_ = milliseconds > 0 ? milliseconds : 0;
  if (enabled_ && lCreated()) restart();
}

void Timer::lEnabled(bool on) {
  enabled_ = on;
  if (!lCreated()) return;
  if (on)
    restart();
  else
    stop();
}

void Timer::Create() {
  if (lCreated()) return;
  markCreated();
  if (enabled_) restart();
}

void Timer::kitTick() {
  if (OnTimer) OnTimer(*this);
}

}  // namespace kit
