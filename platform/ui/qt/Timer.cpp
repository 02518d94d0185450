// TTimer on a QTimer. A tick runs through the application's error wrapper and
// then shows what its handler drew: one frame per tick.
#include "platform/ui/Timer.h"

#include <QTimer>
#include <algorithm>

#include "platform/ui/Forms.h"

struct TTimer::Impl {
  QTimer timer;
};

TTimer::TTimer() : impl_(std::make_unique<Impl>()) {
  impl_->timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&impl_->timer, &QTimer::timeout, [this] { Tick(); });
  Restart();
}

TTimer::~TTimer() = default;

void TTimer::Restart() {
  impl_->timer.stop();
  if (enabled_ && interval_ > 0) {
    impl_->timer.start(static_cast<int>(std::min<uint32_t>(interval_, 0x7FFFFFFF)));
    ++countdownStarts_;
  }
}
