#include "platform/gui/Timer.h"

#include <QTimer>

#include "platform/gui/qt/QtKit.h"

namespace kit {

namespace detail {
struct TimerState {
  QTimer timer;
};
}  // namespace detail

Timer::Timer(Component* owner) : Component(owner), s_(std::make_unique<detail::TimerState>()) {
  detail::ensureQt();
  s_->timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&s_->timer, &QTimer::timeout, &s_->timer, [this] { kitTick(); });
}

Timer::~Timer() = default;

void Timer::stop() { s_->timer.stop(); }

void Timer::restart() {
  // An interval of 0 would fire at every turn of the loop: it never fires.
  if (interval_ <= 0) {
    stop();
    return;
  }
  s_->timer.start(interval_);
}

}  // namespace kit
