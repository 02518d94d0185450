// The crumble, slide, zoom, Irish-cross and windmill effects played through
// the real transition window onto a screen bitmap: frame counts, the copies of
// a frame, what the screen shows after chosen frames, and the end state.
// Frames are driven by calling the timer handler; nothing waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/os/Runtime.h"
#include "platform/raster/Bitmap.h"
#include "platform/ui/Graphics.h"
#include "support_Transition.h"
#include "transition/EffectGeometry.h"
#include "transition/ShowTarget.h"
#include "transition/TransitionWindow.h"

static std::ostream& operator<<(std::ostream& os, const TRect& r) {
  return os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace {

// What the screen showed before the transition: black, which no pattern pixel is.
constexpr TPixel kOld = 0xFF000000u;

// The show window as the effects see it: a screen-sized bitmap.
class EffectsScreen final : public TShowTarget, public TCanvasOwner {
 public:
  EffectsScreen(int32_t w, int32_t h) : surface(w, h, kOld) {}
  TCanvas& FrameCanvas() override { return canvas; }
  bool FileNameChecked() const override { return false; }
  TBitmap& CanvasBitmap() override { return surface; }

  TBitmap surface;
  TCanvas canvas{*this};
};

using CopyLog = std::vector<std::pair<TRect, TRect>>;

// One transition of a screen-sized pattern picture, fitted one to one, so
// that BronImage is the pattern and every new pixel differs from kOld.
class EffectRun {
 public:
  EffectRun(int32_t w, int32_t h) : w_(w), h_(h), form_(MakeTransitionWindow(w, h)), screen_(w, h) {
    SetPatternPicture(picture_, w, h);
    form_->OnCopy = [this](const TRect& d, const TRect& s) { copies_.back().emplace_back(d, s); };
  }

  // ShowPicture. It paints the first frame itself, whose copies are frame
  // 1's; those of effect 24, which it plays whole, are frame 0's.
  void Start(uint16_t effect) {
    copies_.assign(effect == 24 ? 1 : 2, {});
    form_->ShowPicture(screen_, picture_, effect, false, true);
    firstPending_ = effect != 24;
  }
  // The next frame: the one ShowPicture painted, then one timer tick each;
  // true while the transition goes on.
  bool Tick() {
    if (!std::exchange(firstPending_, false)) {
      copies_.emplace_back();
      form_->FotoOverloopTimerTimer();
    }
    return screen_.TransitionRunning;
  }
  // Frames to the end (at most 1000), calling after(n) behind frame n.
  int PlayToEnd(const std::function<void(int)>& after = {}) {
    int n = 0;
    while ((screen_.TransitionRunning || firstPending_) && n < 1000) {
      Tick();
      ++n;
      if (after) after(n);
    }
    return n;
  }

  const TBitmap& Screen() const { return screen_.surface; }
  const TBitmap& Bron() { return form_->BronImage.Canvas().Bitmap(); }
  const CopyLog& Copies(int frame) const { return copies_.at(static_cast<size_t>(frame)); }
  bool Running() const { return screen_.TransitionRunning; }
  bool TimerOn() const { return form_->FotoOverloopTimer.Enabled(); }
  int32_t W() const { return w_; }
  int32_t H() const { return h_; }

 private:
  int32_t w_, h_;
  std::unique_ptr<TFotoOverloopForm> form_;
  EffectsScreen screen_;
  TImage picture_;
  std::vector<CopyLog> copies_;
  bool firstPending_ = false;  // frame 1, painted by Start, not yet taken by Tick
};

// The first pixel where the screen differs from what the predicate expects
// ("new" pixels equal BronImage, the others still show kOld), or -1.
template <class Pred>
int64_t FirstMismatch(const TBitmap& screen, const TBitmap& bron, const Pred& isNew) {
  for (int32_t y = 0; y < screen.Height(); ++y)
    for (int32_t x = 0; x < screen.Width(); ++x)
      if (screen.Pixel(x, y) != (isNew(x, y) ? bron.Pixel(x, y) : kOld))
        return static_cast<int64_t>(y) * screen.Width() + x;
  return -1;
}

// ---- End state -------------------------------------------------------------

TEST(EffectsEndState, LastFrameLeavesTheWholeNewImage) {
  struct Size {
    int32_t w, h;
    int frames;
  };
  const Size sizes[] = {{1024, 768, 55}, {1366, 768, 55}};
  const uint16_t effects[] = {5, 6, 19, 20, 21, 22, 23, 29, 30, 31, 32, 33};
  for (const Size s : sizes) {
    for (uint16_t effect : effects) {
      SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << " effect " << effect);
      SetRandSeed(effect);
      EffectRun run(s.w, s.h);
      run.Start(effect);
      ASSERT_TRUE(run.Running());
      const int frames = run.PlayToEnd();
      EXPECT_EQ(frames, effect == 23 ? 101 : s.frames);
      EXPECT_FALSE(run.Running());
      EXPECT_FALSE(run.TimerOn());
      EXPECT_TRUE(SameBitmap(run.Screen(), run.Bron()));
      // The last copy is the whole image, in place.
      const TRect whole{0, 0, s.w, s.h};
      EXPECT_EQ(run.Copies(frames).back(), std::make_pair(whole, whole));
    }
  }
}

// ---- Crumble ---------------------------------------------------------------

TEST(CrumbleEffect, LargeBlocksShowOnePerFrameEachExactlyOnce) {
  SetRandSeed(2024);
  EffectRun run(1024, 768);
  const TCrumbleGrid g = LargeCrumbleGrid(1024, 768);
  std::set<std::pair<int32_t, int32_t>> shown;
  run.Start(23);
  const int frames = run.PlayToEnd([&](int n) {
    const CopyLog& log = run.Copies(n);
    ASSERT_EQ(log.size(), 2u) << "frame " << n;
    if (n > 100) {
      // No block is left: the last one is copied again, then the whole image.
      EXPECT_EQ(log[0], run.Copies(100)[1]);
      EXPECT_EQ(log[1], std::make_pair(TRect{0, 0, 1024, 768}, TRect{0, 0, 1024, 768}));
      return;
    }
    // The block is drawn, then drawn again by the common copy.
    EXPECT_EQ(log[0], log[1]);
    EXPECT_EQ(log[0].first, log[0].second);
    const TRect b = log[0].first;
    const int32_t c = b.Left / g.CellWidth + 1, r = b.Top / g.CellHeight + 1;
    EXPECT_EQ(b, CrumbleBlock(g, c, r)) << "frame " << n;
    EXPECT_TRUE(shown.insert({c, r}).second) << "block " << c << ", " << r << " again";
    if (n == 1 || n == 100) {
      // The screen shows exactly the blocks so far.
      const int64_t bad = FirstMismatch(run.Screen(), run.Bron(), [&](int32_t x, int32_t y) {
        const int32_t bc = x / g.CellWidth + 1, br = y / g.CellHeight + 1;
        return bc <= 10 && br <= 10 && shown.count({bc, br}) > 0;
      });
      EXPECT_EQ(bad, -1) << "frame " << n;
    }
  });
  EXPECT_EQ(frames, 101);
  EXPECT_EQ(shown.size(), 100u);
  EXPECT_TRUE(SameBitmap(run.Screen(), run.Bron()));
}

TEST(CrumbleEffect, ADrawOfTheLastEntryTakesItAndLosesNothing) {
  // A seed whose first draw from 100 is the last entry, found by trying.
  uint32_t seed = 0;
  for (;; ++seed) {
    ASSERT_LT(seed, 100000u);
    SetRandSeed(seed);
    if (Random(100) == 99) break;
  }
  SetRandSeed(seed);
  EffectRun run(640, 480);
  const TCrumbleGrid g = LargeCrumbleGrid(640, 480);
  run.Start(23);
  std::set<std::pair<int32_t, int32_t>> shown;
  run.PlayToEnd([&](int n) {
    if (n > 100) return;
    const TRect b = run.Copies(n)[0].first;
    shown.insert({b.Left / g.CellWidth + 1, b.Top / g.CellHeight + 1});
    // Entry 100 is column 10, row 10.
    if (n == 1) {
      EXPECT_EQ(b, CrumbleBlock(g, 10, 10));
    }
  });
  EXPECT_EQ(shown.size(), 100u);
}

TEST(CrumbleEffect, SmallBlocksAllShowInsideShowPicture) {
  struct Size {
    int32_t w, h;
  };
  // Screens where the grid fits, overshoots below, or falls short at the right.
  const Size sizes[] = {{1024, 768}, {640, 480}, {800, 600}, {1152, 864}, {1366, 768}, {1600, 900}};
  for (const Size s : sizes) {
    SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
    SetRandSeed(7);
    EffectRun run(s.w, s.h);
    run.Start(24);
    EXPECT_FALSE(run.Running());
    EXPECT_FALSE(run.TimerOn());
    EXPECT_TRUE(SameBitmap(run.Screen(), run.Bron()));

    const CopyLog& log = run.Copies(0);
    ASSERT_EQ(log.size(), 6401u);
    const TRect whole{0, 0, s.w, s.h};
    EXPECT_EQ(log.back(), std::make_pair(whole, whole));
    const TCrumbleGrid g = SmallCrumbleGrid(s.w, s.h);
    std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> expected, got;
    for (int32_t c = 1; c <= 80; ++c)
      for (int32_t r = 1; r <= 80; ++r) {
        const TRect b = CrumbleBlock(g, c, r);
        expected.insert({b.Left, b.Top, b.Right, b.Bottom});
      }
    for (size_t i = 0; i + 1 < log.size(); ++i) {
      EXPECT_EQ(log[i].first, log[i].second);
      got.insert({log[i].first.Left, log[i].first.Top, log[i].first.Right, log[i].first.Bottom});
    }
    EXPECT_EQ(got, expected);
  }
}

TEST(CrumbleEffect, StepWithNothingLeftCompletesTheProgressAndDrawsNothing) {
  auto form = MakeTransitionWindow(1024, 768);
  EffectsScreen screen(1024, 768);
  form->TargetForm = &screen;
  int copies = 0;
  form->OnCopy = [&](const TRect&, const TRect&) { ++copies; };
  form->CellCount = 0;
  form->ProgressX = 19;
  form->ProgressY = 14;
  form->DoeRangeLarge();
  EXPECT_EQ(form->ProgressX, 1024);
  EXPECT_EQ(form->ProgressY, 768);
  form->DoeRangeSmall();
  EXPECT_EQ(copies, 0);
}

TEST(CrumbleEffect, ACountBeyondTheLargeListNeverReadsPastIt) {
  // A count left from the small grid must not send the large step past its table.
  auto form = MakeTransitionWindow(1024, 768);
  EffectsScreen screen(1024, 768);
  form->TargetForm = &screen;
  form->InitRangeLarge();
  form->CellCount = 6400;
  SetRandSeed(3);
  form->DoeRangeLarge();
  EXPECT_EQ(form->CellCount, 99);
  const TCrumbleGrid g = LargeCrumbleGrid(1024, 768);
  const TRect b = form->DestRect;
  EXPECT_EQ(b, CrumbleBlock(g, b.Left / g.CellWidth + 1, b.Top / g.CellHeight + 1));
  EXPECT_LE(b.Right, 10 * g.CellWidth);
  EXPECT_LE(b.Bottom, 10 * g.CellHeight);
}

TEST(CrumbleEffect, FillingListsTheBlocksColumnByColumn) {
  auto form = MakeTransitionWindow();
  form->InitRangeLarge();
  EXPECT_EQ(form->CellCount, 100);
  const std::pair<size_t, std::pair<uint16_t, uint16_t>> large[] = {
      {1, {1, 1}}, {2, {1, 2}}, {10, {1, 10}}, {11, {2, 1}}, {100, {10, 10}}};
  for (const auto& [k, cell] : large) {
    EXPECT_EQ(form->LargeCells[k].Column, cell.first) << k;
    EXPECT_EQ(form->LargeCells[k].Row, cell.second) << k;
  }
  form->InitRangeSmall();
  EXPECT_EQ(form->CellCount, 6400);
  const std::pair<size_t, std::pair<uint16_t, uint16_t>> small[] = {
      {1, {1, 1}}, {80, {1, 80}}, {81, {2, 1}}, {6400, {80, 80}}};
  for (const auto& [k, cell] : small) {
    EXPECT_EQ(form->SmallCells[k].Column, cell.first) << k;
    EXPECT_EQ(form->SmallCells[k].Row, cell.second) << k;
  }
}

// ---- Slides ----------------------------------------------------------------

TEST(SlideEffect, FirstFrameAndOvershootOf29) {
  EffectRun run(1024, 768);
  run.Start(29);
  run.Tick();
  // Columns 1005 to 1023 of the new image in columns 0 to 18, full height.
  for (int32_t y : {0, 383, 767}) {
    for (int32_t x = 0; x < 19; ++x)
      ASSERT_EQ(run.Screen().Pixel(x, y), run.Bron().Pixel(1005 + x, y));
    EXPECT_EQ(run.Screen().Pixel(19, y), kOld);
  }
  TBitmap before;
  for (int n = 2; n <= 54; ++n) {
    if (n == 54) before = run.Screen();
    ASSERT_TRUE(run.Tick());
  }
  // Frame 54: the image stands 2 pixels right of its place; the two columns
  // with no source keep what they showed.
  EXPECT_EQ(run.Copies(54).back(), std::make_pair(TRect{0, 0, 1026, 768}, TRect{-2, 0, 1024, 768}));
  for (int32_t y = 0; y < 768; y += 97) {
    EXPECT_EQ(run.Screen().Pixel(0, y), before.Pixel(0, y));
    EXPECT_EQ(run.Screen().Pixel(1, y), before.Pixel(1, y));
    for (int32_t x = 2; x < 1024; ++x)
      ASSERT_EQ(run.Screen().Pixel(x, y), run.Bron().Pixel(x - 2, y));
  }
  EXPECT_FALSE(run.Tick());
  EXPECT_TRUE(SameBitmap(run.Screen(), run.Bron()));
}

TEST(SlideEffect, EachFrameIsOneCopyOfTheSlideRectangles) {
  for (uint16_t effect = 29; effect <= 32; ++effect) {
    EffectRun run(1024, 768);
    run.Start(effect);
    run.Tick();
    const TFrameCopy first = SlideFrame(effect, TFrameProgress{1024, 768, 19, 14, 0, 0});
    ASSERT_EQ(run.Copies(1).size(), 1u) << effect;
    EXPECT_EQ(run.Copies(1)[0], std::make_pair(first.Dest, first.Source)) << effect;
  }
}

// ---- Zooms -----------------------------------------------------------------

TEST(ZoomEffect, ZoomOutStretchesTheCentreThenEndsWithTheWholeImage) {
  EffectRun run(1024, 768);
  run.Start(33);
  const TRect screen{0, 0, 1024, 768};
  const int frames = run.PlayToEnd();
  ASSERT_EQ(frames, 55);
  EXPECT_EQ(run.Copies(1), (CopyLog{{screen, TRect{502, 377, 521, 391}}}));
  EXPECT_EQ(run.Copies(55), (CopyLog{{screen, TRect{-1, -1, 1025, 769}}, {screen, screen}}));
}

TEST(ZoomEffect, ZoomInMirrorsInItsLastFramesAndStaysThere) {
  EffectRun run(1024, 768);
  run.Start(34);
  const TRect screen{0, 0, 1024, 768};
  bool checked54 = false;
  const int frames = run.PlayToEnd([&](int n) {
    if (n == 1) {
      EXPECT_EQ(run.Copies(1), (CopyLog{{screen, TRect{9, 7, 1015, 761}}}));
    }
    if (n != 54) return;
    // Frame 54: source (513, 378, 511, 390), reversed left to right: the left
    // half shows column 512, the right half column 511, over 12 source rows.
    EXPECT_EQ(run.Copies(54), (CopyLog{{screen, TRect{513, 378, 511, 390}}}));
    for (int32_t y = 0; y < 768; y += 61) {
      const int32_t row = 378 + (2 * y + 1) * 12 / (2 * 768);
      EXPECT_EQ(run.Screen().Pixel(0, y), run.Bron().Pixel(512, row)) << y;
      EXPECT_EQ(run.Screen().Pixel(511, y), run.Bron().Pixel(512, row)) << y;
      EXPECT_EQ(run.Screen().Pixel(512, y), run.Bron().Pixel(511, row)) << y;
      EXPECT_EQ(run.Screen().Pixel(1023, y), run.Bron().Pixel(511, row)) << y;
    }
    checked54 = true;
  });
  ASSERT_EQ(frames, 55);
  EXPECT_TRUE(checked54);
  // The last frame is the zoom copy alone: no whole-image copy follows.
  EXPECT_EQ(run.Copies(55), (CopyLog{{screen, TRect{513, 385, 511, 383}}}));
  EXPECT_FALSE(run.Running());
  // The 2 x 2 centre pixels, mirrored both ways, fill the screen.
  const int64_t bad = [&]() -> int64_t {
    for (int32_t y = 0; y < 768; ++y)
      for (int32_t x = 0; x < 1024; ++x)
        if (run.Screen().Pixel(x, y) != run.Bron().Pixel(x < 512 ? 512 : 511, y < 384 ? 384 : 383))
          return int64_t{y} * 1024 + x;
    return -1;
  }();
  EXPECT_EQ(bad, -1);
}

TEST(ZoomEffect, ZoomInWithASourceOfNoHeightDrawsNothing) {
  // 540 rows step by 10 and end exactly at 540: the last source is
  // (513, 270, 511, 270), without height.
  EffectRun run(1024, 540);
  run.Start(34);
  TBitmap before;
  const int frames = run.PlayToEnd([&](int n) {
    if (n == 53) before = run.Screen();
  });
  ASSERT_EQ(frames, 54);
  EXPECT_EQ(run.Copies(54), (CopyLog{{TRect{0, 0, 1024, 540}, TRect{513, 270, 511, 270}}}));
  EXPECT_TRUE(SameBitmap(run.Screen(), before));
}

// ---- Irish crosses ---------------------------------------------------------

TEST(IrishCrossEffect, FirstFrameCopiesEightStripsInOrder) {
  struct Case {
    uint16_t effect;
    std::function<bool(int32_t, int32_t)> shown;
  };
  const Case cases[] = {
      {5, [](int32_t x, int32_t y) { return (x < 9 || x >= 1015) && (y < 7 || y >= 761); }},
      {6, [](int32_t x, int32_t y) { return (x >= 502 && x <= 520) || (y >= 377 && y <= 390); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "effect " << c.effect);
    EffectRun run(1024, 768);
    run.Start(c.effect);
    run.Tick();
    const auto strips = IrishCrossStrips(c.effect, TFrameProgress{1024, 768, 19, 14, 0, 0});
    const CopyLog& log = run.Copies(1);
    ASSERT_EQ(log.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(log[i], std::make_pair(strips[i], strips[i])) << i;
    EXPECT_EQ(FirstMismatch(run.Screen(), run.Bron(), c.shown), -1);
  }
}

TEST(IrishCrossEffect, ClosingCrossOnAPortraitScreenShowsItsFourCorners) {
  EffectRun run(480, 640);
  run.Start(5);
  int32_t x = 0, y = 0;
  run.PlayToEnd([&](int n) {
    if (!run.Running()) return;
    x = std::min(480, x + 9);  // steps of 3/160 of 480 and 640
    y = std::min(640, y + 12);
    const int32_t hx = x / 2, hy = y / 2;
    const int64_t bad = FirstMismatch(run.Screen(), run.Bron(), [&](int32_t px, int32_t py) {
      return (px < hx || px >= 480 - hx) && (py < hy || py >= 640 - hy);
    });
    ASSERT_EQ(bad, -1) << "frame " << n;
  });
  EXPECT_TRUE(SameBitmap(run.Screen(), run.Bron()));
}

// ---- Windmill --------------------------------------------------------------

TEST(WindmillEffect, CopiesPerFrameAndTheirOrder) {
  for (int32_t level = 1; level <= 4; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    const int32_t m = 1 << (level - 1);
    EffectRun run(1024, 768);
    run.Start(static_cast<uint16_t>(18 + level));
    const int frames = run.PlayToEnd();
    ASSERT_EQ(frames, 55);
    for (int n = 1; n <= frames; ++n) {
      const CopyLog& log = run.Copies(n);
      ASSERT_EQ(log.size(), static_cast<size_t>(4 * m * m + (n == frames ? 2 : 1))) << n;
    }
    // Frame 1: the bottom-right cell first, the top-left cell last, and its
    // last strip once more as the common copy.
    const TFrameProgress first{1024, 768, 19, 14, 0, 0};
    const CopyLog& log = run.Copies(1);
    const TPoint br = WindmillCellOrigin(1024, 768, m, 1, 1);
    const auto firstCell = WindmillStrips(first, m, br.X, br.Y);
    const auto lastCell = WindmillStrips(first, m, 0, 0);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(log[i], std::make_pair(firstCell[i], firstCell[i])) << i;
      EXPECT_EQ(log[log.size() - 5 + i], std::make_pair(lastCell[i], lastCell[i])) << i;
    }
    EXPECT_EQ(log.back(), log[log.size() - 2]);
  }
}

TEST(WindmillEffect, CellsGoColumnByColumnFromTheRightAndBottomUp) {
  EffectRun run(1024, 768);
  run.Start(20);
  run.Tick();
  const TFrameProgress first{1024, 768, 19, 14, 0, 0};
  const TPoint order[] = {{512, 384}, {512, 0}, {0, 384}, {0, 0}};
  const CopyLog& log = run.Copies(1);
  ASSERT_EQ(log.size(), 17u);
  for (size_t cell = 0; cell < 4; ++cell) {
    const auto strips = WindmillStrips(first, 2, order[cell].X, order[cell].Y);
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(log[4 * cell + i].first, strips[i]) << "cell " << cell << " strip " << i;
  }
}

TEST(WindmillEffect, Level1FirstFrameOnScreen) {
  EffectRun run(1024, 768);
  run.Start(19);
  run.Tick();
  const int64_t bad = FirstMismatch(run.Screen(), run.Bron(), [](int32_t x, int32_t y) {
    return (x < 9 && y < 384) || (x >= 512 && y < 7) || (x >= 1015 && y >= 384) ||
           (x < 512 && y >= 761);
  });
  EXPECT_EQ(bad, -1);
}

TEST(WindmillEffect, ColumnsLeftOfTheGridWaitForTheFinalCopy) {
  // 1366 wide at level 4: cells of 170 from column 6.
  EffectRun run(1366, 768);
  run.Start(22);
  for (int n = 1; n < 55; ++n) ASSERT_TRUE(run.Tick());
  for (int32_t y = 0; y < 768; y += 50)
    for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(run.Screen().Pixel(x, y), kOld) << x << ", " << y;
  EXPECT_EQ(run.Screen().Pixel(6, 0), run.Bron().Pixel(6, 0));
  EXPECT_FALSE(run.Tick());
  EXPECT_TRUE(SameBitmap(run.Screen(), run.Bron()));
}

}  // namespace
