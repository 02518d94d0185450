// The scope guard runs its step on every way out, and never lets a second
// failure replace the first.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/os/ScopeExit.h"

namespace {

TEST(ScopeExit, RunsOnReturnAndOnExceptionAndKeepsTheFirstFailure) {
  int runs = 0;
  {
    const TScopeExit step([&] { ++runs; });
  }
  EXPECT_EQ(runs, 1);
  try {
    const TScopeExit step([&] { ++runs; });
    throw std::runtime_error("body");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "body");
  }
  EXPECT_EQ(runs, 2);
  // A step that fails after a body that went well is reported...
  EXPECT_THROW({ const TScopeExit step([] { throw std::logic_error("step"); }); },
               std::logic_error);
  // ...but not over the body's own failure.
  try {
    const TScopeExit step([] { throw std::logic_error("step"); });
    throw std::runtime_error("body");
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "body");
  }
}

}  // namespace
