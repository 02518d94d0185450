// Smooth JPEG test pictures: source samples whose loss at quality 95 stays
// small, their encoding, and a marker search to break a file on purpose.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/Fixtures.h"

namespace jpeg_samples {

using Bytes = std::vector<uint8_t>;

// The source samples of a w x h picture: smooth, so JPEG's loss stays small.
inline Bytes Samples(int w, int h, J_COLOR_SPACE space) {
  Bytes s;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int a = x * 255 / (w - 1), b = y * 255 / (h - 1), c = (x + y) * 255 / (w + h - 2);
      if (space == JCS_GRAYSCALE) {
        s.push_back(static_cast<uint8_t>(c));
      } else if (space == JCS_RGB) {
        s.insert(s.end(),
                 {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(255 - c)});
      } else {
        s.insert(s.end(),
                 {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(255 - c),
                  static_cast<uint8_t>(255 - y * 96 / (h - 1))});
      }
    }
  }
  return s;
}

// At quality 95: the decode tests compare within a small tolerance.
inline Bytes Encode(int w, int h, fixtures::JpegOptions e, const Bytes& samples) {
  e.quality = 95;
  const int n = fixtures::JpegComponents(e.input);
  return fixtures::EncodeJpeg(w, h, e, [&](int x, int y, int k) {
    return samples[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) *
                       static_cast<size_t>(n) +
                   static_cast<size_t>(k)];
  });
}

// Position just past the n-th marker `code` (0-based), or 0.
inline size_t FindMarker(const Bytes& f, uint8_t code, int n = 0) {
  for (size_t i = 0; i + 1 < f.size(); ++i) {
    if (f[i] == 0xFF && f[i + 1] == code && n-- == 0) return i + 2;
  }
  return 0;
}

}  // namespace jpeg_samples
