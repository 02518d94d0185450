// PNG through libspng. Rows are decoded one at a time as R, G, B, A bytes
// straight into the picture's row, then turned into pixels there while the row
// is in the cache. Interlaced files deliver each row in several passes, so
// their rows are turned once the last pass is in. A file too small for the
// rows its header claims is refused before anything is allocated. libspng converts palettes,
// grey, transparency chunks and 16-bit samples to 8-bit RGBA itself; a 16-bit
// picture whose colours are converted is decoded as 16-bit RGBA a row at a
// time and converted before it is narrowed (not interlaced ones, whose rows
// come in passes).
#include <spng.h>

#include <memory>
#include <vector>

#include "PictureDecoder.h"

namespace {

constexpr const char* kKind = "PNG";
// A chunk beside the picture data (text, colour profile) of more than 8 MB
// is no picture anyone made, and all that libspng keeps of them is held to
// 16 MB; the number it keeps is held by its own limit. The picture data is
// read in place and never counts.
constexpr size_t kMaxChunkBytes = size_t{8} << 20;
constexpr size_t kMaxChunkCache = size_t{16} << 20;
// Deflate's best: a 258-byte match in two bits.
constexpr uint64_t kMostDeflateRatio = 1032;

// The least file that can hold the rows: each row's filter byte and samples,
// deflated at the best ratio there is (an interlaced picture needs more).
uint64_t LeastBytes(const spng_ihdr& ihdr) {
  static constexpr uint64_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  const uint64_t bits = uint64_t{ihdr.width} * kChannels[ihdr.color_type % 7] * ihdr.bit_depth;
  return uint64_t{ihdr.height} * (1 + (bits + 7) / 8) / kMostDeflateRatio;
}

struct ContextFree {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

void Check(int ret) {
  if (ret != 0) decoder::Fail(kKind, spng_strerror(ret));
}

class TPngDecoder final : public TPictureDecoder {
 public:
  TPictureHeader ReadHeader(const uint8_t* data, size_t size,
                            const TDecodeOptions& options) override {
    background_ = options.Background;
    convert_ = options.ConvertColours;
    ctx_.reset(spng_ctx_new(0));
    if (!ctx_) decoder::Fail(kKind, "out of memory");
    spng_ctx* c = ctx_.get();
    Check(spng_set_png_buffer(c, data, size));
    Check(spng_set_chunk_limits(c, kMaxChunkBytes, kMaxChunkCache));
    // A bad checksum on a chunk the picture does not need is no reason to
    // refuse it.
    Check(spng_set_crc_action(c, SPNG_CRC_ERROR, SPNG_CRC_DISCARD));
    spng_ihdr ihdr{};
    Check(spng_get_ihdr(c, &ihdr));
    decoder::CheckSize(kKind, ihdr.width, ihdr.height);
    decoder::CheckData(kKind, ihdr.width, ihdr.height, size, LeastBytes(ihdr));
    interlaced_ = ihdr.interlace_method != 0;
    deep_ = ihdr.bit_depth == 16;
    // Without an alpha channel or a transparency chunk every pixel is opaque.
    spng_trns trns{};
    opaque_ = (ihdr.color_type & 4) == 0 && spng_get_trns(c, &trns) != 0;
    TPictureHeader h;
    h.Width = static_cast<int32_t>(ihdr.width);
    h.Height = static_cast<int32_t>(ihdr.height);
    h.Orientation = Orientation();
    h.Colours.Icc = IccProfile();
    h.Colours.Grey = (ihdr.color_type & 2) == 0 && ihdr.color_type != 3;  // grey, grey + alpha
    colours_ = h.Colours;
    return h;
  }

  bool ColoursConverted() const override { return converted_; }

  void Decode(TBitmap& dst) override {
    spng_ctx* c = ctx_.get();
    const size_t w = static_cast<size_t>(dst.Width());
    const int32_t h = dst.Height();
    const size_t rowBytes = w * sizeof(TPixel);
    if (convert_ && deep_ && !interlaced_)
      if (const TDeepColours deep(colours_); deep) return DecodeDeep(deep, dst);
    Check(spng_decode_image(c, nullptr, 0, SPNG_FMT_RGBA8,
                            SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE));
    DecodeRows(
        h, rowBytes, [&](int32_t y) { return static_cast<void*>(dst.Scanline(y)); },
        [&](int32_t y) {
          if (!interlaced_) ToPixels(dst.Scanline(y), w);
        });
    if (interlaced_)
      for (int32_t y = 0; y < h; ++y) ToPixels(dst.Scanline(y), w);
  }

 private:
  void DecodeDeep(const TDeepColours& deep, TBitmap& dst) {
    spng_ctx* c = ctx_.get();
    const size_t w = static_cast<size_t>(dst.Width());
    const int32_t h = dst.Height();
    std::vector<uint16_t> samples(w * 4);
    Check(spng_decode_image(c, nullptr, 0, SPNG_FMT_RGBA16,
                            SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE));
    DecodeRows(
        h, samples.size() * sizeof(uint16_t),
        [&](int32_t) { return static_cast<void*>(samples.data()); },
        [&](int32_t y) {
          TPixel* row = dst.Scanline(y);
          deep.Convert(samples.data(), row, w);
          decoder::BgraRowToPixels(row, w, background_);
        });
    converted_ = true;
  }

  // The rows of a started decode in the order the file gives them: each into
  // the storage `into` names for it, then `done` with it.
  template <class Into, class Done>
  void DecodeRows(int32_t h, size_t bytes, Into into, Done done) {
    spng_ctx* c = ctx_.get();
    int ret = 0;
    do {
      spng_row_info info{};
      if ((ret = spng_get_row_info(c, &info)) != 0) break;
      if (info.row_num >= static_cast<uint32_t>(h)) decoder::Fail(kKind, "row out of range");
      const auto y = static_cast<int32_t>(info.row_num);
      ret = spng_decode_row(c, into(y), bytes);
      if (ret == 0 || ret == SPNG_EOI) done(y);
    } while (ret == 0);
    if (ret != SPNG_EOI) Check(ret);
  }

  // eXIf where it comes before the picture's data, as the writers put it.
  // Reading it walks the chunks before the data, so a file whose chunks
  // break a limit fails here in libspng's words.
  TOrientation Orientation() {
    spng_exif exif{};
    const int ret = spng_get_exif(ctx_.get(), &exif);
    if (ret == SPNG_ECHUNKAVAIL) return TOrientation::Normal;
    Check(ret);
    if (!exif.data) return TOrientation::Normal;
    return ExifOrientation(reinterpret_cast<const uint8_t*>(exif.data), exif.length);
  }

  // iCCP, decompressed; a damaged one counts as none.
  std::vector<uint8_t> IccProfile() {
    spng_iccp iccp{};
    if (spng_get_iccp(ctx_.get(), &iccp) != 0 || !iccp.profile) return {};
    const auto* p = reinterpret_cast<const uint8_t*>(iccp.profile);
    return std::vector<uint8_t>(p, p + iccp.profile_len);
  }

  void ToPixels(TPixel* row, size_t w) const {
    if (opaque_)
      decoder::OpaqueRgbaRowToPixels(row, row, w);
    else
      decoder::RgbaRowToPixels(row, w, background_);
  }

  std::unique_ptr<spng_ctx, ContextFree> ctx_;
  TPixel background_ = 0;
  bool interlaced_ = false;
  bool opaque_ = false;
  bool deep_ = false;  // 16 bits a sample
  bool convert_ = false;
  bool converted_ = false;
  TColourDescription colours_;
};

}  // namespace

std::unique_ptr<TPictureDecoder> MakePngDecoder() { return std::make_unique<TPngDecoder>(); }
