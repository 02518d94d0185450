// TJPEGImage: pictures of every colour kind and coding encoded here with
// libjpeg decode close to their source; files that are no JPEG fail at load;
// limits (pixel cap, scan count) hold; a failure after a good header leaves a
// white picture; a file cut off inside its data shows what decoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/raster/Copy.h"
#include "platform/raster/JpegDecoder.h"
#include "support/Fixtures.h"
#include "support/JpegSamples.h"
#include "support/TestFolders.h"

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>
// clang-format on

namespace {

using Bytes = std::vector<uint8_t>;
constexpr TPixel kWhite = 0xFFFFFFFFu;

using Encoding = fixtures::JpegOptions;

using fixtures::JpegComponents;
using jpeg_samples::Encode;
using jpeg_samples::FindMarker;
using jpeg_samples::Samples;

// The colour a source sample stands for, as 0xFFRRGGBB. CMYK samples are
// Adobe-inverted (255 = no ink) when the file carries the Adobe marker and ink
// amounts otherwise.
TPixel Expected(const Bytes& s, int i, J_COLOR_SPACE space, bool inverted) {
  auto pixel = [](int r, int g, int b) {
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
  };
  if (space == JCS_GRAYSCALE) return pixel(s[i], s[i], s[i]);
  if (space == JCS_RGB) return pixel(s[3 * i], s[3 * i + 1], s[3 * i + 2]);
  int v[4];
  for (int k = 0; k < 4; ++k) v[k] = inverted ? s[4 * i + k] : 255 - s[4 * i + k];
  return pixel(v[0] * v[3] / 255, v[1] * v[3] / 255, v[2] * v[3] / 255);
}

int ChannelDiff(TPixel a, TPixel b, int shift) {
  return std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
}

// Largest channel difference between the decoded picture and its source over
// rows [0, rows), checking that every pixel is opaque.
int MaxDiff(const TBitmap& b, const Bytes& s, J_COLOR_SPACE space, bool inverted, int rows) {
  int worst = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      const TPixel got = b.Pixel(x, y);
      if ((got >> 24) != 0xFF) return 1000;
      const TPixel want = Expected(s, y * b.Width() + x, space, inverted);
      for (int shift : {0, 8, 16}) worst = std::max(worst, ChannelDiff(got, want, shift));
    }
  }
  return worst;
}

bool AllWhite(const TBitmap& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) != kWhite) return false;
  return true;
}

// A grayscale progressive script of exactly n scans (2 <= n <= 190): one DC
// scan, then the 63 AC coefficients in bands over three successive
// approximation passes.
std::vector<jpeg_scan_info> ScanScript(int n) {
  std::vector<jpeg_scan_info> script;
  script.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
  const int ac = n - 1;
  const int passes[3][2] = {{0, 2}, {2, 1}, {1, 0}};
  for (int p = 0; p < 3; ++p) {
    const int bands = ac / 3 + (p < ac % 3 ? 1 : 0);
    for (int band = 0; band < bands; ++band) {
      const int ss = 1 + band * 63 / bands, se = (band + 1) * 63 / bands;
      script.push_back({1, {0, 0, 0, 0}, ss, se, passes[p][0], passes[p][1]});
    }
  }
  return script;
}

std::string Message(int code) { return "JPEG error #" + std::to_string(code); }

class JpegFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTestFolder("korvani-jpeg");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Write(const Bytes& f, const std::string& name = "p.jpg") {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    return path;
  }
  static std::string LoadError(TJPEGImage& j, const std::string& path) {
    try {
      j.LoadFromFile(path);
    } catch (const EKorvani& e) {
      return e.what();
    }
    return "no error";
  }
  static std::string DecodeError(TJPEGImage& j, TBitmap& b) {
    try {
      j.DecodeInto(b);
    } catch (const EKorvani& e) {
      return e.what();
    }
    return "no error";
  }
  std::string dir_;
};

struct KindCase {
  const char* name;
  int w, h;
  Encoding enc;
  int tolerance;
};

TEST_F(JpegFiles, EveryKindDecodesCloseToItsSource) {
  Encoding ycck;
  ycck.input = JCS_CMYK;
  ycck.stored = JCS_YCCK;
  const KindCase cases[] = {
      {"baseline", 64, 48, {}, 12},
      {"baseline, odd size", 37, 23, {}, 16},
      {"progressive", 64, 48, {JCS_RGB, JCS_UNKNOWN, 95, true, false, true, {}}, 12},
      {"arithmetic", 64, 48, {JCS_RGB, JCS_UNKNOWN, 95, false, true, true, {}}, 12},
      {"arithmetic progressive", 40, 30, {JCS_RGB, JCS_UNKNOWN, 95, true, true, true, {}}, 12},
      {"grayscale", 64, 48, {JCS_GRAYSCALE, JCS_UNKNOWN, 95, false, false, true, {}}, 6},
      {"grayscale progressive", 33, 17, {JCS_GRAYSCALE, JCS_UNKNOWN, 95, true, false, true, {}}, 6},
      {"CMYK, Adobe", 64, 48, {JCS_CMYK, JCS_UNKNOWN, 95, false, false, true, {}}, 8},
      {"YCCK, Adobe", 64, 48, ycck, 10},
      {"CMYK without Adobe marker",
       64,
       48,
       {JCS_CMYK, JCS_UNKNOWN, 95, false, false, false, {}},
       8},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes src = Samples(c.w, c.h, c.enc.input);
    TJPEGImage j;
    j.LoadFromFile(Write(Encode(c.w, c.h, c.enc, src)));
    EXPECT_EQ(j.Width(), c.w);
    EXPECT_EQ(j.Height(), c.h);
    EXPECT_EQ(j.Bitmap(), nullptr);
    TBitmap b;
    j.DecodeInto(b);
    ASSERT_EQ(b.Width(), c.w);
    ASSERT_EQ(b.Height(), c.h);
    EXPECT_LE(MaxDiff(b, src, c.enc.input, c.enc.adobeMarker, c.h), c.tolerance);
  }
}

TEST_F(JpegFiles, DrawOnPlacesAndClipsThePicture) {
  const Bytes src = Samples(20, 10, JCS_RGB);
  TJPEGImage j;
  j.LoadFromFile(Write(Encode(20, 10, {}, src)));
  TBitmap whole;
  j.DecodeInto(whole);
  const TPixel ground = 0xFF102030u;
  const struct { int x, y; } places[] = {{0, 0}, {3, 2}, {-5, -4}, {15, 8}, {30, 0}, {0, -10}};
  for (const auto& p : places) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    TBitmap dst(24, 14, ground);
    j.DrawOn(dst, p.x, p.y);
    for (int y = 0; y < dst.Height(); ++y) {
      for (int x = 0; x < dst.Width(); ++x) {
        const int sx = x - p.x, sy = y - p.y;
        const bool inside = sx >= 0 && sy >= 0 && sx < 20 && sy < 10;
        ASSERT_EQ(dst.Pixel(x, y), inside ? whole.Pixel(sx, sy) : ground) << x << "," << y;
      }
    }
  }
}

TEST_F(JpegFiles, CloneDecodesTheSamePicture) {
  TJPEGImage j;
  j.LoadFromFile(Write(Encode(16, 16, {}, Samples(16, 16, JCS_RGB))));
  const std::unique_ptr<TGraphic> copy = j.Clone();
  ASSERT_EQ(copy->Width(), 16);
  TBitmap a, b(16, 16);
  j.DecodeInto(a);
  copy->DrawOn(b, 0, 0);
  EXPECT_EQ(std::memcmp(a.Bits(), b.Bits(), 16 * 16 * 4), 0);
  EXPECT_EQ(copy->Bitmap(), nullptr);
}

TEST_F(JpegFiles, WhatIsNoJpegFailsAtLoadAndKeepsThePreviousPicture) {
  const Bytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  const Bytes bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0};
  const std::string fifo = MakeSpecialFile(dir_, "pipe.jpg");
  ASSERT_FALSE(fifo.empty());
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {Write(png, "png.jpg"), Message(JERR_NO_SOI)},
      {Write(bmp, "bmp.jpg"), Message(JERR_NO_SOI)},
      {Write({}, "empty.jpg"), Message(JERR_INPUT_EMPTY)},
      {dir_ + "/missing.jpg", Message(JERR_INPUT_EMPTY)},
      {fifo, Message(JERR_INPUT_EMPTY)},  // never opened for reading, so never blocks
      {dir_, Message(JERR_INPUT_EMPTY)},
  };
  TJPEGImage j;
  j.LoadFromFile(Write(Encode(8, 6, {}, Samples(8, 6, JCS_RGB)), "good.jpg"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LoadError(j, c.path), c.message);
    EXPECT_EQ(j.Width(), 8);
    EXPECT_EQ(j.Height(), 6);
  }
  TBitmap b;
  EXPECT_EQ(DecodeError(j, b), "no error");
  EXPECT_EQ(b.Width(), 8);
}

TEST_F(JpegFiles, AFileCutBeforeItsFirstScanFailsAtLoad) {
  const Bytes f = Encode(16, 16, {}, Samples(16, 16, JCS_RGB));
  const size_t sos = FindMarker(f, 0xDA);
  ASSERT_GT(sos, 0u);
  for (size_t cut : {size_t{2}, size_t{20}, sos - 2}) {
    TJPEGImage j;
    const std::string error =
        LoadError(j, Write(Bytes(f.begin(), f.begin() + static_cast<long>(cut))));
    EXPECT_EQ(error.rfind("JPEG error #", 0), 0u) << cut << ": " << error;
    EXPECT_EQ(j.Width(), 0);
  }
}

TEST_F(JpegFiles, AFileCutInsideItsDataShowsWhatDecoded) {
  const int w = 64, h = 256;  // sixteen rows of blocks, so a tenth holds whole rows
  const Bytes src = Samples(w, h, JCS_RGB);
  const Bytes f = Encode(w, h, {}, src);
  const size_t data = FindMarker(f, 0xDA);
  for (int percent : {10, 50, 90}) {
    SCOPED_TRACE(percent);
    const size_t cut = data + (f.size() - data) * static_cast<size_t>(percent) / 100;
    TJPEGImage j;
    j.LoadFromFile(Write(Bytes(f.begin(), f.begin() + static_cast<long>(cut))));
    TBitmap b;
    EXPECT_EQ(DecodeError(j, b), "no error");
    ASSERT_EQ(b.Width(), w);
    ASSERT_EQ(b.Height(), h);
    // The rows whose data arrived are the picture (a quarter of the share is safe).
    EXPECT_LE(MaxDiff(b, src, JCS_RGB, true, h * percent / 400), 12);
  }
}

TEST_F(JpegFiles, AFailureAfterAGoodHeaderLeavesTheAreaWhite) {
  const int w = 32, h = 24;
  Encoding progressive;
  progressive.progressive = true;
  Bytes f = Encode(w, h, progressive, Samples(w, h, JCS_RGB));
  const size_t second = FindMarker(f, 0xDA, 1);
  ASSERT_GT(second, 0u);
  f[second + 3] = 0x77;  // the scan's component selector names no component
  TJPEGImage j;
  j.LoadFromFile(Write(f));
  ASSERT_EQ(j.Width(), w);

  TBitmap b(5, 5, 0xFF000000u);
  EXPECT_EQ(DecodeError(j, b), Message(JERR_BAD_COMPONENT_ID));
  EXPECT_EQ(b.Width(), w);
  EXPECT_EQ(b.Height(), h);
  EXPECT_TRUE(AllWhite(b));

  TBitmap exact(w, h, 0xFF000000u);
  EXPECT_THROW(j.DrawOn(exact, 0, 0), EKorvani);
  EXPECT_TRUE(AllWhite(exact));

  TBitmap larger(w + 4, h, 0xFF000000u);
  EXPECT_THROW(j.DrawOn(larger, -2, 0), EKorvani);
  for (int x = 0; x < larger.Width(); ++x) {
    EXPECT_EQ(larger.Pixel(x, 3), x < w - 2 ? kWhite : 0xFF000000u) << x;
  }
}

Bytes WithSize(Bytes f, int w, int h) {
  const size_t sof = FindMarker(f, 0xC0);  // then length (2), precision (1), height, width
  f[sof + 3] = static_cast<uint8_t>(h >> 8);
  f[sof + 4] = static_cast<uint8_t>(h);
  f[sof + 5] = static_cast<uint8_t>(w >> 8);
  f[sof + 6] = static_cast<uint8_t>(w);
  return f;
}

TEST_F(JpegFiles, TheHeaderIsHeldToThePixelCap) {
  const Bytes f = Encode(16, 16, {}, Samples(16, 16, JCS_RGB));
  TJPEGImage j;
  j.LoadFromFile(Write(f, "small.jpg"));
  for (const auto& [w, h] : {std::pair{65500, 65500}, std::pair{16385, 16384}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    EXPECT_EQ(LoadError(j, Write(WithSize(f, w, h))),
              Message(JERR_IMAGE_TOO_BIG) + ": " + std::to_string(w) + " x " + std::to_string(h) +
                  " pixels is more than the 268435456 pixels a picture may have");
    EXPECT_EQ(j.Width(), 16);
  }
  // Exactly at the cap the header is accepted (only a decode would allocate),
  // in a file large enough to hold a bit for each of its blocks.
  Bytes atCap = WithSize(f, 16384, 16384);
  atCap.resize(atCap.size() + (1 << 20), 0);
  EXPECT_EQ(LoadError(j, Write(atCap)), "no error");
  EXPECT_EQ(j.Width(), 16384);
}

TEST_F(JpegFiles, FilesOfMoreThanAHundredScansAreRefused) {
  const int w = 48, h = 32;
  const Bytes src = Samples(w, h, JCS_GRAYSCALE);
  for (int scans : {100, 101, 150}) {
    SCOPED_TRACE(scans);
    Encoding e;
    e.input = JCS_GRAYSCALE;
    e.script = ScanScript(scans);
    ASSERT_EQ(e.script.size(), static_cast<size_t>(scans));
    const Bytes f = Encode(w, h, e, src);
    TJPEGImage j;
    j.LoadFromFile(Write(f));
    TBitmap b;
    const std::string error = DecodeError(j, b);
    ASSERT_EQ(b.Width(), w);
    if (scans <= TJPEGImage::MaxScans) {
      EXPECT_EQ(error, "no error");
      EXPECT_LE(MaxDiff(b, src, JCS_GRAYSCALE, true, h), 6);
    } else {
      EXPECT_EQ(error, Message(TJPEGImage::TooManyScansError));
      EXPECT_TRUE(AllWhite(b));
    }
  }
}

}  // namespace

// A large one-scan picture is decoded in bands on several threads at once:
// every pixel and every error must be the one a single decode of the whole
// gives, whatever the sampling, with restart markers and arithmetic coding,
// and for a file cut or damaged inside its data. Progressive files are never
// banded; one is here to show it decodes the same either way.
// The file cut after that share of its data, or with bytes of its data
// changed all through.
Bytes CutOrDamaged(Bytes f, int cutPercent, bool damaged) {
  const size_t data = FindMarker(f, 0xDA);
  if (cutPercent > 0) f.resize(data + (f.size() - data) * size_t(cutPercent) / 100);
  if (damaged)
    for (size_t at = data + 5000; at < f.size() - 2; at += (f.size() - data) / 7) f[at] ^= 0x5A;
  return f;
}

// Quality 90 with the luma sampled h x v times the chroma.
Encoding Sampled(int h, int v) {
  Encoding e;
  e.quality = 90;
  e.lumaH = h;
  e.lumaV = v;
  return e;
}

TEST_F(JpegFiles, BandsDecodeEveryPixelAsOneWholeDecode) {
  struct BandCase {
    const char* name;
    Encoding enc;
    int cutPercent;  // 0: whole
    bool damaged;
  };
  Encoding restarts = Sampled(2, 2);
  restarts.restartRows = 3;
  Encoding arithmetic = Sampled(2, 1);
  arithmetic.arithmetic = true;
  Encoding grey;
  grey.input = JCS_GRAYSCALE;
  Encoding progressive = Sampled(2, 2);
  progressive.progressive = true;
  const BandCase cases[] = {
      {"4:2:0", Sampled(2, 2), 0, false},
      {"4:2:2", Sampled(2, 1), 0, false},
      {"4:4:0", Sampled(1, 2), 0, false},
      {"4:4:4", Sampled(1, 1), 0, false},
      {"grey", grey, 0, false},
      {"restart markers", restarts, 0, false},
      {"arithmetic", arithmetic, 0, false},
      {"cut at 60 %", Sampled(2, 2), 60, false},
      {"damaged", Sampled(2, 2), 0, true},
      {"progressive", progressive, 0, false},
  };
  const int w = 2048, h = 2104;  // over the banding size, with a last band not of whole blocks
  for (const BandCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes f = fixtures::EncodeJpeg(w, h, c.enc, [](int x, int y, int k) {
      return (x * (k + 3) + y * (5 - k) + ((x * y) >> 7)) & 0xFF;
    });
    TJPEGImage j;
    const std::string path = Write(CutOrDamaged(f, c.cutPercent, c.damaged));
    j.LoadFromFile(path);
    TBitmap whole, banded;
    TJPEGImage::DecodeBands = 1;
    const std::string wholeError = DecodeError(j, whole);
    TJPEGImage::DecodeBands = 4;
    const std::string bandedError = DecodeError(j, banded);
    TJPEGImage::DecodeBands = 0;
    EXPECT_EQ(bandedError, wholeError);
    ASSERT_EQ(banded.Width(), w);
    ASSERT_EQ(banded.Height(), h);
    int firstDiff = -1;
    for (int y = 0; y < h && firstDiff < 0; ++y)
      if (std::memcmp(banded.Scanline(y), whole.Scanline(y), size_t(w) * sizeof(TPixel)) != 0)
        firstDiff = y;
    EXPECT_EQ(firstDiff, -1) << "first row that differs";

    // Reduced by nearest pixel as it decodes, in bands or whole, mirrored
    // or not: the pixels of that reduction of the whole decode, and the same
    // error (then white at the picture's own size, as the whole leaves it).
    const int32_t pw = 1531, ph = 1052;
    for (const int bands : {1, 4})
      for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(std::to_string(bands) + (mirrored ? " bands, mirrored" : " bands"));
        TBitmap expected(pw, ph);
        if (mirrored)
          CopyRect(expected, TRect{pw, 0, 0, ph}, whole, TRect{w, 0, 0, h});
        else
          CopyRect(expected, TRect{0, 0, pw, ph}, whole, TRect{0, 0, w, h});
        TJPEGImage p;
        p.LoadFromFile(path);
        p.PickNearest(pw, ph, mirrored);
        TBitmap picked;
        TJPEGImage::DecodeBands = bands;
        const std::string pickedError = DecodeError(p, picked);
        TJPEGImage::DecodeBands = 0;
        EXPECT_EQ(pickedError, wholeError);
        const TBitmap& want = wholeError == "no error" ? expected : whole;
        ASSERT_EQ(picked.Width(), want.Width());
        ASSERT_EQ(picked.Height(), want.Height());
        EXPECT_TRUE(std::equal(picked.Bits(), picked.Bits() + size_t(want.Width()) * want.Height(),
                               want.Bits()));
      }
  }
}

namespace {

// Mean difference of every channel between a scaled decode and the whole
// decode averaged over the cells each scaled pixel covers.
double MeanDiffFromBoxAverage(const TBitmap& scaled, const TBitmap& whole) {
  const int sw = scaled.Width(), sh = scaled.Height();
  double sum = 0;
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      const int x0 = x * whole.Width() / sw, x1 = std::max(x0 + 1, (x + 1) * whole.Width() / sw);
      const int y0 = y * whole.Height() / sh, y1 = std::max(y0 + 1, (y + 1) * whole.Height() / sh);
      for (int c = 0; c < 24; c += 8) {
        double box = 0;
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx) box += (whole.Pixel(xx, yy) >> c) & 0xFF;
        box /= (x1 - x0) * (y1 - y0);
        sum += std::abs(box - double((scaled.Pixel(x, y) >> c) & 0xFF));
      }
    }
  return sum / (3.0 * sw * sh);
}

}  // namespace

// A decode scaled by libjpeg (in eighths) of every subsampling: the smallest
// size at least the one asked for, close to the whole decode averaged down,
// the same in bands as whole, and a cut or damaged file behaves as at full
// size (what decoded is shown; the same error).
TEST_F(JpegFiles, ScaledDecodesOfEverySubsampling) {
  Encoding grey;
  grey.input = JCS_GRAYSCALE;
  const struct {
    const char* name;
    Encoding enc;
    int cutPercent;
    bool damaged;
  } cases[] = {
      {"4:4:4", Sampled(1, 1), 0, false},        {"4:2:2", Sampled(2, 1), 0, false},
      {"4:2:0", Sampled(2, 2), 0, false},        {"grey", grey, 0, false},
      {"cut at 60 %", Sampled(2, 2), 60, false}, {"damaged", Sampled(2, 2), 0, true},
  };
  // Large enough that a decode at 6/8 goes in bands; 3/8 does not.
  const int w = 4096, h = 2112;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes f = fixtures::EncodeJpeg(w, h, c.enc, [](int x, int y, int k) {
      return static_cast<int>(128 + 90 * std::sin(x / 41.0 + k) * std::cos(y / 57.0 - k) +
                              30 * std::sin((x + y) / 9.0));
    });
    TJPEGImage j;
    j.LoadFromFile(Write(CutOrDamaged(f, c.cutPercent, c.damaged)));
    TBitmap full;
    TJPEGImage::DecodeBands = 1;
    const std::string fullError = DecodeError(j, full);
    for (const int eighths : {6, 3}) {
      SCOPED_TRACE(eighths);
      const int sw = (w * eighths + 7) / 8, sh = (h * eighths + 7) / 8;
      // Asked for one pixel more than the next smaller size gives.
      j.ScaleToAtLeast((w * (eighths - 1) + 7) / 8 + 1, sh - 3);
      ASSERT_EQ(j.DecodedWidth(), sw);
      ASSERT_EQ(j.DecodedHeight(), sh);
      TBitmap whole, banded;
      TJPEGImage::DecodeBands = 1;
      EXPECT_EQ(DecodeError(j, whole), fullError);
      TJPEGImage::DecodeBands = 4;
      EXPECT_EQ(DecodeError(j, banded), fullError);
      TJPEGImage::DecodeBands = 1;
      ASSERT_EQ(whole.Width(), sw);
      ASSERT_EQ(whole.Height(), sh);
      ASSERT_EQ(banded.Width(), sw);
      EXPECT_EQ(0, std::memcmp(whole.Bits(), banded.Bits(), size_t(sw) * sh * sizeof(TPixel)));
      if (fullError == "no error" && c.cutPercent == 0) {
        EXPECT_LE(MeanDiffFromBoxAverage(whole, full), 2.0);
      }
    }
    j.ScaleToAtLeast(w, h);  // back to the full size
    EXPECT_EQ(j.DecodedWidth(), w);
    TJPEGImage::DecodeBands = 0;
  }
}
