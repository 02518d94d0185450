// The transition window: its creation, the ShowPicture guard and steps, the
// placement of fitted and unscaled pictures, the file-name label, the frame
// drivers and the painter's small arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "support_Transition.h"

namespace {

// The two rectangles of one OnCopy call. The fixture stores them in call order, so a test can
// count the copies and compare each one.
struct Copy {
  TRect Dest, Source;
};

// googletest builds a new fixture for every test, so each starts with its own window, a screen of
// 1024 x 768 and an empty copies list. No test sees the progress of another.
class OverloopTest : public ::testing::Test {
 protected:
  std::unique_ptr<TFotoOverloopForm> form = MakeTransitionWindow();
  TBitmapShowTarget target{1024, 768};
  TImage picture;
  std::vector<Copy> copies;

  void SetUp() override {
    // The hook belongs to this one window. A test that replaces form and still wants copies
    // recorded has to set it again, as FirstFrameAtTheStartTheRestByTheTimer does.
    form->OnCopy = [this](const TRect& d, const TRect& s) { copies.push_back({d, s}); };
  }
  // Plays a timer-driven transition to its end; returns the ticks it took.
  int PlayByTimer() {
    // Counts timer ticks only. A frame painted inside ShowPicture is not in the result, so a
    // transition that ended in the call gives 0. The limit of 10000 turns one that never ends into
    // a wrong count instead of a hanging test.
    int ticks = 0;
    while (target.TransitionRunning && ticks < 10000) {
      form->FotoOverloopTimerTimer();
      ++ticks;
    }
    return ticks;
  }
};

TEST_F(OverloopTest, CreationWiresTimerAndReadsScreenOnce) {
  TFotoOverloopForm fresh;
  EXPECT_FALSE(fresh.FotoOverloopTimer.Enabled());
  EXPECT_EQ(fresh.FotoOverloopTimer.Interval(), 50u);
  EXPECT_FALSE(fresh.imgBackGround.Visible);
  ASSERT_TRUE(fresh.OnCreate);
  // Set to 1 first, so that the 0 expected below can only come from OnCreate.
  fresh.imgBackGround.Tag = 1;
  fresh.OnCreate();
  EXPECT_EQ(fresh.ScreenWidth, 1024);
  EXPECT_EQ(fresh.ScreenHeight, 768);
  EXPECT_EQ(fresh.imgBackGround.Tag, 0);

  // A later change of resolution is not seen.
  SetScreenSizeOverride(800, 600);
  EXPECT_EQ(fresh.ScreenWidth, 1024);
  // The override outlives this test, so it goes back to the size the other tests work with.
  SetScreenSizeOverride(1024, 768);
}

TEST_F(OverloopTest, CallDuringTransitionChangesNothing) {
  SetPatternPicture(picture, 200, 100);
  form->ShowPicture(target, picture, 7, false, true);
  // Five ticks on top of the first frame leave the transition well short of its end, so the second
  // call below meets one that is running.
  for (int i = 0; i < 5; ++i) form->FotoOverloopTimerTimer();
  ASSERT_TRUE(target.TransitionRunning);

  // The screen and the composed picture are held as objects of their own, not as references. With
  // references the comparisons at the end would compare each bitmap with itself.
  const TBitmap screen = target.Surface;
  const TBitmap composed = form->BronImage.Canvas().Bitmap();
  const TRect dest = form->DestRect;
  const int32_t x = form->ProgressX, y = form->ProgressY;
  const size_t copiesBefore = copies.size();

  TImage other;
  SetPatternPicture(other, 30, 30);
  // Picture, size, effect and fit all differ from the running call, so anything the second call
  // took over would show: EffectNumber would turn from 7 to 0, and DestRect or the bitmaps would
  // change.
  form->ShowPicture(target, other, 0, false, false);

  EXPECT_TRUE(target.TransitionRunning);
  EXPECT_TRUE(form->FotoOverloopTimer.Enabled());
  EXPECT_EQ(form->EffectNumber, 7);
  EXPECT_EQ(form->DestRect, dest);
  EXPECT_EQ(form->ProgressX, x);
  EXPECT_EQ(form->ProgressY, y);
  EXPECT_EQ(copies.size(), copiesBefore);
  EXPECT_TRUE(SameBitmap(target.Surface, screen));
  EXPECT_TRUE(SameBitmap(form->BronImage.Canvas().Bitmap(), composed));
}

TEST_F(OverloopTest, EffectZeroIsOneFrameOfTwoWholeCopies) {
  // A picture of exactly the screen's size needs no scaling and no offset, so the screen must
  // equal the pattern pixel for pixel.
  SetPatternPicture(picture, 1024, 768);
  form->ShowPicture(target, picture, 0, false, false);

  // Painted inside the call: no tick under a change without a transition.
  EXPECT_EQ(PlayByTimer(), 0);
  EXPECT_FALSE(target.TransitionRunning);
  EXPECT_FALSE(form->FotoOverloopTimer.Enabled());
  const TRect whole{0, 0, 1024, 768};
  // An assertion that stops the test, since the loop below would pass on an empty list. Source
  // equals Dest in both copies because the composed picture has the size of the screen.
  ASSERT_EQ(copies.size(), 2u);
  for (const Copy& c : copies) {
    EXPECT_EQ(c.Dest, whole);
    EXPECT_EQ(c.Source, whole);
  }
  EXPECT_TRUE(SameBitmap(target.Surface, PatternBitmap(1024, 768)));
}

TEST_F(OverloopTest, WaitPlaysInsideTheCall) {
  SetPatternPicture(picture, 1024, 768);
  form->ShowPicture(target, picture, 0, true, false);
  // No tick is sent in this test, so the flag and the timer must both be off as soon as
  // ShowPicture returns.
  EXPECT_FALSE(target.TransitionRunning);
  EXPECT_FALSE(form->FotoOverloopTimer.Enabled());
  EXPECT_TRUE(SameBitmap(target.Surface, PatternBitmap(1024, 768)));
}

// A transition the timer drives, finished on request half way: the rest plays
// in the call, with the same frames and the same end as by timer.
TEST_F(OverloopTest, FinishTransitionPlaysTheRestInsideTheCall) {
  SetPatternPicture(picture, 1024, 768);
  form->FinishTransition();  // none runs: nothing happens
  EXPECT_TRUE(copies.empty());
  form->ShowPicture(target, picture, 7, false, false);
  // With the frame painted by the call, three ticks make 4 of the 55 frames. FinishTransition has
  // the other 51 to play.
  for (int i = 0; i < 3; ++i) form->FotoOverloopTimerTimer();
  ASSERT_TRUE(target.TransitionRunning);
  form->FinishTransition();
  EXPECT_FALSE(target.TransitionRunning);
  EXPECT_FALSE(form->FotoOverloopTimer.Enabled());
  EXPECT_TRUE(SameBitmap(target.Surface, PatternBitmap(1024, 768)));
}

// The first frame of every timer-driven transition is painted when it
// starts; the timer brings the others, 50 ms apart, so the frames and their
// count are as ever (55 on 1024 x 768, 101 for the small crumble).
TEST_F(OverloopTest, FirstFrameAtTheStartTheRestByTheTimer) {
  SetPatternPicture(picture, 1024, 768);
  // The count includes the frame painted by the call. Effect 0 and the unknown effect 99 have that
  // frame alone.
  const struct {
    uint16_t effect;
    int frames;
  } kCases[] = {{0, 1},    {1, 55},  {6, 55},  {11, 55}, {20, 55},
                {23, 101}, {29, 55}, {34, 55}, {99, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.effect);
    // A new window for each case, so no progress or cell state passes from one effect to the next.
    form = MakeTransitionWindow();
    form->OnCopy = [this](const TRect& d, const TRect& s) { copies.push_back({d, s}); };
    // Black again before each effect. Otherwise the picture left by the case before would hide
    // whether the first frame painted anything.
    target.Surface.Fill(ColorToPixel(clBlack));
    copies.clear();
    form->ShowPicture(target, picture, c.effect, false, true);
    EXPECT_FALSE(copies.empty());
    EXPECT_FALSE(SameBitmap(target.Surface, TBitmap(1024, 768, ColorToPixel(clBlack))));
    // The timer is needed only while frames remain: off after the call for the one-frame effects 0
    // and 99, on for the others.
    EXPECT_EQ(form->FotoOverloopTimer.Enabled(), c.frames > 1);
    EXPECT_EQ(form->FotoOverloopTimer.Interval(), 50u);
    // The added 1 is the frame from the call: 1 + 54 ticks = 55 for a wipe, 1 + 0 = 1 for effect
    // 0.
    EXPECT_EQ(1 + PlayByTimer(), c.frames);
    // Effect 34 is exempt from ending on the composed picture; every other case must match it
    // exactly.
    EXPECT_TRUE(SameBitmap(target.Surface, form->BronImage.Canvas().Bitmap()) || c.effect == 34);
  }
}

TEST_F(OverloopTest, TimerStopsAndFlagClearsOnLastFrameOnly) {
  // A small fitted picture on the large screen: the count stays 55, because the progress steps
  // follow the screen and not the picture.
  SetPatternPicture(picture, 64, 64);
  form->ShowPicture(target, picture, 10, false, true);
  int ticks = 1;  // the first frame came with the call
  while (true) {
    form->FotoOverloopTimerTimer();
    ++ticks;
    if (!target.TransitionRunning) break;
    // While the flag is set the timer must still be on, or no further tick would come and the
    // transition would stand still.
    ASSERT_TRUE(form->FotoOverloopTimer.Enabled()) << "tick " << ticks;
    ASSERT_LT(ticks, 100);
  }
  EXPECT_EQ(ticks, 55);
  EXPECT_FALSE(form->FotoOverloopTimer.Enabled());
  EXPECT_TRUE(SameBitmap(target.Surface, form->BronImage.Canvas().Bitmap()));
}

TEST_F(OverloopTest, CrumbleOf80By80FinishesInsideTheCall) {
  // Most of these sides are no multiple of 80: 768 / 80 = 9.6 and 900 / 80 = 11.25. The comparison
  // of the whole screen shows any strip that uneven cells leave uncovered.
  for (const auto& [w, h] : {std::pair{1024, 768}, {1366, 768}, {1600, 900}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    form = MakeTransitionWindow(w, h);
    TBitmapShowTarget screen(w, h);
    SetPatternPicture(picture, w, h);
    form->ShowPicture(screen, picture, 24, false, false);
    EXPECT_FALSE(screen.TransitionRunning);
    EXPECT_FALSE(form->FotoOverloopTimer.Enabled());
    EXPECT_EQ(form->CellCount, 0);
    EXPECT_TRUE(SameBitmap(screen.Surface, PatternBitmap(w, h)));
  }
}

TEST_F(OverloopTest, FailureWhileComposingClearsTheFlag) {
  picture.Picture.Assign(std::make_unique<TSizedNoBitmapGraphic>());
  picture.SetSize(8, 8);
  // A try block rather than EXPECT_THROW, so the message can be compared too. FAIL leaves the test
  // by returning, so the handler below does not catch it.
  try {
    form->ShowPicture(target, picture, 7, false, false);
    FAIL() << "composing a picture without bitmap must fail";
  } catch (const EKorvani& e) {
    EXPECT_STREQ(e.what(), kNoBitmapMessage);
  }
  // A flag left set would make the guard in ShowPicture ignore every later picture, and the show
  // would stop at the broken one.
  EXPECT_FALSE(target.TransitionRunning);
  EXPECT_FALSE(form->FotoOverloopTimer.Enabled());

  // The show goes on with the next picture.
  SetPatternPicture(picture, 1024, 768);
  form->ShowPicture(target, picture, 0, false, false);
  EXPECT_EQ(PlayByTimer(), 0);
  EXPECT_TRUE(SameBitmap(target.Surface, PatternBitmap(1024, 768)));
}

// Worked placements on a 1024 x 768 screen. For a fitted picture Source is the
// whole picture.
struct PlacementCase {
  // The picture's size, then where it lands on the screen (dest) and which part of it is used
  // (source). Right and Bottom lie one past the last pixel.
  int32_t w, h;
  bool fit;
  TRect dest, source;
};
// Fitted 100 x 50: the width limits, 50 x 1024 / 100 = 512 rows, and (768 - 512) / 2 = 128 above.
// Fitted 3000 x 1000: 341 rows, and 427 / 2 gives 213 above, so the odd row goes below. Unscaled
// 1600 x 1200 is cropped about its centre: (1600 - 1024) / 2 = 288 and (1200 - 768) / 2 = 216.
const PlacementCase kPlacements[] = {
    {100, 50, true, {0, 128, 1024, 640}, {0, 0, 100, 50}},
    {640, 480, true, {0, 0, 1024, 768}, {0, 0, 640, 480}},
    {3000, 1000, true, {0, 213, 1024, 554}, {0, 0, 3000, 1000}},
    {2048, 5, true, {0, 383, 1024, 385}, {0, 0, 2048, 5}},  // 2.5 rounds to 2
    {2048, 3, true, {0, 383, 1024, 385}, {0, 0, 2048, 3}},  // 1.5 rounds to 2
    {100, 50, false, {462, 359, 562, 409}, {0, 0, 100, 50}},
    {1600, 1200, false, {0, 0, 1024, 768}, {288, 216, 1312, 984}},
    {3000, 1000, false, {0, 0, 1024, 768}, {988, 116, 2012, 884}},
    {1025, 769, false, {0, 0, 1024, 768}, {0, 0, 1024, 768}},  // odd excess: halves down
};

TEST(Placement, PureArithmeticMatchesWorkedNumbers) {
  for (const PlacementCase& c : kPlacements) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.fit ? " fit" : ""));
    if (c.fit) {
      // FitPlacement gives one rectangle only, so source is left to the test on composed pixels
      // below.
      EXPECT_EQ(FitPlacement(1024, 768, c.w, c.h), c.dest);
    } else {
      const TUnscaledPlacement p = UnscaledPlacement(1024, 768, c.w, c.h);
      EXPECT_EQ(p.Dest, c.dest);
      EXPECT_EQ(p.Source, c.source);
    }
  }
}

TEST_F(OverloopTest, ComposedPictureLandsWhereThePlacementSays) {
  target.BackgroundColor = clBlack;
  const TPixel black = ColorToPixel(clBlack);
  for (const PlacementCase& c : kPlacements) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.fit ? " fit" : ""));
    SetPatternPicture(picture, c.w, c.h);
    form->ShowPicture(target, picture, 0, false, c.fit);
    PlayByTimer();
    const TBitmap& bron = form->BronImage.Canvas().Bitmap();
    ASSERT_EQ(bron.Width(), 1024);
    ASSERT_EQ(bron.Height(), 768);
    // The corners of the target show the corner pixels the nearest-pixel
    // stretch samples (at pixel centres) from the copied part.
    const auto first = [](int32_t nd, int32_t ns) { return ns / (2 * nd); };
    // The last target pixel has its centre at nd - 1/2, which maps to (2nd - 1) x ns / 2nd. For
    // 3000 columns on 1024 this samples column 2998, and first samples column 1. At equal sizes
    // the two give 0 and ns - 1.
    const auto last = [](int32_t nd, int32_t ns) {
      return static_cast<int32_t>((int64_t{2} * nd - 1) * ns / (int64_t{2} * nd));
    };
    const int32_t dw = c.dest.Right - c.dest.Left, dh = c.dest.Bottom - c.dest.Top;
    const int32_t sw = c.source.Right - c.source.Left, sh = c.source.Bottom - c.source.Top;
    EXPECT_EQ(bron.Pixel(c.dest.Left, c.dest.Top),
              PatternPixel(c.source.Left + first(dw, sw), c.source.Top + first(dh, sh)));
    EXPECT_EQ(bron.Pixel(c.dest.Right - 1, c.dest.Bottom - 1),
              PatternPixel(c.source.Left + last(dw, sw), c.source.Top + last(dh, sh)));
    // Just outside it the background shows.
    if (c.dest.Left > 0) {
      EXPECT_EQ(bron.Pixel(c.dest.Left - 1, c.dest.Top), black);
    }
    if (c.dest.Top > 0) {
      EXPECT_EQ(bron.Pixel(c.dest.Left, c.dest.Top - 1), black);
    }
    if (c.dest.Right < 1024) {
      EXPECT_EQ(bron.Pixel(c.dest.Right, c.dest.Top), black);
    }
    if (c.dest.Bottom < 768) {
      EXPECT_EQ(bron.Pixel(c.dest.Left, c.dest.Bottom), black);
    }
  }
}

TEST_F(OverloopTest, FileNameLabelIsTheListEntryWithALeadingBlank) {
  target.PictureNumber = 12;
  // A different neighbouring entry, so a lookup that is off by one gives another text.
  target.Pictures[11] = "/pictures/other.jpg";
  target.Pictures[12] = "/pictures/holiday/beach.jpg";
  // The single pixel lands at column 511 and row 383, outside the band of 500 x 60 compared below.
  SetPatternPicture(picture, 1, 1);

  // What TextOut of that text looks like on a fresh surface over black.
  TImage expected;
  expected.SetSize(1024, 768);
  expected.Canvas().Brush.Color = clBlack;
  expected.Canvas().FillRect(TRect{0, 0, 1024, 768});
  // The brush is switched after the fill because TextOut paints the box behind the letters in the
  // brush colour.
  expected.Canvas().Brush.Color = clWhite;
  expected.Canvas().TextOut(0, 0, " f12=/pictures/holiday/beach.jpg");
  const TBitmap& want = expected.Canvas().Bitmap();

  // Checked comes first on purpose: the second pass uses the same window and must show no trace of
  // the label composed before.
  for (bool checked : {true, false}) {
    SCOPED_TRACE(checked ? "checked" : "unchecked");
    target.ShowFileName = checked;
    form->ShowPicture(target, picture, 0, false, false);
    PlayByTimer();
    const TBitmap& bron = form->BronImage.Canvas().Bitmap();
    int labelPixels = 0;
    // Compare the top-left band where the label lies; the picture's single
    // pixel sits in the centre, far from it.
    for (int32_t y = 0; y < 60; ++y) {
      for (int32_t x = 0; x < 500; ++x) {
        const TPixel w = checked ? want.Pixel(x, y) : ColorToPixel(clBlack);
        ASSERT_EQ(bron.Pixel(x, y), w) << x << "," << y;
        if (w != ColorToPixel(clBlack)) ++labelPixels;
      }
    }
    if (checked) {
      // Guards the comparison above, which would also pass if both surfaces were plain black.
      EXPECT_GT(labelPixels, 0);
      EXPECT_EQ(bron.Pixel(0, 0), ColorToPixel(clWhite));  // the opaque white box
    }
    EXPECT_TRUE(SameBitmap(target.Surface, bron));  // revealed with the picture
  }
}

TEST(PainterArithmetic, HelftMachtKwart) {
  struct Case {
    int32_t v, helft, kwart;
  };
  // Halves and quarters truncate toward zero: -3 gives -1 and -7 gives -3, where an arithmetic
  // shift would give -2 and -4.
  for (const Case c : {Case{7, 3, 1}, {-3, -1, 0}, {-7, -3, -1}, {0, 0, 0}, {1024, 512, 256}}) {
    EXPECT_EQ(TFotoOverloopForm::Helft(c.v), c.helft) << c.v;
    EXPECT_EQ(TFotoOverloopForm::Kwart(c.v), c.kwart) << c.v;
  }
  struct Power {
    int32_t base, exponent, result;
  };
  // An exponent of 0 or -1 gives 1. For the last case 3^21 = 10460353203, and taking off 2 x 2^32
  // leaves 1870418611.
  for (const Power p : {Power{2, 0, 1},
                        {2, 3, 8},
                        {3, 4, 81},
                        {5, -1, 1},
                        {-2, 3, -8},
                        // Beyond 32 bits the product wraps, as 32-bit arithmetic does.
                        {2, 31, INT32_MIN},
                        {2, 32, 0},
                        {3, 21, 1870418611}}) {
    EXPECT_EQ(TFotoOverloopForm::Macht(p.base, p.exponent), p.result)
        << p.base << "^" << p.exponent;
  }
}

TEST(EffectDispatch, EveryNumberHasItsFamily) {
  using F = TEffectFamily;
  // The position in the table is the effect number, so 23 is CrumbleLarge and 24 CrumbleSmall. A
  // new effect needs its entry at the matching place, since the loop reads up to
  // kLastEffectNumber.
  const F want[] = {F::None,       F::Wipe,       F::Wipe,     F::Wipe,         F::Wipe,
                    F::IrishCross, F::IrishCross, F::Wipe,     F::Wipe,         F::Wipe,
                    F::Wipe,       F::Wipe,       F::Wipe,     F::Wipe,         F::Wipe,
                    F::Wipe,       F::Wipe,       F::Wipe,     F::Wipe,         F::Windmill,
                    F::Windmill,   F::Windmill,   F::Windmill, F::CrumbleLarge, F::CrumbleSmall,
                    F::Wipe,       F::Wipe,       F::Wipe,     F::Wipe,         F::Slide,
                    F::Slide,      F::Slide,      F::Slide,    F::Zoom,         F::Zoom};
  for (uint16_t n = 0; n <= kLastEffectNumber; ++n) EXPECT_EQ(EffectFamily(n), want[n]) << n;
  EXPECT_EQ(EffectFamily(35), F::None);
  EXPECT_EQ(EffectFamily(65535), F::None);
}

TEST_F(OverloopTest, UnknownEffectNumberEndsLikeNone) {
  SetPatternPicture(picture, 1024, 768);
  form->ShowPicture(target, picture, 99, false, false);
  // Number 99 belongs to family None, so it completes inside the call like effect 0 and leaves no
  // tick to play.
  EXPECT_EQ(PlayByTimer(), 0);
  EXPECT_TRUE(SameBitmap(target.Surface, PatternBitmap(1024, 768)));
}

}  // namespace
