// Photo fixtures written at test time by the formats' own tools (ImageMagick,
// cwebp, heif-enc, avifenc, exiftool), and their decodes as plain RGB bytes,
// so a decoder is checked against the format's reference and not against
// itself.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/raster/Bitmap.h"
#include "support/TestFolders.h"

namespace photo {

class TempDir {
 public:
  TempDir() { path_ = MakeTestFolder("korvani-photo"); }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Runs a shell command; its output goes to the test log only when it fails.
inline bool Sh(const std::string& command) {
  const std::string full =
      "( " + command +
      " ) >/tmp/korvani-photo-sh.$$ 2>&1 || { cat /tmp/korvani-photo-sh.$$ >&2; rm -f "
      "/tmp/korvani-photo-sh.$$; exit 1; }; rm -f /tmp/korvani-photo-sh.$$";
  const int rc = std::system(full.c_str());
  if (rc != 0) ADD_FAILURE() << "command failed: " << command;
  return rc == 0;
}

inline std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A 16-bit RGBA PAM that ImageMagick reads: rgba(x, y) gives 16-bit channels.
inline void WritePam16(const std::string& path, int w, int h,
                       const std::function<void(int, int, uint16_t*)>& rgba) {
  std::ofstream out(path, std::ios::binary);
  out << "P7\nWIDTH " << w << "\nHEIGHT " << h
      << "\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint16_t c[4];
      rgba(x, y, c);
      for (uint16_t v : c) {
        out.put(static_cast<char>(v >> 8));
        out.put(static_cast<char>(v & 0xFF));
      }
    }
}

// The picture every format test starts from: smooth ramps in every channel
// with fine detail in the low bits (so 16-bit files differ from 8-bit ones),
// and an alpha that runs from clear at the left to opaque at the right.
inline void WriteSource(const std::string& pamPath, int w, int h) {
  WritePam16(pamPath, w, h, [w, h](int x, int y, uint16_t* c) {
    c[0] = static_cast<uint16_t>(x * 65535 / (w - 1));
    c[1] = static_cast<uint16_t>(y * 65535 / (h - 1));
    c[2] = static_cast<uint16_t>(((x * 7 + y * 13) % 64) * 1040 + (x & 3) * 61);
    c[3] = static_cast<uint16_t>(x * 65535 / (w - 1));
  });
}

// `file` decoded by ImageMagick, laid over the background #rrggbb, as RGB bytes.
inline std::vector<uint8_t> ReferenceRgb(const std::string& file, const std::string& background,
                                         const std::string& extra = "") {
  const std::string raw = file + ".ref.rgb";
  if (!Sh("convert '" + file + "' " + extra + " -colorspace sRGB -background '" + background +
          "' -alpha remove -alpha off -depth 8 rgb:'" + raw + "'"))
    return {};
  return ReadAll(raw);
}

// The largest difference of any channel between the bitmap and RGB bytes;
// 256 when their sizes differ. The worst pixel goes to the test log.
inline int MaxDifference(const TBitmap& b, const std::vector<uint8_t>& rgb) {
  const size_t n = static_cast<size_t>(b.Width()) * static_cast<size_t>(b.Height());
  if (rgb.size() != n * 3) return 256;
  int worst = 0;
  size_t at = 0;
  for (size_t i = 0; i < n; ++i) {
    const TPixel p = b.Bits()[i];
    const int got[3] = {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                        static_cast<int>(p & 0xFF)};
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(got[c] - rgb[i * 3 + c]);
      if (d > worst) worst = d, at = i;
    }
    if ((p >> 24) != 0xFF) return 256;
  }
  if (worst > 0) {
    const TPixel p = b.Bits()[at];
    std::printf("worst at (%zu, %zu): got %06X, expected %02X%02X%02X\n",
                at % static_cast<size_t>(b.Width()), at / static_cast<size_t>(b.Width()),
                p & 0xFFFFFF, rgb[at * 3], rgb[at * 3 + 1], rgb[at * 3 + 2]);
  }
  return worst;
}

// The peak signal-to-noise ratio of the bitmap against RGB bytes, in dB
// (0 when their sizes differ, 99 when they are equal).
inline double Psnr(const TBitmap& b, const std::vector<uint8_t>& rgb) {
  const size_t n = static_cast<size_t>(b.Width()) * static_cast<size_t>(b.Height());
  if (rgb.size() != n * 3 || n == 0) return 0;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const TPixel p = b.Bits()[i];
    const int got[3] = {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
    for (int c = 0; c < 3; ++c) sum += double(got[c] - rgb[i * 3 + c]) * (got[c] - rgb[i * 3 + c]);
  }
  const double mse = sum / double(n * 3);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace photo
