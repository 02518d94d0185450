// What the photo decoders share: their error words, the size check and the
// conversion of decoded rows into opaque pixels over the background.
#include "PictureDecoder.h"

#include "platform/os/Errors.h"

namespace decoder {

// Throws and never returns, so the checks below need no exit of their own after calling it.
void Fail(const char* kind, const std::string& words) {
  throw EKorvani(std::string(kind) + " error: " + words);
}

void CheckSize(const char* kind, uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) Fail(kind, "the picture has no pixels");
  // Each side is tested before the product because the product can wrap: 2^32 x 2^32 is 0 in 64
  // bits and would pass the last test alone.
  if (width > static_cast<uint64_t>(TBitmap::MaxPixels) ||
      height > static_cast<uint64_t>(TBitmap::MaxPixels) ||
      width * height > static_cast<uint64_t>(TBitmap::MaxPixels)) {
    Fail(kind, std::to_string(width) + " x " + std::to_string(height) +
                   " pixels is more than the " + std::to_string(TBitmap::MaxPixels) +
                   " pixels a picture may have");
  }
}

// Width and height serve only the message; a file of exactly leastBytes passes.
void CheckData(const char* kind, uint64_t width, uint64_t height, uint64_t fileBytes,
               uint64_t leastBytes) {
  if (fileBytes < leastBytes) {
    Fail(kind, std::to_string(width) + " x " + std::to_string(height) + " pixels need at least " +
                   std::to_string(leastBytes) + " bytes of data; the file has " +
                   std::to_string(fileBytes));
  }
}

// The product is not guarded against wrapping here, so the size must have passed CheckSize first.
// An 8192 x 4096 picture needs a frame of at least 2097152 pixels; one of 4096 x 4096, exactly
// 2^24, passes with any frame.
void CheckCover(const char* kind, uint64_t width, uint64_t height, uint64_t framePixels) {
  if (CoversTooLittle(width * height, framePixels)) {
    Fail(kind, "its first frame covers " + std::to_string(framePixels) + " of the " +
                   std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
}

// Both loops are free of branches so that the compiler runs them in vector
// registers; an opaque pixel blends to itself exactly.
void RgbaRowToPixels(uint32_t* row, size_t width, TPixel background) {
  // The background's own alpha is ignored.
  const uint32_t br = (background >> 16) & 0xFF, bg = (background >> 8) & 0xFF,
                 bb = background & 0xFF;
  for (size_t x = 0; x < width; ++x) {
    const uint32_t p = row[x];  // bytes R, G, B, A: 0xAABBGGRR
    const uint32_t a = p >> 24;
    // With colour 200, background 100 and alpha 128, Blend gives 150; alpha 0 gives the background
    // exactly.
    const uint32_t r = Blend(p & 0xFF, br, a);
    const uint32_t g = Blend((p >> 8) & 0xFF, bg, a);
    const uint32_t b = Blend((p >> 16) & 0xFF, bb, a);
    row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
}

void OpaqueRgbaRowToPixels(uint32_t* row, const uint32_t* src, size_t width) {
  for (size_t x = 0; x < width; ++x) {
    const uint32_t p = src[x];
    // The source alpha is dropped, not blended: 0x40332211 becomes 0xFF112233. Each pixel is read
    // before its own slot is written, which is what lets src be row itself.
    row[x] = 0xFF000000u | (p & 0x00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
  }
}

void BgraRowToPixels(uint32_t* row, size_t width, TPixel background) {
  const uint32_t br = (background >> 16) & 0xFF, bg = (background >> 8) & 0xFF,
                 bb = background & 0xFF;
  for (size_t x = 0; x < width; ++x) {
    const uint32_t p = row[x];  // 0xAARRGGBB
    const uint32_t a = p >> 24;
    // Red already sits in bits 16 to 23 here, so no channels change places.
    const uint32_t r = Blend((p >> 16) & 0xFF, br, a);
    const uint32_t g = Blend((p >> 8) & 0xFF, bg, a);
    const uint32_t b = Blend(p & 0xFF, bb, a);
    row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
}

void PremultipliedRgbaRowToPixels(uint32_t* row, size_t width, TPixel background) {
  const uint32_t br = (background >> 16) & 0xFF, bg = (background >> 8) & 0xFF,
                 bb = background & 0xFF;
  for (size_t x = 0; x < width; ++x) {
    const uint32_t p = row[x];
    const uint32_t a = p >> 24;
    // The colour is added unscaled, so one larger than its alpha can pass 255: 200 at alpha 128
    // over 255 sums to 327. BlendPremultiplied caps it, or the excess would spill into the
    // neighbouring channel when the pixel is packed.
    const uint32_t r = BlendPremultiplied(p & 0xFF, br, a);
    const uint32_t g = BlendPremultiplied((p >> 8) & 0xFF, bg, a);
    const uint32_t b = BlendPremultiplied((p >> 16) & 0xFF, bb, a);
    row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
}

}  // namespace decoder
