// SmoothScale against ImageMagick's triangle filter of the same picture (a
// fine-detail pattern and a photo-like one), its fast paths against its
// plain C++ reference on random rectangles, and the clipping and plain-area
// rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "platform/raster/SmoothScale.h"
#include "support/PhotoTools.h"

namespace {

// Lines and checks one pixel wide, and rings closing in towards a corner:
// what a nearest-pixel reduction turns to moiré.
TBitmap FineDetail(int32_t w, int32_t h) {
  TBitmap b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint32_t v;
      if (x < w / 3)
        v = ((x + y) & 1) ? 255 : 0;
      else if (x < 2 * w / 3)
        v = (x & 1) ? 230 : 20;
      else
        v = static_cast<uint32_t>(127.5 +
                                  127.5 * std::cos(0.002 * (double(x) * x + double(y) * y)));
      const uint32_t g = (y & 2) ? v : 255 - v;
      b.SetPixel(x, y, 0xFF000000u | v << 16 | g << 8 | (v ^ 0x5A));
    }
  return b;
}

// Smooth ramps and soft shapes with a little grain and a few hard edges.
TBitmap PhotoLike(int32_t w, int32_t h) {
  TBitmap b(w, h);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> grain(-6, 6);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const double dx = x - w * 0.4, dy = y - h * 0.6;
      const bool inside = dx * dx + dy * dy < (h * 0.3) * (h * 0.3);
      auto ch = [&](double base) {
        return static_cast<uint32_t>(std::clamp(static_cast<int>(base) + grain(rng), 0, 255));
      };
      const uint32_t r = ch(inside ? 200 - 0.2 * dy : 40 + 180.0 * x / w);
      const uint32_t g = ch(inside ? 90 : 60 + 120.0 * y / h);
      const uint32_t bl = ch(x > w * 3 / 4 && y < h / 4 ? 250 : 120 + 40 * std::sin(x * 0.05));
      b.SetPixel(x, y, 0xFF000000u | r << 16 | g << 8 | bl);
    }
  return b;
}

void WritePpm(const std::string& path, const TBitmap& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "P6\n%d %d\n255\n", b.Width(), b.Height());
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const TPixel p = b.Pixel(x, y);
      const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                    static_cast<unsigned char>(p >> 8),
                                    static_cast<unsigned char>(p)};
      std::fwrite(rgb, 1, 3, f);
    }
  std::fclose(f);
}

struct ImageMagickCase {
  const char* name;
  TBitmap (*make)(int32_t, int32_t);
  int32_t sw, sh, dw, dh;
};

// Reductions by whole and broken factors, an enlargement, one axis each way.
const ImageMagickCase kImageMagickCases[] = {
    {"detail 3.7x down", FineDetail, 740, 370, 200, 100},
    {"detail 2x down", FineDetail, 400, 300, 200, 150},
    {"detail 2.5x up", FineDetail, 64, 48, 160, 120},
    {"detail wide down, tall up", FineDetail, 300, 40, 90, 100},
    {"photo 5.3x down", PhotoLike, 1060, 700, 200, 132},
    {"photo 1.5x down", PhotoLike, 300, 200, 200, 133},
    {"photo 3x up", PhotoLike, 80, 60, 240, 180},
};

// The tolerance: every channel within 2 steps of ImageMagick's (it filters
// in 16 bits with weights of its own rounding; the filter is the same).
constexpr int kImageMagickTolerance = 2;

TEST(SmoothScale, MatchesImageMagicksTriangleFilter) {
  photo::TempDir dir;
  for (const ImageMagickCase& c : kImageMagickCases) {
    SCOPED_TRACE(c.name);
    const TBitmap src = c.make(c.sw, c.sh);
    const std::string file = dir / "source.ppm";
    WritePpm(file, src);
    const std::vector<uint8_t> reference = photo::ReferenceRgb(
        file, "#000000",
        "-filter Triangle -resize " + std::to_string(c.dw) + "x" + std::to_string(c.dh) + "!");
    TBitmap out(c.dw, c.dh, 0xFF123456u);
    SmoothScale(out, TRect{0, 0, c.dw, c.dh}, src);
    EXPECT_LE(photo::MaxDifference(out, reference), kImageMagickTolerance);
    EXPECT_GE(photo::Psnr(out, reference), 45.0);
  }
}

TEST(SmoothScale, FastPathsGiveTheReferencesPixels) {
  std::mt19937 rng(2024);
  auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const size_t threshold = SmoothScaleBandThreshold();
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // Bands on or off, as large pictures and small ones go.
    SetSmoothScaleBandThreshold(round % 2 == 0 ? 0 : SIZE_MAX);
    TBitmap src(any(1, 90), any(1, 90));
    for (int32_t y = 0; y < src.Height(); ++y)
      for (int32_t x = 0; x < src.Width(); ++x)
        src.SetPixel(x, y, 0xFF000000u | (static_cast<uint32_t>(rng()) & 0xFFFFFF));
    const TBitmap base(any(1, 80), any(1, 80), 0xFF808080u);
    // Rectangles partly outside, reversed, or larger than the destination.
    const TRect d{any(-40, 60), any(-40, 60), any(-40, 120), any(-40, 120)};
    TBitmap fast = base, plain = base;
    const TRect a = SmoothScale(fast, d, src);
    const TRect b = SmoothScalePlain(plain, d, src);
    EXPECT_EQ(a, b);
    ASSERT_EQ(0, std::memcmp(fast.Bits(), plain.Bits(),
                             static_cast<size_t>(base.Width()) * base.Height() * sizeof(TPixel)));
  }
  SetSmoothScaleBandThreshold(threshold);
}

TEST(SmoothScale, WritesOnlyTheClippedRectangleAndKeepsPlainAreas) {
  // A plain colour stays exactly itself at any scale; pixels outside the
  // rectangle and outside the bitmap are not touched.
  const TBitmap src(37, 23, 0xFF3C7DB2u);
  struct {
    TRect d;
    TRect written;
  } const cases[] = {
      {{10, 5, 30, 25}, {10, 5, 30, 25}},    // reduced, inside
      {{-50, -7, 90, 160}, {0, 0, 40, 30}},  // enlarged past every edge
      {{30, 25, 10, 5}, {10, 5, 30, 25}},    // reversed edges: the same area
      {{45, 0, 60, 10}, {0, 0, 0, 0}},       // beside the bitmap
      {{5, 5, 5, 20}, {0, 0, 0, 0}},         // no width
  };
  for (const auto& c : cases) {
    TBitmap out(40, 30, 0xFF000000u);
    EXPECT_EQ(SmoothScale(out, c.d, src), c.written);
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        const bool in = x >= c.written.Left && x < c.written.Right && y >= c.written.Top &&
                        y < c.written.Bottom;
        ASSERT_EQ(out.Pixel(x, y), in ? 0xFF3C7DB2u : 0xFF000000u) << x << "," << y;
      }
  }
  // Equal sizes copy pixel for pixel.
  const TBitmap detail = FineDetail(61, 17);
  TBitmap same(61, 17);
  SmoothScale(same, TRect{0, 0, 61, 17}, detail);
  EXPECT_EQ(0, std::memcmp(same.Bits(), detail.Bits(), 61 * 17 * sizeof(TPixel)));
}

}  // namespace
