// TJPEGImage against hostile files, beyond test_JpegDecoder.cpp: what a
// header at and past the pixel cap costs (the refusal allocates nothing; a
// few hundred bytes claiming the cap decode into a picture of the cap's
// size), files cut at 10, 50 and 90 percent of their length, and every byte
// before the first scan changed. Each input either fails with "JPEG error
// #n" (at load, or at decode leaving the area white) or gives a picture of
// the size its header claims, every pixel opaque. Times and memory are
// printed, not asserted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/raster/JpegDecoder.h"
#include "support/Fixtures.h"
#include "support/TestFolders.h"

// clang-format off
#include <cstddef>
#include <jerror.h>
#include <jpeglib.h>
// clang-format on

namespace {

using Bytes = std::vector<uint8_t>;
constexpr TPixel kWhite = 0xFFFFFFFFu;
using fixtures::ResetPeak;
using fixtures::StatusKb;

Bytes Encode(int w, int h, bool progressive, bool gray) {
  const int components = gray ? 1 : 3;
  fixtures::JpegOptions o;
  o.input = gray ? JCS_GRAYSCALE : JCS_RGB;
  o.quality = 90;
  o.progressive = progressive;
  return fixtures::EncodeJpeg(
      w, h, o, [components](int x, int y, int k) { return (x * components + k) * 5 + y * 3; });
}
size_t Marker(const Bytes& f, uint8_t code) { return fixtures::FindMarker(f, code); }
Bytes Claiming(const Bytes& f, int w, int h) { return fixtures::ClaimingSize(f, w, h); }

bool IsJpegError(const std::string& e) { return e.rfind("JPEG error #", 0) == 0; }

class JpegHostile : public ::testing::Test {
 public:
  struct Outcome {
    std::string loadError, decodeError;  // empty: none
    int32_t width = 0, height = 0;
    bool defined = true;   // the picture as promised
    bool decoded = false;  // decoded without an error
    double loadMs = 0, decodeMs = 0;
    long peakKb = 0;
  };

 protected:
  void SetUp() override {
    dir_ = MakeTestFolder("korvani-jpeg-hostile");
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/p.jpg";
  }
  void TearDown() override {
    std::remove(path_.c_str());
    ::rmdir(dir_.c_str());
  }

  // Loads the bytes as a file and, unless the claim is larger than maxDecode
  // pixels, decodes them; checks the outcome is one of the promised ones.
  Outcome Run(const Bytes& f, int64_t maxDecode) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    Outcome o;
    const long rss = StatusKb("VmRSS:");
    ResetPeak();
    TJPEGImage j;
    auto start = std::chrono::steady_clock::now();
    try {
      j.LoadFromFile(path_);
    } catch (const EKorvani& e) {
      o.loadError = e.what();
    }
    o.loadMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    o.width = j.Width();
    o.height = j.Height();
    if (!o.loadError.empty()) {
      o.defined = IsJpegError(o.loadError) && o.width == 0 && o.height == 0;
    } else if (int64_t{o.width} * o.height <= maxDecode) {
      o.defined = o.width > 0 && o.height > 0 && int64_t{o.width} * o.height <= TBitmap::MaxPixels;
      TBitmap b(1, 1, 0xFF000000u);
      start = std::chrono::steady_clock::now();
      try {
        j.DecodeInto(b);
      } catch (const EKorvani& e) {
        o.decodeError = e.what();
      }
      o.decodeMs =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      o.defined = o.defined && b.Width() == o.width && b.Height() == o.height;
      if (!o.decodeError.empty()) o.defined = o.defined && IsJpegError(o.decodeError);
      o.decoded = o.decodeError.empty();
      // Sampled: every row and column of small pictures, a grid of large ones.
      const int32_t sy = std::max(1, b.Height() / 256), sx = std::max(1, b.Width() / 256);
      for (int32_t y = 0; y < b.Height() && o.defined; y += sy)
        for (int32_t x = 0; x < b.Width() && o.defined; x += sx)
          o.defined =
              o.decodeError.empty() ? (b.Pixel(x, y) >> 24) == 0xFF : b.Pixel(x, y) == kWhite;
    }
    o.peakKb = StatusKb("VmHWM:") - rss;
    return o;
  }

  std::string dir_, path_;
};

struct Tally {
  const char* name;
  int tried = 0, loaded = 0, decoded = 0;
  double worstMs = 0;
  long worstKb = 0;
  void Add(const JpegHostile::Outcome& o) {
    ++tried;
    loaded += o.loadError.empty() ? 1 : 0;
    decoded += o.decoded ? 1 : 0;
    worstMs = std::max(worstMs, o.loadMs + o.decodeMs);
    worstKb = std::max(worstKb, o.peakKb);
  }
  ~Tally() {
    std::printf(
        "%s: %d inputs, %d loaded, %d decoded whole; slowest %.2f ms, peak memory +%ld kB\n", name,
        tried, loaded, decoded, worstMs, worstKb);
  }
};

TEST_F(JpegHostile, HeadersAtAndPastThePixelCap) {
  const Bytes small = Encode(16, 16, false, false);
  const struct {
    const char* what;
    int w, h;
    bool loads;
    bool decode;
    size_t padding;  // bytes after the end of the picture, so the file is large enough
  } cases[] = {
      {"65500 x 65500", 65500, 65500, false, false, 0},
      {"16385 x 16384", 16385, 16384, false, false, 0},
      {"65500 x 4099", 65500, 4099, false, false, 0},
      {"65501 x 16", 65501, 16, false, false, 0},  // past libjpeg's own limit of a side
      {"16384 x 16384", 16384, 16384, true, true, 1 << 20},
      {"65500 x 4098", 65500, 4098, true, false, 1 << 20},
      // A few hundred bytes cannot hold a bit for each block of the frame.
      {"16384 x 16384 in a small file", 16384, 16384, false, false, 0},
  };
  Tally tally{"pixel cap"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = Claiming(small, c.w, c.h);
    file.resize(file.size() + c.padding, 0);
    const Outcome o = Run(file, c.decode ? TBitmap::MaxPixels : 0);
    tally.Add(o);
    std::printf(
        "  %-14s %s in %.1f ms%s, peak memory +%ld MB\n", c.what,
        o.loadError.empty() ? "loaded" : o.loadError.c_str(), o.loadMs,
        c.decode ? (", decoded in " + std::to_string(static_cast<int>(o.decodeMs)) + " ms").c_str()
                 : "",
        o.peakKb / 1024);
    EXPECT_TRUE(o.defined);
    EXPECT_EQ(o.loadError.empty(), c.loads) << o.loadError;
    if (!c.loads) {
      // libjpeg's own refusal past 65500, ours at the cap with the size, or
      // ours for a file too small for its frame.
      const std::string code =
          "JPEG error #" +
          std::to_string(c.w <= 16384 && c.h <= 16384 ? JERR_INPUT_EOF : JERR_IMAGE_TOO_BIG);
      EXPECT_TRUE(o.loadError == code || o.loadError.rfind(code + ": ", 0) == 0) << o.loadError;
      EXPECT_LT(o.peakKb, 50 * 1024) << "a refused header allocated memory";
    }
  }
}

TEST_F(JpegHostile, FilesCutAtATenthHalfAndNineTenthsOfTheirLength) {
  Tally tally{"cut files"};
  for (bool progressive : {false, true}) {
    for (bool gray : {false, true}) {
      const Bytes f = Encode(96, 64, progressive, gray);
      for (int percent : {10, 50, 90}) {
        SCOPED_TRACE(std::to_string(percent) + "% of a " +
                     (progressive ? "progressive" : "baseline") + (gray ? " grey" : " colour") +
                     " file");
        const Bytes cut(f.begin(), f.begin() + static_cast<long>(
                                                   f.size() * static_cast<size_t>(percent) / 100));
        const Outcome o = Run(cut, TBitmap::MaxPixels);
        tally.Add(o);
        EXPECT_TRUE(o.defined) << o.loadError << o.decodeError;
        // Past the headers a cut file shows what arrived.
        if (cut.size() > Marker(f, 0xDA) + 20) {
          EXPECT_EQ(o.loadError, "");
          EXPECT_EQ(o.decodeError, "");
          EXPECT_EQ(o.width, 96);
        }
      }
    }
  }
}

TEST_F(JpegHostile, EveryByteBeforeTheFirstScanChangedIsDefined) {
  const uint8_t values[] = {0x00, 0x01, 0x04, 0x11, 0x7F, 0x80, 0xC2, 0xD9, 0xFE, 0xFF};
  Tally tally{"header bytes"};
  for (bool progressive : {false, true}) {
    const Bytes good = Encode(24, 16, progressive, false);
    const size_t sos = Marker(good, 0xDA);
    ASSERT_NE(sos, std::string::npos);
    for (size_t at = 2; at < sos + 14 && at < good.size(); ++at) {
      for (uint8_t v : values) {
        if (good[at] == v) continue;
        Bytes f = good;
        f[at] = v;
        const Outcome o = Run(f, int64_t{1} << 20);
        tally.Add(o);
        EXPECT_TRUE(o.defined) << (progressive ? "progressive" : "baseline") << " byte " << at
                               << " = " << int{v} << ": " << o.loadError << o.decodeError;
      }
    }
  }
}

}  // namespace
