// The frame rectangles of the crumble, slide, zoom, Irish-cross and windmill
// effects against worked numbers, and what the strips of successive frames add
// up to on the screen, checked on a coverage mask without any drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "transition/EffectGeometry.h"

// Readable failure messages; internal so that other test files may have theirs.
static std::ostream& operator<<(std::ostream& os, const TRect& r) {
  return os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}
static std::ostream& operator<<(std::ostream& os, const TPoint& p) {
  return os << "(" << p.X << ", " << p.Y << ")";
}

namespace {

// The progress of frames 1, 2, ... of a transition on a W x H screen: each
// axis grows by 3/160 of its size until it has reached the size.
std::vector<TFrameProgress> Frames(int32_t w, int32_t h) {
  std::vector<TFrameProgress> frames;
  const int32_t sx = 3 * w / 160, sy = 3 * h / 160;
  TFrameProgress f{w, h, 0, 0, 0, 0};
  while (f.X < w || f.Y < h) {
    f.PX = f.X;
    f.PY = f.Y;
    if (f.X < w) f.X += sx;
    if (f.Y < h) f.Y += sy;
    frames.push_back(f);
  }
  return frames;
}

// Which screen pixels the copies so far have covered: a rectangle covers the
// columns between its edges whichever way they run, clipped to the screen.
class Coverage {
 public:
  Coverage(int32_t w, int32_t h) : w_(w), h_(h), cells_(static_cast<size_t>(w) * h, 0) {}
  void Add(const TRect& r) {
    const int32_t l = std::max(0, std::min(r.Left, r.Right));
    const int32_t rt = std::min(w_, std::max(r.Left, r.Right));
    const int32_t t = std::max(0, std::min(r.Top, r.Bottom));
    const int32_t b = std::min(h_, std::max(r.Top, r.Bottom));
    for (int32_t y = t; y < b; ++y)
      for (int32_t x = l; x < rt; ++x) cells_[static_cast<size_t>(y) * w_ + x] = 1;
  }
  // The first pixel where coverage and the expected region differ, or -1.
  template <class Pred>
  int64_t FirstMismatch(const Pred& expected) const {
    for (int32_t y = 0; y < h_; ++y)
      for (int32_t x = 0; x < w_; ++x)
        if ((cells_[static_cast<size_t>(y) * w_ + x] != 0) != expected(x, y))
          return static_cast<int64_t>(y) * w_ + x;
    return -1;
  }

 private:
  int32_t w_, h_;
  std::vector<uint8_t> cells_;
};

constexpr int32_t Half(int32_t v) { return v / 2; }

// ---- Crumble ---------------------------------------------------------------

TEST(CrumbleGeometry, BlockSizesAndGridExtent) {
  struct Case {
    int32_t w, h;
    TCrumbleGrid large, small;
    int32_t largeRight, largeBottom, smallRight, smallBottom;
  };
  const Case cases[] = {
      {1024, 768, {10, 102, 77}, {80, 13, 10}, 1020, 770, 1040, 800},
      {640, 480, {10, 64, 48}, {80, 8, 6}, 640, 480, 640, 480},
      {800, 600, {10, 80, 60}, {80, 10, 8}, 800, 600, 800, 640},
      {1152, 864, {10, 115, 86}, {80, 14, 11}, 1150, 860, 1120, 880},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    EXPECT_EQ(LargeCrumbleGrid(c.w, c.h), c.large);
    EXPECT_EQ(SmallCrumbleGrid(c.w, c.h), c.small);
    EXPECT_EQ(CrumbleBlock(c.large, 1, 1), (TRect{0, 0, c.large.CellWidth, c.large.CellHeight}));
    EXPECT_EQ(CrumbleBlock(c.large, 10, 10),
              (TRect{c.largeRight - c.large.CellWidth, c.largeBottom - c.large.CellHeight,
                     c.largeRight, c.largeBottom}));
    EXPECT_EQ(CrumbleBlock(c.small, 80, 80).Right, c.smallRight);
    EXPECT_EQ(CrumbleBlock(c.small, 80, 80).Bottom, c.smallBottom);
  }
}

TEST(CrumbleGeometry, BlocksTileTheGridWithoutGapsOrOverlaps) {
  const TCrumbleGrid g = LargeCrumbleGrid(1024, 768);
  Coverage cover(10 * g.CellWidth, 10 * g.CellHeight);
  int64_t area = 0;
  for (int32_t c = 1; c <= 10; ++c) {
    for (int32_t r = 1; r <= 10; ++r) {
      const TRect b = CrumbleBlock(g, c, r);
      area += int64_t{b.Right - b.Left} * (b.Bottom - b.Top);
      cover.Add(b);
    }
  }
  EXPECT_EQ(area, int64_t{1020} * 770);
  EXPECT_EQ(cover.FirstMismatch([](int32_t, int32_t) { return true; }), -1);
}

TEST(CrumbleGeometry, SmallBlocksOfTheLastRowsLieBelowAn800x600Screen) {
  const TCrumbleGrid g = SmallCrumbleGrid(800, 600);
  for (int32_t r = 76; r <= 80; ++r) EXPECT_GE(CrumbleBlock(g, 1, r).Top, 600) << "row " << r;
  EXPECT_LT(CrumbleBlock(g, 1, 75).Top, 600);
}

// ---- Slides ----------------------------------------------------------------

TEST(SlideGeometry, WorkedFramesOn1024x768) {
  struct Case {
    uint16_t effect;
    int32_t x, y;
    TRect dest, source;
  };
  const Case cases[] = {
      // First frame: the right-hand 19 columns stand at the left edge.
      {29, 19, 14, {0, 0, 19, 768}, {1005, 0, 1024, 768}},
      // Overshoot: the image stands 2 pixels right of its place.
      {29, 1026, 770, {0, 0, 1026, 768}, {-2, 0, 1024, 768}},
      {30, 19, 14, {1005, 0, 1024, 768}, {0, 0, 19, 768}},
      {30, 1026, 770, {-2, 0, 1024, 768}, {0, 0, 1026, 768}},
      {31, 19, 14, {0, 754, 1024, 768}, {0, 0, 1024, 14}},
      {31, 1026, 770, {0, -2, 1024, 768}, {0, 0, 1024, 770}},
      {32, 19, 14, {0, 0, 1024, 14}, {0, 754, 1024, 768}},
      {32, 1026, 770, {0, 0, 1024, 770}, {0, -2, 1024, 768}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "effect " << c.effect << " X " << c.x << " Y " << c.y);
    const TFrameCopy copy = SlideFrame(c.effect, TFrameProgress{1024, 768, c.x, c.y, 0, 0});
    EXPECT_EQ(copy.Dest, c.dest);
    EXPECT_EQ(copy.Source, c.source);
  }
}

TEST(SlideGeometry, EveryFrameCopiesOneToOneAndSlidesOnlyAlongItsAxis) {
  for (uint16_t effect = 29; effect <= 32; ++effect) {
    const std::vector<TFrameProgress> frames = Frames(1024, 768);
    for (size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "effect " << effect << " frame " << i + 1);
      const TFrameCopy c = SlideFrame(effect, frames[i]);
      EXPECT_EQ(c.Dest.Right - c.Dest.Left, c.Source.Right - c.Source.Left);
      EXPECT_EQ(c.Dest.Bottom - c.Dest.Top, c.Source.Bottom - c.Source.Top);
      // The leading edge of the new image is at the edge opposite to its entry.
      const bool horizontal = effect <= 30;
      const int32_t progress = horizontal ? frames[i].X : frames[i].Y;
      const int32_t extent = horizontal ? c.Dest.Right - c.Dest.Left : c.Dest.Bottom - c.Dest.Top;
      EXPECT_EQ(extent, progress);
    }
  }
}

// ---- Zooms -----------------------------------------------------------------

TEST(ZoomGeometry, WorkedSourceRectangles) {
  struct Case {
    const char* what;
    uint16_t effect;
    int32_t w, h, x, y;
    TRect source;
  };
  const Case cases[] = {
      {"33 first frame", 33, 1024, 768, 19, 14, {502, 377, 521, 391}},
      {"33 last frame", 33, 1024, 768, 1026, 770, {-1, -1, 1025, 769}},
      {"34 first frame", 34, 1024, 768, 19, 14, {9, 7, 1015, 761}},
      {"34 frame 54, mirrored left to right", 34, 1024, 768, 1026, 756, {513, 378, 511, 390}},
      {"34 frame 55, mirrored both ways", 34, 1024, 768, 1026, 770, {513, 385, 511, 383}},
      {"34 last frame, no height", 34, 1920, 1080, 1944, 1080, {972, 540, 948, 540}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TFrameCopy copy = ZoomFrame(c.effect, TFrameProgress{c.w, c.h, c.x, c.y, 0, 0});
    EXPECT_EQ(copy.Source, c.source);
    EXPECT_EQ(copy.Dest, (TRect{0, 0, c.w, c.h}));
  }
}

TEST(ZoomGeometry, FrameNumbersOfTheWorkedRectangles) {
  // The worked frames are where the painter's progress puts them.
  const std::vector<TFrameProgress> f = Frames(1024, 768);
  ASSERT_EQ(f.size(), 55u);
  EXPECT_EQ(ZoomFrame(34, f[53]).Source, (TRect{513, 378, 511, 390}));
  EXPECT_EQ(ZoomFrame(34, f[54]).Source, (TRect{513, 385, 511, 383}));
  EXPECT_EQ(ZoomFrame(33, f[54]).Source, (TRect{-1, -1, 1025, 769}));
  const std::vector<TFrameProgress> hd = Frames(1920, 1080);
  ASSERT_EQ(hd.size(), 54u);
  EXPECT_EQ(ZoomFrame(34, hd.back()).Source, (TRect{972, 540, 948, 540}));
}

// ---- Irish crosses ---------------------------------------------------------

TEST(IrishCrossGeometry, FirstFrameOn1024x768) {
  const TFrameProgress first{1024, 768, 19, 14, 0, 0};
  struct Case {
    uint16_t effect;
    std::function<bool(int32_t, int32_t)> shown;
  };
  const Case cases[] = {
      // Four corner rectangles of 9 x 7 pixels.
      {5, [](int32_t x, int32_t y) { return (x < 9 || x >= 1015) && (y < 7 || y >= 761); }},
      // Vertical bar over columns 502 to 520, horizontal bar over rows 377 to 390.
      {6, [](int32_t x, int32_t y) { return (x >= 502 && x <= 520) || (y >= 377 && y <= 390); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "effect " << c.effect);
    Coverage cover(1024, 768);
    for (const TRect& r : IrishCrossStrips(c.effect, first)) cover.Add(r);
    EXPECT_EQ(cover.FirstMismatch(c.shown), -1);
  }
}

TEST(IrishCrossGeometry, StripsOfAllFramesSoFarGiveExactlyTheCross) {
  struct Size {
    int32_t w, h;
  };
  // Landscape, portrait, and odd sizes where halving loses a pixel.
  const Size sizes[] = {{320, 240}, {240, 320}, {333, 211}, {211, 333}};
  for (const Size s : sizes) {
    for (uint16_t effect : {uint16_t{5}, uint16_t{6}}) {
      Coverage cover(s.w, s.h);
      const std::vector<TFrameProgress> frames = Frames(s.w, s.h);
      for (size_t i = 0; i < frames.size(); ++i) {
        const TFrameProgress& f = frames[i];
        // Frames whose progress has run past the screen are covered by the
        // painter's final copy; what the strips do there is not the cross.
        if (f.X > s.w || f.Y > s.h) break;
        for (const TRect& r : IrishCrossStrips(effect, f)) cover.Add(r);
        const int32_t hx = Half(f.X), hy = Half(f.Y), W = s.w, H = s.h;
        const int64_t bad = effect == 5 ? cover.FirstMismatch([&](int32_t x, int32_t y) {
          return (x < hx || x >= W - hx) && (y < hy || y >= H - hy);
        })
                                        : cover.FirstMismatch([&](int32_t x, int32_t y) {
                                            return (Half(W - f.X) <= x && x < Half(W + f.X)) ||
                                                   (Half(H - f.Y) <= y && y < Half(H + f.Y));
                                          });
        ASSERT_EQ(bad, -1) << s.w << " x " << s.h << " effect " << effect << " frame " << i + 1
                           << " pixel " << bad % s.w << ", " << bad / s.w;
      }
    }
  }
}

TEST(IrishCrossGeometry, ColumnStripsAreEmptyOnceTheHorizontalProgressHasStopped) {
  // Frame 55 on 1024 x 768: X stays at 1026, Y still grows.
  const TFrameProgress f{1024, 768, 1026, 770, 1026, 756};
  const auto closing = IrishCrossStrips(5, f);
  for (size_t i : {0u, 2u, 4u, 6u}) EXPECT_EQ(closing[i].Left, closing[i].Right) << i + 1;
  for (size_t i : {1u, 3u, 5u, 7u}) EXPECT_NE(closing[i].Top, closing[i].Bottom) << i + 1;
  const auto opening = IrishCrossStrips(6, f);
  for (size_t i : {0u, 1u, 2u, 6u}) EXPECT_EQ(opening[i].Left, opening[i].Right) << i + 1;
  for (size_t i : {3u, 4u, 5u, 7u}) EXPECT_NE(opening[i].Top, opening[i].Bottom) << i + 1;
}

// ---- Windmill --------------------------------------------------------------

TEST(WindmillGeometry, Level1FirstFrameOn1024x768) {
  const TPoint cell = WindmillCellOrigin(1024, 768, 1, 1, 1);
  EXPECT_EQ(cell, (TPoint{0, 0}));
  const auto strips = WindmillStrips(TFrameProgress{1024, 768, 19, 14, 0, 0}, 1, cell.X, cell.Y);
  const TRect expected[4] = {
      {0, 0, 9, 384}, {512, 0, 1024, 7}, {1015, 384, 1024, 768}, {0, 761, 512, 768}};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(strips[i], expected[i]) << "strip " << i + 1;
}

TEST(WindmillGeometry, Level4CellsAndFirstFrameStripWidths) {
  // Cells of 128 x 96, the top-left one at the corner.
  EXPECT_EQ(WindmillCellOrigin(1024, 768, 8, 1, 1), (TPoint{896, 672}));
  EXPECT_EQ(WindmillCellOrigin(1024, 768, 8, 8, 8), (TPoint{0, 0}));
  // Quarters of 64 x 48: a finished frame's strips span whole quarters.
  const auto full = WindmillStrips(TFrameProgress{1024, 768, 1024, 768, 0, 0}, 8, 0, 0);
  EXPECT_EQ(full[0], (TRect{0, 0, 64, 48}));
  EXPECT_EQ(full[1], (TRect{64, 0, 128, 48}));
  EXPECT_EQ(full[2], (TRect{64, 48, 128, 96}));
  EXPECT_EQ(full[3], (TRect{0, 48, 64, 96}));
  // First frame: column strips 1 pixel wide (19 div 16), row strips empty (14 div 16).
  const auto first = WindmillStrips(TFrameProgress{1024, 768, 19, 14, 0, 0}, 8, 896, 672);
  EXPECT_EQ(first[0], (TRect{896, 672, 897, 720}));
  EXPECT_EQ(first[2], (TRect{1023, 720, 1024, 768}));
  EXPECT_EQ(first[1].Top, first[1].Bottom);
  EXPECT_EQ(first[3].Top, first[3].Bottom);
}

TEST(WindmillGeometry, GridIsAlignedWithTheBottomRightCorner) {
  struct Case {
    int32_t w, h, m;
    TPoint topLeftCell;
  };
  const Case cases[] = {
      {1366, 768, 8, {6, 0}},  // cells 170 wide from column 6
      {1366, 768, 4, {2, 0}},
      {1024, 770, 8, {0, 2}},
      {1024, 768, 2, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " m " << c.m);
    EXPECT_EQ(WindmillCellOrigin(c.w, c.h, c.m, c.m, c.m), c.topLeftCell);
    EXPECT_EQ(WindmillCellOrigin(c.w, c.h, c.m, 1, 1), (TPoint{c.w - c.w / c.m, c.h - c.h / c.m}));
  }
  EXPECT_EQ(WindmillCellOrigin(1366, 768, 8, 7, 1).X - WindmillCellOrigin(1366, 768, 8, 8, 1).X,
            170);
}

TEST(WindmillGeometry, AllQuartersFillInStep) {
  struct Size {
    int32_t w, h;
  };
  const Size sizes[] = {{320, 240}, {341, 256}};
  for (const Size s : sizes) {
    for (int32_t m : {1, 2, 4, 8}) {
      Coverage cover(s.w, s.h);
      const int32_t cw = s.w / m, ch = s.h / m, qw = s.w / (2 * m), qh = s.h / (2 * m);
      const std::vector<TFrameProgress> frames = Frames(s.w, s.h);
      for (size_t n = 0; n < frames.size(); ++n) {
        const TFrameProgress& f = frames[n];
        if (f.X > s.w || f.Y > s.h) break;
        for (int32_t i = 1; i <= m; ++i)
          for (int32_t j = 1; j <= m; ++j) {
            const TPoint o = WindmillCellOrigin(s.w, s.h, m, i, j);
            for (const TRect& r : WindmillStrips(f, m, o.X, o.Y)) cover.Add(r);
          }
        const int32_t fx = f.X / (2 * m), fy = f.Y / (2 * m);
        const int32_t left = s.w - m * cw, top = s.h - m * ch;
        const int64_t bad = cover.FirstMismatch([&](int32_t x, int32_t y) {
          if (x < left || y < top) return false;
          const int32_t u = (x - left) % cw, v = (y - top) % ch;
          return (u < fx && v < qh) ||         // top-left, from the left
                 (u >= qw && v < fy) ||        // top-right, from the top
                 (u >= cw - fx && v >= qh) ||  // bottom-right, from the right
                 (u < qw && v >= ch - fy);     // bottom-left, from the bottom
        });
        ASSERT_EQ(bad, -1) << s.w << " x " << s.h << " m " << m << " frame " << n + 1 << " pixel "
                           << bad % s.w << ", " << bad / s.w;
      }
    }
  }
}

}  // namespace
