// TBitmap: sizes, fills, copies and moves, storage reuse and refused sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/raster/Bands.h"
#include "platform/raster/Bitmap.h"

namespace {

TEST(Bitmap, SizeAndFill) {
  TBitmap b(3, 2);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  EXPECT_FALSE(b.Empty());
  EXPECT_EQ(b.Pixel(2, 1), ColorToPixel(clWhite));
  b.SetPixel(1, 1, 42);
  EXPECT_EQ(b.Scanline(1)[1], 42u);
  EXPECT_EQ(b.Bits()[3 + 1], 42u);  // rows are contiguous, Width pixels each
  b.Fill(7);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(b.Pixel(x, y), 7u);
  EXPECT_TRUE(TBitmap().Empty());
  EXPECT_TRUE(TBitmap(0, 5).Empty());
}

TEST(Bitmap, ColoursBecomeRgb32Pixels) {
  EXPECT_EQ(ColorToPixel(0x00123456), 0xFF563412u);
  EXPECT_EQ(ColorToPixel(clRed), 0xFFFF0000u);
  EXPECT_EQ(PixelToColor(ColorToPixel(0x00ABCDEF)), 0x00ABCDEFu);
}

TEST(Bitmap, ShrinkingKeepsTheStorage) {
  TBitmap b(40, 30);
  const TPixel* storage = b.Bits();
  b.SetSize(30, 40, 1);  // equal pixel count
  EXPECT_EQ(b.Bits(), storage);
  b.SetSizeUninitialized(5, 5);
  EXPECT_EQ(b.Bits(), storage);
  EXPECT_EQ(b.Width(), 5);
  TBitmap big(50, 50);
  b = big;  // copy assignment into smaller storage must grow it
  EXPECT_EQ(b.Width(), 50);
  EXPECT_EQ(b.Pixel(49, 49), ColorToPixel(clWhite));
}

// Adopted storage: used for every size within it, handed back once, when the
// bitmap grows beyond it or goes; a copy never shares it.
std::vector<TPixel*> g_released;
void NoteRelease(TPixel* storage) { g_released.push_back(storage); }

TEST(Bitmap, AdoptedStorageIsUsedAndHandedBackOnce) {
  std::vector<TPixel> own(100);
  g_released.clear();
  {
    TBitmap b = TBitmap::Adopting(own.data(), own.size(), NoteRelease);
    EXPECT_TRUE(b.Empty());
    b.SetSize(10, 10, 3);
    EXPECT_EQ(b.Bits(), own.data());
    EXPECT_EQ(own[99], 3u);
    const TBitmap copy = b;
    EXPECT_NE(copy.Bits(), own.data());
    TBitmap moved = std::move(b);
    b.SetSize(2, 2);  // NOLINT(bugprone-use-after-move): moved-from state is defined
    EXPECT_NE(b.Bits(), own.data());
    moved.SetSize(5, 20);
    EXPECT_EQ(moved.Bits(), own.data());
    EXPECT_TRUE(g_released.empty());
    moved.SetSize(11, 10);  // beyond it
    ASSERT_EQ(g_released.size(), 1u);
    EXPECT_EQ(g_released[0], own.data());
  }
  EXPECT_EQ(g_released.size(), 1u);
  TBitmap gone = TBitmap::Adopting(own.data(), own.size(), NoteRelease);
  gone = TBitmap(1, 1);
  EXPECT_EQ(g_released.size(), 2u);
}

TEST(Bitmap, CopiesAreDeepAndMovesEmptyTheSource) {
  TBitmap a(2, 2, 5);
  TBitmap c = a;
  c.SetPixel(0, 0, 9);
  EXPECT_EQ(a.Pixel(0, 0), 5u);
  TBitmap m = std::move(c);
  EXPECT_EQ(m.Pixel(0, 0), 9u);
  EXPECT_TRUE(c.Empty());  // NOLINT(bugprone-use-after-move): moved-from state is defined
  a = std::move(m);
  EXPECT_EQ(a.Pixel(0, 0), 9u);
}

TEST(Bitmap, RefusedSizesLeaveTheBitmapAsItWas) {
  const struct {
    int32_t w, h;
  } bad[] = {{-1, 5}, {5, -1}, {1 << 15, 1 << 14}, {INT32_MAX, INT32_MAX}, {INT32_MIN, 2}};
  TBitmap b(4, 3, 8);
  for (const auto& s : bad) {
    EXPECT_THROW(b.SetSize(s.w, s.h), EKorvani) << s.w << " x " << s.h;
    EXPECT_THROW(b.SetSizeUninitialized(s.w, s.h), EKorvani) << s.w << " x " << s.h;
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Height(), 3);
    EXPECT_EQ(b.Pixel(3, 2), 8u);
  }
  EXPECT_THROW(TBitmap(-3, 3), EKorvani);
}

}  // namespace
