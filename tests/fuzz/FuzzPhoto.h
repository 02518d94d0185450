// The body of the photo decoders' fuzz targets: the bytes as a whole file of
// the kind, header read, then decoded in full and turned upright. Every
// failure must be an EKorvani in the kind's words; a picture that decodes
// has the size its header claimed and every pixel opaque. Inputs of odd
// length are decoded with their colours converted, as the show does.
#pragma once
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/os/Errors.h"
#include "platform/raster/Orientation.h"
#include "platform/raster/PictureDecoder.h"
#include "platform/raster/PictureKind.h"

namespace fuzz {

// Decoding cost grows with the size the header claims, not with the input;
// the hostile-picture tests cover pictures near the pixel cap.
constexpr int64_t kMaxPhotoPixels = int64_t{1} << 22;

inline int DecodePhoto(std::unique_ptr<TPictureDecoder> (*make)(), const char* kind,
                       const uint8_t* data, size_t size, bool follow = true) {
  const std::string prefix = std::string(kind) + " error: ";
  // The loader's look at the first bytes, on bytes of every length.
  const TPictureKind signature = PictureKindOfSignature(data, size);
  FUZZ_CHECK(signature == TPictureKind::Unknown || StartsLike(signature, data, size));
  auto d = make();
  TPictureHeader h;
  try {
    TDecodeOptions options{0xFF336699u, follow};
    options.ConvertColours = size % 2 == 1;
    h = d->ReadHeader(data, size, options);
  } catch (const EKorvani& e) {
    FUZZ_CHECK(std::string(e.what()).rfind(prefix, 0) == 0);
    return 0;
  }
  FUZZ_CHECK(h.Width > 0 && h.Height > 0 && int64_t{h.Width} * h.Height <= TBitmap::MaxPixels);
  if (int64_t{h.Width} * h.Height > kMaxPhotoPixels) return 0;
  TBitmap b;
  b.SetSizeUninitialized(h.Width, h.Height);
  try {
    d->Decode(b);
  } catch (const EKorvani& e) {
    FUZZ_CHECK(std::string(e.what()).rfind(prefix, 0) == 0);
    return 0;
  }
  FUZZ_CHECK(b.Width() == h.Width && b.Height() == h.Height);
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) FUZZ_CHECK((b.Pixel(x, y) >> 24) == 0xFF);
  TBitmap spare;
  OrientPicture(b, h.Orientation, spare);
  FUZZ_CHECK(b.Width() == (SwapsSides(h.Orientation) ? h.Height : h.Width));
  return 0;
}

}  // namespace fuzz
