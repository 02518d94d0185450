// TTimer on the system's timers of the hidden window. A tick runs through
// the application's error wrapper and then shows what its handler drew: one
// frame per tick.
#include "platform/ui/Timer.h"

#include <windows.h>

#include <algorithm>
#include <map>

#include "platform/ui/Forms.h"
#include "platform/ui/win32/Win32Support.h"

namespace {
// A tick still queued for a timer that has gone finds nothing here.
std::map<UINT_PTR, TTimer*>& Timers() {
  static std::map<UINT_PTR, TTimer*> timers;
  return timers;
}
UINT_PTR g_nextId = 1;
}  // namespace

struct TTimer::Impl {
  UINT_PTR id = 0;
  bool running = false;
};

TTimer::TTimer() : impl_(std::make_unique<Impl>()) {
  impl_->id = g_nextId++;
  Timers()[impl_->id] = this;
  Restart();
}

TTimer::~TTimer() {
  if (impl_->running) KillTimer(ui_win32::HubWindow(), impl_->id);
  Timers().erase(impl_->id);
}

void TTimer::Restart() {
  const HWND hub = ui_win32::HubWindow();
  if (impl_->running) KillTimer(hub, impl_->id);
  impl_->running = false;
  if (enabled_ && interval_ > 0) {
    impl_->running =
        SetTimer(hub, impl_->id, std::min<uint32_t>(interval_, 0x7FFFFFFF), nullptr) != 0;
    ++countdownStarts_;
  }
}

LRESULT ui_win32::TimerMessage(WPARAM id) {
  const auto it = Timers().find(id);
  if (it != Timers().end() && it->second->Enabled()) it->second->Tick();
  return 0;
}
