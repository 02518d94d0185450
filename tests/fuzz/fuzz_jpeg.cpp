// libFuzzer target for the JPEG path: the bytes are loaded as a picture file
// (header read), then decoded in full three ways: into a bitmap of its own,
// straight into a larger canvas, and clipped at a canvas edge. Every failure
// must be a "JPEG error #n"; a failed decode leaves the picture's area white;
// pixels outside the picture's area are never touched; the three decodes agree.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "platform/os/Errors.h"
#include "platform/raster/JpegDecoder.h"

namespace {

// Decoding cost grows with the size the header claims, not with the input;
// the hostile-picture tests cover pictures near the pixel cap.
constexpr int64_t kMaxFuzzPixels = int64_t{1} << 22;
constexpr int64_t kMaxCanvasPixels = int64_t{1} << 20;
constexpr TPixel kMarker = 0xFF123456u;
constexpr TPixel kWhite = 0xFFFFFFFFu;

// The loader reads files only: each input goes to one file, in memory-backed
// storage where the machine has it.
const std::string& InputPath() {
  // Never destroyed: the exit handler registered below still reads it, and
  // it would be destroyed before that handler runs.
  static const std::string& path = *new std::string([] {
    const std::string file = fuzz::ScratchFile("jpeg", "input.jpg");
    std::atexit([] { fuzz::RemoveScratch(InputPath()); });
    return file;
  }());
  return path;
}

void WriteInput(const uint8_t* data, size_t size) { fuzz::WriteWhole(InputPath(), data, size); }

bool IsJpegError(const EKorvani& e) { return std::string(e.what()).rfind("JPEG error #", 0) == 0; }

// Decodes into a canvas larger than the picture or overlapping an edge of it;
// returns whether the decode succeeded and checks what it wrote.
bool DrawAndCheck(TJPEGImage& jpeg, const TBitmap& reference, bool referenceOk, int32_t cw,
                  int32_t ch, int32_t x, int32_t y) {
  TBitmap canvas(cw, ch, kMarker);
  bool ok = true;
  try {
    jpeg.DrawOn(canvas, x, y);
  } catch (const EKorvani& e) {
    FUZZ_CHECK(IsJpegError(e));
    ok = false;
  }
  FUZZ_CHECK(ok == referenceOk);
  for (int32_t r = 0; r < ch; ++r) {
    for (int32_t c = 0; c < cw; ++c) {
      const int32_t px = c - x, py = r - y;
      const bool inside = px >= 0 && py >= 0 && px < jpeg.Width() && py < jpeg.Height();
      const TPixel got = canvas.Pixel(c, r);
      if (!inside)
        FUZZ_CHECK(got == kMarker);
      else
        FUZZ_CHECK(got == (ok ? reference.Pixel(px, py) : kWhite));
    }
  }
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteInput(data, size);
  TJPEGImage jpeg;
  try {
    jpeg.LoadFromFile(InputPath());
  } catch (const EKorvani& e) {
    FUZZ_CHECK(IsJpegError(e));
    FUZZ_CHECK(jpeg.Width() == 0 && jpeg.Height() == 0);
    return 0;
  }
  const int64_t w = jpeg.Width(), h = jpeg.Height();
  FUZZ_CHECK(w > 0 && h > 0 && w * h <= TBitmap::MaxPixels);
  if (w * h > kMaxFuzzPixels) return 0;

  TBitmap picture(3, 3, kMarker);
  bool ok = true;
  try {
    jpeg.DecodeInto(picture);
  } catch (const EKorvani& e) {
    FUZZ_CHECK(IsJpegError(e));
    ok = false;
  }
  FUZZ_CHECK(picture.Width() == w && picture.Height() == h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const TPixel p = picture.Pixel(x, y);
      FUZZ_CHECK(ok ? (p >> 24) == 0xFF : p == kWhite);
    }

  if ((w + 2) * (h + 2) > kMaxCanvasPixels) return 0;
  const int32_t iw = static_cast<int32_t>(w), ih = static_cast<int32_t>(h);
  DrawAndCheck(jpeg, picture, ok, iw + 2, ih + 2, 1, 1);  // whole picture inside
  if (iw > 1 || ih > 1) {  // clipped on either side, leaving some of it to show
    const int32_t dx = iw > 1 ? 1 : 0, dy = iw > 1 ? 0 : 1;
    DrawAndCheck(jpeg, picture, ok, iw, ih, -dx, -dy);
    DrawAndCheck(jpeg, picture, ok, iw, ih, dx, dy);
  }
  const auto copy = jpeg.Clone();
  FUZZ_CHECK(copy->Width() == iw && copy->Height() == ih);
  return 0;
}
