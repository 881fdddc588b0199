// The window timer on Win32: a thread timer whose ticks the message loop
// dispatches, so a handler never runs inside another one.
#include "platform/gui/Timer.h"

#include <map>

#include "platform/gui/win32/Win32Kit_p.h"

namespace kit {

namespace detail {

struct TimerState {
  UINT_PTR id = 0;
};

namespace {

std::map<UINT_PTR, Timer*>& running() {
  static std::map<UINT_PTR, Timer*> timers;
  return timers;
}

void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD) {
  const auto it = running().find(id);
  if (it != running().end()) it->second->kitTick();
}

}  // namespace

}  // namespace detail

Timer::Timer(Component* owner) : Component(owner), s_(std::make_unique<detail::TimerState>()) {}

Timer::~Timer() { stop(); }

void Timer::stop() {
  if (!s_->id) return;
  KillTimer(nullptr, s_->id);
  detail::running().erase(s_->id);
  s_->id = 0;
}

void Timer::restart() {
  stop();
  // An interval of 0 would fire at every turn of the loop: it never fires.
  if (interval_ <= 0) return;
  s_->id = SetTimer(nullptr, 0, static_cast<UINT>(interval_), detail::tick);
  if (s_->id) detail::running()[s_->id] = this;
}

}  // namespace kit
