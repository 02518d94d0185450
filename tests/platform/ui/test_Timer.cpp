// The timer's countdown: it starts afresh when the timer goes from off to on
// or its interval changes, and at no other assignment, so a caller that
// re-asserts the state it already has never holds the next tick back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Timer.h"

namespace {

struct Step {
  const char* what;
  std::function<void(TTimer&)> apply;
  bool restarts;
};

TEST(Timer, TheCountdownRestartsOnlyOnARealChange) {
  const std::vector<Step> steps = {
      {"same interval again", [](TTimer& t) { t.SetInterval(2000); }, false},
      {"enabled again", [](TTimer& t) { t.SetEnabled(true); }, false},
      {"a new interval", [](TTimer& t) { t.SetInterval(3000); }, true},
      {"off", [](TTimer& t) { t.SetEnabled(false); }, false},
      {"off again", [](TTimer& t) { t.SetEnabled(false); }, false},
      {"a new interval while off", [](TTimer& t) { t.SetInterval(2000); }, false},
      {"off to on", [](TTimer& t) { t.SetEnabled(true); }, true},
      {"interval 0 stops it", [](TTimer& t) { t.SetInterval(0); }, false},
      {"enabled with interval 0", [](TTimer& t) { t.SetEnabled(true); }, false},
      {"from 0 to an interval", [](TTimer& t) { t.SetInterval(2000); }, true},
      {"a tick", [](TTimer& t) { t.Tick(); }, false},
  };
  TTimer t;
  t.SetEnabled(true);
  t.SetInterval(2000);
  for (const Step& s : steps) {
    const uint64_t before = t.CountdownStarts();
    s.apply(t);
    EXPECT_EQ(t.CountdownStarts() - before, s.restarts ? 1u : 0u) << s.what;
  }
  EXPECT_TRUE(t.Enabled());
  EXPECT_EQ(t.Interval(), 2000u);
}

}  // namespace
