// TTimer: ticks every Interval ms while Enabled; an Interval of 0 never ticks.
// Enabling, or changing the interval, restarts the countdown. Tests call Tick()
// instead of waiting.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

class TTimer {
 public:
  TTimer();
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t ms);

  std::function<void()> OnTimer;
  // Runs OnTimer as a tick would (through the application's error wrapper).
  void Tick();

 private:
  void Restart();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool enabled_ = true;
  uint32_t interval_ = 1000;
};
