// Orientation tags and turning pictures upright. The Exif block goes through
// libexif; flips are done in place, quarter turns a small block at a time, so
// that both the rows read and the rows written stay in the cache.
#include "Orientation.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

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
// sx(y), and moving along the row walks that column up or down. Blocks of
// 8 x 8 pixels go through a small array, so that both the eight stored rows
// read and the eight upright rows written are short contiguous runs, inside
// tiles of 64 x 64 that keep every line they touch in the cache. About twice
// a memcpy of the picture, against four times for a plain walk down columns.
void TurnInto(const TBitmap& src, TBitmap& dst, TOrientation o) {
  const int32_t w = src.Width(), h = src.Height();
  const int32_t ow = h, oh = w;
  const bool columnsReversed = o == TOrientation::Transverse || o == TOrientation::Rotate270;
  const bool rowsReversed = o == TOrientation::Rotate90 || o == TOrientation::Transverse;
  const TPixel* bits = src.Bits();
  TPixel* out = dst.Bits();
  // The stored pixel of upright (x, y).
  auto at = [&](int32_t x, int32_t y) -> const TPixel* {
    const size_t sy = static_cast<size_t>(rowsReversed ? h - 1 - x : x);
    const size_t sx = static_cast<size_t>(columnsReversed ? w - 1 - y : y);
    return bits + sy * static_cast<size_t>(w) + sx;
  };
  constexpr int32_t kTile = 64, kBlock = 8;
  for (int32_t ty = 0; ty < oh; ty += kTile) {
    const int32_t ey = std::min(oh, ty + kTile);
    for (int32_t tx = 0; tx < ow; tx += kTile) {
      const int32_t ex = std::min(ow, tx + kTile);
      for (int32_t by = ty; by < ey; by += kBlock) {
        for (int32_t bx = tx; bx < ex; bx += kBlock) {
          if (by + kBlock <= ey && bx + kBlock <= ex) {
            TPixel block[kBlock][kBlock];
            for (int32_t i = 0; i < kBlock; ++i) {
              const TPixel* s = at(bx + i, by);  // stored row of upright column bx + i
              for (int32_t j = 0; j < kBlock; ++j) block[i][j] = columnsReversed ? s[-j] : s[j];
            }
            for (int32_t j = 0; j < kBlock; ++j) {
              TPixel* d = out + static_cast<size_t>(by + j) * static_cast<size_t>(ow) +
                          static_cast<size_t>(bx);
              for (int32_t i = 0; i < kBlock; ++i) d[i] = block[i][j];
            }
          } else {
            for (int32_t y = by; y < std::min(ey, by + kBlock); ++y)
              for (int32_t x = bx; x < std::min(ex, bx + kBlock); ++x)
                out[static_cast<size_t>(y) * static_cast<size_t>(ow) + static_cast<size_t>(x)] =
                    *at(x, y);
          }
        }
      }
    }
  }
}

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
