// What every backend's timer shares: its state, the rule that only a change
// starts the countdown afresh, and a tick (Restart is the backend's).
#include "platform/ui/Timer.h"

#include "platform/ui/Forms.h"

void TTimer::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  Restart();
}

void TTimer::SetInterval(uint32_t ms) {
  if (ms == interval_) return;
  interval_ = ms;
  Restart();
}

void TTimer::Tick() {
  if (!OnTimer) return;
  Dispatch(OnTimer);
  if (Application) Application->FlushFrames();
}
