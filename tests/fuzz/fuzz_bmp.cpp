// libFuzzer target for the bitmap loader: any bytes either load a picture of
// the size the header gives, with every pixel opaque, or raise exactly
// "Bitmap image is not valid" and leave the destination as it was.
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "platform/os/Errors.h"
#include "platform/raster/BmpReader.h"

namespace {

// The fuzzer hunts memory and arithmetic faults; the cost of pictures near the
// pixel cap is measured by the hostile-picture tests. A few bytes of RLE may
// claim a picture of 2^28 pixels, so larger claims are not tried here.
constexpr int64_t kMaxFuzzPixels = int64_t{1} << 22;

uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

int64_t ClaimedPixels(const uint8_t* data, size_t size) {
  if (size < 26) return 0;
  if (Get32(data + 14) == 12)
    return int64_t{data[18] | (data[19] << 8)} * (data[20] | (data[21] << 8));
  const int64_t w = static_cast<int32_t>(Get32(data + 18));
  const int64_t h = static_cast<int32_t>(Get32(data + 22));
  return (w < 0 ? -w : w) * (h < 0 ? -h : h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ClaimedPixels(data, size) > kMaxFuzzPixels) return 0;
  TBitmap out(2, 1, 0xFF123456u);
  try {
    ReadBmpMemory(data, size, out);
  } catch (const EKorvani& e) {
    FUZZ_CHECK(std::strncmp(e.what(), kBmpInvalidMessage, std::strlen(kBmpInvalidMessage)) == 0);
    FUZZ_CHECK(out.Width() == 2 && out.Height() == 1 && out.Pixel(0, 0) == 0xFF123456u);
    return 0;
  }
  FUZZ_CHECK(!out.Empty());
  FUZZ_CHECK(int64_t{out.Width()} * out.Height() == ClaimedPixels(data, size));
  for (int32_t y = 0; y < out.Height(); ++y) {
    const TPixel* row = out.Scanline(y);
    for (int32_t x = 0; x < out.Width(); ++x) FUZZ_CHECK((row[x] >> 24) == 0xFF);
  }
  return 0;
}
