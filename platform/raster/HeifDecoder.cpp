// HEIF and AVIF through libheif, the primary picture. libheif applies the
// file's own transforms (rotation, mirror, crop) while it decodes, unless the
// show is told not to follow them, and brings deeper samples (10-bit) down to
// 8 bits. It decodes into memory of its own, so the rows are turned into
// pixels as they are copied into the picture: one pass, as for every kind.
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "PictureDecoder.h"

namespace {

constexpr const char* kKind = "HEIF";
// The widest or tallest picture libheif is allowed to set up; the pixel cap
// is checked on top of it.
constexpr int kMaxSide = 1 << 16;

struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageRelease {
  void operator()(const heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// A grid picture decodes every tile it names, however small the file: a few
// kilobytes naming one tile forty thousand times keep libheif busy for
// seconds before its own limit ends it. More tiles than this (a picture at
// the pixel cap in 256 x 256 tiles) are refused before anything is decoded.
constexpr uint32_t kMaxGridTiles = 4096;

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The largest number of pictures one item derives from ("dimg" references of
// the item reference box in the top-level meta box), by walking the boxes.
uint32_t MostDerivedTiles(const uint8_t* data, size_t size) {
  // Child boxes of [at, end): calls f(type, payload, payload end).
  auto walk = [](const uint8_t* p, const uint8_t* end, auto&& f) {
    while (end - p >= 8) {
      uint64_t n = Be32(p);
      if (n < 8 || n > static_cast<uint64_t>(end - p))
        return;  // 0, 1 (64-bit sizes): not in a meta box
      f(p + 4, p + 8, p + n);
      p += n;
    }
  };
  uint32_t most = 0;
  walk(data, data + size, [&](const uint8_t* type, const uint8_t* body, const uint8_t* end) {
    if (std::memcmp(type, "meta", 4) != 0 || end - body < 4) return;
    walk(body + 4, end, [&](const uint8_t* t, const uint8_t* b, const uint8_t* e) {
      if (std::memcmp(t, "iref", 4) != 0 || e - b < 4) return;
      const size_t id = b[0] == 0 ? 2 : 4;  // version 0: 16-bit item numbers
      walk(b + 4, e, [&](const uint8_t* rt, const uint8_t* rb, const uint8_t* re) {
        if (std::memcmp(rt, "dimg", 4) != 0 || static_cast<size_t>(re - rb) < id + 2) return;
        most = std::max<uint32_t>(most, uint32_t{rb[id]} << 8 | rb[id + 1]);
      });
    });
  });
  return most;
}

void Check(const heif_error& e) {
  if (e.code != heif_error_Ok) decoder::Fail(kKind, e.message ? e.message : "cannot read the file");
}

class THeifDecoder final : public TPictureDecoder {
 public:
  TPictureHeader ReadHeader(const uint8_t* data, size_t size,
                            const TDecodeOptions& options) override {
    background_ = options.Background;
    follow_ = options.FollowOrientation;
    if (MostDerivedTiles(data, size) > kMaxGridTiles)
      decoder::Fail(kKind, "a grid of more than " + std::to_string(kMaxGridTiles) + " tiles");
    ctx_.reset(heif_context_alloc());
    if (!ctx_) decoder::Fail(kKind, "out of memory");
    heif_context_set_maximum_image_size_limit(ctx_.get(), kMaxSide);
    Check(heif_context_read_from_memory_without_copy(ctx_.get(), data, size, nullptr));
    heif_image_handle* handle = nullptr;
    Check(heif_context_get_primary_image_handle(ctx_.get(), &handle));
    handle_.reset(handle);
    // The handle's size is the upright one; without the transforms a quarter
    // turn swaps the sides back, and the pixel count is the same either way.
    int w = heif_image_handle_get_width(handle);
    int h = heif_image_handle_get_height(handle);
    if (w < 0 || h < 0) decoder::Fail(kKind, "the picture has no size");
    decoder::CheckSize(kKind, static_cast<uint64_t>(w), static_cast<uint64_t>(h));
    TPictureHeader header;
    header.Upright = true;
    header.Width = w;
    header.Height = h;
    if (!follow_) {
      // Sizes are only sure once decoded without the transforms.
      Decoded();
      header.Width = heif_image_get_width(image_.get(), heif_channel_interleaved);
      header.Height = heif_image_get_height(image_.get(), heif_channel_interleaved);
      decoder::CheckSize(kKind, static_cast<uint64_t>(header.Width),
                         static_cast<uint64_t>(header.Height));
    }
    return header;
  }

  void Decode(TBitmap& dst) override {
    Decoded();
    const heif_image* img = image_.get();
    const int w = heif_image_get_width(img, heif_channel_interleaved);
    const int h = heif_image_get_height(img, heif_channel_interleaved);
    if (w != dst.Width() || h != dst.Height())
      decoder::Fail(kKind, "the picture is not the size its header gives");
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(img, heif_channel_interleaved, &stride);
    if (!plane || stride < w * 4) decoder::Fail(kKind, "no picture data");
    const bool alpha = heif_image_handle_has_alpha_channel(handle_.get());
    const bool premultiplied = heif_image_handle_is_premultiplied_alpha(handle_.get());
    for (int y = 0; y < h; ++y) {
      TPixel* row = dst.Scanline(y);
      const uint8_t* from = plane + static_cast<size_t>(y) * static_cast<size_t>(stride);
      if (!alpha) {
        // The row is read once and written once: libheif's rows need not be
        // aligned for 32-bit reads, so they go through a small aligned copy.
        uint32_t chunk[256];
        for (int x = 0; x < w; x += 256) {
          const int n = std::min(256, w - x);
          std::memcpy(chunk, from + static_cast<size_t>(x) * 4, static_cast<size_t>(n) * 4);
          decoder::OpaqueRgbaRowToPixels(row + x, chunk, static_cast<size_t>(n));
        }
        continue;
      }
      std::memcpy(row, from, static_cast<size_t>(w) * 4);
      if (premultiplied)
        decoder::PremultipliedRgbaRowToPixels(row, static_cast<size_t>(w), background_);
      else
        decoder::RgbaRowToPixels(row, static_cast<size_t>(w), background_);
    }
    image_.reset();  // the decoded copy goes as soon as it has been used
  }

 private:
  void Decoded() {
    if (image_) return;
    std::unique_ptr<heif_decoding_options, OptionsFree> opts(heif_decoding_options_alloc());
    if (!opts) decoder::Fail(kKind, "out of memory");
    opts->ignore_transformations = follow_ ? 0 : 1;
    opts->convert_hdr_to_8bit = 1;
    heif_image* img = nullptr;
    Check(heif_decode_image(handle_.get(), &img, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                            opts.get()));
    image_.reset(img);
  }

  std::unique_ptr<heif_context, ContextFree> ctx_;
  std::unique_ptr<heif_image_handle, HandleRelease> handle_;
  std::unique_ptr<const heif_image, ImageRelease> image_;
  TPixel background_ = 0;
  bool follow_ = true;
};

}  // namespace

std::unique_ptr<TPictureDecoder> MakeHeifDecoder() { return std::make_unique<THeifDecoder>(); }
