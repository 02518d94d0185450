// The bitmap loader. Every header field is checked, in 64-bit arithmetic,
// against the size of the file before the picture is allocated, and every
// read of pixel data is bounded by the file, so no file can make the loader
// read or write out of bounds. From a file, rows without RLE are read a chunk
// at a time straight into the picture, with the same checks as on the whole
// file in memory. The picture is decoded into a bitmap of its own and handed
// over only when the whole file has decoded.
#include "BmpReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "PictureDecoder.h"
#include "VectorPaths.h"
#include "platform/os/Errors.h"
#include "platform/os/RegularFile.h"

#if KORVANI_VECTOR
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

[[noreturn]] void Invalid() { throw EKorvani(kBmpInvalidMessage); }

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

constexpr TPixel Opaque(uint32_t r, uint32_t g, uint32_t b) {
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}
constexpr TPixel kBlack = 0xFF000000u;

// One colour channel of a bit-field pixel: where its bits are and how a value
// of that many bits becomes 0..255 (nearest value for short fields, the top
// eight bits for long ones).
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  uint8_t scale[256] = {};

  void Init(uint32_t m) {
    mask = m;
    shift = 0;
    while (((m >> shift) & 1u) == 0) ++shift;
    bits = 0;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1u) != 0) ++bits;
    if (bits <= 8) {
      const uint32_t max = (1u << bits) - 1;
      for (uint32_t v = 0; v <= max; ++v)
        scale[v] = static_cast<uint8_t>((v * 255 + max / 2) / max);
    }
  }
  uint32_t Get(uint32_t word) const {
    const uint32_t v = (word & mask) >> shift;
    return bits <= 8 ? scale[v] : v >> (bits - 8);
  }
};

bool Contiguous(uint32_t m) {
  while ((m & 1u) == 0) m >>= 1;
  return (m & (m + 1)) == 0;
}

struct Header {
  int64_t width = 0;
  int64_t height = 0;  // as stored: negative means top-down
  uint32_t headerSize = 0;
  uint32_t bpp = 0;
  uint32_t compression = kBiRgb;
  uint32_t colorsUsed = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool masksGiven = false;
  uint64_t paletteOffset = 0;
  uint32_t paletteEntrySize = 4;
};

Header ParseHeader(const uint8_t* data, size_t size) {
  if (size < 18 || data[0] != 'B' || data[1] != 'M') Invalid();
  Header h;
  h.headerSize = Get32(data + 14);
  const uint32_t hs = h.headerSize;
  if (hs != 12 && hs != 40 && hs != 52 && hs != 56 && hs != 108 && hs != 124) Invalid();
  if (uint64_t{14} + hs > size) Invalid();
  const uint8_t* d = data + 14;
  uint32_t planes;
  if (hs == 12) {
    h.width = Get16(d + 4);
    h.height = Get16(d + 6);
    planes = Get16(d + 8);
    h.bpp = Get16(d + 10);
    h.paletteEntrySize = 3;
    if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 24) Invalid();
  } else {
    h.width = static_cast<int32_t>(Get32(d + 4));
    h.height = static_cast<int32_t>(Get32(d + 8));
    planes = Get16(d + 12);
    h.bpp = Get16(d + 14);
    h.compression = Get32(d + 16);
    h.colorsUsed = Get32(d + 32);
  }
  if (planes != 1) Invalid();
  if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) Invalid();
  if (const int64_t rows = h.height < 0 ? -h.height : h.height;
      h.width * rows > TBitmap::MaxPixels) {
    // The size and the limit, as the JPEG decoder says them: a person can act on those.
    throw EKorvani(std::string(kBmpInvalidMessage) + ": " + std::to_string(h.width) + " x " +
                   std::to_string(rows) + " pixels is more than the " +
                   std::to_string(TBitmap::MaxPixels) + " pixels a picture may have");
  }

  uint64_t afterHeader = uint64_t{14} + hs;
  switch (h.compression) {
    case kBiRgb:
      if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32)
        Invalid();
      break;
    case kBiRle8:
      if (h.bpp != 8) Invalid();
      break;
    case kBiRle4:
      if (h.bpp != 4) Invalid();
      break;
    case kBiBitfields:
    case kBiAlphaBitfields: {
      if (h.bpp != 16 && h.bpp != 32) Invalid();
      const int count = h.compression == kBiAlphaBitfields ? 4 : 3;
      const uint8_t* m = d + 40;
      if (hs == 40) {  // the masks follow the header
        if (afterHeader + 4u * count > size) Invalid();
        afterHeader += 4u * count;
      } else if (hs < 40 + 4u * count) {
        Invalid();
      }
      for (int i = 0; i < count; ++i) h.masks[i] = Get32(m + 4 * i);
      h.masksGiven = true;
      break;
    }
    default:
      Invalid();
  }
  h.paletteOffset = afterHeader;
  return h;
}

// Builds the palette; indices at or beyond its size are refused when met.
uint32_t ReadPalette(const uint8_t* data, size_t size, const Header& h, TPixel (&palette)[256]) {
  if (h.bpp > 8) return 0;
  const uint32_t full = 1u << h.bpp;
  uint32_t count = h.colorsUsed == 0 ? full : h.colorsUsed;
  if (count > full) Invalid();
  const uint64_t end = h.paletteOffset + uint64_t{count} * h.paletteEntrySize;
  if (end > size) Invalid();
  const uint8_t* p = data + h.paletteOffset;
  for (uint32_t i = 0; i < count; ++i, p += h.paletteEntrySize)
    palette[i] = Opaque(p[2], p[1], p[0]);
  return count;
}

// How the rows of a picture without RLE become pixels: set up once from the
// checked header (bit-field masks are checked here, before the picture is
// allocated), then applied to any run of whole file rows.
class RowDecoder {
 public:
  RowDecoder(const Header& h, const TPixel (&palette)[256], uint32_t count);
  // `src` holds `n` file rows, `rowBytes` apart, from file row `first` on.
  void Decode(const uint8_t* src, uint64_t rowBytes, int32_t first, int32_t n, TBitmap& bmp) const;

 private:
  enum class Kind { Indexed, Rgb24, Rgb32, Fields };
  void Indexed(const uint8_t* src, TPixel* dst, int32_t w) const;
  void Fields(const uint8_t* src, TPixel* dst, int32_t w) const;
  const Header& h_;
  const TPixel (&palette_)[256];
  uint32_t count_;
  Kind kind_;
  Channel red_, green_, blue_;
};

RowDecoder::RowDecoder(const Header& h, const TPixel (&palette)[256], uint32_t count)
    : h_(h), palette_(palette), count_(count) {
  if (h.bpp <= 8) {
    kind_ = Kind::Indexed;
    return;
  }
  if (h.bpp == 24) {
    kind_ = Kind::Rgb24;
    return;
  }
  if (h.bpp == 32 && h.compression == kBiRgb) {
    kind_ = Kind::Rgb32;
    return;
  }
  uint32_t masks[3];
  if (h.masksGiven) {
    for (int i = 0; i < 3; ++i) masks[i] = h.masks[i];
  } else {  // 16-bit BI_RGB
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }
  const uint32_t inPixel = h.bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  for (int i = 0; i < 3; ++i) {
    if (masks[i] == 0 || (masks[i] & ~inPixel) != 0 || !Contiguous(masks[i])) Invalid();
  }
  const uint32_t alpha = h.compression == kBiAlphaBitfields || h.headerSize >= 56 ? h.masks[3] : 0;
  if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2]) ||
      (alpha & (masks[0] | masks[1] | masks[2]))) {
    Invalid();
  }
  if (h.bpp == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF) {
    kind_ = Kind::Rgb32;
    return;
  }
  kind_ = Kind::Fields;
  red_.Init(masks[0]);
  green_.Init(masks[1]);
  blue_.Init(masks[2]);
}

// Rows of 1, 4 or 8 bits through the palette.
void RowDecoder::Indexed(const uint8_t* src, TPixel* dst, int32_t w) const {
  const uint32_t bpp = h_.bpp;
  if (bpp == 8) {
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t i = src[x];
      if (i >= count_) Invalid();
      dst[x] = palette_[i];
    }
    return;
  }
  const uint32_t perByte = 8 / bpp;
  const uint32_t valueMask = (1u << bpp) - 1;
  for (int32_t x = 0; x < w; ++src) {
    const uint32_t byte = *src;
    for (uint32_t k = 1; k <= perByte && x < w; ++k, ++x) {
      const uint32_t i = (byte >> (8 - bpp * k)) & valueMask;
      if (i >= count_) Invalid();
      dst[x] = palette_[i];
    }
  }
}

void RowDecoder::Fields(const uint8_t* src, TPixel* dst, int32_t w) const {
  for (int32_t x = 0; x < w; ++x) {
    const uint32_t word = h_.bpp == 16 ? Get16(src + 2 * x) : Get32(src + 4 * x);
    dst[x] = Opaque(red_.Get(word), green_.Get(word), blue_.Get(word));
  }
}

void Expand24Plain(const uint8_t* src, TPixel* dst, int32_t w) {
  for (int32_t x = 0; x < w; ++x, src += 3) dst[x] = Opaque(src[2], src[1], src[0]);
}

#if KORVANI_VECTOR
// Four pixels a step with one byte shuffle; each step reads 16 bytes for the
// 12 it uses, so the loop stops while 16 bytes of the row remain.
__attribute__((target("ssse3"))) void Expand24Ssse3(const uint8_t* src, TPixel* dst, int32_t w) {
  const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t x = 0;
  for (; x + 6 <= w; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x),
                     _mm_or_si128(_mm_shuffle_epi8(v, order), opaque));
  }
  Expand24Plain(src + 3 * x, dst + x, w - x);
}
#endif

void Expand24(const uint8_t* src, TPixel* dst, int32_t w) {
#if KORVANI_VECTOR
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) {
    Expand24Ssse3(src, dst, w);
    return;
  }
#endif
  Expand24Plain(src, dst, w);
}

// 32-bit rows are already B, G, R, x in memory: copied and made opaque.
void Expand32(const uint8_t* src, TPixel* dst, int32_t w) {
  for (int32_t x = 0; x < w; ++x) {
    uint32_t v;
    std::memcpy(&v, src + 4 * static_cast<size_t>(x), 4);
    dst[x] = v | 0xFF000000u;
  }
}

void RowDecoder::Decode(const uint8_t* src, uint64_t rowBytes, int32_t first, int32_t n,
                        TBitmap& bmp) const {
  const int32_t w = bmp.Width();
  const int32_t rows = bmp.Height();
  const bool bottomUp = h_.height > 0;
  for (int32_t r = 0; r < n; ++r, src += rowBytes) {
    const int32_t fileRow = first + r;
    TPixel* dst = bmp.Scanline(bottomUp ? rows - 1 - fileRow : fileRow);
    switch (kind_) {
      case Kind::Indexed:
        Indexed(src, dst, w);
        break;
      case Kind::Rgb24:
        Expand24(src, dst, w);
        break;
      case Kind::Rgb32:
        Expand32(src, dst, w);
        break;
      case Kind::Fields:
        Fields(src, dst, w);
        break;
    }
  }
}

// RLE8 and RLE4. Runs and literal groups must stay inside their row, moves
// inside the picture. The stream may end without its end-of-bitmap code, but
// not in the middle of one.
void DecodeRle(const uint8_t* p, const uint8_t* end, const Header& h, const TPixel (&palette)[256],
               uint32_t count, TBitmap& bmp) {
  const int64_t w = bmp.Width();
  const int64_t rows = bmp.Height();
  const bool bottomUp = h.height > 0;
  const bool four = h.compression == kBiRle4;
  int64_t x = 0;
  int64_t y = 0;  // file row
  auto put = [&](int64_t px, uint32_t index) {
    if (index >= count) Invalid();
    bmp.Scanline(static_cast<int32_t>(bottomUp ? rows - 1 - y : y))[px] = palette[index];
  };
  while (p < end) {
    if (end - p < 2) Invalid();
    const uint32_t n = p[0];
    const uint32_t v = p[1];
    p += 2;
    if (n > 0) {
      if (y >= rows || x + n > w) Invalid();
      for (uint32_t i = 0; i < n; ++i) put(x + i, four ? ((i & 1u) ? (v & 0x0F) : (v >> 4)) : v);
      x += n;
      continue;
    }
    if (v == 0) {  // end of line
      x = 0;
      ++y;
      if (y > rows) Invalid();
    } else if (v == 1) {  // end of bitmap
      return;
    } else if (v == 2) {  // move
      if (end - p < 2) Invalid();
      x += p[0];
      y += p[1];
      p += 2;
      if (x > w || y > rows) Invalid();
    } else {  // v literal pixels, padded to a 16-bit boundary
      const uint64_t bytes = four ? (v + 1) / 2 : v;
      const uint64_t padded = (bytes + 1) & ~uint64_t{1};
      if (static_cast<uint64_t>(end - p) < padded) Invalid();
      if (y >= rows || x + v > w) Invalid();
      for (uint32_t i = 0; i < v; ++i) {
        put(x + i, four ? ((i & 1u) ? (p[i / 2] & 0x0F) : (p[i / 2] >> 4)) : p[i]);
      }
      x += v;
      p += padded;
    }
  }
}

// Everything the header, palette and data offset say, checked against the
// file size. `head` holds the first min(size, kHeadBytes) bytes of the file:
// nothing here reads beyond byte 1178 (file and largest info header, masks,
// 256 palette entries), and nothing beyond `size`.
constexpr size_t kHeadBytes = 4096;

struct Layout {
  Header h;
  TPixel palette[256];
  uint32_t count = 0;
  uint64_t offset = 0;
  int32_t width = 0;
  int32_t rows = 0;
  uint64_t rowBytes = 0;  // rows without RLE
  bool rle = false;
};

void Prepare(const uint8_t* head, size_t size, Layout& l) {
  l.h = ParseHeader(head, size);
  l.count = ReadPalette(head, size, l.h, l.palette);
  l.offset = Get32(head + 10);
  if (l.offset < uint64_t{14} + l.h.headerSize || l.offset >= size) Invalid();
  l.width = static_cast<int32_t>(l.h.width);
  l.rows = static_cast<int32_t>(l.h.height < 0 ? -l.h.height : l.h.height);
  l.rle = l.h.compression == kBiRle8 || l.h.compression == kBiRle4;
  if (!l.rle) {
    l.rowBytes = (static_cast<uint64_t>(l.h.width) * l.h.bpp + 31) / 32 * 4;
    if (l.rowBytes * static_cast<uint64_t>(l.rows) > size - l.offset) Invalid();
    return;
  }
  // An RLE stream paints at most 255 pixels in two bytes; what it skips or
  // leaves at its end is black. A large picture the stream can paint little
  // of would be memory that no data fills.
  const uint64_t pixels = static_cast<uint64_t>(l.width) * static_cast<uint64_t>(l.rows);
  const uint64_t painted = (size - l.offset) / 2 * 255;
  if (decoder::CoversTooLittle(pixels, painted)) {
    throw EKorvani(std::string(kBmpInvalidMessage) + ": its data paints at most " +
                   std::to_string(painted) + " of the " + std::to_string(l.width) + " x " +
                   std::to_string(l.rows) + " pixels");
  }
}

// Rows are read this many bytes at a time (at least one row), into a buffer
// that stays in the cache while its rows are expanded into the picture.
constexpr uint64_t kChunkBytes = 256u << 10;

}  // namespace

void ReadBmpMemory(const uint8_t* data, size_t size, TBitmap& out) {
  if (data == nullptr) Invalid();
  Layout l;
  Prepare(data, size, l);
  const uint8_t* pixels = data + l.offset;
  TBitmap bmp;
  if (l.rle) {
    bmp.SetSize(l.width, l.rows, kBlack);
    DecodeRle(pixels, data + size, l.h, l.palette, l.count, bmp);
  } else {
    const RowDecoder decoder(l.h, l.palette, l.count);
    bmp.SetSizeUninitialized(l.width, l.rows);
    decoder.Decode(pixels, l.rowBytes, 0, l.rows, bmp);
  }
  out = std::move(bmp);
}

// Rows without RLE go straight from the file into the picture, a chunk at a
// time, so the file is never held in memory whole; an RLE stream is read
// whole. The checks and the result are those of ReadBmpMemory on the file's
// bytes.
void ReadBmpFile(const std::string& fileName, TBitmap& out, TBitmap storage,
                 std::vector<uint8_t>* readStorage) {
  TRegularFile file;
  if (!file.Open(fileName) || file.Size() > kMaxPictureFileBytes) Invalid();
  const size_t size = static_cast<size_t>(file.Size());
  uint8_t head[kHeadBytes];
  if (!file.ReadExactly(head, std::min(size, kHeadBytes), 0)) Invalid();
  Layout l;
  Prepare(head, size, l);
  std::vector<uint8_t> own;
  std::vector<uint8_t>& bytes = readStorage ? *readStorage : own;
  const auto take = [&bytes](size_t n) {
    try {
      if (bytes.size() < n) bytes.resize(n);
    } catch (const std::bad_alloc&) {
      Invalid();
    }
    return bytes.data();
  };
  if (l.rle) {
    storage = TBitmap();  // an RLE picture is decoded beside the whole file
    uint8_t* whole = take(size);
    if (!file.ReadExactly(whole, size, 0)) Invalid();
    ReadBmpMemory(whole, size, out);
    return;
  }
  const RowDecoder decoder(l.h, l.palette, l.count);
  TBitmap bmp = std::move(storage);
  bmp.SetSizeUninitialized(l.width, l.rows);
  const uint64_t perChunk = std::min<uint64_t>(std::max<uint64_t>(kChunkBytes / l.rowBytes, 1),
                                               static_cast<uint64_t>(l.rows));
  uint8_t* chunk = take(static_cast<size_t>(perChunk * l.rowBytes));
  for (int32_t first = 0; first < l.rows;) {
    const int32_t n =
        static_cast<int32_t>(std::min<uint64_t>(perChunk, static_cast<uint64_t>(l.rows - first)));
    const uint64_t at = l.offset + static_cast<uint64_t>(first) * l.rowBytes;
    if (!file.ReadExactly(chunk, static_cast<size_t>(n * l.rowBytes), at)) Invalid();
    decoder.Decode(chunk, l.rowBytes, first, n, bmp);
    first += n;
  }
  out = std::move(bmp);
}
