// The window timer: created disabled; enabling it (again) starts the full
// interval anew; it fires once per interval while enabled. Ticks come
// through the message loop, so a handler never runs inside another one.
#pragma once

#include <functional>
#include <memory>

#include "platform/gui/Component.h"

namespace kit {

namespace detail {
struct TimerState;
}

class Timer : public Component {
 public:
  explicit Timer(Component* owner);
  ~Timer() override;

  int nInterval() const { return interval_; }
  // Milliseconds; a running timer starts the new interval at once.
  void nInterval(int milliseconds);
  bool lEnabled() const { return enabled_; }
  void lEnabled(bool on);

  void Create() override;

  std::function<void(Timer& oSender)> OnTimer;

  // For the kit: one interval has passed.
  void kitTick();

 private:
  void restart();
  void stop();
  int interval_ = 1000;
  bool enabled_ = false;
  std::unique_ptr<detail::TimerState> s_;
};

}  // namespace kit
