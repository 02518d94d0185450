// TIFF through libtiff, first page only: the directory chain after it is
// never walked, so a loop in it costs nothing. libtiff's RGBA reader turns
// every kind it knows (grey, palette, RGB, CMYK, YCbCr, 16-bit, separate
// planes, alpha) into R, G, B, A bytes with the colour multiplied by alpha; it
// writes them straight into the picture's rows a band of strips at a time,
// and each band is turned into pixels while it is in the cache. A 16-bit
// picture of interleaved grey or RGB samples in strips, without a
// premultiplied alpha, whose colours are converted, is read a row at a time
// instead and converted before it is narrowed. Errors come through the
// handler of this file's own open, never a process-wide one.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "PictureDecoder.h"

namespace {

constexpr const char* kKind = "TIFF";
// The most libtiff takes in one allocation: a strip or tile buffer of a
// picture at the pixel cap in 16-bit RGBA would need far more, a real file
// keeps its strips small.
constexpr tmsize_t kMaxSingleAlloc = tmsize_t{256} << 20;
// Rows turned into pixels at a time, rounded up to whole strips.
constexpr uint32_t kBandRows = 64;

// The least file that can hold the samples of the first page, by the best
// ratio of its compression: stored bytes as they are, PackBits a 2-byte run
// for 128, LZW a 9-bit code for at most 4096 bytes, deflate a 258-byte match
// in 2 bits. Other compressions (fax, JPEG, ZSTD, LZMA) have no floor here: 0.
uint64_t LeastBytes(TIFF* t, uint64_t w, uint64_t h) {
  uint16_t compression = COMPRESSION_NONE, samples = 1, bits = 1;
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  const uint64_t raw = h * ((w * samples * bits + 7) / 8);
  switch (compression) {
    case COMPRESSION_NONE:
      return raw;
    case COMPRESSION_PACKBITS:
      return raw / 64;
    case COMPRESSION_LZW:
      return raw * 9 / (8 * 4096);
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
      return raw / 1032;
    default:
      return 0;
  }
}

struct Memory {
  const uint8_t* data;
  toff_t size;
  toff_t at = 0;
};

tmsize_t Read(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<Memory*>(h);
  if (n <= 0 || m->at >= m->size) return 0;
  const toff_t k = std::min<toff_t>(static_cast<toff_t>(n), m->size - m->at);
  std::memcpy(buf, m->data + m->at, k);
  m->at += k;
  return static_cast<tmsize_t>(k);
}
tmsize_t Write(thandle_t, void*, tmsize_t) { return -1; }
toff_t Seek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<Memory*>(h);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = m->at;
  if (whence == SEEK_END) base = m->size;
  m->at = base + off;  // reading past the end gives nothing
  return m->at;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<Memory*>(h)->size; }
int Map(thandle_t h, void** base, toff_t* size) {
  auto* m = static_cast<Memory*>(h);
  *base = const_cast<uint8_t*>(m->data);  // opened read-only: never written
  *size = m->size;
  return 1;
}
void Unmap(thandle_t, void*, toff_t) {}

struct TiffClose {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
struct RgbaEnd {
  void operator()(TIFFRGBAImage* img) const { TIFFRGBAImageEnd(img); }
};

class TTiffDecoder final : public TPictureDecoder {
 public:
  TPictureHeader ReadHeader(const uint8_t* data, size_t size,
                            const TDecodeOptions& options) override {
    background_ = options.Background;
    convert_ = options.ConvertColours;
    memory_ = Memory{data, static_cast<toff_t>(size)};
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) decoder::Fail(kKind, "out of memory");
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kMaxSingleAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(opts, OnError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, OnWarning, this);
    tif_.reset(TIFFClientOpenExt("picture", "r", &memory_, Read, Write, Seek, Close, Size, Map,
                                 Unmap, opts));
    TIFFOpenOptionsFree(opts);
    if (!tif_) FailWithLibraryWords("cannot read the file");
    uint32_t w = 0, h = 0;
    TIFFGetField(tif_.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif_.get(), TIFFTAG_IMAGELENGTH, &h);
    decoder::CheckSize(kKind, w, h);
    decoder::CheckData(kKind, w, h, size, LeastBytes(tif_.get(), w, h));
    char why[1024] = "";
    if (!TIFFRGBAImageOK(tif_.get(), why)) decoder::Fail(kKind, why);
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif_.get(), TIFFTAG_ORIENTATION, &orientation);
    TPictureHeader header;
    header.Width = static_cast<int32_t>(w);
    header.Height = static_cast<int32_t>(h);
    if (orientation >= 1 && orientation <= 8)
      header.Orientation = static_cast<TOrientation>(orientation);
    uint32_t iccSize = 0;
    const uint8_t* icc = nullptr;
    if (TIFFGetField(tif_.get(), TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc)
      header.Colours.Icc.assign(icc, icc + iccSize);
    uint16_t photometric = PHOTOMETRIC_RGB;
    TIFFGetFieldDefaulted(tif_.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    header.Colours.Grey =
        photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    colours_ = header.Colours;
    deepSamples_ = DeepSamples(photometric);
    return header;
  }

  bool ColoursConverted() const override { return converted_; }

  void Decode(TBitmap& dst) override {
    TIFF* t = tif_.get();
    if (convert_ && deepSamples_ > 0)
      if (const TDeepColours deep(colours_); deep) return DecodeDeep(deep, dst);
    TIFFRGBAImage img;
    char why[1024] = "";
    if (!TIFFRGBAImageBegin(&img, t, /*stop on error*/ 1, why)) decoder::Fail(kKind, why);
    std::unique_ptr<TIFFRGBAImage, RgbaEnd> end(&img);
    // Rows as stored, top down: the loader applies the orientation itself.
    img.req_orientation = ORIENTATION_TOPLEFT;
    img.orientation = ORIENTATION_TOPLEFT;
    const uint32_t w = img.width, h = img.height;
    if (static_cast<int64_t>(w) != dst.Width() || static_cast<int64_t>(h) != dst.Height())
      decoder::Fail(kKind, "the picture is not the size its header gives");
    uint32_t unit = 0;  // rows per strip or tile
    if (TIFFIsTiled(t))
      TIFFGetField(t, TIFFTAG_TILELENGTH, &unit);
    else
      TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &unit);
    // A band that is not a whole number of strips decodes a strip again for
    // each band; tall strips are read in one go and turned afterwards.
    uint32_t band = h;
    if (unit > 0 && unit <= kBandRows * 4) band = std::max<uint32_t>(1, kBandRows / unit) * unit;
    for (uint32_t y = 0; y < h; y += band) {
      const uint32_t rows = std::min(band, h - y);
      img.row_offset = static_cast<int>(y);
      uint32_t* raster = dst.Scanline(static_cast<int32_t>(y));
      if (!TIFFRGBAImageGet(&img, raster, w, rows))
        FailWithLibraryWords("cannot decode the picture");
      for (uint32_t r = 0; r < rows; ++r) {
        uint32_t* row = raster + size_t{r} * w;
        if (img.alpha == 0)
          decoder::OpaqueRgbaRowToPixels(row, row, w);
        else
          decoder::PremultipliedRgbaRowToPixels(row, w, background_);
      }
    }
  }

 private:
  // The samples a pixel has where the picture can be read as deep rows
  // (16-bit unsigned grey or RGB, interleaved, in strips, any alpha straight);
  // 0 where it cannot.
  uint16_t DeepSamples(uint16_t photometric) const {
    TIFF* t = tif_.get();
    uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
    if (bits != 16 || planar != PLANARCONFIG_CONTIG || format != SAMPLEFORMAT_UINT ||
        TIFFIsTiled(t))
      return 0;
    const uint16_t colour = photometric == PHOTOMETRIC_MINISBLACK ? 1
                            : photometric == PHOTOMETRIC_RGB      ? 3
                                                                  : 0;
    if (colour == 0 || samples < colour || samples > colour + 1) return 0;
    if (samples == colour + 1) {
      uint16_t extras = 0;
      uint16_t* kinds = nullptr;
      if (!TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extras, &kinds) || extras != 1 || !kinds ||
          kinds[0] != EXTRASAMPLE_UNASSALPHA)
        return 0;
    }
    return samples;
  }

  void DecodeDeep(const TDeepColours& deep, TBitmap& dst) {
    TIFF* t = tif_.get();
    const size_t w = static_cast<size_t>(dst.Width());
    const size_t samples = deepSamples_;
    const bool grey = samples <= 2, alpha = samples == 2 || samples == 4;
    if (static_cast<uint64_t>(TIFFScanlineSize64(t)) != w * samples * 2)
      decoder::Fail(kKind, "the picture is not the size its header gives");
    std::vector<uint16_t> line(w * samples), rgba(w * 4);
    for (int32_t y = 0; y < dst.Height(); ++y) {
      if (TIFFReadScanline(t, line.data(), static_cast<uint32_t>(y), 0) < 0)
        FailWithLibraryWords("cannot decode the picture");
      for (size_t x = 0; x < w; ++x) {
        const uint16_t* s = &line[x * samples];
        uint16_t* d = &rgba[x * 4];
        d[0] = s[0];
        d[1] = grey ? s[0] : s[1];
        d[2] = grey ? s[0] : s[2];
        d[3] = alpha ? s[samples - 1] : 65535;
      }
      TPixel* row = dst.Scanline(y);
      deep.Convert(rgba.data(), row, w);
      decoder::BgraRowToPixels(row, w, background_);
    }
    converted_ = true;
  }

  static int OnError(TIFF*, void* self, const char*, const char* fmt, va_list ap) {
    auto* d = static_cast<TTiffDecoder*>(self);
    if (d->error_[0] == '\0') std::vsnprintf(d->error_, sizeof d->error_, fmt, ap);
    return 1;  // handled: nothing on stderr
  }
  static int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }
  [[noreturn]] void FailWithLibraryWords(const char* fallback) {
    decoder::Fail(kKind, error_[0] ? error_ : fallback);
  }

  Memory memory_{nullptr, 0};
  std::unique_ptr<TIFF, TiffClose> tif_;
  TPixel background_ = 0;
  char error_[512] = "";
  bool convert_ = false;
  bool converted_ = false;
  uint16_t deepSamples_ = 0;
  TColourDescription colours_;
};

}  // namespace

std::unique_ptr<TPictureDecoder> MakeTiffDecoder() { return std::make_unique<TTiffDecoder>(); }
