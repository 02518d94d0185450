// The graphic base and the bitmap graphic; a bitmap draws through the raster
// copy of Copy.h.
#include "platform/raster/Graphic.h"

#include "platform/raster/Copy.h"

void TGraphic::DecodeInto(TBitmap& dst) {
  dst.SetSize(Width(), Height());
  DrawOn(dst, 0, 0);
}

void TBitmapGraphic::DrawOn(TBitmap& dst, int32_t x, int32_t y) {
  // Beyond the far edges nothing shows; short of them x + Width cannot overflow.
  if (x >= dst.Width() || y >= dst.Height()) return;
  ::CopyRect(dst, TRect{x, y, x + bitmap_.Width(), y + bitmap_.Height()}, bitmap_,
             TRect{0, 0, bitmap_.Width(), bitmap_.Height()});
}

std::unique_ptr<TGraphic> TBitmapGraphic::Clone() const {
  return std::make_unique<TBitmapGraphic>(bitmap_);
}
