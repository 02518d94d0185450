// The photo decoders against hostile files: every kind cut short at many
// points and with a header that lies about the size; decompression bombs
// (a few bytes claiming more pixels than the cap, or the cap's own size);
// a PNG of a million chunks, a GIF of 10,000 frames, a TIFF whose directory
// chain loops, a HEIF whose size box claims a picture far beyond the cap.
// Each either decodes a picture of the size its header claims, every pixel
// opaque, or raises "<KIND> error: ..." without growing memory much beyond
// the picture it claimed. Times are printed, not asserted.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/raster/PictureDecoder.h"
#include "platform/raster/PictureLoader.h"
#include "support/Fixtures.h"
#include "support/PhotoTools.h"

// The sanitizer's quarantine keeps freed blocks resident, so the memory bound
// is asserted in the normal build only.
#include "support/Sanitizer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Factory = std::unique_ptr<TPictureDecoder> (*)();

struct Outcome {
  bool loaded = false;
  std::string error;
  int64_t pixels = 0;  // claimed by the header
  double ms = 0;
  long growthKb = 0;
};

Outcome Try(Factory make, const Bytes& f) {
  Outcome o;
  const long before = fixtures::StatusKb("VmRSS:");
  fixtures::ResetPeak();
  const auto start = std::chrono::steady_clock::now();
  try {
    auto d = make();
    const TPictureHeader h = d->ReadHeader(f.data(), f.size(), TDecodeOptions{});
    o.pixels = int64_t{h.Width} * h.Height;
    TBitmap b;
    b.SetSizeUninitialized(h.Width, h.Height);
    d->Decode(b);
    o.loaded = true;
    for (int32_t y = 0; y < b.Height(); y += std::max(1, b.Height() / 32))
      for (int32_t x = 0; x < b.Width(); x += std::max(1, b.Width() / 32))
        if ((b.Pixel(x, y) >> 24) != 0xFF) o.error = "a pixel is not opaque";
  } catch (const EKorvani& e) {
    o.error = e.what();
  }
  o.ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  o.growthKb = fixtures::StatusKb("VmHWM:") - before;
  return o;
}

void Expect(const char* kind, const Outcome& o, const std::string& what) {
  if (o.loaded) {
    EXPECT_EQ(o.error, "") << what;
  } else {
    EXPECT_EQ(o.error.rfind(std::string(kind) + " error: ", 0), 0u) << what << ": " << o.error;
  }
  // The claimed picture itself may be allocated; 50 MB beyond it may not.
#ifndef KORVANI_ASAN
  EXPECT_LT(o.growthKb - o.pixels * 4 / 1024, 50 * 1024) << what;
#endif
}

uint32_t Crc(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}
void PutBe32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
void PngChunk(Bytes& png, const char* type, const Bytes& data) {
  PutBe32(png, static_cast<uint32_t>(data.size()));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBe32(png, Crc(png.data() + start, png.size() - start));
}
// Signature and header of an 8-bit RGBA PNG of w x h.
Bytes PngStart(uint32_t w, uint32_t h) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  PutBe32(ihdr, w);
  PutBe32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  PngChunk(png, "IHDR", ihdr);
  return png;
}
// A deflate stream of one stored block: zlib header, the bytes, the Adler sum.
Bytes Stored(const Bytes& raw) {
  Bytes z = {0x78,
             0x01,
             0x01,
             static_cast<uint8_t>(raw.size()),
             static_cast<uint8_t>(raw.size() >> 8),
             static_cast<uint8_t>(~raw.size()),
             static_cast<uint8_t>(~raw.size() >> 8)};
  z.reserve(z.size() + raw.size() + 4);
  for (uint8_t v : raw) z.push_back(v);  // not insert: GCC 12 warns falsely on it
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
  PutBe32(z, b << 16 | a);
  return z;
}

// A grey TIFF of one strip of one byte claiming w x h, whose directory chain
// goes on at `next` (0: it ends).
Bytes TinyTiff(uint32_t w, uint32_t h, uint32_t next) {
  Bytes t = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const uint16_t tags[][4] = {{256, 4, 1, 0}, {257, 4, 1, 0}, {258, 3, 1, 8},
                              {259, 3, 1, 1}, {262, 3, 1, 1}, {273, 4, 1, 0},
                              {277, 3, 1, 1}, {278, 4, 1, 0}, {279, 4, 1, 1}};
  const uint32_t values[] = {w, h, 8, 1, 1, 8 + 2 + 9 * 12 + 4, 1, h, 1};
  fixtures::Put16(t, 9);
  for (int i = 0; i < 9; ++i) {
    fixtures::Put16(t, tags[i][0]);
    fixtures::Put16(t, tags[i][1]);
    fixtures::Put32(t, tags[i][2]);
    fixtures::Put32(t, values[i]);
  }
  fixtures::Put32(t, next);
  t.push_back(0x80);  // the pixel
  return t;
}

// A HEIF file whose size box claims w x h; empty when it has none.
Bytes ClaimingIspe(Bytes f, uint32_t w, uint32_t h) {
  const std::string s(f.begin(), f.end());
  const size_t at = s.find("ispe");
  if (at == std::string::npos) return {};
  const uint32_t sides[2] = {w, h};
  for (size_t k = 0; k < 2; ++k)
    for (int b = 0; b < 4; ++b)
      f[at + 8 + k * 4 + static_cast<size_t>(b)] = static_cast<uint8_t>(sides[k] >> (24 - 8 * b));
  return f;
}

// A HEIF grid picture of rows x cols references to the one 64 x 64 tile of
// `tileFile` (a heif-enc picture), claiming w x h: a few kilobytes that ask
// for thousands of tile decodes.
Bytes HeifGrid(const Bytes& tileFile, uint32_t rows, uint32_t cols, uint32_t w, uint32_t h) {
  const std::string f(tileFile.begin(), tileFile.end());
  auto be32 = [&](size_t at) {
    return uint32_t{tileFile[at]} << 24 | uint32_t{tileFile[at + 1]} << 16 |
           uint32_t{tileFile[at + 2]} << 8 | tileFile[at + 3];
  };
  const size_t c = f.find("hvcC");
  const Bytes hvcc(tileFile.begin() + static_cast<ptrdiff_t>(c - 4),
                   tileFile.begin() + static_cast<ptrdiff_t>(c - 4 + be32(c - 4)));
  const Bytes tile(tileFile.begin() + static_cast<ptrdiff_t>(f.find("mdat") + 4), tileFile.end());
  auto u16 = [](Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
  };
  auto box = [](const char* type, const Bytes& payload) {
    Bytes b;
    PutBe32(b, static_cast<uint32_t>(8 + payload.size()));
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
  };
  auto full = [&](const char* type, uint32_t version, const Bytes& payload) {
    Bytes p;
    PutBe32(p, version << 24);
    p.insert(p.end(), payload.begin(), payload.end());
    return box(type, p);
  };
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
  };
  Bytes grid = {0, 1, static_cast<uint8_t>(rows - 1), static_cast<uint8_t>(cols - 1)};
  PutBe32(grid, w);
  PutBe32(grid, h);
  const Bytes ftyp =
      box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'});
  Bytes hdlrData(4, 0);
  hdlrData.insert(hdlrData.end(), {'p', 'i', 'c', 't'});
  hdlrData.resize(hdlrData.size() + 13, 0);
  Bytes infeGrid, infeTile;
  u16(infeGrid, 1), u16(infeGrid, 0), infeGrid.insert(infeGrid.end(), {'g', 'r', 'i', 'd', 0});
  u16(infeTile, 2), u16(infeTile, 0), infeTile.insert(infeTile.end(), {'h', 'v', 'c', '1', 0});
  Bytes iinfData;
  u16(iinfData, 2);
  iinfData = cat({iinfData, full("infe", 2, infeGrid), full("infe", 2, infeTile)});
  Bytes dimg;
  u16(dimg, 1), u16(dimg, rows * cols);
  for (uint32_t i = 0; i < rows * cols; ++i) u16(dimg, 2);
  Bytes ispeTile, ispeGrid;
  PutBe32(ispeTile, 64), PutBe32(ispeTile, 64), PutBe32(ispeGrid, w), PutBe32(ispeGrid, h);
  Bytes ipma;
  PutBe32(ipma, 2);
  u16(ipma, 1), ipma.insert(ipma.end(), {1, 0x83});
  u16(ipma, 2), ipma.insert(ipma.end(), {2, 0x81, 0x02});
  const Bytes iprp = box(
      "iprp", cat({box("ipco", cat({hvcc, full("ispe", 0, ispeTile), full("ispe", 0, ispeGrid)})),
                   full("ipma", 0, ipma)}));
  auto build = [&](uint32_t offset) {
    Bytes iloc = {0x44, 0x00};
    u16(iloc, 2);
    u16(iloc, 1), u16(iloc, 0), u16(iloc, 1),
        PutBe32(iloc, offset + static_cast<uint32_t>(tile.size())),
        PutBe32(iloc, static_cast<uint32_t>(grid.size()));
    u16(iloc, 2), u16(iloc, 0), u16(iloc, 1), PutBe32(iloc, offset),
        PutBe32(iloc, static_cast<uint32_t>(tile.size()));
    Bytes pitm;
    u16(pitm, 1);
    return cat(
        {ftyp, full("meta", 0,
                    cat({full("hdlr", 0, hdlrData), full("pitm", 0, pitm), full("iloc", 0, iloc),
                         full("iinf", 0, iinfData), full("iref", 0, box("dimg", dimg)), iprp}))});
  };
  const uint32_t offset = static_cast<uint32_t>(build(0).size() + 8);
  return cat({build(offset), box("mdat", cat({tile, grid}))});
}

struct Kind {
  const char* name;
  const char* file;
  const char* make;  // from $IN (a 300 x 200 PNG) to $OUT
  Factory decoder;
};
const Kind kKinds[] = {
    {"PNG", "a.png", "cp $IN $OUT", MakePngDecoder},
    {"PNG", "i.png", "convert $IN -interlace PNG $OUT", MakePngDecoder},
    {"WebP", "a.webp", "cwebp -quiet -q 70 $IN -o $OUT", MakeWebpDecoder},
    {"WebP", "l.webp", "cwebp -quiet -lossless $IN -o $OUT", MakeWebpDecoder},
    {"GIF", "a.gif", "convert $IN $OUT", MakeGifDecoder},
    {"TIFF", "a.tif", "convert $IN -compress lzw $OUT", MakeTiffDecoder},
    {"TIFF", "j.tif", "convert $IN -compress jpeg $OUT", MakeTiffDecoder},
    {"HEIF", "a.heic", "heif-enc -q 50 $IN -o $OUT", MakeHeifDecoder},
    {"HEIF", "a.avif", "avifenc -s 10 $IN $OUT", MakeHeifDecoder},
};

std::string Expand(std::string s, const std::string& in, const std::string& out) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"$IN", in}, {"$OUT", out}})
    for (size_t at; (at = s.find(key)) != std::string::npos;)
      s.replace(at, key.size(), "'" + value + "'");
  return s;
}

TEST(PhotoHostile, EveryKindCutShortOrChangedByteByByte) {
  photo::TempDir dir;
  ASSERT_TRUE(
      photo::Sh("convert -size 300x200 gradient:red-blue -swirl 90 '" + (dir / "in.png") + "'"));
  for (const Kind& k : kKinds) {
    const std::string out = dir / k.file;
    ASSERT_TRUE(photo::Sh(Expand(k.make, dir / "in.png", out)));
    const Bytes good = photo::ReadAll(out);
    ASSERT_TRUE(Try(k.decoder, good).loaded) << k.file;
    double worst = 0;
    int refused = 0, tried = 0;
    // Cut at every byte of the first 256, then at 64 points through the rest.
    std::vector<size_t> cuts;
    for (size_t n = 0; n < std::min<size_t>(256, good.size()); ++n) cuts.push_back(n);
    for (size_t i = 1; i < 64; ++i) cuts.push_back(good.size() * i / 64);
    for (size_t n : cuts) {
      const Bytes cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
      const Outcome o = Try(k.decoder, cut);
      Expect(k.name, o, std::string(k.file) + " cut at " + std::to_string(n));
      worst = std::max(worst, o.ms);
      refused += o.loaded ? 0 : 1;
      ++tried;
    }
    // Each header byte set to 0xFF in turn: sizes that lie, fields out of range.
    for (size_t at = 0; at < std::min<size_t>(400, good.size()); ++at) {
      Bytes changed = good;
      changed[at] = changed[at] == 0xFF ? 0x7F : 0xFF;
      const Outcome o = Try(k.decoder, changed);
      Expect(k.name, o, std::string(k.file) + " with byte " + std::to_string(at) + " changed");
      worst = std::max(worst, o.ms);
      refused += o.loaded ? 0 : 1;
      ++tried;
    }
    std::printf("%-7s %d inputs, %d refused, slowest %.1f ms\n", k.file, tried, refused, worst);
  }
}

TEST(PhotoHostile, BombsAndEndlessStructures) {
  photo::TempDir dir;
  ASSERT_TRUE(photo::Sh("convert -size 300x200 gradient:red-blue '" + (dir / "in.png") + "'"));
  struct Case {
    const char* what;
    const char* kind;
    Factory decoder;
    Bytes file;
  };
  std::vector<Case> cases;

  // PNG: one pixel past the cap; the cap's own size with one row of data.
  {
    Bytes over = PngStart(16385, 16384);
    PngChunk(over, "IDAT", Stored({0, 0, 0, 0, 0}));
    PngChunk(over, "IEND", {});
    cases.push_back({"PNG 16385 x 16384, 5 bytes of data", "PNG", MakePngDecoder, over});
    Bytes cap = PngStart(16384, 16384);
    PngChunk(cap, "IDAT", Stored(Bytes(1 + 16384 * 4, 0)));
    PngChunk(cap, "IEND", {});
    cases.push_back({"PNG 16384 x 16384, one row of data", "PNG", MakePngDecoder, cap});
  }
  // PNG of a million chunks before its data: private ones libspng skips,
  // then text ones it would keep.
  for (const char* type : {"prVt", "tEXt"}) {
    Bytes png = PngStart(4, 4);
    const Bytes text = {'k', 0, 'v'};
    for (int i = 0; i < 1000000; ++i) PngChunk(png, type, type[0] == 't' ? text : Bytes{});
    PngChunk(png, "IDAT", Stored(Bytes(4 * (1 + 16), 0)));
    PngChunk(png, "IEND", {});
    cases.push_back(
        {type[0] == 't' ? "PNG, a million text chunks" : "PNG, a million private chunks", "PNG",
         MakePngDecoder, png});
  }
  // GIF of 10,000 one-pixel frames, and a logical screen of 65535 x 65535.
  {
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    for (int i = 0; i < 10000; ++i)
      gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0x02, 0x02, 0x44, 0x01, 0x00});
    gif.push_back(0x3B);
    cases.push_back({"GIF of 10,000 frames", "GIF", MakeGifDecoder, gif});
    Bytes huge = {'G', 'I', 'F', '8', '9', 'a',  255,  255,  255,  255,  0x80, 0,
                  0,   0,   0,   0,   255, 255,  255,  0x2C, 0,    0,    0,    0,
                  1,   0,   1,   0,   0,   0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    cases.push_back({"GIF screen 65535 x 65535", "GIF", MakeGifDecoder, huge});
  }
  // TIFF: one grey pixel whose directory points back at itself, or at a
  // second directory that points back at the first; and a claimed size of
  // 100000 x 100000 with a one-byte strip.
  {
    cases.push_back(
        {"TIFF directory pointing at itself", "TIFF", MakeTiffDecoder, TinyTiff(1, 1, 8)});
    cases.push_back(
        {"TIFF 100000 x 100000, one byte", "TIFF", MakeTiffDecoder, TinyTiff(100000, 100000, 0)});
    cases.push_back(
        {"TIFF 16384 x 16384, one byte", "TIFF", MakeTiffDecoder, TinyTiff(16384, 16384, 0)});
  }
  // HEIF whose size box claims 60000 x 60000, or the cap's side, for a
  // picture of 300 x 200.
  {
    EXPECT_TRUE(
        photo::Sh("heif-enc -q 50 '" + (dir / "in.png") + "' -o '" + (dir / "a.heic") + "'"));
    const Bytes good = photo::ReadAll(dir / "a.heic");
    for (uint32_t side : {60000u, 16384u}) {
      const Bytes f = ClaimingIspe(good, side, side);
      ASSERT_FALSE(f.empty());
      cases.push_back(
          {side == 60000 ? "HEIF claiming 60000 x 60000" : "HEIF claiming 16384 x 16384", "HEIF",
           MakeHeifDecoder, f});
    }
  }
  // HEIF grids: 2 x 2 tiles (a picture), 200 x 200 references to one tile
  // (12800 x 12800, under the cap), and a grid claiming 65535 x 65535.
  {
    EXPECT_TRUE(photo::Sh("convert -size 64x64 gradient:red-blue '" + (dir / "t.png") +
                          "' && heif-enc -q 50 '" + (dir / "t.png") + "' -o '" + (dir / "t.heic") +
                          "'"));
    const Bytes tile = photo::ReadAll(dir / "t.heic");
    cases.push_back(
        {"HEIF grid of 2 x 2 tiles", "HEIF", MakeHeifDecoder, HeifGrid(tile, 2, 2, 128, 128)});
    cases.push_back({"HEIF grid of 200 x 200 tiles", "HEIF", MakeHeifDecoder,
                     HeifGrid(tile, 200, 200, 12800, 12800)});
    cases.push_back({"HEIF grid claiming 65535 x 65535", "HEIF", MakeHeifDecoder,
                     HeifGrid(tile, 2, 2, 65535, 65535)});
  }
  // WebP lossless whose header claims 16384 x 16384 with a few bytes of data.
  {
    const uint32_t w = 16383, h = 16383;
    const uint32_t bits = (w - 1) | ((h - 1) << 14);
    Bytes vp8l = {0x2F,
                  static_cast<uint8_t>(bits),
                  static_cast<uint8_t>(bits >> 8),
                  static_cast<uint8_t>(bits >> 16),
                  static_cast<uint8_t>(bits >> 24),
                  0,
                  0,
                  0,
                  0,
                  0};
    Bytes riff = {'R', 'I', 'F', 'F'};
    fixtures::Put32(riff, static_cast<uint32_t>(4 + 8 + vp8l.size()));
    riff.insert(riff.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
    fixtures::Put32(riff, static_cast<uint32_t>(vp8l.size()));
    riff.insert(riff.end(), vp8l.begin(), vp8l.end());
    cases.push_back({"WebP lossless 16383 x 16383, 10 bytes", "WebP", MakeWebpDecoder, riff});
  }

  for (const Case& c : cases) {
    const Outcome o = Try(c.decoder, c.file);
    std::printf("  %-40s %9zu bytes: %s in %.1f ms, peak memory +%ld MB%s%s\n", c.what,
                c.file.size(), o.loaded ? "decoded" : "refused", o.ms, o.growthKb / 1024,
                o.loaded ? "" : ": ", o.error.c_str());
    Expect(c.kind, o, c.what);
  }
}

// The pixel cap is exact in every decoder's header check: a header claiming
// exactly TBitmap::MaxPixels passes it (the file may still fail later, for
// want of data, in other words), one claiming more is refused. Where the
// format's fields cannot hold cap + 1 pixels, the smallest size over the cap
// they can hold stands in.
TEST(PhotoHostile, PixelCapIsExactInEveryHeaderCheck) {
  const auto smallestOver = [](uint32_t maxSide) {
    std::pair<uint32_t, uint32_t> best{maxSide, maxSide};
    for (uint64_t w = static_cast<uint64_t>(TBitmap::MaxPixels) / maxSide; w <= maxSide; ++w) {
      const uint64_t h = static_cast<uint64_t>(TBitmap::MaxPixels) / w + 1;
      if (h <= maxSide && w * h < uint64_t{best.first} * best.second)
        best = {static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
    }
    return best;
  };
  const auto png = [](uint32_t w, uint32_t h) {
    Bytes f = PngStart(w, h);
    PngChunk(f, "IEND", {});
    return f;
  };
  const auto gif = [](uint32_t w, uint32_t h) {
    Bytes f = {'G', 'I', 'F', '8', '9', 'a'};
    fixtures::Put16(f, w);
    fixtures::Put16(f, h);
    f.insert(f.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    f.insert(f.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B});
    return f;
  };
  // A lossless bitstream holds up to 16384 a side, so the cap itself; past
  // that a VP8X canvas (up to 2^24 a side) with its frame left out.
  const auto webp = [](uint32_t w, uint32_t h) {
    const bool lossless = w <= 16384 && h <= 16384;
    Bytes body;
    if (lossless) {
      const uint32_t bits = (w - 1) | ((h - 1) << 14);
      body = {0x2F,
              static_cast<uint8_t>(bits),
              static_cast<uint8_t>(bits >> 8),
              static_cast<uint8_t>(bits >> 16),
              static_cast<uint8_t>(bits >> 24),
              0,
              0,
              0,
              0,
              0};
    } else {
      body = {0, 0, 0, 0};
      for (uint32_t side : {w - 1, h - 1})
        for (int b = 0; b < 3; ++b) body.push_back(static_cast<uint8_t>(side >> (8 * b)));
    }
    Bytes f = {'R', 'I', 'F', 'F'};
    fixtures::Put32(f, static_cast<uint32_t>(4 + 8 + body.size()));
    f.insert(f.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', lossless ? uint8_t{'L'} : uint8_t{'X'}});
    fixtures::Put32(f, static_cast<uint32_t>(body.size()));
    f.insert(f.end(), body.begin(), body.end());
    return f;
  };
  photo::TempDir dir;
  ASSERT_TRUE(photo::Sh("convert -size 64x64 gradient:red-blue '" + (dir / "in.png") +
                        "' && heif-enc -q 50 '" + (dir / "in.png") + "' -o '" + (dir / "a.heic") +
                        "'"));
  const Bytes heif = photo::ReadAll(dir / "a.heic");
  const auto heifClaiming = [&heif](uint32_t w, uint32_t h) { return ClaimingIspe(heif, w, h); };

  const uint32_t kCap = 16384;  // kCap x kCap is exactly the cap
  const struct {
    const char* kind;
    Factory decoder;
    std::function<Bytes(uint32_t, uint32_t)> make;
    std::pair<uint32_t, uint32_t> over;
  } kCases[] = {
      {"PNG", MakePngDecoder, png, {17, 15790321}},
      {"TIFF",
       MakeTiffDecoder,
       [](uint32_t w, uint32_t h) { return TinyTiff(w, h, 0); },
       {17, 15790321}},
      {"GIF", MakeGifDecoder, gif, smallestOver(65535)},
      {"WebP", MakeWebpDecoder, webp, {17, 15790321}},
      {"HEIF", MakeHeifDecoder, heifClaiming, smallestOver(65535)},
  };
  static_assert(int64_t{17} * 15790321 == TBitmap::MaxPixels + 1);
  const std::string capWords = "pixels is more than the " + std::to_string(TBitmap::MaxPixels);
  const auto headerError = [](Factory make, const Bytes& f) -> std::string {
    try {
      make()->ReadHeader(f.data(), f.size(), TDecodeOptions{});
      return "";
    } catch (const EKorvani& e) {
      return e.what();
    }
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    const std::string atCap = headerError(c.decoder, c.make(kCap, kCap));
    EXPECT_EQ(atCap.find(capWords), std::string::npos) << atCap;
    const auto [w, h] = c.over;
    ASSERT_GT(int64_t{w} * h, TBitmap::MaxPixels);
    const std::string over = headerError(c.decoder, c.make(w, h));
    EXPECT_EQ(over.rfind(std::string(c.kind) + " error: ", 0), 0u)
        << w << " x " << h << ": " << over;
  }
}

// Through the show's loader, a file of a few hundred bytes claiming the cap's
// own size, a first frame covering a pixel of a 64 MP canvas, and a huge
// sparse file of no kind: each fails or shows within
// 100 MB, and none is read whole or has its picture's storage faulted in
// before its data has been looked at.
TEST(PhotoHostile, SmallFilesClaimingTheCapCostLittleMemory) {
  photo::TempDir dir;
  ASSERT_TRUE(photo::Sh("cd '" + dir.Path() +
                        "' && convert -size 64x48 gradient:red-blue -depth 8 in.png"
                        " && convert in.png base.jpg && convert in.png -interlace JPEG prog.jpg"
                        " && heif-enc -q 50 in.png -o a.heic >/dev/null"
                        " && avifenc -s 10 in.png a.avif >/dev/null"
                        " && truncate -s 300M sparse.png"));
  const auto write = [&dir](const std::string& name, const Bytes& f) {
    std::FILE* out = std::fopen((dir / name).c_str(), "wb");
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
    return name;
  };
  // The frame header of a JPEG made to claim w x h.
  const auto jpegClaiming = [](Bytes f, uint32_t w, uint32_t h) {
    for (size_t at = 2; at + 9 < f.size(); ++at)
      if (f[at] == 0xFF && (f[at + 1] == 0xC0 || f[at + 1] == 0xC2)) {
        f[at + 5] = static_cast<uint8_t>(h >> 8), f[at + 6] = static_cast<uint8_t>(h);
        f[at + 7] = static_cast<uint8_t>(w >> 8), f[at + 8] = static_cast<uint8_t>(w);
        break;
      }
    return f;
  };
  Bytes png = PngStart(16384, 16384);
  PngChunk(png, "IDAT", Stored(Bytes(1000, 0)));
  PngChunk(png, "IEND", {});
  const Bytes gif = {'G',  'I', 'F',  '8', '9',  'a',  0,    0x40, 0,    0x40, 0x80, 0,
                     0,    0,   0,    0,   255,  255,  0x2C, 0,    0,    0,    0,    0,
                     0x40, 0,   0x40, 0,   0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  // A 64 MP logical screen whose one picture is a pixel, after a comment
  // long enough to pass the data bound; the same as an animated WebP.
  Bytes cover = {'G',  'I', 'F', '8', '9', 'a', 0,   0x20, 0,  0x20,
                 0x80, 0,   0,   0,   0,   0,   255, 255,  255};
  cover.insert(cover.end(), {0x21, 0xFE});
  for (int i = 0; i < 30; ++i) {
    cover.push_back(255);
    cover.insert(cover.end(), 255, 'c');
  }
  cover.push_back(0);
  cover.insert(cover.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B});
  write("cover.gif", cover);
  ASSERT_TRUE(photo::Sh("cd '" + dir.Path() + "' && gif2webp -quiet cover.gif -o cover.webp"));
  // An RLE bitmap of the cap's size whose stream ends at once: all black.
  Bytes rle = {'B', 'M'};
  fixtures::Put32(rle, 14 + 40 + 1024 + 2);
  fixtures::Put32(rle, 0);
  fixtures::Put32(rle, 14 + 40 + 1024);
  for (uint32_t v : {40u, 16384u, 16384u}) fixtures::Put32(rle, v);
  fixtures::Put16(rle, 1);
  fixtures::Put16(rle, 8);
  for (uint32_t v : {1u, 2u, 0u, 0u, 256u, 0u}) fixtures::Put32(rle, v);
  rle.resize(rle.size() + 1024, 0);
  rle.insert(rle.end(), {0, 1});
  const std::string files[] = {
      write("rle.bmp", rle),
      write("a.png", png),
      write("a.gif", gif),
      "cover.gif",
      "cover.webp",
      write("a.tif", TinyTiff(16384, 16384, 0)),
      write("base-claiming.jpg", jpegClaiming(photo::ReadAll(dir / "base.jpg"), 16384, 16384)),
      write("prog-claiming.jpg", jpegClaiming(photo::ReadAll(dir / "prog.jpg"), 16384, 16384)),
      write("claiming.heic", ClaimingIspe(photo::ReadAll(dir / "a.heic"), 16384, 16384)),
      write("claiming.avif", ClaimingIspe(photo::ReadAll(dir / "a.avif"), 16384, 16384)),
      "sparse.png",
  };
  for (const std::string& name : files) {
    TBitmap picture, spare;
    const long before = fixtures::StatusKb("VmRSS:");
    fixtures::ResetPeak();
    std::string error;
    try {
      LoadShowPicture(dir / name, TShowLoadOptions{}, picture, spare);
    } catch (const EKorvani& e) {
      error = e.what();
    }
    const long growthKb = fixtures::StatusKb("VmHWM:") - before;
    std::printf("  %-18s %s, peak memory +%ld MB\n", name.c_str(),
                error.empty() ? "shown" : error.c_str(), growthKb / 1024);
    if (!error.empty()) {
      EXPECT_TRUE(error.find(" error") != std::string::npos ||
                  error.rfind("Bitmap image is not valid", 0) == 0)
          << name << ": " << error;
    }
#ifndef KORVANI_ASAN
    EXPECT_LT(growthKb, 100 * 1024) << name;
#endif
  }
}

}  // namespace
