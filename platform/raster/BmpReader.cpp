// The bitmap loader. The whole file is in memory; every header field is
// checked, in 64-bit arithmetic, before the picture is allocated, and every
// read of pixel data is bounded by the file, so no file can make the loader
// read or write out of bounds. The picture is decoded into a bitmap of its
// own and handed over only when the whole file has decoded.
#include "BmpReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "platform/os/Errors.h"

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
  if (h.width * (h.height < 0 ? -h.height : h.height) > TBitmap::MaxPixels) Invalid();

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

// Rows of 1, 4 or 8 bits through the palette.
void DecodeIndexed(const uint8_t* pixels, uint64_t rowBytes, const Header& h,
                   const TPixel (&palette)[256], uint32_t count, TBitmap& bmp) {
  const int32_t w = bmp.Width();
  const int32_t rows = bmp.Height();
  const bool bottomUp = h.height > 0;
  const uint32_t bpp = h.bpp;
  const uint32_t perByte = 8 / bpp;
  const uint32_t valueMask = (1u << bpp) - 1;
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* src = pixels + rowBytes * static_cast<uint64_t>(r);
    TPixel* dst = bmp.Scanline(bottomUp ? rows - 1 - r : r);
    if (bpp == 8) {
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t i = src[x];
        if (i >= count) Invalid();
        dst[x] = palette[i];
      }
      continue;
    }
    for (int32_t x = 0; x < w; ++src) {
      const uint32_t byte = *src;
      for (uint32_t k = 1; k <= perByte && x < w; ++k, ++x) {
        const uint32_t i = (byte >> (8 - bpp * k)) & valueMask;
        if (i >= count) Invalid();
        dst[x] = palette[i];
      }
    }
  }
}

void Decode24(const uint8_t* pixels, uint64_t rowBytes, bool bottomUp, TBitmap& bmp) {
  const int32_t w = bmp.Width();
  const int32_t rows = bmp.Height();
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* src = pixels + rowBytes * static_cast<uint64_t>(r);
    TPixel* dst = bmp.Scanline(bottomUp ? rows - 1 - r : r);
    for (int32_t x = 0; x < w; ++x, src += 3) dst[x] = Opaque(src[2], src[1], src[0]);
  }
}

// 32-bit BI_RGB rows are already B, G, R, x in memory: copy and make opaque.
void Decode32(const uint8_t* pixels, uint64_t rowBytes, bool bottomUp, TBitmap& bmp) {
  const int32_t w = bmp.Width();
  const int32_t rows = bmp.Height();
  for (int32_t r = 0; r < rows; ++r) {
    TPixel* dst = bmp.Scanline(bottomUp ? rows - 1 - r : r);
    std::memcpy(dst, pixels + rowBytes * static_cast<uint64_t>(r), static_cast<size_t>(w) * 4);
    for (int32_t x = 0; x < w; ++x) dst[x] |= 0xFF000000u;
  }
}

void DecodeFields(const uint8_t* pixels, uint64_t rowBytes, const Header& h, TBitmap& bmp) {
  uint32_t masks[3];
  if (h.masksGiven) {
    for (int i = 0; i < 3; ++i) masks[i] = h.masks[i];
  } else if (h.bpp == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else {
    masks[0] = 0xFF0000;
    masks[1] = 0x00FF00;
    masks[2] = 0x0000FF;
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
  const bool bottomUp = h.height > 0;
  if (h.bpp == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF) {
    Decode32(pixels, rowBytes, bottomUp, bmp);
    return;
  }
  Channel red, green, blue;
  red.Init(masks[0]);
  green.Init(masks[1]);
  blue.Init(masks[2]);
  const int32_t w = bmp.Width();
  const int32_t rows = bmp.Height();
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* src = pixels + rowBytes * static_cast<uint64_t>(r);
    TPixel* dst = bmp.Scanline(bottomUp ? rows - 1 - r : r);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t word = h.bpp == 16 ? Get16(src + 2 * x) : Get32(src + 4 * x);
      dst[x] = Opaque(red.Get(word), green.Get(word), blue.Get(word));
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

}  // namespace

void ReadBmpMemory(const uint8_t* data, size_t size, TBitmap& out) {
  if (data == nullptr) Invalid();
  const Header h = ParseHeader(data, size);
  TPixel palette[256];
  const uint32_t count = ReadPalette(data, size, h, palette);

  const uint64_t offset = Get32(data + 10);
  if (offset < uint64_t{14} + h.headerSize || offset >= size) Invalid();
  const int32_t w = static_cast<int32_t>(h.width);
  const int32_t rows = static_cast<int32_t>(h.height < 0 ? -h.height : h.height);
  const uint8_t* pixels = data + offset;

  TBitmap bmp;
  if (h.compression == kBiRle8 || h.compression == kBiRle4) {
    bmp.SetSize(w, rows, kBlack);
    DecodeRle(pixels, data + size, h, palette, count, bmp);
  } else {
    const uint64_t rowBytes = (static_cast<uint64_t>(h.width) * h.bpp + 31) / 32 * 4;
    if (rowBytes * static_cast<uint64_t>(rows) > size - offset) Invalid();
    bmp.SetSizeUninitialized(w, rows);
    if (h.bpp <= 8) {
      DecodeIndexed(pixels, rowBytes, h, palette, count, bmp);
    } else if (h.bpp == 24) {
      Decode24(pixels, rowBytes, h.height > 0, bmp);
    } else if (h.bpp == 32 && h.compression == kBiRgb) {
      Decode32(pixels, rowBytes, h.height > 0, bmp);
    } else {
      DecodeFields(pixels, rowBytes, h, bmp);
    }
  }
  out = std::move(bmp);
}

bool ReadRegularFile(const std::string& fileName, std::vector<uint8_t>& out, uint64_t maxBytes) {
  out.clear();
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
            static_cast<uint64_t>(st.st_size) <= maxBytes;
  if (ok) {
    try {
      out.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  size_t got = 0;
  while (ok && got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
    } else if (n == 0) {
      break;  // the file shrank since it was measured
    } else {
      got += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  if (!ok) {
    out.clear();
    return false;
  }
  out.resize(got);
  return true;
}

void ReadBmpFile(const std::string& fileName, TBitmap& out) {
  std::vector<uint8_t> bytes;
  if (!ReadRegularFile(fileName, bytes)) Invalid();
  ReadBmpMemory(bytes.data(), bytes.size(), out);
}
