// The bitmap loader against hostile files, beyond the malformed classes of
// test_BmpReader.cpp: both sides of the pixel cap (with a few bytes of RLE
// claiming a picture of the cap's size), RLE4 escapes that move past the
// picture, every truncation and every single-byte change of the headers of
// good files of every kind. Each input either loads a picture of the size its
// header claims, every pixel opaque, or raises "Bitmap image is not valid" and
// leaves the target alone. Load times and memory are printed, not asserted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/raster/BmpReader.h"
#include "support/Fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;
using fixtures::Put16;
using fixtures::Put32;
using fixtures::ResetPeak;
using fixtures::StatusKb;
constexpr TPixel kMarker = 0xFF010203u;

uint32_t Get32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) |
         (uint32_t{b[at + 3]} << 24);
}

// A file: info-style or core header, optional masks after it, palette, data.
struct Spec {
  uint32_t headerSize = 40;
  int32_t width = 5;
  int32_t height = 3;
  uint32_t bpp = 24;
  uint32_t compression = 0;
  uint32_t paletteSize = 0;
  std::vector<uint32_t> masks;  // after a 40-byte header, inside a larger one
  Bytes data;                   // empty: rows of a smooth pattern
};

size_t RowBytes(const Spec& s) { return (static_cast<size_t>(s.width) * s.bpp + 31) / 32 * 4; }

Bytes Make(const Spec& s) {
  Bytes f = {'B', 'M'};
  Put32(f, 0);
  Put32(f, 0);
  Put32(f, 0);
  Put32(f, s.headerSize);
  if (s.headerSize == 12) {
    Put16(f, static_cast<uint32_t>(s.width));
    Put16(f, static_cast<uint32_t>(s.height));
    Put16(f, 1);
    Put16(f, s.bpp);
  } else {
    Put32(f, static_cast<uint32_t>(s.width));
    Put32(f, static_cast<uint32_t>(s.height));
    Put16(f, 1);
    Put16(f, s.bpp);
    Put32(f, s.compression);
    Put32(f, 0);
    Put32(f, 2835);
    Put32(f, 2835);
    Put32(f, s.paletteSize);
    Put32(f, 0);
    if (s.headerSize == 40) {
      for (uint32_t m : s.masks) Put32(f, m);
    } else {
      for (size_t i = 0; i < 4; ++i) Put32(f, i < s.masks.size() ? s.masks[i] : 0);
      while (f.size() < 14 + s.headerSize) f.push_back(0);
    }
  }
  for (uint32_t i = 0; i < s.paletteSize; ++i) {
    f.insert(f.end(), {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 8),
                       static_cast<uint8_t>(i * 5)});
    if (s.headerSize != 12) f.push_back(0);
  }
  const uint32_t offset = static_cast<uint32_t>(f.size());
  for (int i = 0; i < 4; ++i) f[10 + i] = static_cast<uint8_t>(offset >> (8 * i));
  if (!s.data.empty()) {
    f.insert(f.end(), s.data.begin(), s.data.end());
  } else {
    const int rows = s.height < 0 ? -s.height : s.height;
    for (size_t i = 0; i < RowBytes(s) * static_cast<size_t>(rows); ++i)
      f.push_back(static_cast<uint8_t>(
          s.bpp <= 8 ? (i * 7) % 256 % (s.bpp == 8 ? s.paletteSize : 256) : i * 29));
  }
  const uint32_t size = static_cast<uint32_t>(f.size());
  for (int i = 0; i < 4; ++i) f[2 + i] = static_cast<uint8_t>(size >> (8 * i));
  return f;
}

Spec Rle(uint32_t bpp, int32_t w, int32_t h, Bytes data) {
  Spec s;
  s.width = w;
  s.height = h;
  s.bpp = bpp;
  s.compression = bpp == 8 ? 1 : 2;
  s.paletteSize = 16;
  s.data = std::move(data);
  return s;
}

// Good files of every kind the loader reads.
std::vector<std::pair<const char*, Bytes>> GoodFiles() {
  auto indexed = [](uint32_t hs, uint32_t bpp, uint32_t palette) {
    Spec s;
    s.headerSize = hs;
    s.bpp = bpp;
    s.width = 9;
    s.paletteSize = palette;
    return Make(s);
  };
  auto fields = [](uint32_t hs, uint32_t bpp, uint32_t compression, std::vector<uint32_t> masks) {
    Spec s;
    s.headerSize = hs;
    s.bpp = bpp;
    s.compression = compression;
    s.masks = std::move(masks);
    s.height = -3;
    return Make(s);
  };
  Spec core24;
  core24.headerSize = 12;
  Spec v5;
  v5.headerSize = 124;
  v5.bpp = 32;
  return {
      {"info 24", Make(Spec{})},
      {"core 24", Make(core24)},
      {"V5 32", Make(v5)},
      {"info 8", indexed(40, 8, 256)},
      {"core 8", indexed(12, 8, 256)},
      {"info 4 of 16", indexed(40, 4, 16)},
      {"info 1", indexed(40, 1, 2)},
      {"info 16 5-6-5", fields(40, 16, 3, {0xF800, 0x07E0, 0x001F})},
      {"info 32 alpha fields", fields(40, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000})},
      {"V4 32 fields", fields(108, 32, 3, {0x3FF00000, 0xFFC00, 0x3FF, 0})},
      {"RLE8", Make(Rle(8, 6, 3, {2, 1, 0, 3, 4, 5, 6, 0, 0, 2, 1, 1, 0, 0, 6, 9, 0, 1}))},
      {"RLE4", Make(Rle(4, 7, 2, {3, 0x12, 0, 4, 0x34, 0x56, 0, 0, 0, 2, 2, 0, 2, 0xFF, 0, 1}))},
  };
}

// Pixels the header claims, or 0 when it is too short to say.
int64_t Claimed(const Bytes& f) {
  if (f.size() < 26) return 0;
  if (Get32(f, 14) == 12) return int64_t{f[18] | (f[19] << 8)} * (f[20] | (f[21] << 8));
  const int64_t w = static_cast<int32_t>(Get32(f, 18)), h = static_cast<int32_t>(Get32(f, 22));
  return (w < 0 ? -w : w) * (h < 0 ? -h : h);
}

// What loading did, with its cost.
struct Outcome {
  bool loaded = false;
  std::string error;
  int32_t width = 0, height = 0;
  bool opaque = true;
  bool untouched = true;  // the target as it was, after a failure
  double ms = 0;
};

Outcome Load(const Bytes& f) {
  Outcome o;
  TBitmap b(2, 1, kMarker);
  const auto start = std::chrono::steady_clock::now();
  try {
    ReadBmpMemory(f.data(), f.size(), b);
    o.loaded = true;
  } catch (const EKorvani& e) {
    o.error = e.what();
  }
  o.ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  o.width = b.Width();
  o.height = b.Height();
  if (o.loaded) {
    for (int32_t y = 0; y < b.Height() && o.opaque; y += std::max(1, b.Height() / 64)) {
      const TPixel* row = b.Scanline(y);
      for (int32_t x = 0; x < b.Width(); x += std::max(1, b.Width() / 64))
        o.opaque = o.opaque && (row[x] >> 24) == 0xFF;
    }
  } else {
    o.untouched =
        b.Width() == 2 && b.Height() == 1 && b.Pixel(0, 0) == kMarker && b.Pixel(1, 0) == kMarker;
  }
  return o;
}

// The defined outcomes only: the claimed picture, or the message.
void ExpectDefined(const Bytes& f, const Outcome& o, const std::string& what) {
  if (o.loaded) {
    EXPECT_EQ(int64_t{o.width} * o.height, Claimed(f)) << what;
    EXPECT_TRUE(o.opaque) << what;
  } else {
    EXPECT_EQ(o.error.substr(0, std::strlen(kBmpInvalidMessage)), kBmpInvalidMessage) << what;
    EXPECT_TRUE(o.untouched) << what;
  }
}

struct Tally {
  const char* name;
  int tried = 0, loaded = 0;
  double worstMs = 0;
  void Add(const Outcome& o) {
    ++tried;
    loaded += o.loaded ? 1 : 0;
    worstMs = std::max(worstMs, o.ms);
  }
  ~Tally() {
    std::printf("%s: %d inputs, %d loaded, %d refused, slowest %.3f ms\n", name, tried, loaded,
                tried - loaded, worstMs);
  }
};

TEST(BmpHostile, BothSidesOfThePixelCap) {
  // A few bytes of RLE may claim a picture of the cap's size: it loads, black
  // but for what the data paints. One pixel more is refused before anything
  // is allocated. 1-bit rows at the cap need a 32 MB file, and load too.
  constexpr int32_t kSide = 16384;
  static_assert(int64_t{kSide} * kSide == TBitmap::MaxPixels);
  Spec oneBit;
  oneBit.bpp = 1;
  oneBit.paletteSize = 2;
  oneBit.width = 1 << 28;
  oneBit.height = 1;
  oneBit.data.assign(oneBit.width / 8, 0xA5);
  Spec oneBitOver = oneBit;
  oneBitOver.width += 32;
  oneBitOver.data.resize(oneBitOver.width / 8, 0xA5);
  // A refused picture's message names its size and the limit. An RLE stream
  // at the cap is followed by bytes enough to paint a sixteenth of it.
  const auto padded = [](Bytes f) {
    f.resize(f.size() + (140 << 10), 0);
    return f;
  };
  const std::string capWords = " pixels is more than the 268435456 pixels a picture may have";
  const struct {
    const char* what;
    Bytes file;
    bool loads;
    std::string words;  // after the loader's own
  } cases[] = {
      {"RLE8 16385 x 16384", Make(Rle(8, kSide + 1, kSide, {3, 2, 0, 1})), false,
       "16385 x 16384" + capWords},
      {"RLE4 16384 x -16385", Make(Rle(4, kSide, -kSide - 1, {0, 1})), false,
       "16384 x 16385" + capWords},
      {"RLE8 2^31-1 x 1", Make(Rle(8, INT32_MAX, 1, {0, 1})), false, "2147483647 x 1" + capWords},
      {"1-bit 2^28+32 x 1", Make(oneBitOver), false, "268435488 x 1" + capWords},
      {"RLE8 16384 x 16384", padded(Make(Rle(8, kSide, kSide, {3, 2, 0, 1}))), true, ""},
      {"RLE4 16384 x -16384", padded(Make(Rle(4, kSide, -kSide, {0, 1}))), true, ""},
      {"1-bit 2^28 x 1", Make(oneBit), true, ""},
      {"RLE8 16384 x 16384, a few bytes", Make(Rle(8, kSide, kSide, {3, 2, 0, 1})), false,
       "its data paints at most 510 of the 16384 x 16384 pixels"},
  };
  Tally tally{"pixel cap"};
  for (const auto& c : cases) {
    const long before = StatusKb("VmRSS:");
    ResetPeak();
    const Outcome o = Load(c.file);
    const long growth = StatusKb("VmHWM:") - before;
    std::printf("  %-22s %7zu bytes: %s in %.1f ms, peak memory +%ld MB\n", c.what, c.file.size(),
                o.loaded ? "loaded" : "refused", o.ms, growth / 1024);
    tally.Add(o);
    EXPECT_EQ(o.loaded, c.loads) << c.what;
    ExpectDefined(c.file, o, c.what);
    if (!c.loads) {
      EXPECT_LT(growth, 16 * 1024) << c.what << ": a refused file allocated its picture";
      EXPECT_EQ(o.error, std::string(kBmpInvalidMessage) + ": " + c.words);
    }
  }
}

TEST(BmpHostile, RleEscapesStayInsideThePicture) {
  // 4 x 2 pictures: a move or line end may reach the edge but not pass it,
  // and nothing may be written past it afterwards.
  const struct {
    const char* what;
    uint32_t bpp;
    Bytes data;
    bool loads;
  } cases[] = {
      {"RLE4 move to the right edge", 4, {0, 2, 4, 0, 0, 1}, true},
      {"RLE4 move past the right edge", 4, {0, 2, 5, 0, 0, 1}, false},
      {"RLE4 move to the top then a run", 4, {0, 2, 0, 2, 1, 0x11, 0, 1}, false},
      {"RLE4 move past the top", 4, {0, 2, 0, 3, 0, 1}, false},
      {"RLE4 move then a literal past the row", 4, {0, 2, 2, 0, 0, 3, 0x12, 0x30, 0, 1}, false},
      {"RLE4 line ends past the top", 4, {0, 0, 0, 0, 0, 0, 0, 1}, false},
      {"RLE4 both moves of 255", 4, {0, 2, 255, 255, 0, 1}, false},
      {"RLE8 move from the edge to the top", 8, {4, 1, 0, 2, 0, 1, 0, 1}, true},
      {"RLE8 move of 255 up", 8, {0, 2, 0, 255}, false},
      {"RLE8 literal of 255 in a short file", 8, {0, 255, 1, 2, 3}, false},
      {"RLE8 count 0 escapes only", 8, {0, 0, 0, 0}, true},
      {"RLE8 stream of odd length", 8, {2, 1, 0}, false},
  };
  Tally tally{"RLE escapes"};
  for (const auto& c : cases) {
    const Bytes f = Make(Rle(c.bpp, 4, 2, c.data));
    const Outcome o = Load(f);
    tally.Add(o);
    EXPECT_EQ(o.loaded, c.loads) << c.what << ": " << o.error;
    ExpectDefined(f, o, c.what);
  }
}

TEST(BmpHostile, EveryTruncationOfEveryKindIsDefined) {
  Tally tally{"truncations"};
  for (const auto& [name, good] : GoodFiles()) {
    ASSERT_TRUE(Load(good).loaded) << name;
    for (size_t length = 0; length < good.size(); ++length) {
      const Bytes cut(good.begin(), good.begin() + static_cast<long>(length));
      const Outcome o = Load(cut);
      tally.Add(o);
      ExpectDefined(cut, o, std::string(name) + " cut to " + std::to_string(length));
      // Only an RLE stream may end early; other pixel data must be whole.
      if (o.loaded) {
        EXPECT_TRUE(std::string(name).starts_with("RLE")) << name << " cut to " << length;
      }
    }
  }
}

TEST(BmpHostile, EveryByteOfTheHeadersChangedIsDefined) {
  // Each byte from the file header to the first pixel, set to values that
  // reach the edges of its field. Claims past 2^22 pixels are left to the
  // pixel-cap test, so that this one stays quick.
  const uint8_t values[] = {0x00, 0x01, 0x02, 0x0F, 0x10, 0x20, 0x7F, 0x80, 0xFE, 0xFF};
  Tally tally{"header bytes"};
  int skipped = 0;
  for (const auto& [name, good] : GoodFiles()) {
    const size_t pixels = Get32(good, 10);
    for (size_t at = 0; at < pixels; ++at) {
      for (uint8_t v : values) {
        Bytes f = good;
        if (f[at] == v) continue;
        f[at] = v;
        if (Claimed(f) > (int64_t{1} << 22)) {
          ++skipped;
          continue;
        }
        const Outcome o = Load(f);
        tally.Add(o);
        ExpectDefined(
            f, o, std::string(name) + ": byte " + std::to_string(at) + " = " + std::to_string(v));
      }
    }
  }
  std::printf("header bytes: %d large claims left to the pixel-cap test\n", skipped);
}

}  // namespace
