// The monitor list from the two reports: which one wins, mirrored and odd
// monitors, the primary, and the rectangles a screen saver covers in black.
#include <gtest/gtest.h>

#include "platform/ui/Monitors.h"

namespace {

// Takes a corner and a size, while TRect holds edges: M(1024, 0, 800, 600) becomes TRect{1024, 0,
// 1824, 600}. The tables below mix both forms, so numbers can't be copied from one to the other.
TMonitor M(int l, int t, int w, int h, bool primary = false) {
  return TMonitor{TRect{l, t, l + w, t + h}, primary};
}

// The tables fill the fields by position, so their order matters. An empty `screen` clips nothing:
// the case with TRect{} keeps both monitors at full size.
struct Case {
  const char* what;
  std::vector<TMonitor> randr, xinerama;
  TRect screen;
  std::vector<TMonitor> expected;
  std::vector<TRect> covers;
};

// The clipping case traced against `wide`: the first monitor has no width and the one at 5000
// starts past 2048, so both go. M(1000, 0, 2000, 768) would end at 3000 and is cut to 2048, width
// 1048. The first monitor left then becomes the primary.
TEST(Monitors, ChosenFromTheReports) {
  const TRect wide{0, 0, 2048, 768};
  const Case cases[] = {
      {"a nested server: RandR one screen, Xinerama two heads",
       {M(0, 0, 1024, 768, true)},
       {M(0, 0, 1024, 768), M(1024, 0, 1024, 768)},
       wide,
       {M(0, 0, 1024, 768, true), M(1024, 0, 1024, 768)},
       {TRect{1024, 0, 2048, 768}}},
      {"RandR wins a tie and names the primary right of the other",
       {M(0, 0, 1024, 768), M(1024, 0, 1024, 768, true)},
       {M(0, 0, 1024, 768), M(1024, 0, 1024, 768)},
       wide,
       {M(0, 0, 1024, 768), M(1024, 0, 1024, 768, true)},
       {TRect{0, 0, 1024, 768}}},
      {"no primary marked: the first is",
       {M(0, 0, 800, 600), M(800, 0, 1024, 768)},
       {},
       TRect{},
       {M(0, 0, 800, 600, true), M(800, 0, 1024, 768)},
       {TRect{800, 0, 1824, 768}}},
      {"mirrored monitors count once, keeping the primary mark",
       {M(0, 0, 1920, 1080), M(0, 0, 1920, 1080, true)},
       {},
       TRect{0, 0, 1920, 1080},
       {M(0, 0, 1920, 1080, true)},
       {}},
      {"a smaller mirror inside the primary is not covered",
       {M(0, 0, 1920, 1080, true), M(0, 0, 1280, 1024)},
       {},
       TRect{0, 0, 1920, 1080},
       {M(0, 0, 1920, 1080, true), M(0, 0, 1280, 1024)},
       {}},
      {"a 1x1 monitor and a 16384-wide one",
       {M(0, 0, 16384, 2160, true), M(16384, 0, 1, 1)},
       {},
       TRect{0, 0, 16385, 2160},
       {M(0, 0, 16384, 2160, true), M(16384, 0, 1, 1)},
       {TRect{16384, 0, 16385, 1}}},
      {"empty and off-screen monitors are dropped, a monitor past the edge clipped",
       {M(0, 0, 0, 768), M(5000, 0, 800, 600), M(0, 0, 1024, 768), M(1000, 0, 2000, 768)},
       {},
       wide,
       {M(0, 0, 1024, 768, true), M(1000, 0, 1048, 768)},
       {TRect{1000, 0, 2048, 768}}},
      {"nothing reported", {}, {}, wide, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list just chosen goes on to CoverRects, not c.expected, so a wrong choice can fail both
    // checks.
    const std::vector<TMonitor> got = ChooseMonitors(c.randr, c.xinerama, c.screen);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(CoverRects(got), c.covers);
  }
}

// The bounds shown on pick the monitor left out, and when they equal none the primary is left out.
// Covering depends on which one is shown: the small mirror vanishes inside the primary, but the
// primary sticks out round the small one and is covered whole.
TEST(Monitors, TheMonitorTheShowWasPutOnIsLeftUncovered) {
  const std::vector<TMonitor> two{M(0, 0, 1024, 768, true), M(1024, 0, 800, 600)};
  const std::vector<TMonitor> mirror{M(0, 0, 1920, 1080, true), M(0, 0, 1280, 1024)};
  struct PlacedCase {
    const char* what;
    std::vector<TMonitor> monitors;
    TRect shown;
    std::vector<TRect> covers;
  };
  const PlacedCase cases[] = {
      {"on the primary", two, TRect{0, 0, 1024, 768}, {TRect{1024, 0, 1824, 600}}},
      {"on the second: the primary is covered",
       two,
       TRect{1024, 0, 1824, 600},
       {TRect{0, 0, 1024, 768}}},
      {"on no monitor (a window not yet placed)",
       two,
       TRect{10, 10, 50, 50},
       {TRect{1024, 0, 1824, 600}}},
      {"on a smaller mirror, the primary round it is covered",
       mirror,
       TRect{0, 0, 1280, 1024},
       {TRect{0, 0, 1920, 1080}}},
  };
  for (const PlacedCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CoverRects(c.monitors, c.shown), c.covers);
  }
}

TEST(Monitors, PrimaryBoundsFallBackToTheScreen) {
  const TRect screen{0, 0, 640, 480};
  EXPECT_EQ(PrimaryMonitorBounds({}, screen), screen);
  // The marked monitor wins though it is second. The parentheses round the expected TRect keep the
  // macro from splitting it at its commas.
  EXPECT_EQ(PrimaryMonitorBounds({M(0, 0, 100, 100), M(100, 0, 50, 50, true)}, screen),
            (TRect{100, 0, 150, 50}));
}

}  // namespace
