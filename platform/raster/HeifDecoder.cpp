// HEIF and AVIF through libheif, the primary picture. libheif applies the
// file's own transforms (crop, rotation, mirror) while it decodes, unless the
// show is told not to follow them, and brings deeper samples (10-bit) down to
// 8 bits. A crop is kept all the same: libheif would drop it with the rest,
// so for a cropped picture the rotation and mirror are turned back instead,
// as the rows are copied; so is a deep picture's mirror, which libheif cannot
// apply. The picture is decoded when its header is read: its size is the
// decoded one. It decodes into memory of its own, so the rows are turned into
// pixels as they are copied into the picture: one pass, as for every kind.
//
// libheif and the codecs it brings (x265, de265, dav1d, aom) cost several
// milliseconds of every start to map and set up, and a show of JPEGs never
// needs them: the program does not link libheif but opens it when the first
// HEIF or AVIF picture is read. Its header gives the types only.
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PictureDecoder.h"
#include "platform/os/Module.h"

namespace {

constexpr const char* kKind = "HEIF";
// The widest or tallest picture libheif is allowed to set up; the pixel cap
// is checked on top of it.
constexpr int kMaxSide = 1 << 16;

// The major version of the header built against names the library.
constexpr int kLibraryMajor = LIBHEIF_NUMERIC_VERSION >> 24;

// The functions the decoder calls, by their names without "heif_".
// clang-format off
#define KORVANI_HEIF_FUNCTIONS(F)                                                    \
  F(context_alloc) F(context_free) F(context_set_maximum_image_size_limit)           \
  F(context_read_from_memory_without_copy) F(context_get_primary_image_handle)       \
  F(image_handle_get_width) F(image_handle_get_height)                               \
  F(image_handle_has_alpha_channel) F(image_handle_is_premultiplied_alpha)           \
  F(image_handle_release) F(decoding_options_alloc) F(decoding_options_free)         \
  F(decode_image) F(image_get_width) F(image_get_height) F(image_get_plane_readonly) \
  F(image_release) F(image_handle_get_color_profile_type)                            \
  F(image_handle_get_raw_color_profile_size) F(image_handle_get_raw_color_profile)   \
  F(image_handle_get_nclx_color_profile) F(nclx_color_profile_free)                 \
  F(image_handle_get_luma_bits_per_pixel) F(image_get_bits_per_pixel_range)
// clang-format on

// libheif opened and its functions looked up, or the words saying why not.
// It stays loaded for the life of the process: its threads and codecs keep
// state of their own.
struct THeifLibrary {
#define KORVANI_HEIF_MEMBER(name) decltype(&::heif_##name) name = nullptr;
  KORVANI_HEIF_FUNCTIONS(KORVANI_HEIF_MEMBER)
#undef KORVANI_HEIF_MEMBER
  std::string Missing;  // empty when every function is there

  explicit THeifLibrary(const std::string& file) {
    std::string error;
    void* lib = OpenModule(file, error);
    if (!lib) {
      Missing = "libheif is not installed: " + error;
      return;
    }
#define KORVANI_HEIF_LOOKUP(name)                                           \
  name = reinterpret_cast<decltype(name)>(ModuleEntry(lib, "heif_" #name)); \
  if (!name) {                                                              \
    Missing = "libheif is too old: heif_" #name " is missing";              \
    return;                                                                 \
  }
    KORVANI_HEIF_FUNCTIONS(KORVANI_HEIF_LOOKUP)
#undef KORVANI_HEIF_LOOKUP
  }
};
#undef KORVANI_HEIF_FUNCTIONS

// The process's libheif, opened by the first decoder (on whichever thread).
const THeifLibrary& ProcessLibrary() {
  static const THeifLibrary library(LibraryFile("heif", kLibraryMajor));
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

// Child boxes of [p, end): calls f(type, payload, payload end).
template <class F>
void WalkBoxes(const uint8_t* p, const uint8_t* end, F&& f) {
  while (end - p >= 8) {
    uint64_t n = Be32(p);
    if (n < 8 || n > static_cast<uint64_t>(end - p))
      return;  // 0, 1 (64-bit sizes): not in a meta box
    f(p + 4, p + 8, p + n);
    p += n;
  }
}

// The largest number of pictures one item derives from ("dimg" references of
// the item reference box in the top-level meta box), by walking the boxes.
uint32_t MostDerivedTiles(const uint8_t* data, size_t size) {
  uint32_t most = 0;
  WalkBoxes(data, data + size, [&](const uint8_t* type, const uint8_t* body, const uint8_t* end) {
    if (std::memcmp(type, "meta", 4) != 0 || end - body < 4) return;
    WalkBoxes(body + 4, end, [&](const uint8_t* t, const uint8_t* b, const uint8_t* e) {
      if (std::memcmp(t, "iref", 4) != 0 || e - b < 4) return;
      const size_t id = b[0] == 0 ? 2 : 4;  // version 0: 16-bit item numbers
      WalkBoxes(b + 4, e, [&](const uint8_t* rt, const uint8_t* rb, const uint8_t* re) {
        if (std::memcmp(rt, "dimg", 4) != 0 || static_cast<size_t>(re - rb) < id + 2) return;
        most = std::max<uint32_t>(most, uint32_t{rb[id]} << 8 | rb[id + 1]);
      });
    });
  });
  return most;
}

// A rotation and mirror as one: mirrored left and right if `flip`, then
// turned `quarters` clockwise.
struct TTurn {
  int quarters = 0;
  bool flip = false;
};

// `a`, then `b`: a mirror reverses the sense of the turn before it.
TTurn Then(TTurn a, TTurn b) {
  return {(b.flip ? b.quarters - a.quarters + 4 : b.quarters + a.quarters) % 4, a.flip != b.flip};
}

// What undoes `t`: a mirror undoes itself, a plain turn the opposite one.
TTurn Inverse(TTurn t) { return t.flip ? t : TTurn{(4 - t.quarters) % 4, false}; }

TOrientation AsOrientation(TTurn t) {
  static constexpr TOrientation kAs[2][4] = {
      {TOrientation::Normal, TOrientation::Rotate90, TOrientation::Rotate180,
       TOrientation::Rotate270},
      {TOrientation::MirrorHorizontal, TOrientation::Transverse, TOrientation::MirrorVertical,
       TOrientation::Transpose}};
  return kAs[t.flip][t.quarters];
}

// The primary item's transforms: its "irot" (anticlockwise quarters) and
// "imir" (0 top and bottom, 1 left and right) properties, in the order its
// "ipma" entry lists them, as one turn, and as one without the mirrors.
struct TTransforms {
  TTurn All, WithoutMirrors;
  bool Cropped = false;             // a clean aperture ("clap") too
  std::vector<size_t> MirrorTypes;  // where each imir box's type lies
};

// Nothing where the boxes say nothing or cannot be read.
TTransforms PrimaryTransforms(const uint8_t* data, size_t size) {
  TTransforms found;
  uint32_t primary = 0;
  bool hasPrimary = false;
  const uint8_t *ipco = nullptr, *ipcoEnd = nullptr, *ipma = nullptr, *ipmaEnd = nullptr;
  WalkBoxes(data, data + size, [&](const uint8_t* type, const uint8_t* body, const uint8_t* end) {
    if (std::memcmp(type, "meta", 4) != 0 || end - body < 4 || ipco) return;
    WalkBoxes(body + 4, end, [&](const uint8_t* t, const uint8_t* b, const uint8_t* e) {
      if (std::memcmp(t, "pitm", 4) == 0 && e - b >= 6) {
        hasPrimary = b[0] == 0 || e - b >= 8;
        primary = b[0] == 0 ? uint32_t{b[4]} << 8 | b[5] : (e - b >= 8 ? Be32(b + 4) : 0);
      } else if (std::memcmp(t, "iprp", 4) == 0) {
        WalkBoxes(b, e, [&](const uint8_t* pt, const uint8_t* pb, const uint8_t* pe) {
          if (std::memcmp(pt, "ipco", 4) == 0 && !ipco) ipco = pb, ipcoEnd = pe;
          if (std::memcmp(pt, "ipma", 4) == 0 && !ipma) ipma = pb, ipmaEnd = pe;
        });
      }
    });
  });
  if (!hasPrimary || !ipco || !ipma || ipmaEnd - ipma < 8) return {};
  // Version 0: 16-bit item numbers; flag 1: 2-byte associations (essential
  // bit, 15-bit property number), else 1 byte with a 7-bit number.
  const size_t idSize = ipma[0] == 0 ? 2 : 4, assocSize = (ipma[3] & 1) ? 2 : 1;
  const uint8_t* p = ipma + 8;
  for (uint32_t n = Be32(ipma + 4); n > 0; --n) {
    if (static_cast<size_t>(ipmaEnd - p) < idSize + 1) return {};
    const uint32_t item = idSize == 2 ? uint32_t{p[0]} << 8 | p[1] : Be32(p);
    const size_t count = p[idSize];
    p += idSize + 1;
    if (static_cast<size_t>(ipmaEnd - p) < count * assocSize) return {};
    if (item != primary) {
      p += count * assocSize;
      continue;
    }
    for (size_t i = 0; i < count; ++i, p += assocSize) {
      const uint32_t number = assocSize == 2 ? (uint32_t{p[0]} << 8 | p[1]) & 0x7FFF : p[0] & 0x7Fu;
      // The property boxes are numbered from 1 in ipco's order.
      uint32_t at = 0;
      WalkBoxes(ipco, ipcoEnd, [&](const uint8_t* t, const uint8_t* b, const uint8_t* e) {
        if (++at != number || e - b < 1) return;
        if (std::memcmp(t, "irot", 4) == 0) {
          const TTurn turn{(4 - (b[0] & 3)) % 4, false};
          found.All = Then(found.All, turn);
          found.WithoutMirrors = Then(found.WithoutMirrors, turn);
        }
        if (std::memcmp(t, "imir", 4) == 0) {
          found.All = Then(found.All, {(b[0] & 1) ? 0 : 2, true});
          found.MirrorTypes.push_back(static_cast<size_t>(t - data));
        }
        if (std::memcmp(t, "clap", 4) == 0) found.Cropped = true;
      });
    }
    return found;
  }
  return {};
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
    convert_ = options.ConvertColours;
    if (!heif_.Missing.empty()) decoder::Fail(kKind, heif_.Missing);
    if (MostDerivedTiles(data, size) > kMaxGridTiles)
      decoder::Fail(kKind, "a grid of more than " + std::to_string(kMaxGridTiles) + " tiles");
    Open(data, size);
    const heif_image_handle* handle = handle_.get();
    // The handle's size is told before anything is decoded, for the cap;
    // it is the upright one (cropped and turned), or should be.
    const int hw = heif_.image_handle_get_width(handle);
    const int hh = heif_.image_handle_get_height(handle);
    if (hw < 0 || hh < 0) decoder::Fail(kKind, "the picture has no size");
    decoder::CheckSize(kKind, static_cast<uint64_t>(hw), static_cast<uint64_t>(hh));
    if (options.MaxPixels != 0 && uint64_t(hw) * uint64_t(hh) > options.MaxPixels)
      decoder::Fail(kKind, "larger than this load may take");
    // More than 8 bits a sample, converted before they are narrowed (not a
    // premultiplied alpha, which would need the colour taken apart first).
    colours_ = Colours();
    deep_ = convert_ && heif_.image_handle_get_luma_bits_per_pixel(handle) > 8 &&
            !heif_.image_handle_is_premultiplied_alpha(handle) && TDeepColours(colours_);
    const TTransforms transforms = PrimaryTransforms(data, size);
    // Uncropped, the rows as stored are libheif's without the transforms:
    // half the work of turning them there and back.
    ignore_ = !follow_ && !transforms.Cropped;
    TTurn applied = ignore_ ? TTurn{} : transforms.All;
    // The size is the decoded picture's: the handle's disagrees with it for
    // files whose transforms come before their size property, a multi-layer
    // picture, or a size box that lies.
    if (const heif_error e = Decoded(); e.code != heif_error_Ok) {
      // libheif mirrors 8-bit samples only: a deeper picture is decoded with
      // its mirrors left out (their boxes renamed in a copy of the file,
      // which libheif then skips), and mirrored here.
      if (ignore_ || transforms.MirrorTypes.empty()) Check(e);
      withoutMirrors_.assign(data, data + size);
      for (size_t at : transforms.MirrorTypes) std::memcpy(&withoutMirrors_[at], "skip", 4);
      Open(withoutMirrors_.data(), withoutMirrors_.size());
      Check(Decoded());
      applied = transforms.WithoutMirrors;
    }
    // From what libheif did to what the show wants: the file's transforms,
    // or its crop alone.
    undo_ = AsOrientation(Then(Inverse(applied), follow_ ? transforms.All : TTurn{}));
    int w = heif_.image_get_width(image_.get(), heif_channel_interleaved);
    int h = heif_.image_get_height(image_.get(), heif_channel_interleaved);
    if (w <= 0 || h <= 0) decoder::Fail(kKind, "the picture has no pixels");
    if (SwapsSides(undo_)) std::swap(w, h);
    decoder::CheckSize(kKind, static_cast<uint64_t>(w), static_cast<uint64_t>(h));
    TPictureHeader header;
    header.Upright = true;
    header.Width = w;
    header.Height = h;
    header.Colours = colours_;
    return header;
  }

  bool ColoursConverted() const override { return converted_; }

  void Decode(TBitmap& dst) override {
    Check(Decoded());
    const heif_image* img = image_.get();
    const int uw = heif_.image_get_width(img, heif_channel_interleaved);
    const int uh = heif_.image_get_height(img, heif_channel_interleaved);
    const bool swapped = SwapsSides(undo_);
    const int w = swapped ? uh : uw, h = swapped ? uw : uh;
    if (w != dst.Width() || h != dst.Height())
      decoder::Fail(kKind, "the picture is not the size its header gives");
    int stride = 0;
    const uint8_t* plane = heif_.image_get_plane_readonly(img, heif_channel_interleaved, &stride);
    const bool alpha = heif_.image_handle_has_alpha_channel(handle_.get());
    if (deep_) return DecodeDeep(dst, plane, stride, uw, uh, alpha);
    if (!plane || stride < uw * 4) decoder::Fail(kKind, "no picture data");
    const bool premultiplied = heif_.image_handle_is_premultiplied_alpha(handle_.get());
    // Turned back, each row is gathered from libheif's picture first.
    std::vector<uint8_t> gathered(undo_ == TOrientation::Normal ? 0 : static_cast<size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
      TPixel* row = dst.Scanline(y);
      const uint8_t* from = gathered.data();
      if (gathered.empty()) {
        from = plane + static_cast<size_t>(y) * static_cast<size_t>(stride);
      } else {
        for (int x = 0; x < w; ++x) {
          int32_t sx = 0, sy = 0;
          OrientedSource(undo_, uw, uh, x, y, &sx, &sy);
          std::memcpy(&gathered[static_cast<size_t>(x) * 4],
                      plane + static_cast<size_t>(sy) * static_cast<size_t>(stride) +
                          static_cast<size_t>(sx) * 4,
                      4);
        }
      }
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
  // Samples of 9 to 16 bits, little-endian R, G, B (and A), brought to 16
  // bits, converted and narrowed a row at a time.
  void DecodeDeep(TBitmap& dst, const uint8_t* plane, int stride, int uw, int uh, bool alpha) {
    const int bits = heif_.image_get_bits_per_pixel_range(image_.get(), heif_channel_interleaved);
    const size_t channels = alpha ? 4 : 3, bytes = channels * 2;
    if (!plane || bits <= 8 || bits > 16 || stride < 0 ||
        static_cast<size_t>(stride) < static_cast<size_t>(uw) * bytes)
      decoder::Fail(kKind, "no picture data");
    const TDeepColours deep(colours_);
    const size_t w = static_cast<size_t>(dst.Width());
    std::vector<uint16_t> rgba(w * 4);
    const auto widen = [bits](const uint8_t* p) {
      const uint32_t v = (uint32_t{p[1]} << 8 | p[0]) & ((1u << bits) - 1);
      return static_cast<uint16_t>(v << (16 - bits) | v >> (2 * bits - 16));
    };
    for (int y = 0; y < dst.Height(); ++y) {
      for (size_t x = 0; x < w; ++x) {
        int32_t sx = static_cast<int32_t>(x), sy = y;
        if (undo_ != TOrientation::Normal)
          OrientedSource(undo_, uw, uh, static_cast<int32_t>(x), y, &sx, &sy);
        const uint8_t* s = plane + static_cast<size_t>(sy) * static_cast<size_t>(stride) +
                           static_cast<size_t>(sx) * bytes;
        for (size_t c = 0; c < 3; ++c) rgba[x * 4 + c] = widen(s + 2 * c);
        rgba[x * 4 + 3] = alpha ? widen(s + 6) : 65535;
      }
      TPixel* row = dst.Scanline(y);
      deep.Convert(rgba.data(), row, w);
      decoder::BgraRowToPixels(row, w, background_);
    }
    converted_ = true;
    image_.reset();
  }

  // The "colr" box: an ICC profile, else the nclx code points. What cannot
  // be read counts as nothing said.
  TColourDescription Colours() const {
    TColourDescription c;
    const heif_image_handle* h = handle_.get();
    const heif_color_profile_type type = heif_.image_handle_get_color_profile_type(h);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
      c.Icc.resize(heif_.image_handle_get_raw_color_profile_size(h));
      if (c.Icc.empty() ||
          heif_.image_handle_get_raw_color_profile(h, c.Icc.data()).code != heif_error_Ok)
        c.Icc.clear();
      return c;
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_.image_handle_get_nclx_color_profile(h, &nclx).code == heif_error_Ok && nclx) {
      c.Primaries = static_cast<uint16_t>(nclx->color_primaries);
      c.Transfer = static_cast<uint16_t>(nclx->transfer_characteristics);
    }
    if (nclx) heif_.nclx_color_profile_free(nclx);
    return c;
  }

  void Open(const uint8_t* data, size_t size) {
    handle_.reset();
    ctx_.reset(heif_.context_alloc());
    if (!ctx_) decoder::Fail(kKind, "out of memory");
    heif_.context_set_maximum_image_size_limit(ctx_.get(), kMaxSide);
    Check(heif_.context_read_from_memory_without_copy(ctx_.get(), data, size, nullptr));
    heif_image_handle* handle = nullptr;
    Check(heif_.context_get_primary_image_handle(ctx_.get(), &handle));
    handle_.reset(handle);
  }

  heif_error Decoded() {
    if (image_) return heif_error{heif_error_Ok, heif_suberror_Unspecified, nullptr};
    TOptions opts(heif_.decoding_options_alloc(), {&heif_});
    if (!opts) decoder::Fail(kKind, "out of memory");
    opts->ignore_transformations = ignore_ ? 1 : 0;
    opts->convert_hdr_to_8bit = deep_ ? 0 : 1;
    const heif_chroma chroma = !deep_ ? heif_chroma_interleaved_RGBA
                               : heif_.image_handle_has_alpha_channel(handle_.get())
                                   ? heif_chroma_interleaved_RRGGBBAA_LE
                                   : heif_chroma_interleaved_RRGGBB_LE;
    heif_image* img = nullptr;
    const heif_error e =
        heif_.decode_image(handle_.get(), &img, heif_colorspace_RGB, chroma, opts.get());
    image_.reset(img);
    return e;
  }

  const THeifLibrary& heif_;
  std::unique_ptr<THeifLibrary> own_;
  std::vector<uint8_t> withoutMirrors_;  // the file libheif reads, where it is a copy
  TContext ctx_;
  THandle handle_;
  TImage image_;
  TPixel background_ = 0;
  bool follow_ = true;
  bool convert_ = false;
  bool deep_ = false;  // decoded at 16 bits a sample and converted before narrowing
  bool converted_ = false;
  TColourDescription colours_;
  bool ignore_ = false;                       // libheif leaves the transforms out
  TOrientation undo_ = TOrientation::Normal;  // from libheif's rows to the show's
};

}  // namespace

std::unique_ptr<TPictureDecoder> MakeHeifDecoder() {
  return std::make_unique<THeifDecoder>(ProcessLibrary());
}

std::unique_ptr<TPictureDecoder> MakeHeifDecoderFrom(const char* library) {
  return std::make_unique<THeifDecoder>(std::make_unique<THeifLibrary>(library));
}
