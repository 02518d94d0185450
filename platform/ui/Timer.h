// TTimer: ticks every Interval ms while Enabled; an Interval of 0 never ticks.
// The countdown starts afresh only when the timer goes from off to on or its
// interval changes: assigning the value it already has changes nothing, so a
// caller that re-asserts its state does not hold the next tick back. Tests
// call Tick() instead of waiting.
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
  // How often the countdown has started afresh: the tests' view of a wait
  // that they never sit out.
  uint64_t CountdownStarts() const { return countdownStarts_; }

 private:
  void Restart();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool enabled_ = true;
  uint32_t interval_ = 1000;
  uint64_t countdownStarts_ = 0;
};
