// HEIF and AVIF through libheif, the primary picture. libheif applies the
// file's own transforms (rotation, mirror, crop) while it decodes, unless the
// show is told not to follow them, and brings deeper samples (10-bit) down to
// 8 bits. It decodes into memory of its own, so the rows are turned into
// pixels as they are copied into the picture: one pass, as for every kind.
//
// libheif and the codecs it brings (x265, de265, dav1d, aom) cost several
// milliseconds of every start to map and set up, and a show of JPEGs never
// needs them: the program does not link libheif but opens it when the first
// HEIF or AVIF picture is read. Its header gives the types only.
#include <dlfcn.h>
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

// The library's name for the major version of the header built against.
constexpr const char* kLibrary = "libheif.so.1";
static_assert(LIBHEIF_NUMERIC_VERSION >> 24 == 1, "kLibrary names another major version");

// The functions the decoder calls, by their names without "heif_".
// clang-format off
#define KORVANI_HEIF_FUNCTIONS(F)                                                    \
  F(context_alloc) F(context_free) F(context_set_maximum_image_size_limit)           \
  F(context_read_from_memory_without_copy) F(context_get_primary_image_handle)       \
  F(image_handle_get_width) F(image_handle_get_height)                               \
  F(image_handle_has_alpha_channel) F(image_handle_is_premultiplied_alpha)           \
  F(image_handle_release) F(decoding_options_alloc) F(decoding_options_free)         \
  F(decode_image) F(image_get_width) F(image_get_height) F(image_get_plane_readonly) \
  F(image_release)
// clang-format on

// libheif opened and its functions looked up, or the words saying why not.
// It stays loaded for the life of the process: its threads and codecs keep
// state of their own.
struct THeifLibrary {
#define KORVANI_HEIF_MEMBER(name) decltype(&::heif_##name) name = nullptr;
  KORVANI_HEIF_FUNCTIONS(KORVANI_HEIF_MEMBER)
#undef KORVANI_HEIF_MEMBER
  std::string Missing;  // empty when every function is there

  explicit THeifLibrary(const char* file) {
    void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      Missing = "libheif is not installed: " + LastError(file);
      return;
    }
#define KORVANI_HEIF_LOOKUP(name)                                     \
  name = reinterpret_cast<decltype(name)>(dlsym(lib, "heif_" #name)); \
  if (!name) {                                                        \
    Missing = "libheif is too old: " + LastError("heif_" #name);      \
    return;                                                           \
  }
    KORVANI_HEIF_FUNCTIONS(KORVANI_HEIF_LOOKUP)
#undef KORVANI_HEIF_LOOKUP
  }

  static std::string LastError(const char* what) {
    const char* e = dlerror();
    return e ? e : what;
  }
};
#undef KORVANI_HEIF_FUNCTIONS

// The process's libheif, opened by the first decoder (on whichever thread).
const THeifLibrary& ProcessLibrary() {
  static const THeifLibrary library(kLibrary);
  return library;
}

// Gives an object of libheif's back to it.
template <typename T, auto Release>
struct TRelease {
  const THeifLibrary* Heif = nullptr;
  void operator()(T* p) const { (Heif->*Release)(p); }
};
using TContext = std::unique_ptr<heif_context, TRelease<heif_context, &THeifLibrary::context_free>>;
using THandle = std::unique_ptr<heif_image_handle,
                                TRelease<heif_image_handle, &THeifLibrary::image_handle_release>>;
using TImage =
    std::unique_ptr<const heif_image, TRelease<const heif_image, &THeifLibrary::image_release>>;
using TOptions =
    std::unique_ptr<heif_decoding_options,
                    TRelease<heif_decoding_options, &THeifLibrary::decoding_options_free>>;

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
  explicit THeifDecoder(const THeifLibrary& heif)
      : heif_(heif), ctx_(nullptr, {&heif}), handle_(nullptr, {&heif}), image_(nullptr, {&heif}) {}
  // A decoder with a library of its own, which goes with it.
  explicit THeifDecoder(std::unique_ptr<THeifLibrary> own) : THeifDecoder(*own) {
    own_ = std::move(own);
  }

  TPictureHeader ReadHeader(const uint8_t* data, size_t size,
                            const TDecodeOptions& options) override {
    background_ = options.Background;
    follow_ = options.FollowOrientation;
    if (!heif_.Missing.empty()) decoder::Fail(kKind, heif_.Missing);
    if (MostDerivedTiles(data, size) > kMaxGridTiles)
      decoder::Fail(kKind, "a grid of more than " + std::to_string(kMaxGridTiles) + " tiles");
    ctx_.reset(heif_.context_alloc());
    if (!ctx_) decoder::Fail(kKind, "out of memory");
    heif_.context_set_maximum_image_size_limit(ctx_.get(), kMaxSide);
    Check(heif_.context_read_from_memory_without_copy(ctx_.get(), data, size, nullptr));
    heif_image_handle* handle = nullptr;
    Check(heif_.context_get_primary_image_handle(ctx_.get(), &handle));
    handle_.reset(handle);
    // The handle's size is the upright one; without the transforms a quarter
    // turn swaps the sides back, and the pixel count is the same either way.
    int w = heif_.image_handle_get_width(handle);
    int h = heif_.image_handle_get_height(handle);
    if (w < 0 || h < 0) decoder::Fail(kKind, "the picture has no size");
    decoder::CheckSize(kKind, static_cast<uint64_t>(w), static_cast<uint64_t>(h));
    TPictureHeader header;
    header.Upright = true;
    header.Width = w;
    header.Height = h;
    if (!follow_) {
      // Sizes are only sure once decoded without the transforms.
      Decoded();
      header.Width = heif_.image_get_width(image_.get(), heif_channel_interleaved);
      header.Height = heif_.image_get_height(image_.get(), heif_channel_interleaved);
      decoder::CheckSize(kKind, static_cast<uint64_t>(header.Width),
                         static_cast<uint64_t>(header.Height));
    }
    return header;
  }

  void Decode(TBitmap& dst) override {
    Decoded();
    const heif_image* img = image_.get();
    const int w = heif_.image_get_width(img, heif_channel_interleaved);
    const int h = heif_.image_get_height(img, heif_channel_interleaved);
    if (w != dst.Width() || h != dst.Height())
      decoder::Fail(kKind, "the picture is not the size its header gives");
    int stride = 0;
    const uint8_t* plane = heif_.image_get_plane_readonly(img, heif_channel_interleaved, &stride);
    if (!plane || stride < w * 4) decoder::Fail(kKind, "no picture data");
    const bool alpha = heif_.image_handle_has_alpha_channel(handle_.get());
    const bool premultiplied = heif_.image_handle_is_premultiplied_alpha(handle_.get());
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
    TOptions opts(heif_.decoding_options_alloc(), {&heif_});
    if (!opts) decoder::Fail(kKind, "out of memory");
    opts->ignore_transformations = follow_ ? 0 : 1;
    opts->convert_hdr_to_8bit = 1;
    heif_image* img = nullptr;
    Check(heif_.decode_image(handle_.get(), &img, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                             opts.get()));
    image_.reset(img);
  }

  const THeifLibrary& heif_;
  std::unique_ptr<THeifLibrary> own_;
  TContext ctx_;
  THandle handle_;
  TImage image_;
  TPixel background_ = 0;
  bool follow_ = true;
};

}  // namespace

std::unique_ptr<TPictureDecoder> MakeHeifDecoder() {
  return std::make_unique<THeifDecoder>(ProcessLibrary());
}

std::unique_ptr<TPictureDecoder> MakeHeifDecoderFrom(const char* library) {
  return std::make_unique<THeifDecoder>(std::make_unique<THeifLibrary>(library));
}
