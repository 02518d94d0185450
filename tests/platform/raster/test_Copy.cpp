// CopyRect against a plain per-pixel reference of the copy rules, on a table
// of worked cases and on random rectangles; FillRect and ClipRect.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/raster/Copy.h"

namespace {

// Every pixel of a test bitmap is distinct: its value encodes bitmap tag and
// position, so a wrong source pixel never passes by chance.
TBitmap Pattern(int32_t w, int32_t h, uint32_t tag) {
  // x fills the low 12 bits, y the next 12 and the tag the top 8: pixel (3, 2) with tag 1 is
  // 0x01002003. Values stay distinct while both sides are at most 4096.
  TBitmap b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      b.SetPixel(x, y, (tag << 24) | (uint32_t(y) << 12) | uint32_t(x));
  return b;
}

// Cell k of the edge pair (a, b), or nothing when pos is no cell of it.
bool CellOf(int64_t a, int64_t b, int64_t pos, int64_t& k) {
  // A reversed pair counts downwards from a - 1: for (4, 0) position 3 is cell 0 and position 0 is
  // cell 3. Equal edges have no cells. k is written even when the answer is false, so use it only
  // after true.
  k = a < b ? pos - a : a - 1 - pos;
  return k >= 0 && k < (a < b ? b - a : a - b);
}

// The inverse of CellOf: cell 0 of (4, 0) lies at position 3. It does no range check; callers
// compare the result with the bitmap.
int64_t CellPos(int64_t a, int64_t b, int64_t k) { return a < b ? a + k : a - 1 - k; }

// The contract read literally, pixel by pixel over the destination bitmap.
void ReferenceCopy(TBitmap& dst, const TRect& d, const TBitmap& src0, const TRect& s) {
  const TBitmap src = src0;  // read the source as it was before the copy
  // Widened before subtracting, because edges at the two ends of the int32 range are 2^32 - 1
  // apart.
  const int64_t ndx = d.Left < d.Right ? int64_t{d.Right} - d.Left : int64_t{d.Left} - d.Right;
  const int64_t ndy = d.Top < d.Bottom ? int64_t{d.Bottom} - d.Top : int64_t{d.Top} - d.Bottom;
  const int64_t nsx = s.Left < s.Right ? int64_t{s.Right} - s.Left : int64_t{s.Left} - s.Right;
  const int64_t nsy = s.Top < s.Bottom ? int64_t{s.Bottom} - s.Top : int64_t{s.Top} - s.Bottom;
  // Only the source needs this test. An empty destination has no cells, so the divisions by ndx
  // and ndy are never reached with 0.
  if (nsx == 0 || nsy == 0) return;
  // With spans near 2^32, (2k + 1) * n comes close to 2^65 and would overflow 64 bits.
  __extension__ typedef __int128 I128;
  for (int32_t y = 0; y < dst.Height(); ++y) {
    int64_t ky;
    if (!CellOf(d.Top, d.Bottom, y, ky)) continue;
    // Takes the source cell under the centre of the destination cell. Four cells onto two: cell 0
    // gives 1 * 4 / 4 = 1 and cell 1 gives 3 * 4 / 4 = 3.
    const int64_t jy = static_cast<int64_t>(I128(2 * ky + 1) * nsy / (2 * I128(ndy)));
    const int64_t sy = CellPos(s.Top, s.Bottom, jy);
    // Where the source has no pixel, the destination keeps its old one; nothing is filled in.
    if (sy < 0 || sy >= src.Height()) continue;
    for (int32_t x = 0; x < dst.Width(); ++x) {
      int64_t kx;
      if (!CellOf(d.Left, d.Right, x, kx)) continue;
      const int64_t jx = static_cast<int64_t>(I128(2 * kx + 1) * nsx / (2 * I128(ndx)));
      const int64_t sx = CellPos(s.Left, s.Right, jx);
      if (sx < 0 || sx >= src.Width()) continue;
      dst.SetPixel(x, y, src.Pixel(static_cast<int32_t>(sx), static_cast<int32_t>(sy)));
    }
  }
}

// The bounding box of the pixels that differ, (0,0,0,0) when none.
TRect Changed(const TBitmap& before, const TBitmap& after) {
  // Starts inside out, so the first differing pixel sets all four edges; Left still at INT_MAX
  // means that none was found.
  TRect r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (int32_t y = 0; y < before.Height(); ++y)
    for (int32_t x = 0; x < before.Width(); ++x)
      if (before.Pixel(x, y) != after.Pixel(x, y)) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        // Right and Bottom lie one past the last changed pixel, as in the rectangles CopyRect
        // returns.
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r.Left == INT_MAX ? TRect{} : r;
}

std::string Describe(const TRect& r) {
  return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
         std::to_string(r.Right) + "," + std::to_string(r.Bottom) + ")";
}

// Runs CopyRect and the reference on equal bitmaps and compares all pixels;
// the returned area must be exactly where pixels changed (the destination
// starts with values no source pixel has).
void ExpectLikeReference(const TBitmap& dst0, const TRect& d, const TBitmap& src, const TRect& s,
                         const std::string& what) {
  // Both runs start from the same pixels, so those that must stay untouched are compared too.
  TBitmap fast = dst0, ref = dst0;
  const TRect area = CopyRect(fast, d, src, s);
  ReferenceCopy(ref, d, src, s);
  for (int32_t y = 0; y < ref.Height(); ++y)
    for (int32_t x = 0; x < ref.Width(); ++x)
      ASSERT_EQ(fast.Pixel(x, y), ref.Pixel(x, y))
          << what << " d=" << Describe(d) << " s=" << Describe(s) << " at " << x << "," << y;
  // Every copied pixel counts as changed only because the two patterns have different tags. With
  // equal tags a copied pixel could match the old one and the box would come out too small.
  EXPECT_EQ(area, Changed(dst0, ref)) << what << " d=" << Describe(d) << " s=" << Describe(s);
}

// Same, with destination and source one bitmap.
void ExpectSameBitmapLikeReference(const TBitmap& b0, const TRect& d, const TRect& s,
                                   const std::string& what) {
  // Passing one bitmap twice exercises overlap: the result must be as if the source had been read
  // completely before the first write, which the reference does with its own copy. The returned
  // area is not compared, since a pixel copied onto itself does not count as changed.
  TBitmap fast = b0, ref = b0;
  CopyRect(fast, d, fast, s);
  ReferenceCopy(ref, d, ref, s);
  for (int32_t y = 0; y < ref.Height(); ++y)
    for (int32_t x = 0; x < ref.Width(); ++x)
      ASSERT_EQ(fast.Pixel(x, y), ref.Pixel(x, y))
          << what << " d=" << Describe(d) << " s=" << Describe(s) << " at " << x << "," << y;
}

constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;

struct CopyCase {
  const char* what;
  TRect d, s;
};

// Shared by the two-bitmap and the one-bitmap test. Pairs reversed on both sides cancel out and
// copy unmirrored; only a reversal on one side mirrors.
const CopyCase kCases[] = {
    {"one to one", {2, 3, 8, 9}, {0, 0, 6, 6}},
    {"one to one in place", {0, 0, 10, 10}, {0, 0, 10, 10}},
    {"stretch up", {0, 0, 16, 12}, {1, 1, 5, 4}},
    {"stretch up uneven", {1, 2, 14, 9}, {3, 0, 6, 7}},
    {"stretch down", {2, 2, 5, 4}, {0, 0, 12, 10}},
    {"stretch down by a hair", {0, 0, 11, 9}, {0, 0, 12, 10}},
    {"mirror X", {0, 0, 8, 8}, {8, 0, 0, 8}},
    {"mirror X in the destination", {8, 0, 0, 8}, {0, 0, 8, 8}},
    {"mirror Y", {0, 0, 8, 8}, {0, 8, 8, 0}},
    {"mirror both", {0, 0, 8, 8}, {8, 8, 0, 0}},
    {"reversed alike copies unchanged", {9, 7, 2, 1}, {9, 7, 2, 1}},
    {"reversed alike, X only", {9, 1, 2, 7}, {9, 1, 2, 7}},
    {"mirror and stretch", {0, 0, 16, 5}, {4, 0, 0, 10}},
    {"zero width", {3, 3, 3, 8}, {3, 3, 3, 8}},
    {"zero height", {3, 3, 8, 3}, {3, 3, 8, 3}},
    {"zero width source", {0, 0, 8, 8}, {4, 0, 4, 8}},
    {"clipped left", {-4, 2, 6, 8}, {0, 0, 10, 6}},
    {"clipped top", {2, -4, 8, 6}, {0, 0, 6, 10}},
    {"clipped right", {5, 2, 15, 8}, {0, 0, 10, 6}},
    {"clipped bottom", {2, 5, 8, 15}, {0, 0, 6, 10}},
    {"clipped all sides", {-3, -3, 14, 13}, {0, 0, 12, 10}},
    {"source partly left and above", {0, 0, 8, 8}, {-3, -2, 5, 6}},
    {"source partly right and below", {0, 0, 8, 8}, {7, 6, 15, 14}},
    {"source partly outside, stretched", {0, 0, 10, 10}, {-6, -6, 6, 6}},
    {"source partly outside, mirrored", {0, 0, 10, 10}, {14, 3, 4, 13}},
    {"far outside destination", {1000000, 5, 1000008, 9}, {0, 0, 8, 4}},
    {"far outside source", {0, 0, 8, 8}, {-1000000, 0, -999992, 8}},
    {"huge destination", {kMin, kMin, kMax, kMax}, {0, 0, 12, 10}},
    {"huge destination reversed", {kMax, kMax, kMin, kMin}, {0, 0, 12, 10}},
    {"huge source", {0, 0, 10, 10}, {kMin, kMin, kMax, kMax}},
    {"huge source reversed", {0, 0, 10, 10}, {kMax, kMin, kMin, kMax}},
    {"huge both", {kMin, kMin, kMax, kMax}, {kMin, kMin, kMax, kMax}},
    {"huge both mirrored", {kMin, kMin, kMax, kMax}, {kMax, kMax, kMin, kMin}},
    {"edge at INT_MIN", {kMin, 0, 5, 5}, {kMin, 0, 5, 5}},
    {"edge at INT_MAX", {5, 5, kMax, 9}, {0, 0, 3, 2}},
    {"all at INT_MIN", {kMin, kMin, kMin, kMin}, {kMin, kMin, kMin, kMin}},
    {"single pixel to huge", {kMin, kMin, kMax, kMax}, {3, 4, 4, 5}},
    {"huge to single pixel", {3, 4, 4, 5}, {kMin, kMin, kMax, kMax}},
    {"negative dest, huge negative source", {-5, -5, 5, 5}, {kMin, kMin, kMin + 10, kMin + 10}},
};

TEST(CopyRect, WorkedCasesMatchTheReference) {
  // The source is one column and one row larger than the destination, so several cases cross the
  // edge of just one of them.
  const TBitmap src = Pattern(12, 10, 1);
  const TBitmap dst = Pattern(11, 9, 2);
  for (const CopyCase& c : kCases) ExpectLikeReference(dst, c.d, src, c.s, c.what);
}

TEST(CopyRect, WorkedCasesWithinOneBitmap) {
  const TBitmap b = Pattern(12, 10, 3);
  for (const CopyCase& c : kCases) ExpectSameBitmapLikeReference(b, c.d, c.s, c.what);
}

// A few cases spelt out pixel by pixel, so the reference itself is checked.
TEST(CopyRect, ExplicitPixels) {
  TBitmap src(4, 1);
  for (int32_t x = 0; x < 4; ++x) src.SetPixel(x, 0, 10 + x);  // a b c d = 10 11 12 13

  struct Row {
    const char* what;
    TRect d, s;
    std::vector<TPixel> expect;  // destination row of width 8, 0 = untouched
  };
  // Expected values worked out by hand. Three onto four: (2k + 1) * 4 / 6 gives cells 0, 2 and 3,
  // hence 10, 12, 13. Off the left and mirrored: (2, -2) visits columns 1, 0, -1, -2, so only 11
  // and 10 are drawn.
  const Row rows[] = {
      {"one to one", {1, 0, 5, 1}, {0, 0, 4, 1}, {0, 10, 11, 12, 13, 0, 0, 0}},
      {"mirrored", {0, 0, 4, 1}, {4, 0, 0, 1}, {13, 12, 11, 10, 0, 0, 0, 0}},
      {"reversed destination", {4, 0, 0, 1}, {0, 0, 4, 1}, {13, 12, 11, 10, 0, 0, 0, 0}},
      {"reversed alike", {4, 0, 0, 1}, {4, 0, 0, 1}, {10, 11, 12, 13, 0, 0, 0, 0}},
      {"doubled", {0, 0, 8, 1}, {0, 0, 4, 1}, {10, 10, 11, 11, 12, 12, 13, 13}},
      {"halved at pixel centres", {0, 0, 2, 1}, {0, 0, 4, 1}, {11, 13, 0, 0, 0, 0, 0, 0}},
      {"three onto four sampled", {0, 0, 3, 1}, {0, 0, 4, 1}, {10, 12, 13, 0, 0, 0, 0, 0}},
      {"source half outside", {0, 0, 4, 1}, {2, 0, 6, 1}, {12, 13, 0, 0, 0, 0, 0, 0}},
      {"source off the left, mirrored", {0, 0, 4, 1}, {2, 0, -2, 1}, {11, 10, 0, 0, 0, 0, 0, 0}},
      {"clipped on the left", {-2, 0, 2, 1}, {0, 0, 4, 1}, {12, 13, 0, 0, 0, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    // Filled with 0, which no source pixel has, so untouched places can be told apart.
    TBitmap dst(8, 1, 0);
    CopyRect(dst, r.d, src, r.s);
    std::vector<TPixel> got(8);
    for (int32_t x = 0; x < 8; ++x) got[x] = dst.Pixel(x, 0);
    EXPECT_EQ(got, r.expect) << r.what;
  }
}

TEST(CopyRect, ReturnsTheWrittenArea) {
  const TBitmap src = Pattern(12, 10, 1);
  TBitmap dst = Pattern(11, 9, 2);
  // The 11x9 destination cuts the area on the left and at the bottom: x from -3 to 0, y from 20 to
  // 9.
  EXPECT_EQ(CopyRect(dst, {-3, 2, 5, 20}, src, {0, 0, 8, 18}), Rect(0, 2, 5, 9));
  // A reversed destination is reported with its edges in ascending order.
  EXPECT_EQ(CopyRect(dst, {8, 8, 2, 2}, src, {8, 8, 2, 2}), Rect(2, 2, 8, 8));
  EXPECT_EQ(CopyRect(dst, {3, 3, 3, 3}, src, {0, 0, 4, 4}), TRect{});
  // The source lies wholly outside its 12x10 bitmap, so nothing is written although the
  // destination is valid.
  EXPECT_EQ(CopyRect(dst, {0, 0, 4, 4}, src, {50, 50, 60, 60}), TRect{});
  EXPECT_EQ(CopyRect(dst, {20, 0, 30, 4}, src, {0, 0, 10, 4}), TRect{});
}

TEST(CopyRect, EmptyBitmapsAreLeftAlone) {
  TBitmap empty;
  const TBitmap src = Pattern(4, 4, 1);
  EXPECT_EQ(CopyRect(empty, {0, 0, 4, 4}, src, {0, 0, 4, 4}), TRect{});
  TBitmap dst = Pattern(4, 4, 2);
  const TBitmap before = dst;
  EXPECT_EQ(CopyRect(dst, {0, 0, 4, 4}, empty, {0, 0, 4, 4}), TRect{});
  EXPECT_EQ(Changed(before, dst), TRect{});
}

// Random rectangles around and beyond small bitmaps of odd sizes, between two
// bitmaps and within one; a fixed seed keeps the run repeatable.
TEST(CopyRect, RandomRectanglesMatchTheReference) {
  std::mt19937 gen(20261222);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  // One edge in twenty falls at each end of the int32 range and one far outside; the rest lie
  // between -6 and 18, around bitmaps of at most 13 pixels.
  auto edge = [&]() -> int32_t {
    switch (pick(0, 19)) {
      case 0:
        return kMin + pick(0, 3);
      case 1:
        return kMax - pick(0, 3);
      case 2:
        return pick(-100000, 100000);
      default:
        return pick(-6, 18);
    }
  };
  for (int round = 0; round < 4000; ++round) {
    const TBitmap src = Pattern(pick(1, 13), pick(1, 11), 1);
    const TBitmap dst = Pattern(pick(1, 13), pick(1, 11), 2);
    // Edges are drawn inside braces, which fixes their order from left to right, so the seed
    // yields the same rectangles with each compiler.
    const TRect d{edge(), edge(), edge(), edge()};
    const TRect s{edge(), edge(), edge(), edge()};
    const std::string what = "round " + std::to_string(round);
    ExpectLikeReference(dst, d, src, s, what);
    ExpectSameBitmapLikeReference(src, d, s, what);
    // An ASSERT inside a helper leaves only that helper. Without this check every later round
    // would run on and bury the first mismatch.
    if (HasFatalFailure()) return;
  }
}

// Rows wide enough for the segment paths (runs copied whole, repeated columns
// filled, mirrored runs turned round four pixels at a time, the table for the
// rest), written through the caches or streamed past them, in one pass or in
// bands on several threads.
struct WideMode {
  bool streamed, banded;
};

// The thresholds are settings shared by the whole process, so they are saved before a test and put
// back after it. Otherwise the mode of one test would carry over into the next.
class CopyRectWide : public ::testing::TestWithParam<WideMode> {
 protected:
  void SetUp() override {
    savedStream_ = CopyStreamThreshold();
    savedBands_ = CopyBandThreshold();
    // 0 sends even these small pictures down the streamed path; otherwise the threshold stays as
    // it was found.
    if (GetParam().streamed) SetCopyStreamThreshold(0);
    // Set in both cases: 0 asks for bands at any size, SIZE_MAX rules them out.
    SetCopyBandThreshold(GetParam().banded ? 0 : SIZE_MAX);
  }
  void TearDown() override {
    SetCopyStreamThreshold(savedStream_);
    SetCopyBandThreshold(savedBands_);
  }
  size_t savedStream_ = 0, savedBands_ = 0;
};

TEST_P(CopyRectWide, StretchesAndMirrorsMatchTheReference) {
  // Both widths leave one pixel over after blocks of four, so the code for the end of a row runs
  // as well.
  const TBitmap src = Pattern(157, 23, 1);
  const TBitmap dst = Pattern(173, 29, 2);
  // The ratios are chosen to reach different segment paths: a slight enlargement has long runs
  // copied whole, while four source columns onto 175 repeat each about 44 times.
  const CopyCase cases[] = {
      {"slight enlargement", {0, 0, 173, 29}, {3, 1, 150, 22}},
      {"slight reduction", {0, 0, 150, 20}, {0, 0, 157, 23}},
      {"large enlargement", {-5, 0, 170, 29}, {60, 10, 64, 13}},
      {"mirror one to one", {0, 0, 157, 23}, {157, 0, 0, 23}},
      {"mirror in the destination", {160, 3, 3, 26}, {0, 0, 157, 23}},
      {"mirror with slight enlargement", {0, 0, 173, 29}, {150, 0, 5, 23}},
      {"mirror with large enlargement", {0, 0, 173, 29}, {70, 0, 64, 23}},
      {"mirror upside down", {0, 29, 173, 0}, {157, 0, 0, 23}},
      {"halving", {0, 0, 78, 11}, {0, 0, 157, 23}},
      {"mirror and doubling", {0, 0, 173, 29}, {90, 0, 4, 23}},
      {"source partly outside", {0, 0, 173, 29}, {-30, -4, 140, 20}},
      {"mirrored source partly outside", {0, 0, 173, 29}, {180, -4, -9, 20}},
      {"clipped on both sides", {-40, -3, 210, 33}, {0, 0, 157, 23}},
  };
  for (const CopyCase& c : cases) {
    ExpectLikeReference(dst, c.d, src, c.s, c.what);
    ExpectSameBitmapLikeReference(src, c.d, c.s, c.what);
  }
}

TEST_P(CopyRectWide, RandomRectanglesMatchTheReference) {
  std::mt19937 gen(20261223);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  for (int round = 0; round < 600; ++round) {
    const TBitmap src = Pattern(pick(1, 140), pick(1, 9), 1);
    const TBitmap dst = Pattern(pick(1, 140), pick(1, 9), 2);
    // Source spans from a single column to beyond the bitmap, either way round.
    const int32_t sl = pick(-20, 150), sw = pick(1, 160);
    const int32_t dl = pick(-20, 150), dw = pick(1, 160);
    // Half of the sources and a third of the destinations are reversed. When both are, the
    // mirroring cancels out. Only left and right are swapped; top stays above bottom.
    const bool sRev = pick(0, 1) == 1, dRev = pick(0, 2) == 0;
    const int32_t st = pick(-2, 9), sh = pick(1, 10), dt = pick(-2, 9), dh = pick(1, 10);
    const TRect s = sRev ? TRect{sl + sw, st, sl, st + sh} : TRect{sl, st, sl + sw, st + sh};
    const TRect d = dRev ? TRect{dl + dw, dt, dl, dt + dh} : TRect{dl, dt, dl + dw, dt + dh};
    const std::string what = "round " + std::to_string(round);
    ExpectLikeReference(dst, d, src, s, what);
    ExpectSameBitmapLikeReference(src, d, s, what);
    if (HasFatalFailure()) return;
  }
}

// All four combinations of streaming and bands, so each wide test runs four times.
INSTANTIATE_TEST_SUITE_P(Modes, CopyRectWide,
                         ::testing::Values(WideMode{false, false}, WideMode{true, false},
                                           WideMode{false, true}, WideMode{true, true}),
                         [](const ::testing::TestParamInfo<WideMode>& i) {
                           // Gives Cached, Streamed, CachedInBands and StreamedInBands. The names
                           // must be unique and free of spaces and punctuation for gtest to accept
                           // them.
                           return std::string(i.param.streamed ? "Streamed" : "Cached") +
                                  (i.param.banded ? "InBands" : "");
                         });

// Moves of an area within one bitmap by small offsets in every direction: the
// in-place row moves must pick a safe order.
TEST(CopyRect, OverlappingMovesWithinOneBitmap) {
  const TBitmap b = Pattern(10, 10, 4);
  // All 49 offsets from (-3, -3) to (3, 3), including no move at all. At the extremes the 6x6 area
  // spans -1 to 5 or 5 to 11, so clipping at the 10-pixel edges is mixed with overlap.
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      ExpectSameBitmapLikeReference(b, {2 + dx, 2 + dy, 8 + dx, 8 + dy}, {2, 2, 8, 8}, "move");
      // Only the source is reversed, so rows overlap and turn round at the same time.
      ExpectSameBitmapLikeReference(b, {2 + dx, 2 + dy, 8 + dx, 8 + dy}, {8, 2, 2, 8},
                                    "mirrored move");
      // Six pixels stretch to eight, so one source pixel may be needed after its own place has
      // been overwritten.
      ExpectSameBitmapLikeReference(b, {1 + dx, 1 + dy, 9 + dx, 9 + dy}, {2, 2, 8, 8},
                                    "stretched move");
    }
}

// A picture mirrored onto itself (the show's mirror) turns rows round where
// they lie: every width around the four-pixel blocks, whole and partial areas,
// and areas that reach past the bitmap's edges.
TEST(CopyRect, MirrorsInPlaceWithinOneBitmap) {
  const TBitmap b = Pattern(41, 5, 9);
  // Going through every width from 0 to 41 meets each remainder of the four-pixel blocks, as well
  // as the empty area.
  for (int32_t w = 0; w <= 41; ++w) {
    const std::string what = "in-place mirror of width " + std::to_string(w);
    ExpectSameBitmapLikeReference(b, {0, 0, w, 5}, {w, 0, 0, 5}, what);
    // The same width against the right edge and on rows 1 to 3 only; the other rows must stay as
    // they were.
    ExpectSameBitmapLikeReference(b, {41 - w, 1, 41, 4}, {41, 1, 41 - w, 4}, what + ", right");
    // A span of 40 mirrored about column w. It sticks out on the left for w below 20 and on the
    // right for w above 21, so some pixels have no partner inside the bitmap and must be left
    // alone.
    ExpectSameBitmapLikeReference(b, {w - 20, 0, w + 20, 5}, {w + 20, 0, w - 20, 5},
                                  what + ", past the edges");
  }
}

TEST(FillRect, FillsTheNormalisedClippedArea) {
  struct Case {
    TRect r, area;
  };
  // Each entry pairs the rectangle passed in with the area that must be reported and filled on a
  // 6x5 bitmap; {} stands for nothing at all.
  const Case cases[] = {
      {{1, 1, 3, 4}, {1, 1, 3, 4}},
      {{3, 4, 1, 1}, {1, 1, 3, 4}},
      {{-5, -5, 2, 2}, {0, 0, 2, 2}},
      {{kMin, kMin, kMax, kMax}, {0, 0, 6, 5}},
      {{2, 2, 2, 5}, {}},
      {{10, 10, 20, 20}, {}},
  };
  for (const Case& c : cases) {
    TBitmap b(6, 5, 0);
    EXPECT_EQ(FillRect(b, c.r, 7), c.area) << Describe(c.r);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        // Derived from the expected area and not from the returned one, so a right return value
        // with wrong pixels still fails. For an empty area it is false everywhere.
        const bool inside =
            x >= c.area.Left && x < c.area.Right && y >= c.area.Top && y < c.area.Bottom;
        ASSERT_EQ(b.Pixel(x, y), inside ? 7u : 0u) << Describe(c.r) << " at " << x << "," << y;
      }
  }
}

TEST(ClipRect, NormalisesAndClamps) {
  EXPECT_EQ(ClipRect({5, 6, 1, 2}, 10, 10), Rect(1, 2, 5, 6));
  EXPECT_EQ(ClipRect({kMax, kMin, kMin, kMax}, 10, 8), Rect(0, 0, 10, 8));
  EXPECT_EQ(ClipRect({-4, -4, -1, -1}, 10, 8), Rect(0, 0, 0, 0));
  EXPECT_EQ(ClipRect({3, 3, 20, 20}, 10, 8), Rect(3, 3, 10, 8));
  // A portrait bitmap and a wide one: each edge is clamped to its own axis.
  EXPECT_EQ(ClipRect({2, 20, 6, 25}, 8, 30), Rect(2, 20, 6, 25));
  EXPECT_EQ(ClipRect({6, 40, -3, 12}, 8, 30), Rect(0, 12, 6, 30));
  EXPECT_EQ(ClipRect({20, 2, 25, 6}, 30, 8), Rect(20, 2, 25, 6));
  EXPECT_EQ(ClipRect({40, 6, 12, -3}, 30, 8), Rect(12, 0, 30, 6));
}

// Copies that cross every edge of a portrait and of a wide bitmap, one to one,
// stretched and mirrored, as destination and as source.
TEST(CopyRect, ClipsOnPortraitAndWideBitmaps) {
  const TBitmap tall = Pattern(5, 37, 1), wide = Pattern(37, 5, 2);
  const TRect kRects[] = {{-3, 20, 4, 45}, {2, -6, 9, 30}, {4, 40, -2, 15}, {-8, -8, 45, 45},
                          {30, 1, 41, 4},  {-5, 2, 20, 9}, {36, 6, 10, -1}};
  for (const TRect& d : kRects)
    for (const TRect& s : kRects) {
      ExpectLikeReference(tall, d, wide, s, "wide onto portrait");
      ExpectLikeReference(wide, d, tall, s, "portrait onto wide");
    }
}

}  // namespace
