// A JPEG picture: LoadFromFile reads the whole file and its header (a file that
// is no JPEG fails here), DrawOn decodes it at full size. Decoder failures
// raise "JPEG error #%d" with libjpeg's message code.
//
// Limits against hostile files: a header claiming more than TBitmap::MaxPixels
// pixels is refused by LoadFromFile with libjpeg's own code for an image too
// big (JERR_IMAGE_TOO_BIG), one whose file is too small for its frame's
// blocks with the code for input that ended early (JERR_INPUT_EOF); a file
// of more than MaxScans scans is refused while it decodes with
// TooManyScansError; libjpeg's working memory is capped at MaxDecoderMemory.
// Warnings (a file cut off inside its data) are no errors: what decoded is
// drawn. When decoding fails after a good header the area the picture covers
// is left white.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/raster/ColourProfile.h"
#include "platform/raster/Graphic.h"

class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;
  void LoadFromFile(const std::string& fileName);
  // The same for a whole file already read; the bytes are shared, not copied.
  void LoadFromBytes(std::shared_ptr<const std::vector<uint8_t>> bytes);
  int32_t Width() const override { return width_; }
  int32_t Height() const override { return height_; }
  void DrawOn(TBitmap& dst, int32_t x, int32_t y) override;
  std::unique_ptr<TGraphic> Clone() const override;
  // Decodes straight into dst's rows; a decode that fails leaves it white.
  void DecodeInto(TBitmap& dst) override;
  // Has DecodeInto decode at the smallest of libjpeg's sizes (1/8 to 8/8 of
  // the picture's) that is at least w x h; the full size when none is smaller.
  void ScaleToAtLeast(int32_t w, int32_t h);
  // Has DecodeInto give the picture reduced to w x h by nearest pixel, as
  // CopyRect of the whole (Copy.h) gives it, with both x edges reversed when
  // mirrored; the whole picture is never held. A size that is not smaller
  // (or none) decodes the whole.
  void PickNearest(int32_t w, int32_t h, bool mirrored);
  int32_t DecodedWidth() const { return Scaled(width_); }
  int32_t DecodedHeight() const { return Scaled(height_); }
  // What the file says of its colours: its embedded profile, and whether it
  // is stored as grey (decoded with R = G = B).
  TColourDescription Colours() const;

  // Not a libjpeg code: the number reported for a file of too many scans.
  static constexpr int TooManyScansError = 1001;
  static constexpr int MaxScans = 100;
  static constexpr long MaxDecoderMemory = 1L << 30;
  // Bands a large one-scan picture is decoded in at once: 0 chooses from the
  // processors (at most 4); 1 decodes it whole on the calling thread.
  static int DecodeBands;

 private:
  std::shared_ptr<const std::vector<uint8_t>> data_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool singleScan_ = false;  // one scan: large pictures decode in bands
  bool grey_ = false;
  int scaleEighths_ = 8;           // DecodeInto's size, in eighths of the picture's
  int32_t pickW_ = 0, pickH_ = 0;  // PickNearest's size; 0: none
  bool pickMirrored_ = false;
  // libjpeg's rounding of a scaled side: up.
  int32_t Scaled(int32_t side) const {
    return static_cast<int32_t>((int64_t{side} * scaleEighths_ + 7) / 8);
  }
};
