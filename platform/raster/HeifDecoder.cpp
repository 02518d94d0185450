// HEIF and AVIF through libheif, the primary picture. libheif applies the
// file's own transforms (rotation, mirror, crop) while it decodes, unless the
// show is told not to follow them, and brings deeper samples (10-bit) down to
// 8 bits. It decodes into memory of its own, so the rows are turned into
// pixels as they are copied into the picture: one pass, as for every kind.
#include <libheif/heif.h>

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

void Check(const heif_error& e) {
  if (e.code != heif_error_Ok) decoder::Fail(kKind, e.message ? e.message : "cannot read the file");
}

class THeifDecoder final : public TPictureDecoder {
 public:
  TPictureHeader ReadHeader(const uint8_t* data, size_t size, const TDecodeOptions& options) override {
    background_ = options.Background;
    follow_ = options.FollowOrientation;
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
      decoder::CheckSize(kKind, static_cast<uint64_t>(header.Width), static_cast<uint64_t>(header.Height));
    }
    return header;
  }

  void Decode(TBitmap& dst) override {
    Decoded();
    const heif_image* img = image_.get();
    const int w = heif_image_get_width(img, heif_channel_interleaved);
    const int h = heif_image_get_height(img, heif_channel_interleaved);
    if (w != dst.Width() || h != dst.Height()) decoder::Fail(kKind, "the picture is not the size its header gives");
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(img, heif_channel_interleaved, &stride);
    if (!plane || stride < w * 4) decoder::Fail(kKind, "no picture data");
    const bool premultiplied = heif_image_handle_is_premultiplied_alpha(handle_.get());
    for (int y = 0; y < h; ++y) {
      TPixel* row = dst.Scanline(y);
      std::memcpy(row, plane + static_cast<size_t>(y) * static_cast<size_t>(stride),
                  static_cast<size_t>(w) * 4);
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
