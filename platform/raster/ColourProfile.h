// Colours as the photo's maker meant them: a picture whose file describes its
// colours (an embedded ICC profile, or the code points of a HEIF/AVIF "nclx"
// box) has its pixels converted from that space to the display's, which is
// sRGB unless the display's own profile has been set. The show converts after
// decoding and before turning and mirroring.
//
// A description that cannot be used (a damaged or non-RGB profile, code
// points without a known meaning, a high dynamic range transfer) leaves the
// stored values: no error, since the picture itself is fine.
//
// Conversions are cached by the source's description, so a show of photos
// from one camera builds its transform once. Everything here may be called
// from any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Bitmap.h"

struct TColourDescription {
  std::vector<uint8_t> Icc;  // the embedded profile; empty for none
  // Where Icc is empty: the colour primaries and transfer characteristics
  // of ITU-T H.273 ("nclx"); 0 where the file says nothing.
  uint16_t Primaries = 0;
  uint16_t Transfer = 0;
  // The stored samples are grey (decoded with R = G = B): a grey profile
  // applies to them. A grey profile on colour samples cannot be used.
  bool Grey = false;
  bool Empty() const { return Icc.empty() && Primaries == 0 && Transfer == 0; }
};

// The profile pixels are converted to: the display's, as its bytes; empty
// for sRGB. A profile that cannot be used counts as sRGB.
void SetDisplayColourProfile(std::vector<uint8_t> icc);
// Counts the changes of the display's profile: a picture converted before
// the last change (the first one, decoded before the toolkit asked the
// display) is converted for another display.
uint32_t DisplayColourGeneration();

// Converts every pixel of `picture` in place from the described space to the
// display's. False, with the pixels as they were, when there is nothing to
// convert or the description cannot be used.
bool ConvertToDisplayColours(TBitmap& picture, const TColourDescription& colours);

// Rows of more than 8 bits a sample (16-bit R, G, B, A in the machine's
// order; grey ones as R = G = B), converted from the described space to the
// display's and narrowed to pixels in one step, so that the conversion works
// on the samples' whole precision. Empty where ConvertToDisplayColours would
// leave the picture alone: the decoder then narrows the samples itself.
class TDeepColours {
 public:
  explicit TDeepColours(const TColourDescription& colours);
  explicit operator bool() const { return transform_ != nullptr; }
  // w samples into w pixels in the display's colours, the straight alpha
  // narrowed and not yet laid over anything.
  void Convert(const uint16_t* rgba, TPixel* out, size_t w) const;

 private:
  std::shared_ptr<void> transform_;
};

// The ICC profile of a JPEG file: its APP2 "ICC_PROFILE" segments before the
// first scan, joined in their sequence order. Empty when there are none or
// their numbering does not add up.
std::vector<uint8_t> FindJpegIccProfile(const uint8_t* data, size_t size);
