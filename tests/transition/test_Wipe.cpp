// The frame painter and the wipe effects: progress steps, frame counts per
// screen size, the worked rectangles, the region each wipe has revealed after
// a frame, and the screen after the last frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support_Transition.h"
#include "transition/WipeGeometry.h"

namespace {

// Plays a transition by timer ticks on a screen of w x h that first shows
// black; returns the number of frames.
struct Played {
  std::unique_ptr<TFotoOverloopForm> form;
  // FotoOverloopTimerTimer takes no target: the window goes on painting on the screen given to
  // ShowPicture. The screen is therefore kept beside the window until the test is done.
  std::unique_ptr<TBitmapShowTarget> screen;
  TImage picture;
};
// The pattern has the size of the screen and is not fitted, so the composed picture is the pattern
// itself, and a revealed pixel (x, y) must equal PatternPixel(x, y).
std::unique_ptr<Played> Start(uint16_t effect, int32_t w, int32_t h) {
  auto p = std::make_unique<Played>();
  p->form = MakeTransitionWindow(w, h);
  p->screen = std::make_unique<TBitmapShowTarget>(w, h, clBlack);
  SetPatternPicture(p->picture, w, h);
  // Every frame by hand, the first one too: these tests follow the painter.
  p->form->FirstFrameAtOnce = false;
  p->form->ShowPicture(*p->screen, p->picture, effect, false, false);
  return p;
}
// Counts all frames, the first included, because Start turns off the one ShowPicture would paint.
// The limit ends the loop if a transition never finishes.
int PlayToEnd(Played& p) {
  int frames = 0;
  while (p.screen->TransitionRunning && frames < 100000) {
    p.form->FotoOverloopTimerTimer();
    ++frames;
  }
  return frames;
}

TEST(FramePainter, ProgressStepsOn1024By768) {
  auto p = Start(7, 1024, 768);
  TFotoOverloopForm& f = *p->form;
  for (int frame = 1; frame <= 55; ++frame) {
    SCOPED_TRACE(frame);
    // Read before the tick: each frame first moves the current progress into PrevProgressX and
    // PrevProgressY, then steps on.
    const int32_t x = f.ProgressX, y = f.ProgressY;
    f.FotoOverloopTimerTimer();
    EXPECT_EQ(f.PrevProgressX, x);
    EXPECT_EQ(f.PrevProgressY, y);
    // The steps are 19 columns and 14 rows. After 54 frames X is 54 x 19 = 1026, past 1024, and
    // stops. Y is then 54 x 14 = 756, short of 768, so frame 55 is needed and takes it to 770.
    EXPECT_EQ(f.ProgressX, std::min(frame, 54) * 19);
    EXPECT_EQ(f.ProgressY, frame * 14);
    EXPECT_EQ(p->screen->TransitionRunning, frame < 55);
  }
  EXPECT_EQ(f.ProgressX, 1026);
  // X did not move in the last frame, so previous and current are equal and a column strip between
  // them has no width.
  EXPECT_EQ(f.PrevProgressX, 1026);
  EXPECT_EQ(f.ProgressY, 770);
}

TEST(FramePainter, FrameCountsFollowTheSlowerAxis) {
  struct Case {
    int32_t w, h;
    int frames;
  };
  // A side takes its length divided by its step, rounded up, and the side needing more frames
  // decides. For 200 x 20 the step across is 3: 66 frames reach 198 and the 67th passes 200.
  const Case cases[] = {{640, 480, 54},
                        {1280, 1024, 54},
                        {800, 600, 55},
                        {1024, 768, 55},
                        {1280, 720, 56},
                        {1440, 900, 57},
                        // Under 54 pixels the step is one pixel, so the side ends.
                        {40, 30, 40},
                        {1, 1, 1},
                        {200, 20, 67}};
  for (const Case& c : cases) {
    // A corner box, a centre box and a triangle: the count must depend on the screen size and not
    // on the shape.
    for (uint16_t effect : {1, 11, 25}) {
      SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " effect " +
                   std::to_string(effect));
      auto p = Start(effect, c.w, c.h);
      EXPECT_EQ(PlayToEnd(*p), c.frames);
    }
  }
}

struct RectCase {
  const char* what;
  uint16_t effect;
  // X and Y are the progress after the frame's step, PX and PY the progress before it, in the
  // order TFrameProgress takes them.
  int32_t X, Y, PX, PY;
  // In painting order. The order matters, because PaintWipe copies all but the last and leaves
  // that one in DestRect.
  std::vector<TRect> rects;
};
// Frame 27 has X = 27 x 19 = 513 and PX = 26 x 19 = 494, so effect 2 uncovers columns 1024 - 513 =
// 511 up to 1024 - 494 = 530. The rectangles are expected as computed, neither clipped nor sorted:
// -2 and 1026 lie outside the screen, and effect 25 starts with Left 1005 beyond Right 19.
const RectCase kRectCases[] = {
    {"effect 1, first frame", 1, 19, 14, 0, 0, {{0, 0, 19, 14}, {0, 0, 19, 14}}},
    {"effect 11, first frame",
     11,
     19,
     14,
     0,
     0,
     {{502, 377, 521, 384}, {502, 384, 521, 391}, {502, 377, 512, 391}, {512, 377, 521, 391}}},
    {"effect 25, first frame", 25, 19, 14, 0, 0, {{1005, 754, 19, 768}}},
    {"effect 25, frame 27", 25, 513, 378, 494, 364, {{511, 390, 513, 768}}},
    {"effect 7, frame 55", 7, 1026, 770, 1026, 756, {{1026, 0, 1026, 768}}},
    {"effect 1, frame 55", 1, 1026, 770, 1026, 756, {{1026, 0, 1026, 770}, {0, 756, 1026, 770}}},
    {"effect 12, frame 2",
     12,
     38,
     28,
     19,
     14,
     {{0, 7, 1024, 14}, {0, 754, 1024, 761}, {9, 0, 19, 768}, {1005, 0, 1015, 768}}},
    {"effect 26, frame 1", 26, 19, 14, 0, 0, {{1005, 754, 1024, 14}}},
    {"effect 27, frame 1", 27, 19, 14, 0, 0, {{1005, 0, 19, 14}}},
    {"effect 28, frame 1", 28, 19, 14, 0, 0, {{0, 754, 19, 14}}},
    // The other corners, edges, boxes and bands: the first frame, the middle
    // one, and the last, where the horizontal progress has stopped and the
    // column strips have no width.
    {"effect 2, first frame", 2, 19, 14, 0, 0, {{1005, 0, 1024, 14}, {1005, 0, 1024, 14}}},
    {"effect 2, frame 27", 2, 513, 378, 494, 364, {{511, 0, 530, 378}, {511, 364, 1024, 378}}},
    {"effect 2, frame 55", 2, 1026, 770, 1026, 756, {{-2, 0, -2, 770}, {-2, 756, 1024, 770}}},
    {"effect 3, first frame", 3, 19, 14, 0, 0, {{1005, 754, 1024, 768}, {1005, 754, 1024, 768}}},
    {"effect 3, frame 27", 3, 513, 378, 494, 364, {{511, 390, 530, 768}, {511, 390, 1024, 404}}},
    {"effect 3, frame 55", 3, 1026, 770, 1026, 756, {{-2, -2, -2, 768}, {-2, -2, 1024, 12}}},
    {"effect 4, first frame", 4, 19, 14, 0, 0, {{0, 754, 19, 768}, {0, 754, 19, 768}}},
    {"effect 4, frame 27", 4, 513, 378, 494, 364, {{494, 390, 513, 768}, {0, 390, 513, 404}}},
    {"effect 4, frame 55", 4, 1026, 770, 1026, 756, {{1026, -2, 1026, 768}, {0, -2, 1026, 12}}},
    {"effect 8, first frame", 8, 19, 14, 0, 0, {{1005, 0, 1024, 768}}},
    {"effect 8, frame 27", 8, 513, 378, 494, 364, {{511, 0, 530, 768}}},
    {"effect 8, frame 55", 8, 1026, 770, 1026, 756, {{-2, 0, -2, 768}}},
    {"effect 9, first frame", 9, 19, 14, 0, 0, {{0, 754, 1024, 768}}},
    {"effect 9, frame 27", 9, 513, 378, 494, 364, {{0, 390, 1024, 404}}},
    {"effect 10, first frame", 10, 19, 14, 0, 0, {{0, 0, 1024, 14}}},
    {"effect 10, frame 27", 10, 513, 378, 494, 364, {{0, 364, 1024, 378}}},
    {"effect 13, first frame", 13, 19, 14, 0, 0, {{502, 0, 512, 768}, {512, 0, 521, 768}}},
    {"effect 13, frame 27", 13, 513, 378, 494, 364, {{255, 0, 265, 768}, {759, 0, 768, 768}}},
    {"effect 13, frame 55", 13, 1026, 770, 1026, 756, {{-1, 0, -1, 768}, {1025, 0, 1025, 768}}},
    {"effect 14, first frame", 14, 19, 14, 0, 0, {{0, 377, 1024, 384}, {0, 384, 1024, 391}}},
    {"effect 14, frame 27", 14, 513, 378, 494, 364, {{0, 195, 1024, 202}, {0, 566, 1024, 573}}},
    {"effect 15, first frame", 15, 19, 14, 0, 0, {{0, 0, 1024, 7}, {0, 761, 1024, 768}}},
    {"effect 15, frame 27", 15, 513, 378, 494, 364, {{0, 182, 1024, 189}, {0, 579, 1024, 586}}},
    {"effect 16, first frame", 16, 19, 14, 0, 0, {{0, 0, 9, 768}, {1015, 0, 1024, 768}}},
    {"effect 16, frame 27", 16, 513, 378, 494, 364, {{247, 0, 256, 768}, {768, 0, 777, 768}}},
    {"effect 16, frame 55", 16, 1026, 770, 1026, 756, {{513, 0, 513, 768}, {511, 0, 511, 768}}},
    {"effect 17, first frame", 17, 19, 14, 0, 0, {{0, 0, 1024, 7}, {0, 384, 1024, 391}}},
    {"effect 17, frame 27", 17, 513, 378, 494, 364, {{0, 182, 1024, 189}, {0, 566, 1024, 573}}},
    {"effect 18, first frame", 18, 19, 14, 0, 0, {{0, 0, 9, 768}, {512, 0, 521, 768}}},
    {"effect 18, frame 27", 18, 513, 378, 494, 364, {{247, 0, 256, 768}, {759, 0, 768, 768}}},
    {"effect 18, frame 55", 18, 1026, 770, 1026, 756, {{513, 0, 513, 768}, {1025, 0, 1025, 768}}},
};

TEST(WipeGeometry, WorkedRectanglesOn1024By768) {
  for (const RectCase& c : kRectCases) {
    SCOPED_TRACE(c.what);
    const TWipeFrame f = WipeRects(c.effect, TFrameProgress{1024, 768, c.X, c.Y, c.PX, c.PY});
    // Stops the case on a wrong count, so the loop below cannot index past the expected
    // rectangles.
    ASSERT_EQ(f.Count, static_cast<int>(c.rects.size()));
    for (int i = 0; i < f.Count; ++i) EXPECT_EQ(f.Rects[i], c.rects[i]) << "rect " << i;
  }
}

TEST(WipeGeometry, OnlyWipeNumbersHaveRectangles) {
  // Runs past the last effect, 34, so unknown numbers are shown to give no rectangles, like the
  // families that are not wipes.
  for (uint16_t n = 0; n <= 40; ++n) {
    const bool wipe = EffectFamily(n) == TEffectFamily::Wipe;
    EXPECT_EQ(WipeRects(n, TFrameProgress{1024, 768, 19, 14, 0, 0}).Count > 0, wipe) << n;
  }
}

TEST(WipePainter, FramesCopyTheRectanglesInOrderAndLeaveTheLastForTheCommonCopy) {
  for (const RectCase& c : kRectCases) {
    SCOPED_TRACE(c.what);
    auto p = Start(c.effect, 1024, 768);
    TFotoOverloopForm& f = *p->form;
    std::vector<TRect> copied;
    // Set after Start, so only the copies of the direct PaintWipe call below are collected. Source
    // and destination are equal because the composed picture lies pixel for pixel over the screen.
    f.OnCopy = [&](const TRect& d, const TRect& s) {
      EXPECT_EQ(d, s);
      copied.push_back(d);
    };
    // Progress is set by hand and PaintWipe called without a tick, which would step these values
    // on before painting.
    f.ProgressX = c.X;
    f.ProgressY = c.Y;
    f.PrevProgressX = c.PX;
    f.PrevProgressY = c.PY;
    f.PaintWipe(c.effect);
    // All but the last rectangle. A case with a single one, such as effect 8, expects no copy at
    // all from PaintWipe and only DestRect set.
    std::vector<TRect> want(c.rects.begin(), c.rects.end() - 1);
    EXPECT_EQ(copied, want);
    EXPECT_EQ(f.DestRect, c.rects.back());
  }
}

// The region of the new image after a frame, for effects 1 to 18, with x the
// column and y the row.
using Region =
    std::function<bool(int32_t x, int32_t y, int32_t W, int32_t H, int32_t X, int32_t Y)>;
// Truncates toward zero like Helft, so the region edges fall on the same pixel as the painted
// rectangles when a sum is odd: (1024 + 513) / 2 gives 768.
int32_t h(int32_t v) { return v / 2; }
// Each formula gives everything revealed so far, not just the strip of one frame, so a gap left by
// an earlier frame is found as well. Effects 5 and 6 are missing because they belong to the Irish
// cross family.
const std::pair<uint16_t, Region> kRegions[] = {
    {1,
     [](int32_t x, int32_t y, int32_t, int32_t, int32_t X, int32_t Y) { return x < X && y < Y; }},
    {2, [](int32_t x, int32_t y, int32_t W, int32_t, int32_t X,
           int32_t Y) { return x >= W - X && y < Y; }},
    {3, [](int32_t x, int32_t y, int32_t W, int32_t H, int32_t X,
           int32_t Y) { return x >= W - X && y >= H - Y; }},
    {4, [](int32_t x, int32_t y, int32_t, int32_t H, int32_t X,
           int32_t Y) { return x < X && y >= H - Y; }},
    {7, [](int32_t x, int32_t, int32_t, int32_t, int32_t X, int32_t) { return x < X; }},
    {8, [](int32_t x, int32_t, int32_t W, int32_t, int32_t X, int32_t) { return x >= W - X; }},
    {9, [](int32_t, int32_t y, int32_t, int32_t H, int32_t, int32_t Y) { return y >= H - Y; }},
    {10, [](int32_t, int32_t y, int32_t, int32_t, int32_t, int32_t Y) { return y < Y; }},
    {11, [](int32_t x, int32_t y, int32_t W, int32_t H, int32_t X,
            int32_t Y) { return h(W - X) <= x && x < h(W + X) && h(H - Y) <= y && y < h(H + Y); }},
    {12, [](int32_t x, int32_t y, int32_t W, int32_t H, int32_t X,
            int32_t Y) { return y < h(Y) || y >= H - h(Y) || x < h(X) || x >= W - h(X); }},
    {13, [](int32_t x, int32_t, int32_t W, int32_t, int32_t X,
            int32_t) { return h(W - X) <= x && x < h(W + X); }},
    {14, [](int32_t, int32_t y, int32_t, int32_t H, int32_t,
            int32_t Y) { return h(H - Y) <= y && y < h(H + Y); }},
    {15, [](int32_t, int32_t y, int32_t, int32_t H, int32_t,
            int32_t Y) { return y < h(Y) || y >= H - h(Y); }},
    {16, [](int32_t x, int32_t, int32_t W, int32_t, int32_t X,
            int32_t) { return x < h(X) || x >= W - h(X); }},
    {17, [](int32_t, int32_t y, int32_t, int32_t H, int32_t,
            int32_t Y) { return y < h(Y) || (h(H) <= y && y < h(H + Y)); }},
    {18, [](int32_t x, int32_t, int32_t W, int32_t, int32_t X,
            int32_t) { return x < h(X) || (h(W) <= x && x < h(W + X)); }},
};

TEST(WipePainter, RevealedRegionAfterEachFrame) {
  // A small odd-sized screen, so halves truncate and the axes end apart.
  const int32_t W = 171, H = 97;
  const TPixel black = ColorToPixel(clBlack);
  for (const auto& [effect, region] : kRegions) {
    SCOPED_TRACE("effect " + std::to_string(effect));
    auto p = Start(effect, W, H);
    int frame = 0;
    while (p->screen->TransitionRunning) {
      p->form->FotoOverloopTimerTimer();
      ++frame;
      if (!p->screen->TransitionRunning) break;  // the last frame copies everything
      // One axis can be past its side while the other still moves. The formulas hold there too:
      // with X beyond W, x < X is true for every column.
      const int32_t X = p->form->ProgressX, Y = p->form->ProgressY;
      for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
          // Pixels outside the region must still be the black that Start put on the screen, so a
          // frame that uncovers too much fails like one that uncovers too little.
          const TPixel want = region(x, y, W, H, X, Y) ? PatternPixel(x, y) : black;
          if (p->screen->Surface.Pixel(x, y) != want) {
            // Leaves the test at the first wrong pixel, which names the frame and place without a
            // message for every pixel after it.
            FAIL() << "frame " << frame << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

// After the last frame the screen is the composed picture. The effects of
// other families are included where their files are part of the build.
TEST(FramePainter, LastFrameLeavesTheWholeNewPicture) {
  // Stops at 33: effect 34 is also let off the comparison with the composed picture in the tests
  // of the window.
  for (uint16_t effect = 0; effect <= 33; ++effect) {
    // One screen with even sides and one with odd sides, where halved coordinates truncate and
    // could leave an edge row or column uncovered.
    for (const auto& [w, h] : {std::pair{160, 120}, {171, 97}}) {
      SCOPED_TRACE("effect " + std::to_string(effect) + " on " + std::to_string(w) + "x" +
                   std::to_string(h));
      auto p = Start(effect, w, h);
      PlayToEnd(*p);
      EXPECT_FALSE(p->screen->TransitionRunning);
      EXPECT_FALSE(p->form->FotoOverloopTimer.Enabled());
      EXPECT_TRUE(SameBitmap(p->screen->Surface, PatternBitmap(w, h)));
    }
  }
}

}  // namespace
