// The kept band threads: every band of a round runs once, on its own thread,
// round after round; a caller who finds them taken (another thread's round,
// or a band's own call) or asks for more bands than there are threads is
// told so and nothing runs.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/raster/Bands.h"

namespace {

TEST(Bands, EveryBandRunsOnceAndATakenOrTooSmallPoolSaysSo) {
  const size_t n = BandThreads();
  ASSERT_GE(n, 1u);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::atomic<int>> runs(n);
    std::mutex m;
    std::set<std::thread::id> threads;
    ASSERT_TRUE(RunInBands(n, [&](size_t b) {
      ++runs[b];
      std::lock_guard lock(m);
      threads.insert(std::this_thread::get_id());
    }));
    for (size_t b = 0; b < n; ++b) ASSERT_EQ(runs[b], 1) << "round " << round << " band " << b;
    ASSERT_EQ(threads.size(), n);
  }
  EXPECT_FALSE(RunInBands(n + 1, [](size_t) { ADD_FAILURE() << "ran past the threads"; }));
  bool nested = true;
  ASSERT_TRUE(RunInBands(1, [&](size_t) { nested = RunInBands(1, [](size_t) {}); }));
  EXPECT_FALSE(nested);
  // Free again once the round is over.
  EXPECT_TRUE(RunInBands(1, [](size_t) {}));
}

}  // namespace
