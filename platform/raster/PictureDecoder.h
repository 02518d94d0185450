// The interface every photo decoder of the show has: the header is read first
// (size checked against TBitmap::MaxPixels before anything large is taken,
// the orientation the file carries noted), then the picture is decoded
// straight into the rows of a bitmap of that size. A decoder works on the
// bytes of a whole file, which the caller keeps alive and unchanged; it holds
// no state beyond its own object, so decoders on different threads never meet.
//
// Errors are EKorvani in the words "<KIND> error: <the library's words>", which
// the loader completes with the file's name. Transparent pixels are laid over
// the background the caller gives, so every pixel comes out opaque.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Bitmap.h"
#include "ColourProfile.h"
#include "Orientation.h"

struct TPictureHeader {
  int32_t Width = 0;
  int32_t Height = 0;
  // As stored in the file; TOrientation::Normal where it says nothing.
  TOrientation Orientation = TOrientation::Normal;
  // The decoder handles the orientation itself (HEIF transforms): the size
  // above is the one it decodes to (upright, or as stored when the options
  // say not to follow the orientation) and Orientation is Normal.
  bool Upright = false;
  // What the file says of its colours; empty where it says nothing.
  TColourDescription Colours;
};

struct TDecodeOptions {
  TPixel Background = 0xFF000000u;
  // For decoders that turn pictures themselves: whether to do so.
  bool FollowOrientation = true;
  // Other than 0: a picture of more pixels is refused before decoding, for
  // decoders that decode to learn the size.
  uint64_t MaxPixels = 0;
  // Whether the picture's colours go to the display's: a decoder of more
  // than 8 bits a sample converts them before narrowing (TDeepColours).
  bool ConvertColours = false;
};

class TPictureDecoder {
 public:
  virtual ~TPictureDecoder() = default;
  // Reads the header from the file's bytes. Throws EKorvani.
  virtual TPictureHeader ReadHeader(const uint8_t* data, size_t size,
                                    const TDecodeOptions& options) = 0;
  // Decodes into dst, which the caller has sized to the header's Width x
  // Height; writes every pixel or throws EKorvani.
  virtual void Decode(TBitmap& dst) = 0;
  // Asks, after ReadHeader, for a decode of just w x h (no larger than the
  // header's size, in the stored orientation) where the format can scale
  // while it decodes; Decode then takes a dst of that size. False where it
  // cannot: Decode takes the header's size.
  virtual bool ScaleTo(int32_t /*w*/, int32_t /*h*/) { return false; }
  // After Decode: whether the pixels are already in the display's colours
  // (converted from deep samples), so ConvertToDisplayColours is not for them.
  virtual bool ColoursConverted() const { return false; }
};

// The decoders, one per file of this folder.
std::unique_ptr<TPictureDecoder> MakePngDecoder();
std::unique_ptr<TPictureDecoder> MakeWebpDecoder();
std::unique_ptr<TPictureDecoder> MakeGifDecoder();
std::unique_ptr<TPictureDecoder> MakeTiffDecoder();
std::unique_ptr<TPictureDecoder> MakeHeifDecoder();
// The HEIF decoder with libheif opened under another name, for itself alone:
// tests of a machine without the library (MakeHeifDecoder's is opened once,
// when the first HEIF or AVIF picture is read).
std::unique_ptr<TPictureDecoder> MakeHeifDecoderFrom(const char* library);

namespace decoder {

// "<kind> error: <words>".
[[noreturn]] void Fail(const char* kind, const std::string& words);
// Refuses a size beyond the cap (or an empty one) in the kind's words, with the
// size and the limit a person can act on.
void CheckSize(const char* kind, uint64_t width, uint64_t height);
// Refuses a picture whose file of `fileBytes` is smaller than the `leastBytes`
// its format needs for a picture of that size: a few bytes claiming a huge
// picture, or a file cut off before most of its data.
void CheckData(const char* kind, uint64_t width, uint64_t height, uint64_t fileBytes,
               uint64_t leastBytes);

// Refuses a picture of more than 16 M pixels whose first frame covers less
// than a sixteenth of it (a GIF's logical screen, a WebP's canvas): the rest
// would be background, memory that no data of the file fills.
void CheckCover(const char* kind, uint64_t width, uint64_t height, uint64_t framePixels);
// The rule of CheckCover: true for a picture of `pixels` of which at most
// `covered` can come from the file's data.
constexpr bool CoversTooLittle(uint64_t pixels, uint64_t covered) {
  return pixels > (uint64_t{1} << 24) && covered < pixels / 16;
}

// How a picture's fresh storage is first touched: at once for a file of at
// least a byte for every 16 pixels, as photos are; otherwise as its rows are
// written, so a small file claiming a large picture (one that fails part way,
// or a drawing that compresses well) costs only the rows it fills.
inline TFirstTouch FirstTouchFor(uint64_t pixels, uint64_t fileBytes) {
  return fileBytes >= pixels / 16 ? TFirstTouch::Ahead : TFirstTouch::AsWritten;
}

// Straight colour over the background, rounded: (c a + b (255 - a)) / 255.
inline uint32_t Blend(uint32_t c, uint32_t b, uint32_t a) {
  const uint32_t v = c * a + b * (255 - a) + 128;
  return (v + (v >> 8)) >> 8;
}
// Colour already multiplied by its alpha: c + b (255 - a) / 255.
inline uint32_t BlendPremultiplied(uint32_t c, uint32_t b, uint32_t a) {
  const uint32_t v = b * (255 - a) + 128;
  const uint32_t r = c + ((v + (v >> 8)) >> 8);
  return r > 255 ? 255 : r;
}

// Rows of bytes R, G, B, A become pixels over the background, in place (the
// two have the same size): one touch per pixel while the row is in the cache.
void RgbaRowToPixels(uint32_t* row, size_t width, TPixel background);
// The same for B, G, R, A bytes (the pixel layout with a straight alpha).
void BgraRowToPixels(uint32_t* row, size_t width, TPixel background);
// R, G, B, A bytes of a picture without transparency: only red and blue
// change places, from `src` (which may be `row`) into `row`.
void OpaqueRgbaRowToPixels(uint32_t* row, const uint32_t* src, size_t width);
// R, G, B, A bytes whose colour is already multiplied by the alpha.
void PremultipliedRgbaRowToPixels(uint32_t* row, size_t width, TPixel background);

}  // namespace decoder
