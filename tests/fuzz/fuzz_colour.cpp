// libFuzzer target for the colour profiles: the bytes as the embedded profile
// of a colour and of a grey picture, of its 16-bit samples, and as the
// display's; and as a JPEG whose APP2 segments are joined. A profile that
// cannot be used leaves the pixels as they were, and every pixel stays
// opaque whatever the profile.
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "platform/raster/ColourProfile.h"

namespace {

constexpr int32_t kW = 9, kH = 4;

TBitmap Pattern(bool grey) {
  TBitmap b(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const uint32_t v = static_cast<uint32_t>(x * 31 + y * 7) & 0xFF;
      const uint32_t r = grey ? v : static_cast<uint32_t>(255 - x * 28), g = grey ? v : v;
      const uint32_t bl = grey ? v : static_cast<uint32_t>(y * 80);
      b.SetPixel(x, y, 0xFF000000u | r << 16 | g << 8 | bl);
    }
  return b;
}

void CheckOpaque(const TPixel* p, size_t n) {
  for (size_t i = 0; i < n; ++i) FUZZ_CHECK((p[i] >> 24) == 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> icc(data, data + size);
  const size_t n = size_t{kW} * kH;
  for (const bool grey : {false, true}) {
    TColourDescription colours;
    colours.Icc = icc;
    colours.Grey = grey;
    TBitmap b = Pattern(grey);
    const TBitmap before = b;
    if (!ConvertToDisplayColours(b, colours))
      FUZZ_CHECK(std::memcmp(b.Bits(), before.Bits(), n * sizeof(TPixel)) == 0);
    CheckOpaque(b.Bits(), n);
    if (const TDeepColours deep(colours); deep) {
      std::vector<uint16_t> samples(n * 4);
      for (size_t i = 0; i < n; ++i) {
        const TPixel p = before.Bits()[i];
        samples[4 * i] = static_cast<uint16_t>((p >> 16 & 0xFF) * 257);
        samples[4 * i + 1] = static_cast<uint16_t>((p >> 8 & 0xFF) * 257);
        samples[4 * i + 2] = static_cast<uint16_t>((p & 0xFF) * 257);
        samples[4 * i + 3] = 65535;
      }
      std::vector<TPixel> out(n);
      deep.Convert(samples.data(), out.data(), n);
      CheckOpaque(out.data(), n);
    }
  }
  // As the display's profile, for an untagged picture.
  SetDisplayColourProfile(icc);
  TBitmap b = Pattern(false);
  ConvertToDisplayColours(b, TColourDescription{});
  CheckOpaque(b.Bits(), n);
  SetDisplayColourProfile({});
  const std::vector<uint8_t> joined = FindJpegIccProfile(data, size);
  FUZZ_CHECK(joined.size() <= size);
  return 0;
}
