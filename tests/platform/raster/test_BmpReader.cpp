// The bitmap loader: every header kind, bit depth and compression decodes
// pixel-exact; every malformed class raises "Bitmap image is not valid"; the
// fast 24 and 32-bit paths match a per-pixel reference on random pictures;
// the file reader never blocks on a FIFO. Fixtures are written by the small
// BMP writer below.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/raster/BmpReader.h"
#include "support/Fixtures.h"
#include "support/TestFolders.h"

namespace {

using Bytes = std::vector<uint8_t>;
using fixtures::Put16;
using fixtures::Put32;

// Overwrites four bytes in place, low byte first, to spoil or correct one field of a finished
// file. The vector is not grown, so at + 4 must lie within it.
void Set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Touches two bytes only, so changing the planes at 26 leaves the bit depth at 28 as it was.
void Set16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// What a fixture file holds. Pixel data is given as the bytes of the file.
struct BmpFixture {
  // 12 selects the core layout with 16-bit sizes and three-byte palette entries; above 40 the
  // masks go inside the header.
  uint32_t headerSize = 40;
  int32_t width = 3;
  // Negative means the rows are stored top row first.
  int32_t height = 2;
  uint32_t bpp = 24;
  uint32_t compression = 0;
  // Written as given and not checked against the palette's length, so a case can make the two
  // disagree.
  uint32_t colorsUsed = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint32_t> masks;    // written after a 40-byte header, or in a larger one
  // Copied verbatim after the palette; row padding is up to whoever fills it, usually PackRows.
  Bytes pixels;
};

// Offsets of fields in a written file (info-style headers).
constexpr size_t kOffBits = 10, kHdrSize = 14, kWidth = 18, kHeight = 22, kPlanes = 26, kBpp = 28,
                 kCompression = 30, kClrUsed = 46;

// Builds header, masks and palette first, because the file header in front needs their total
// length. A 3 x 2 picture of 24 bits has 54 bytes of headers and two 12-byte rows: offset 54, file
// size 78.
Bytes WriteBmp(const BmpFixture& s) {
  Bytes dib;
  Put32(dib, s.headerSize);
  if (s.headerSize == 12) {
    Put16(dib, static_cast<uint32_t>(s.width));
    Put16(dib, static_cast<uint32_t>(s.height));
    Put16(dib, 1);
    Put16(dib, s.bpp);
  } else {
    Put32(dib, static_cast<uint32_t>(s.width));
    Put32(dib, static_cast<uint32_t>(s.height));
    Put16(dib, 1);
    Put16(dib, s.bpp);
    Put32(dib, s.compression);
    Put32(dib, static_cast<uint32_t>(s.pixels.size()));
    Put32(dib, 2835);
    Put32(dib, 2835);
    Put32(dib, s.colorsUsed);
    Put32(dib, 0);
    if (s.headerSize > 40) {
      // Four mask words are written even if fewer are given, the rest zero. With a 52-byte header
      // that makes 56 bytes, and the last zero word falls between header and pixels; the data
      // offset counts it, since it is taken from the real length.
      for (size_t i = 0; i < 4; ++i) Put32(dib, i < s.masks.size() ? s.masks[i] : 0);
      while (dib.size() < s.headerSize) dib.push_back(0);
    } else {
      for (uint32_t m : s.masks) Put32(dib, m);
    }
  }
  // Entries are stored blue, green, red, the reverse of how 0x00RRGGBB reads.
  for (uint32_t c : s.palette) {
    dib.push_back(static_cast<uint8_t>(c));
    dib.push_back(static_cast<uint8_t>(c >> 8));
    dib.push_back(static_cast<uint8_t>(c >> 16));
    if (s.headerSize != 12) dib.push_back(0);
  }
  Bytes f = {'B', 'M'};
  Put32(f, static_cast<uint32_t>(14 + dib.size() + s.pixels.size()));
  Put32(f, 0);
  // Offset of the first pixel byte, past whatever masks and palette were written.
  Put32(f, static_cast<uint32_t>(14 + dib.size()));
  f.insert(f.end(), dib.begin(), dib.end());
  f.insert(f.end(), s.pixels.begin(), s.pixels.end());
  return f;
}

// Packs values of `bpp` bits into rows padded to 4 bytes, in file row order.
Bytes PackRows(int width, const std::vector<std::vector<uint32_t>>& fileRows, uint32_t bpp) {
  Bytes out;
  for (const auto& row : fileRows) {
    Bytes r;
    // Started afresh for each row, so no row shares a byte with the next.
    uint32_t acc = 0, nbits = 0;
    for (int x = 0; x < width; ++x) {
      const uint32_t v = row[static_cast<size_t>(x)];
      if (bpp < 8) {
        // The leftmost pixel ends up in the highest bits: 4-bit values 1 2 3 give 0x12, then 0x30
        // once the leftover is flushed.
        acc = (acc << bpp) | v;
        nbits += bpp;
        // Testing for exactly 8 works because the depths used below 8, 1 and 4, divide it evenly.
        if (nbits == 8) {
          r.push_back(static_cast<uint8_t>(acc));
          acc = nbits = 0;
        }
      } else {
        // Low byte first, so 0x00RRGGBB at 24 bits becomes blue, green, red and its top byte is
        // dropped; at 32 bits the top byte is kept as the fourth.
        for (uint32_t i = 0; i < bpp / 8; ++i) r.push_back(static_cast<uint8_t>(v >> (8 * i)));
      }
    }
    // Moves the bits of a part-filled byte up to its high end: the 1-bit row 1 0 1 becomes 0xA0.
    if (nbits > 0) r.push_back(static_cast<uint8_t>(acc << (8 - nbits)));
    while (r.size() % 4 != 0) r.push_back(0);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// The picture as one flat list, top row first, to compare in one go with an expected list.
std::vector<uint32_t> Pixels(const TBitmap& b) {
  return std::vector<uint32_t>(b.Bits(), b.Bits() + static_cast<size_t>(b.Width()) * b.Height());
}

// Errors of the loader pass through to the caller, which some tests rely on to read the message.
TBitmap Decode(const Bytes& f) {
  TBitmap b;
  ReadBmpMemory(f.data(), f.size(), b);
  return b;
}

constexpr uint32_t kR = 0xFF0000, kG = 0x00FF00, kB = 0x0000FF, kW = 0xFFFFFF, kK = 0;
constexpr uint32_t kGrey = 0x808080, kTeal = 0x1E90A0;
// Eight colours, so index 8 is the first one out of range for an RLE fixture. Entry 0 is black,
// which is also what the RLE cases expect wherever the stream paints nothing.
const std::vector<uint32_t> kPalette = {kK, kR, kG, kB, kW, kGrey, kTeal, 0x123456};

// The fixture is made only when its case runs; the expected pixels carry no alpha, which the test
// adds.
struct GoodCase {
  const char* name;
  std::function<BmpFixture()> make;
  int width, height;
  std::vector<uint32_t> expected;  // 0x00RRGGBB, top row first
};

// A 3 x 2 picture that looks the same at every depth but 1 bit, whichever way its rows are stored,
// so the cases can share their expected pixels.
BmpFixture Indexed(uint32_t hs, uint32_t bpp, bool topDown, uint32_t used) {
  BmpFixture s;
  s.headerSize = hs;
  s.bpp = bpp;
  s.width = 3;
  s.height = topDown ? -2 : 2;
  s.colorsUsed = used;
  // A core header has no field for a colour count, so its palette is always full. Otherwise `used`
  // entries are written, and 0 stands for all of them: 256 at 8 bits, 16 at 4 bits.
  const uint32_t n = hs == 12 ? (1u << bpp) : (used ? used : (1u << bpp));
  for (uint32_t i = 0; i < n; ++i)
    s.palette.push_back(i < kPalette.size() ? kPalette[i] : 0x010203 * i);
  // Top row shows indices 1 2 3, bottom row 4 5 6 (1 bit: 1 0 1 / 0 1 1).
  const std::vector<uint32_t> top =
      bpp == 1 ? std::vector<uint32_t>{1, 0, 1} : std::vector<uint32_t>{1, 2, 3};
  const std::vector<uint32_t> bottom =
      bpp == 1 ? std::vector<uint32_t>{0, 1, 1} : std::vector<uint32_t>{4, 5, 6};
  // A file with positive height starts with its bottom row.
  const std::vector<std::vector<uint32_t>> rows =
      topDown ? std::vector<std::vector<uint32_t>>{top, bottom}
              : std::vector<std::vector<uint32_t>>{bottom, top};
  s.pixels = PackRows(3, rows, bpp);
  return s;
}

// Palette entries 1 to 6 in order, as the indices run across both rows.
const std::vector<uint32_t> kIndexedExpected = {kR, kG, kB, kW, kGrey, kTeal};
// Indices 1 0 1 over 0 1 1, where 0 is black and 1 is red.
const std::vector<uint32_t> kOneBitExpected = {kR, kK, kR, kK, kR, kR};

// Direct colour: top row red, green, blue; bottom row white, teal, black.
BmpFixture Direct(uint32_t hs, uint32_t bpp, bool topDown, uint32_t xByte = 0) {
  // `xByte` is merged into the top byte of each pixel. It reaches the file at 32 bits only, where
  // the loader must ignore it; at 24 bits PackRows drops it.
  BmpFixture s;
  s.headerSize = hs;
  s.bpp = bpp;
  s.height = topDown ? -2 : 2;
  const std::vector<uint32_t> top = {kR | xByte, kG | xByte, kB | xByte};
  const std::vector<uint32_t> bottom = {kW | xByte, kTeal | xByte, kK | xByte};
  s.pixels = PackRows(3,
                      topDown ? std::vector<std::vector<uint32_t>>{top, bottom}
                              : std::vector<std::vector<uint32_t>>{bottom, top},
                      bpp);
  return s;
}
const std::vector<uint32_t> kDirectExpected = {kR, kG, kB, kW, kTeal, kK};

// 16-bit values of 5-5-5 or 5-6-5; short fields scale to the nearest 8-bit value.
BmpFixture Sixteen(uint32_t hs, std::vector<uint32_t> masks, uint32_t compression,
                   std::vector<uint32_t> top, std::vector<uint32_t> bottom) {
  BmpFixture s;
  s.headerSize = hs;
  s.bpp = 16;
  s.compression = compression;
  s.masks = std::move(masks);
  // Height keeps its default of 2, which is bottom-up, so the bottom row goes first.
  s.pixels = PackRows(3, {bottom, top}, 16);
  return s;
}

// Lets the streams be written as plain numbers; each is cut to its low byte, so they should stay
// within 0 to 255.
Bytes Rle(std::initializer_list<int> b) {
  Bytes out;
  for (int v : b) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// Compression follows from the depth, 1 for 8 bits and 2 for 4. A case that wants a mismatched
// pair changes the field afterwards.
BmpFixture RleFixture(uint32_t bpp, Bytes data, int32_t w = 4, int32_t h = 3) {
  BmpFixture s;
  s.bpp = bpp;
  s.compression = bpp == 8 ? 1 : 2;
  s.width = w;
  s.height = h;
  s.palette = kPalette;
  s.colorsUsed = static_cast<uint32_t>(kPalette.size());
  s.pixels = std::move(data);
  return s;
}

std::vector<GoodCase> GoodCases() {
  return {
      {"info 8 bit bottom-up", [] { return Indexed(40, 8, false, 8); }, 3, 2, kIndexedExpected},
      {"info 8 bit top-down", [] { return Indexed(40, 8, true, 8); }, 3, 2, kIndexedExpected},
      {"info 8 bit full palette", [] { return Indexed(40, 8, false, 0); }, 3, 2, kIndexedExpected},
      {"info 4 bit", [] { return Indexed(40, 4, false, 0); }, 3, 2, kIndexedExpected},
      {"info 1 bit", [] { return Indexed(40, 1, false, 2); }, 3, 2, kOneBitExpected},
      {"core 8 bit", [] { return Indexed(12, 8, false, 0); }, 3, 2, kIndexedExpected},
      {"core 4 bit", [] { return Indexed(12, 4, false, 0); }, 3, 2, kIndexedExpected},
      {"core 1 bit", [] { return Indexed(12, 1, false, 0); }, 3, 2, kOneBitExpected},
      {"core 24 bit", [] { return Direct(12, 24, false); }, 3, 2, kDirectExpected},
      {"V5 8 bit", [] { return Indexed(124, 8, true, 8); }, 3, 2, kIndexedExpected},
      {"info 24 bit bottom-up", [] { return Direct(40, 24, false); }, 3, 2, kDirectExpected},
      {"info 24 bit top-down", [] { return Direct(40, 24, true); }, 3, 2, kDirectExpected},
      {"V4 24 bit", [] { return Direct(108, 24, false); }, 3, 2, kDirectExpected},
      {"info 32 bit, fourth byte ignored", [] { return Direct(40, 32, false, 0x5A000000); }, 3, 2,
       kDirectExpected},
      {"V5 32 bit top-down", [] { return Direct(124, 32, true); }, 3, 2, kDirectExpected},
      {"info 16 bit 5-5-5 default",
       [] {
         // Five-bit fields scale by 255/31 and round: 16 gives 131.6, so 0x84, and 3 gives 24.7,
         // so 0x19. With no compression and no masks, 5-5-5 is what the loader must assume.
         return Sixteen(40, {}, 0, {0x7C00, 0x03E0, 0x001F}, {0x7FFF, 0x4210, 0x0C63});
       },
       3,
       2,
       {kR, kG, kB, kW, 0x848484, 0x191919}},
      {"info 16 bit bit-fields 5-6-5",
       [] {
         // In 0x8410 red and blue are 16 of 31, giving 0x84, but green is 32 of 63, which is 129.5
         // and rounds to 0x82.
         return Sixteen(40, {0xF800, 0x07E0, 0x001F}, 3, {0xF800, 0x07E0, 0x001F},
                        {0xFFFF, 0x8410, 0});
       },
       3,
       2,
       {kR, kG, kB, kW, 0x848284, kK}},
      {"V2 16 bit bit-fields in the header",
       [] {
         // The same pixels as the case before, with the three masks now read from inside the
         // header.
         return Sixteen(52, {0xF800, 0x07E0, 0x001F}, 3, {0xF800, 0x07E0, 0x001F},
                        {0xFFFF, 0x8410, 0});
       },
       3,
       2,
       {kR, kG, kB, kW, 0x848284, kK}},
      {"info 16 bit alpha bit-fields 4-4-4-4",
       [] {
         // The alpha nibble differs from pixel to pixel (15, 0, 1), yet every result is opaque:
         // alpha is accepted in the masks and not carried into the picture. Four-bit fields scale
         // by 17, so 8 becomes 0x88.
         return Sixteen(40, {0x0F00, 0x00F0, 0x000F, 0xF000}, 6, {0xFF00, 0x00F0, 0x000F},
                        {0x0FFF, 0x1888, 0});
       },
       3,
       2,
       {kR, kG, kB, kW, 0x888888, kK}},
      {"V3 16 bit alpha mask in the header",
       [] {
         // 40 bytes and four masks fill a 56-byte header exactly, so alpha may be given here with
         // compression 3.
         return Sixteen(56, {0x0F00, 0x00F0, 0x000F, 0xF000}, 3, {0xFF00, 0x00F0, 0x000F},
                        {0x0FFF, 0x1888, 0});
       },
       3,
       2,
       {kR, kG, kB, kW, 0x888888, kK}},
      {"info 32 bit bit-fields, red in the low byte",
       [] {
         // The pixels are stored as before and only the masks trade places, so red and blue swap
         // in the result: teal 0x1E90A0 reads as 0xA0901E.
         BmpFixture s = Direct(40, 32, false);
         s.compression = 3;
         s.masks = {0x0000FF, 0x00FF00, 0xFF0000};
         return s;
       },
       3,
       2,
       {kB, kG, kR, kW, 0xA0901E, kK}},
      {"V4 32 bit bit-fields 10-10-10",
       [] {
         // Fields wider than 8 bits have to scale down: 0x20080200 holds 512 in each, and 512 x
         // 255 / 1023 is 127.6, which rounds to 0x80.
         BmpFixture s;
         s.headerSize = 108;
         s.bpp = 32;
         s.compression = 3;
         s.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
         s.pixels =
             PackRows(3, {{0x3FFFFFFF, 0x20080200, 0}, {0x3FF00000, 0x000FFC00, 0x000003FF}}, 32);
         return s;
       },
       3,
       2,
       {kR, kG, kB, kW, kGrey, kK}},
      {"RLE8 runs, literals, move, end of line",
       [] {
         // Row 0 is the bottom row, so the expected list shows this stream's last line first. The
         // move counts from where the run ended: x 1 plus 2 is 3. Three literal bytes need one
         // more to keep the stream at an even length.
         return RleFixture(8, Rle({1, 1,              // row 0: R
                                   0, 2, 2, 1,        // move right 2, up 1: (3, row 1)
                                   1, 2, 0, 0,        // G; end of line
                                   0, 3, 3, 4, 5, 0,  // row 2: literal B W Grey, padded
                                   0, 1}));           // end of bitmap
       },
       4,
       3,
       {kB, kW, kGrey, kK, kK, kK, kK, kG, kR, kK, kK, kK}},
      {"RLE4 runs, literals, move",
       [] {
         // A run alternates the two nibbles of its byte, so 4 of 0x12 paints 1 2 1 2. The three
         // literal nibbles take two bytes, already an even number, so only the last nibble is
         // filler.
         return RleFixture(4, Rle({4, 0x12, 0, 0,           // row 0: R G R G
                                   0, 3, 0x34, 0x50, 0, 0,  // row 1: literal B W Grey, padded
                                   0, 2, 3, 0,              // move to x 3 on row 2
                                   1, 0x60, 0, 1}));        // Teal at (3, row 2)
       },
       4,
       3,
       {kK, kK, kK, kTeal, kB, kW, kGrey, kK, kR, kG, kR, kG}},
      {"RLE8 without end of bitmap",
       [] {
         // The line end after the last row moves to row 1 of a picture one row high. Standing just
         // past the last row is allowed, and so is stopping there without an end marker.
         return RleFixture(8, Rle({4, 7, 0, 0}), 4, 1);
       },
       4,
       1,
       {0x123456, 0x123456, 0x123456, 0x123456}},
  };
}

TEST(BmpReader, EveryKindDecodesPixelExact) {
  for (const GoodCase& c : GoodCases()) {
    SCOPED_TRACE(c.name);
    TBitmap b;
    // Catches a throw here, so that the failure is reported under the case's name.
    ASSERT_NO_THROW(b = Decode(WriteBmp(c.make())));
    ASSERT_EQ(b.Width(), c.width);
    ASSERT_EQ(b.Height(), c.height);
    std::vector<uint32_t> want;
    // Decoded pixels are opaque whatever the file held, so full alpha is expected throughout.
    for (uint32_t e : c.expected) want.push_back(0xFF000000u | e);
    EXPECT_EQ(Pixels(b), want);
  }
}

// Gives finished bytes, not a fixture, since many cases patch or cut a file after it is written.
struct BadCase {
  const char* name;
  std::function<Bytes()> make;
};

// The sound file most header cases start from: 78 bytes, with pixel data from 54. Each then spoils
// one thing, so that the refusal can be put down to it.
Bytes Good24() { return WriteBmp(Direct(40, 24, false)); }
// Takes the file by value and returns it, so that calls can be nested to change several fields.
Bytes With32(Bytes f, size_t at, uint32_t v) {
  Set32(f, at, v);
  return f;
}
Bytes With16(Bytes f, size_t at, uint32_t v) {
  Set16(f, at, v);
  return f;
}
// Four masks need compression 6, which allows alpha; three go with 3. The pixel values hardly
// matter, as the masks are what is wrong.
Bytes Bitfields16(std::vector<uint32_t> masks) {
  const uint32_t compression = masks.size() == 4 ? 6 : 3;
  return WriteBmp(Sixteen(40, std::move(masks), compression, {1, 2, 3}, {4, 5, 6}));
}
// The default 4 x 3 size is what the run, move and line counts in the cases below are measured
// against.
Bytes Rle8(Bytes data, int32_t w = 4, int32_t h = 3) {
  return WriteBmp(RleFixture(8, std::move(data), w, h));
}
Bytes Rle4(Bytes data) { return WriteBmp(RleFixture(4, std::move(data))); }

std::vector<BadCase> BadCases() {
  return {
      {"empty file", [] { return Bytes{}; }},
      {"only the file header",
       [] {
         const Bytes f = Good24();
         return Bytes(f.begin(), f.begin() + 14);
       }},
      {"cut inside the info header",
       [] {
         const Bytes f = Good24();
         // Ends just before the compression field at 30, so size and depth are there but the rest
         // is missing.
         return Bytes(f.begin(), f.begin() + 30);
       }},
      {"bad magic",
       [] {
         Bytes f = Good24();
         f[1] = 'A';
         return f;
       }},
      {"PNG bytes",
       [] {
         return Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D',
                      'R',  0,   0,   0,   1,  0,  0,  0,  1, 8, 2, 0,  0,   0};
       }},
      {"header size 41", [] { return With32(Good24(), kHdrSize, 41); }},
      {"header size 64", [] { return With32(Good24(), kHdrSize, 64); }},
      {"header size absurd", [] { return With32(Good24(), kHdrSize, 0xFFFFFFF0u); }},
      {"header size 0", [] { return With32(Good24(), kHdrSize, 0); }},
      {"planes 2", [] { return With16(Good24(), kPlanes, 2); }},
      {"planes 0", [] { return With16(Good24(), kPlanes, 0); }},
      {"7 bits per pixel", [] { return With16(Good24(), kBpp, 7); }},
      {"0 bits per pixel", [] { return With16(Good24(), kBpp, 0); }},
      {"absurd bits per pixel", [] { return With16(Good24(), kBpp, 0xFFFF); }},
      {"core with 16 bits",
       [] {
         BmpFixture s = Direct(12, 16, false);
         return WriteBmp(s);
       }},
      {"core width 0",
       [] {
         BmpFixture s = Direct(12, 24, false);
         // Only the width is changed after the pixels are made, so there is data in the file, and
         // the zero alone is wrong.
         s.width = 0;
         return WriteBmp(s);
       }},
      {"JPEG compression", [] { return With32(Good24(), kCompression, 4); }},
      {"PNG compression", [] { return With32(Good24(), kCompression, 5); }},
      {"unknown compression", [] { return With32(Good24(), kCompression, 99); }},
      {"RLE8 with 4 bits",
       [] {
         // The stream is a lone end marker, good at either depth, which leaves the pairing of
         // depth and compression as the only fault.
         BmpFixture s = RleFixture(4, Rle({0, 1}));
         s.compression = 1;
         return WriteBmp(s);
       }},
      {"RLE4 with 8 bits",
       [] {
         BmpFixture s = RleFixture(8, Rle({0, 1}));
         s.compression = 2;
         return WriteBmp(s);
       }},
      {"bit-fields with 24 bits", [] { return With32(Good24(), kCompression, 3); }},
      {"width 0", [] { return With32(Good24(), kWidth, 0); }},
      {"negative width", [] { return With32(Good24(), kWidth, static_cast<uint32_t>(-3)); }},
      {"height 0", [] { return With32(Good24(), kHeight, 0); }},
      {"height INT_MIN", [] { return With32(Good24(), kHeight, 0x80000000u); }},
      {"more pixels than a bitmap holds",
       [] { return With32(With32(Good24(), kWidth, 16385), kHeight, 16384); }},
      {"width x bits past 32 bits",
       [] {
         // 0x20000000 pixels of 32 bits are 2^34 bits, which comes to 0 in 32-bit arithmetic, so a
         // row size worked out that way would look harmless.
         Bytes f = With32(With32(Good24(), kWidth, 0x20000000), kHeight, 1);
         return With16(f, kBpp, 32);
       }},
      {"data offset past the end",
       [] {
         Bytes f = Good24();
         // An offset equal to the file's size is the first one with no byte behind it.
         return With32(f, kOffBits, static_cast<uint32_t>(f.size()));
       }},
      {"data offset inside the header", [] { return With32(Good24(), kOffBits, 20); }},
      {"truncated pixel data",
       [] {
         Bytes f = Good24();
         // The byte lost is only padding of the last row, 9 bytes of pixels filled up to 12, yet
         // rows must be whole, padding included.
         f.pop_back();
         return f;
       }},
      {"palette index beyond the palette",
       [] {
         BmpFixture s = Indexed(40, 8, false, 4);  // indices 4, 5, 6 with four colours
         return WriteBmp(s);
       }},
      {"1-bit index beyond a one-colour palette",
       [] { return WriteBmp(Indexed(40, 1, false, 1)); }},
      {"huge palette", [] { return With32(WriteBmp(Indexed(40, 8, false, 8)), kClrUsed, 300); }},
      {"palette count absurd",
       [] { return With32(WriteBmp(Indexed(40, 8, false, 8)), kClrUsed, 0xFFFFFFFFu); }},
      {"palette past the end of the file",
       [] {
         Bytes f = WriteBmp(Indexed(40, 8, false, 8));
         // Eight colours take 32 bytes after the headers; 16 leave room for four of them.
         return Bytes(f.begin(), f.begin() + 54 + 16);
       }},
      {"masks missing after the header",
       [] {
         Bytes f = Bitfields16({0xF800, 0x07E0, 0x001F});
         // Keeps 4 of the 12 mask bytes that follow the 54 bytes of headers, so the red mask is
         // there and the others are not.
         return Bytes(f.begin(), f.begin() + 58);
       }},
      {"zero red mask",
       [] {
         return Bitfields16({0, 0x07E0, 0x001F});
       }},
      {"zero blue mask",
       [] {
         return Bitfields16({0xF800, 0x07E0, 0});
       }},
      {"overlapping masks",
       [] {
         // Red 0xFC00 and green 0x07E0 both claim bit 10.
         return Bitfields16({0xFC00, 0x07E0, 0x001F});
       }},
      {"alpha mask over green",
       [] {
         return Bitfields16({0x0F00, 0x00F0, 0x000F, 0x00F0});
       }},
      {"mask outside a 16-bit pixel",
       [] {
         // 0xF8000 covers bits 15 to 19, of which a 16-bit pixel has only the first.
         return Bitfields16({0xF8000, 0x07E0, 0x001F});
       }},
      {"non-contiguous mask",
       [] {
         // 0xF400 has a hole at bit 11. Green is narrowed to 0x03E0 so that bit 10 is not shared
         // and the hole is the sole error.
         return Bitfields16({0xF400, 0x03E0, 0x001F});
       }},
      {"alpha bit-fields in a V2 header",
       [] {
         // A 52-byte header has room for three masks only, so compression 6, which promises an
         // alpha mask, does not fit it.
         return WriteBmp(Sixteen(52, {0x0F00, 0x00F0, 0x000F}, 6, {1, 2, 3}, {4, 5, 6}));
       }},
      {"RLE8 run past the row",
       [] {
         return Rle8(Rle({5, 1, 0, 1}));
       }},
      {"RLE8 run after runs filled the row",
       [] {
         // A run may end exactly at the right edge, but after it even one more pixel is too many.
         return Rle8(Rle({4, 1, 1, 1, 0, 1}));
       }},
      {"RLE8 literal past the row",
       [] {
         // The run leaves x at 1, so four literal pixels would end at 5 in a row of 4.
         return Rle8(Rle({1, 1, 0, 4, 1, 2, 3, 4, 0, 1}));
       }},
      {"RLE8 move past the right edge",
       [] {
         return Rle8(Rle({0, 2, 5, 0, 0, 1}));
       }},
      {"RLE8 move past the top",
       [] {
         // Three rows up would still be the permitted position just past the top; four is beyond
         // it.
         return Rle8(Rle({0, 2, 0, 4, 0, 1}));
       }},
      {"RLE8 lines past the top",
       [] {
         // Three line ends reach row 3, just past the top, which is allowed; painting there is
         // not.
         return Rle8(Rle({0, 0, 0, 0, 0, 0, 1, 1, 0, 1}));
       }},
      {"RLE8 end of line past the top",
       [] {
         // Nothing is painted here: the fourth line end itself goes too far.
         return Rle8(Rle({0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
       }},
      {"RLE8 index beyond the palette",
       [] {
         return Rle8(Rle({2, 9, 0, 1}));
       }},
      {"RLE8 cut inside a literal",
       [] {
         return Rle8(Rle({0, 4, 1, 2}));
       }},
      {"RLE8 cut inside a move",
       [] {
         return Rle8(Rle({0, 2, 1}));
       }},
      {"RLE8 cut after a count",
       [] {
         return Rle8(Rle({2, 1, 3}));
       }},
      {"RLE4 run past the row",
       [] {
         return Rle4(Rle({5, 0x11, 0, 1}));
       }},
      {"RLE4 literal past the row",
       [] {
         // Five pixels take three bytes and one of padding, so the stream is well formed and only
         // the row is too short.
         return Rle4(Rle({0, 5, 0x12, 0x34, 0x50, 0, 0, 1}));
       }},
      {"RLE4 index beyond the palette",
       [] {
         // The first pixel uses index 1, which exists; the second takes the low nibble, 15, which
         // does not. Both nibbles of a run must be checked.
         return Rle4(Rle({2, 0x1F, 0, 1}));
       }},
      {"RLE4 cut inside a literal",
       [] {
         return Rle4(Rle({0, 4, 0x12}));
       }},
  };
}

TEST(BmpReader, MalformedFilesAreRefusedAndLeaveTheTargetAlone) {
  for (const BadCase& c : BadCases()) {
    SCOPED_TRACE(c.name);
    const Bytes f = c.make();
    // Size and colour are unlike those of any case, so a target resized or painted before the
    // refusal would show.
    TBitmap b(2, 2, 0xFF010203u);
    try {
      ReadBmpMemory(f.data(), f.size(), b);
      ADD_FAILURE() << "no error";
    } catch (const EKorvani& e) {
      // rfind with position 0 tests for a prefix; the loader may add its reason after these words.
      EXPECT_EQ(std::string(e.what()).rfind("Bitmap image is not valid", 0), 0u) << e.what();
    }
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Pixel(1, 1), 0xFF010203u);
  }
}

// The plain per-pixel meaning of 24 and 32-bit rows, against which the fast
// paths are held.
uint32_t ReferencePixel(const Bytes& f, int w, int h, int bpp, bool topDown, int x, int y) {
  // Rows are rounded up to 4 bytes: 3 pixels of 24 bits are 72 bits, which gives 12 bytes.
  const size_t rowBytes = static_cast<size_t>((w * bpp + 31) / 32 * 4);
  const size_t fileRow = static_cast<size_t>(topDown ? y : h - 1 - y);
  // 54 is both headers together, so this holds only for a 40-byte header with no palette, masks or
  // gap.
  const size_t at = 54 + fileRow * rowBytes + static_cast<size_t>(x * bpp / 8);
  return 0xFF000000u | (uint32_t{f[at + 2]} << 16) | (uint32_t{f[at + 1]} << 8) | f[at];
}

TEST(BmpReader, FastPathsMatchTheReferenceOnRandomPictures) {
  // A fixed seed, so a failing picture comes up again on the next run.
  std::mt19937 rng(12345);
  for (int round = 0; round < 40; ++round) {
    // Widths from 1 to 70 cover rows with every amount of padding and rows too short for a wide
    // step.
    const int w = 1 + static_cast<int>(rng() % 70);
    const int h = 1 + static_cast<int>(rng() % 20);
    const int bpp = round % 2 ? 32 : 24;
    // Together with the line above, four rounds go through both depths in both row orders, ten
    // times over in 40 rounds.
    const bool topDown = (round / 2) % 2 == 1;
    BmpFixture s;
    s.bpp = static_cast<uint32_t>(bpp);
    s.width = w;
    s.height = topDown ? -h : h;
    s.pixels.resize(static_cast<size_t>((w * bpp + 31) / 32 * 4 * h));
    // Padding and the fourth byte of 32-bit pixels are random too, so a loader that let them into
    // the picture would be caught.
    for (auto& byte : s.pixels) byte = static_cast<uint8_t>(rng());
    const Bytes f = WriteBmp(s);
    const TBitmap b = Decode(f);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(b.Pixel(x, y), ReferencePixel(f, w, h, bpp, topDown, x, y))
            << w << "x" << h << " bpp " << bpp << " at " << x << "," << y;
      }
    }
  }
}

// Gives each test a folder of its own, removed afterwards with all it wrote.
class BmpFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTestFolder("korvani-bmp");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    // With an error code the removal does not throw if it fails, so cleaning up cannot fail the
    // test that way.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Write(const std::string& name, const Bytes& f) {
    const std::string path = dir_ + "/" + name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before the path is handed back. An existing file of that name is replaced.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    return path;
  }
  // The message of a refused file, or "no error" if it loads, which no test expects, so an
  // unwanted success fails the comparison. Other kinds of exception pass through.
  static std::string ErrorOf(const std::string& path) {
    TBitmap b;
    try {
      ReadBmpFile(path, b);
    } catch (const EKorvani& e) {
      return e.what();
    }
    return "no error";
  }
  std::string dir_;
};

TEST_F(BmpFiles, ReadsAFileFromDisk) {
  TBitmap b;
  ReadBmpFile(Write("a.bmp", WriteBmp(Direct(40, 24, false))), b);
  std::vector<uint32_t> want;
  for (uint32_t e : kDirectExpected) want.push_back(0xFF000000u | e);
  EXPECT_EQ(Pixels(b), want);
}

TEST_F(BmpFiles, WhatIsNoRegularFileIsRefusedWithoutBlocking) {
  const std::string fifo = MakeSpecialFile(dir_, "pipe.bmp");
  ASSERT_FALSE(fifo.empty());
  EXPECT_EQ(ErrorOf(fifo),
            "Bitmap image is not valid");  // would hang if it were opened for reading
  // Folder, missing file and empty file get the same bare message, compared whole here and not
  // just by its start.
  EXPECT_EQ(ErrorOf(dir_), "Bitmap image is not valid");
  EXPECT_EQ(ErrorOf(dir_ + "/missing.bmp"), "Bitmap image is not valid");
  EXPECT_EQ(ErrorOf(Write("empty.bmp", {})), "Bitmap image is not valid");
}

// The file reader streams rows without RLE straight into the picture; it
// must agree with the reader of the whole file in memory on every case.
TEST_F(BmpFiles, FilesReadExactlyAsTheirBytesInMemory) {
  for (const GoodCase& c : GoodCases()) {
    SCOPED_TRACE(c.name);
    const Bytes f = WriteBmp(c.make());
    TBitmap fromFile;
    // The same name is used for each case, as Write replaces what was there.
    ASSERT_NO_THROW(ReadBmpFile(Write("good.bmp", f), fromFile));
    const TBitmap fromMemory = Decode(f);
    ASSERT_EQ(fromFile.Width(), fromMemory.Width());
    ASSERT_EQ(fromFile.Height(), fromMemory.Height());
    EXPECT_EQ(Pixels(fromFile), Pixels(fromMemory));
  }
  for (const BadCase& c : BadCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("bad.bmp", c.make());
    TBitmap b(2, 2, 0xFF010203u);
    try {
      ReadBmpFile(path, b);
      ADD_FAILURE() << "no error";
    } catch (const EKorvani& e) {
      // The file reader's words are the memory reader's.
      std::string fromMemory;
      // If the reader in memory accepted the bytes, `fromMemory` would stay empty and the
      // comparison below would fail, so both must refuse, and in the same words.
      try {
        Decode(c.make());
      } catch (const EKorvani& m) {
        fromMemory = m.what();
      }
      EXPECT_EQ(e.what(), fromMemory);
      EXPECT_EQ(std::string(e.what()).rfind("Bitmap image is not valid", 0), 0u) << e.what();
    }
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Pixel(1, 1), 0xFF010203u);
  }
}

// Pictures of many rows are read a few hundred kilobytes at a time; rows that
// straddle no chunk, rows wider than a chunk, a gap before the pixel data and
// bytes after it must not matter.
TEST_F(BmpFiles, LargeFilesReadInChunksMatchTheWholeFile) {
  std::mt19937 rng(777);
  const struct {
    int32_t w, h;
    uint32_t bpp;
    bool topDown;
  } sizes[] = {{701, 400, 24, false}, {1024, 300, 24, true}, {100003, 3, 24, false},
               {333, 500, 32, true},  {900, 350, 16, false}, {1501, 260, 8, false}};
  for (const auto& z : sizes) {
    SCOPED_TRACE(std::to_string(z.w) + "x" + std::to_string(z.h) + " bpp " + std::to_string(z.bpp));
    BmpFixture s;
    s.bpp = z.bpp;
    s.width = z.w;
    s.height = z.topDown ? -z.h : z.h;
    if (z.bpp == 8) {
      // All 256 colours are given, so any random byte is a valid index. The count field stays 0,
      // which means a full palette.
      for (uint32_t i = 0; i < 256; ++i) s.palette.push_back(rng() & 0xFFFFFF);
    }
    // Worked out in 64 bits before the cast. A row of 100003 pixels comes to 300012 bytes with
    // padding, while the 701 x 400 picture has short rows but 841600 bytes in all.
    s.pixels.resize(static_cast<size_t>((int64_t{z.w} * z.bpp + 31) / 32 * 4 * z.h));
    for (auto& byte : s.pixels) byte = static_cast<uint8_t>(rng());
    Bytes f = WriteBmp(s);
    // 1000 bytes of gap before the pixel data, and some after it.
    const uint32_t offset = static_cast<uint32_t>(f.size() - s.pixels.size());
    f.insert(f.begin() + offset, 1000, 0xEE);
    // The gap pushed the pixels back, so the offset must follow. The size field in the file header
    // still gives the old length, and the file has to load all the same.
    Set32(f, kOffBits, offset + 1000);
    f.insert(f.end(), 77, 0xDD);
    TBitmap fromFile;
    ASSERT_NO_THROW(ReadBmpFile(Write("large.bmp", f), fromFile));
    const TBitmap fromMemory = Decode(f);
    ASSERT_EQ(fromFile.Width(), z.w);
    ASSERT_EQ(fromFile.Height(), z.h);
    // Compared as a single bool, so a mismatch does not print lists of pixels.
    ASSERT_TRUE(Pixels(fromFile) == Pixels(fromMemory));
    // Memory lent by an earlier picture, larger or smaller, full of other
    // pixels, makes no difference.
    for (const int32_t extra : {7, -1}) {
      // Seven rows more or one row less than needed, so the lent memory is once large enough and
      // once too small; `max` keeps the height at 1 or above. Its odd fill colour would show up
      // wherever a pixel was left unwritten.
      TBitmap lent(z.w, std::max(1, z.h + extra), 0xFF5A5A5Au);
      TBitmap again;
      ReadBmpFile(dir_ + "/large.bmp", again, std::move(lent));
      ASSERT_TRUE(Pixels(again) == Pixels(fromMemory)) << extra;
    }
    if (z.bpp == 24) {
      // Both readers could be wrong in the same way, so 24-bit pictures are also checked against
      // the file's own bytes.
      const size_t rowBytes = static_cast<size_t>((int64_t{z.w} * 24 + 31) / 32 * 4);
      for (int y = 0; y < z.h; ++y) {
        // Steps of 1 to 7 pixels sample each row at changing places, which is quicker than
        // checking every pixel.
        for (int x = 0; x < z.w; x += 1 + static_cast<int>(rng() % 7)) {
          const size_t at = offset + 1000 +
                            static_cast<size_t>(z.topDown ? y : z.h - 1 - y) * rowBytes +
                            static_cast<size_t>(x) * 3;
          ASSERT_EQ(fromFile.Pixel(x, y),
                    0xFF000000u | (uint32_t{f[at + 2]} << 16) | (uint32_t{f[at + 1]} << 8) | f[at])
              << x << "," << y;
        }
      }
    }
    // Cut anywhere inside its pixel data, the file is refused.
    f.resize(offset + 1000 + s.pixels.size() - 1 - rng() % (s.pixels.size() / 2));
    // The cut takes at least one byte and at most half of the pixel data, besides the 77 bytes
    // after it, so the headers are intact and the lack shows only while rows are read.
    EXPECT_EQ(ErrorOf(Write("cut.bmp", f)), "Bitmap image is not valid");
  }
}

}  // namespace
