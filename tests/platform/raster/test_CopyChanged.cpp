// CopyChanged: only differing pixels are written and reported, and copies it
// does not make are left to CopyRect.
#include <gtest/gtest.h>

#include <vector>

#include "platform/raster/Copy.h"
#include "platform/raster/CopyChanged.h"

namespace {

// Values are distinct for widths up to 1000. The 20 by 10 bitmaps used here reach only 9019, so
// the top byte stays 0.
TBitmap Numbered(int32_t w, int32_t h) {
  TBitmap b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixel(x, y, static_cast<TPixel>(y * 1000 + x));
  return b;
}

TEST(CopyChanged, WritesAndReportsOnlyWhatDiffers) {
  const TBitmap src = Numbered(20, 10);
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> differ;  // pixels of dst that differ from src
    TRect dest;                                       // copied from the same place of src
    std::vector<TRect> reported;
  };
  // A run is a stretch of adjacent rows that differ, reported as one rectangle from its leftmost
  // to its rightmost differing column. In "two runs", row 1 stands alone, while rows 6 and 7
  // differ at columns 18 and 2 and so give {2, 6, 19, 8}.
  const Case cases[] = {
      {"all there already", {}, {0, 0, 20, 10}, {}},
      {"one pixel", {{7, 4}}, {0, 0, 20, 10}, {{7, 4, 8, 5}}},
      {"a run of rows, its widest columns",
       {{3, 2}, {9, 3}, {5, 4}},
       {0, 0, 20, 10},
       {{3, 2, 10, 5}}},
      {"two runs", {{1, 1}, {18, 6}, {2, 7}}, {0, 0, 20, 10}, {{1, 1, 2, 2}, {2, 6, 19, 8}}},
      {"outside the copy is left", {{1, 1}, {15, 5}}, {10, 0, 20, 10}, {{15, 5, 16, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap dst = src;
    // No source pixel has this value, so each painted pixel is sure to differ.
    for (auto [x, y] : c.differ) dst.SetPixel(x, y, 0xFF123456);
    // Taken after the painting and before CopyChanged runs, so painted pixels outside the copied
    // area must survive in both bitmaps.
    TBitmap expected = dst;
    CopyRect(expected, c.dest, src, c.dest);
    std::vector<TRect> reported;
    ASSERT_TRUE(CopyChanged(dst, c.dest, src, c.dest, reported));
    EXPECT_EQ(reported, c.reported);
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 20; ++x)
        ASSERT_EQ(dst.Pixel(x, y), expected.Pixel(x, y)) << x << "," << y;
  }
}

TEST(CopyChanged, ShiftedCopyComparesTheRowsItMoves) {
  const TBitmap src = Numbered(20, 10);
  TBitmap dst(20, 10, 0);
  std::vector<TRect> reported;
  ASSERT_TRUE(CopyChanged(dst, {5, 2, 15, 6}, src, {0, 0, 10, 4}, reported));
  // Source pixel (0, 0) is 0 and already matches the cleared destination, but the rows below
  // differ from their first column, which widens the run to column 5.
  EXPECT_EQ(reported, (std::vector<TRect>{{5, 2, 15, 6}}));
  EXPECT_EQ(dst.Pixel(5, 2), src.Pixel(0, 0));
  EXPECT_EQ(dst.Pixel(14, 5), src.Pixel(9, 3));
}

TEST(CopyChanged, LeavesOtherCopiesToCopyRect) {
  TBitmap a = Numbered(20, 10);
  const TBitmap b = Numbered(20, 10);
  const TRect whole{0, 0, 20, 10};
  struct Case {
    const char* name;
    TRect d, s;
    bool same;
  };
  // The "partly outside" rectangles keep equal sizes, so only the crossed edge sets them apart
  // from a plain copy.
  const Case cases[] = {
      {"stretched", {0, 0, 20, 10}, {0, 0, 10, 10}, false},
      {"mirrored", {20, 0, 0, 10}, whole, false},
      {"upside down", {0, 10, 20, 0}, whole, false},
      {"partly outside", {-1, 0, 19, 10}, whole, false},
      {"source partly outside", {0, 0, 20, 10}, {1, 0, 21, 10}, false},
      {"empty", {3, 3, 3, 8}, {3, 3, 3, 8}, false},
      {"within one bitmap", whole, whole, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TRect> reported;
    // False with nothing reported tells the caller to make the copy with CopyRect.
    EXPECT_FALSE(CopyChanged(a, c.d, c.same ? a : b, c.s, reported));
    EXPECT_TRUE(reported.empty());
  }
}

}  // namespace
