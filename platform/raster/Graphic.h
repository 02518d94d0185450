// The graphics a picture can hold: the base TGraphic every decoder derives
// from, a bitmap graphic, and the graphic without bitmap that stands for a
// kind the show cannot draw.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/raster/Bitmap.h"

// A graphic that a picture can hold and a canvas can draw.
class TGraphic {
 public:
  virtual ~TGraphic() = default;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // The bitmap behind the graphic, or nullptr when it has none.
  virtual TBitmap* Bitmap() { return nullptr; }
  // Draws the graphic at full size with its top-left corner at (x, y).
  virtual void DrawOn(TBitmap& dst, int32_t x, int32_t y) = 0;
  // Makes dst the graphic at its own size, pixel for pixel what DrawOn(dst,
  // 0, 0) gives on a fresh white bitmap of that size, also when drawing
  // fails; dst's storage is reused where it fits.
  virtual void DecodeInto(TBitmap& dst);
  virtual std::unique_ptr<TGraphic> Clone() const = 0;
};

// A picture of a kind the show cannot draw (icon, metafile): it holds no
// bitmap, so it can neither be drawn on nor copied from.
class TNoBitmapGraphic : public TGraphic {
 public:
  TNoBitmapGraphic() = default;
  int32_t Width() const override { return 0; }
  int32_t Height() const override { return 0; }
  void DrawOn(TBitmap&, int32_t, int32_t) override {}
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TNoBitmapGraphic>(); }
};

class TBitmapGraphic : public TGraphic {
 public:
  TBitmapGraphic() = default;
  explicit TBitmapGraphic(TBitmap b) : bitmap_(std::move(b)) {}
  int32_t Width() const override { return bitmap_.Width(); }
  int32_t Height() const override { return bitmap_.Height(); }
  TBitmap* Bitmap() override { return &bitmap_; }
  void DrawOn(TBitmap& dst, int32_t x, int32_t y) override;
  void DecodeInto(TBitmap& dst) override { dst = bitmap_; }
  std::unique_ptr<TGraphic> Clone() const override;

 private:
  TBitmap bitmap_;
};
