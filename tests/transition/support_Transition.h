// Helpers the transition tests share: pictures made by code, a transition
// window sized as the test needs, and bitmap comparison.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/raster/Bitmap.h"
#include "platform/ui/Graphics.h"
#include "transition/ShowTarget.h"
#include "transition/TransitionWindow.h"

// A graphic of 8 x 8 pixels that holds no bitmap, as an icon or a metafile
// would: it has a size to place but nothing to copy.
class TSizedNoBitmapGraphic : public TNoBitmapGraphic {
 public:
  int32_t Width() const override { return 8; }
  int32_t Height() const override { return 8; }
  std::unique_ptr<TGraphic> Clone() const override {
    return std::make_unique<TSizedNoBitmapGraphic>();
  }
};

// Messages the error box would have shown (filled by the test main).
std::vector<std::string>& RecordedMessages();

// A pixel that tells its position apart from every other of a picture up to
// 4096 x 4096 and is never black or white.
inline TPixel PatternPixel(int32_t x, int32_t y) {
  return 0xFF000000u | (static_cast<uint32_t>(x & 0xFFF) << 12) | static_cast<uint32_t>(y & 0xFFF) |
         0x00800000u;
}

inline TBitmap PatternBitmap(int32_t w, int32_t h) {
  TBitmap b(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.SetPixel(x, y, PatternPixel(x, y));
  return b;
}

// Gives the surface a picture of w x h pattern pixels and the picture's size.
inline void SetPatternPicture(TImage& image, int32_t w, int32_t h) {
  image.Picture.Assign(std::make_unique<TBitmapGraphic>(PatternBitmap(w, h)));
  image.SetSize(w, h);
}

inline bool SameBitmap(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

// A transition window as created at start, on a screen of the given size.
inline std::unique_ptr<TFotoOverloopForm> MakeTransitionWindow(int32_t w = 1024, int32_t h = 768) {
  auto form = std::make_unique<TFotoOverloopForm>();
  form->FormCreate();
  form->ScreenWidth = w;
  form->ScreenHeight = h;
  return form;
}
