// Orientation tags and turning pictures upright. The Exif block goes through
// libexif; flips are done in place, quarter turns a small block at a time, so
// that both the rows read and the rows written stay in the cache.
#include "Orientation.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "Copy.h"
#include "VectorPaths.h"

#if KORVANI_VECTOR
#include <emmintrin.h>
#endif

namespace {

// More than any camera writes; a larger block is damaged or hostile and only
// its first part is read.
constexpr size_t kMaxExifBytes = size_t{1} << 20;

struct ExifDataFree {
  void operator()(ExifData* d) const { exif_data_unref(d); }
};

TOrientation ValidOrientation(unsigned v) {
  return v >= 1 && v <= 8 ? static_cast<TOrientation>(v) : TOrientation::Normal;
}

}  // namespace

TOrientation ExifOrientation(const uint8_t* data, size_t size) {
  if (!data || size < 8) return TOrientation::Normal;
  size = std::min(size, kMaxExifBytes);
  // libexif reads the block behind "Exif\0\0" (or a whole JPEG), not the TIFF
  // structure alone that PNG's eXIf chunk holds.
  static constexpr uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  std::vector<uint8_t> framed;
  if (std::memcmp(data, kHeader, sizeof kHeader) != 0) {
    framed.reserve(size + sizeof kHeader);
    framed.assign(kHeader, kHeader + sizeof kHeader);
    framed.insert(framed.end(), data, data + size);
    data = framed.data();
    size = framed.size();
  }
  std::unique_ptr<ExifData, ExifDataFree> exif(exif_data_new());
  if (!exif) return TOrientation::Normal;
  // Read what is there as it is: no repairs, no tags added.
  exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(exif.get(), data, static_cast<unsigned int>(size));
  ExifEntry* e = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (!e || e->format != EXIF_FORMAT_SHORT || e->components < 1 || !e->data || e->size < 2)
    return TOrientation::Normal;
  return ValidOrientation(exif_get_short(e->data, exif_data_get_byte_order(exif.get())));
}

const uint8_t* FindJpegExif(const uint8_t* data, size_t size, size_t* exifSize) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return nullptr;
  size_t at = 2;
  while (at + 4 <= size) {
    if (data[at] != 0xFF) return nullptr;
    const uint8_t marker = data[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return nullptr;  // scan or end: no Exif before it
    const size_t length = size_t{data[at + 2]} << 8 | data[at + 3];
    if (length < 2 || at + 2 + length > size) return nullptr;
    if (marker == 0xE1 && length >= 8 && std::memcmp(data + at + 4, "Exif\0\0", 6) == 0) {
      *exifSize = length - 2;
      return data + at + 4;
    }
    at += 2 + length;
  }
  return nullptr;
}

void OrientedSource(TOrientation o, int32_t w, int32_t h, int32_t x, int32_t y, int32_t* sx,
                    int32_t* sy) {
  switch (o) {
    case TOrientation::Normal:
      *sx = x, *sy = y;
      break;
    case TOrientation::MirrorHorizontal:
      *sx = w - 1 - x, *sy = y;
      break;
    case TOrientation::Rotate180:
      *sx = w - 1 - x, *sy = h - 1 - y;
      break;
    case TOrientation::MirrorVertical:
      *sx = x, *sy = h - 1 - y;
      break;
    case TOrientation::Transpose:
      *sx = y, *sy = x;
      break;
    case TOrientation::Rotate90:
      *sx = y, *sy = h - 1 - x;
      break;
    case TOrientation::Transverse:
      *sx = w - 1 - y, *sy = h - 1 - x;
      break;
    case TOrientation::Rotate270:
      *sx = w - 1 - y, *sy = x;
      break;
  }
}

namespace {

// A quarter turn or diagonal mirror: the upright row y reads the stored column
// sx(y), and moving along the row walks that column up or down.
struct TTurn {
  const TPixel* Bits;
  int32_t W, H;  // of the stored picture
  bool RowsReversed, ColumnsReversed;
  // The stored pixel of upright (x, y).
  const TPixel* At(int32_t x, int32_t y) const {
    const size_t sy = static_cast<size_t>(RowsReversed ? H - 1 - x : x);
    const size_t sx = static_cast<size_t>(ColumnsReversed ? W - 1 - y : y);
    return Bits + sy * static_cast<size_t>(W) + sx;
  }
};

TTurn TurnOf(const TBitmap& src, TOrientation o) {
  return TTurn{src.Bits(), src.Width(), src.Height(),
               o == TOrientation::Rotate90 || o == TOrientation::Transverse,
               o == TOrientation::Transverse || o == TOrientation::Rotate270};
}

// Upright pixels [x0, x1) x [y0, y1) one at a time: the picture's ragged edges.
void TurnPixels(const TTurn& t, TPixel* out, size_t ow, int32_t x0, int32_t x1, int32_t y0,
                int32_t y1) {
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x)
      out[static_cast<size_t>(y) * ow + static_cast<size_t>(x)] = *t.At(x, y);
}

#if KORVANI_VECTOR

// Tiles of 512 upright columns by 16 upright rows: the 16 pixels taken from
// each of 512 stored rows (32 KB) stay in the first-level cache while the
// tile reads them four at a time, and each upright row gets whole cache lines.
// Blocks of 4 x 4 are turned in registers. A picture larger than the caches
// is written past them (CopyStreamThreshold), as a large copy is; that needs
// rows that start on 16 bytes. Some 1.3 times a memcpy of the picture where
// the plain body takes five.
void TurnInto(const TBitmap& src, TBitmap& dst, TOrientation o) {
  const TTurn t = TurnOf(src, o);
  const int32_t ow = t.H, oh = t.W;
  const size_t stride = static_cast<size_t>(ow);
  TPixel* out = dst.Bits();
  const bool stream =
      static_cast<size_t>(ow) * static_cast<size_t>(oh) * sizeof(TPixel) >= CopyStreamThreshold() &&
      ow % 4 == 0 && (reinterpret_cast<uintptr_t>(out) & 15) == 0;
  const int32_t fullW = ow / 4 * 4, fullH = oh / 4 * 4;
  constexpr int32_t kTileW = 512, kTileH = 16;
  for (int32_t ty = 0; ty < fullH; ty += kTileH) {
    const int32_t ey = std::min(fullH, ty + kTileH);
    for (int32_t tx = 0; tx < fullW; tx += kTileW) {
      const int32_t ex = std::min(fullW, tx + kTileW);
      for (int32_t by = ty; by < ey; by += 4) {
        for (int32_t bx = tx; bx < ex; bx += 4) {
          // Stored row r holds upright column bx + r at upright rows by..by+3.
          __m128i r[4];
          for (int32_t i = 0; i < 4; ++i) {
            const TPixel* s = t.At(bx + i, by);
            if (t.ColumnsReversed) {
              r[i] =
                  _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s - 3)), 0x1B);
            } else {
              r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            }
          }
          const __m128i a = _mm_unpacklo_epi32(r[0], r[1]), b = _mm_unpacklo_epi32(r[2], r[3]);
          const __m128i c = _mm_unpackhi_epi32(r[0], r[1]), d = _mm_unpackhi_epi32(r[2], r[3]);
          const __m128i rows[4] = {_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b),
                                   _mm_unpacklo_epi64(c, d), _mm_unpackhi_epi64(c, d)};
          TPixel* to = out + static_cast<size_t>(by) * stride + static_cast<size_t>(bx);
          for (int32_t j = 0; j < 4; ++j, to += stride) {
            if (stream) {
              _mm_stream_si128(reinterpret_cast<__m128i*>(to), rows[j]);
            } else {
              _mm_storeu_si128(reinterpret_cast<__m128i*>(to), rows[j]);
            }
          }
        }
      }
    }
  }
  if (stream) _mm_sfence();
  TurnPixels(t, out, stride, fullW, ow, 0, oh);
  TurnPixels(t, out, stride, 0, fullW, fullH, oh);
}

#else

// Blocks of 8 x 8 pixels go through a small array, so that both the eight
// stored rows read and the eight upright rows written are short contiguous
// runs, inside tiles of 64 x 64 that keep every line they touch in the cache.
void TurnInto(const TBitmap& src, TBitmap& dst, TOrientation o) {
  const TTurn t = TurnOf(src, o);
  const int32_t ow = t.H, oh = t.W;
  const size_t stride = static_cast<size_t>(ow);
  TPixel* out = dst.Bits();
  constexpr int32_t kTile = 64, kBlock = 8;
  for (int32_t ty = 0; ty < oh; ty += kTile) {
    const int32_t ey = std::min(oh, ty + kTile);
    for (int32_t tx = 0; tx < ow; tx += kTile) {
      const int32_t ex = std::min(ow, tx + kTile);
      for (int32_t by = ty; by < ey; by += kBlock) {
        for (int32_t bx = tx; bx < ex; bx += kBlock) {
          if (by + kBlock > ey || bx + kBlock > ex) {
            TurnPixels(t, out, stride, bx, std::min(ex, bx + kBlock), by,
                       std::min(ey, by + kBlock));
            continue;
          }
          TPixel block[kBlock][kBlock];
          for (int32_t i = 0; i < kBlock; ++i) {
            const TPixel* s = t.At(bx + i, by);  // stored row of upright column bx + i
            for (int32_t j = 0; j < kBlock; ++j) block[i][j] = t.ColumnsReversed ? s[-j] : s[j];
          }
          for (int32_t j = 0; j < kBlock; ++j) {
            TPixel* d = out + static_cast<size_t>(by + j) * stride + static_cast<size_t>(bx);
            for (int32_t i = 0; i < kBlock; ++i) d[i] = block[i][j];
          }
        }
      }
    }
  }
}

#endif

}  // namespace

void OrientPicture(TBitmap& picture, TOrientation o, TBitmap& spare) {
  const int32_t w = picture.Width(), h = picture.Height();
  if (picture.Empty()) return;
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  switch (o) {
    case TOrientation::Normal:
      return;
    case TOrientation::MirrorHorizontal:
      for (int32_t y = 0; y < h; ++y) std::reverse(picture.Scanline(y), picture.Scanline(y) + w);
      return;
    case TOrientation::Rotate180:
      std::reverse(picture.Bits(), picture.Bits() + n);
      return;
    case TOrientation::MirrorVertical:
      for (int32_t y = 0; y < h / 2; ++y)
        std::swap_ranges(picture.Scanline(y), picture.Scanline(y) + w, picture.Scanline(h - 1 - y));
      return;
    default:
      spare.SetSizeUninitialized(h, w);
      TurnInto(picture, spare, o);
      std::swap(picture, spare);
      return;
  }
}
