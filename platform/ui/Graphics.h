// Drawing surfaces as the program sees them: TCanvas over a bitmap, TPicture
// holding one of the graphics of platform/raster/Graphic.h, and TImage.
//
// Rules the program relies on:
// - A TImage whose picture is empty creates, at the next use of its canvas, a
//   fresh white bitmap of the component's Width x Height.
// - A TImage with AutoSize on takes the size of every picture assigned or
//   loaded into it.
// - Only a picture that holds a bitmap has a canvas and can be the source of a
//   copy; any other graphic raises "Can only modify an image if it contains a
//   bitmap".
// - TPicture::LoadFromFile picks the loader by extension: ".bmp" the bitmap
//   loader, ".jpg"/".jpeg" a TJPEGImage, ".ico"/".emf"/".wmf" a graphic without
//   bitmap; any other extension raises "Unknown picture file extension (.x)".
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/raster/Bitmap.h"
#include "platform/raster/Color.h"
#include "platform/raster/Graphic.h"
#include "platform/raster/Rect.h"

struct TBrush {
  TColor Color = clWhite;
};

struct TFont {
  std::string Name = "MS Sans Serif";
  int Size = 8;    // points; used when Height is 0
  int Height = 0;  // pixels, when not 0
  TColor Color = clWindowText;
  bool Bold = false;
};

// The font's height in pixels of the design: Height, else Size in points at
// 96 dots per inch, rounded as the system does (8 points are 11 pixels).
int32_t FontPixelHeight(const TFont& f);

// Where a canvas draws: the owner supplies the bitmap and hears of changes.
class TCanvasOwner {
 public:
  virtual TBitmap& CanvasBitmap() = 0;
  virtual void CanvasChanged(const TRect& /*area*/) {}

 protected:
  ~TCanvasOwner() = default;
};

class TCanvas {
 public:
  explicit TCanvas(TCanvasOwner& owner) : owner_(owner) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TBrush Brush;
  TFont Font;

  // The copy rules are those of platform/raster/Copy.h.
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& src);
  // CopyRect, except that with smooth a stretch of the whole source onto an
  // unreversed rectangle is filtered (platform/raster/SmoothScale.h).
  void ScaleRect(const TRect& dest, TCanvas& source, const TRect& src, bool smooth);
  void FillRect(const TRect& r);
  void Draw(int32_t x, int32_t y, TGraphic& graphic);
  // The text in Font on an opaque box of Brush.Color, top-left at (x, y).
  void TextOut(int32_t x, int32_t y, const std::string& text);

  TBitmap& Bitmap() { return owner_.CanvasBitmap(); }

 private:
  TCanvasOwner& owner_;
};

class TPicture {
 public:
  TPicture() = default;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // Loads by extension (see above); on failure the picture is unchanged.
  // A bitmap file is decoded beside the picture it replaces; for a large
  // picture the storage of the bitmap given up is kept as a spare for the
  // next load, so a show of large bitmap files reuses two blocks of memory
  // instead of taking fresh pages for every picture. Clear and Assign of
  // another graphic free the spare.
  void LoadFromFile(const std::string& fileName);
  // Loads through `load` (the show's loader, LoadShowPicture), which gets the
  // picture's bitmap, an empty one when the picture holds none, and the spare.
  // The owner hears of the change when the picture changed: after a load, or
  // after one that gave the old picture up before it failed (EPictureGivenUp).
  // The spare is kept only where it can serve the next picture of this size.
  void LoadWith(const std::function<void(TBitmap& picture, TBitmap& spare)>& load);
  // A copy of the other picture's graphic (nothing when it is empty). A
  // bitmap copy takes the other picture's spare when that holds it, so a copy
  // (MirrorPicture's) costs no memory beyond what the show already holds.
  void Assign(const TPicture& other);
  void Assign(std::unique_ptr<TGraphic> graphic);
  void Clear();
  // Clear(), then the graphic drawn at (0, 0) on a fresh bitmap of its size,
  // as the canvas of a cleared TImage of that size gives it; see
  // TImage::ClearAndDraw. The spare is kept.
  void ClearAndDraw(TGraphic& graphic);

  bool Empty() const { return !graphic_; }
  TGraphic* Graphic() const { return graphic_.get(); }
  TBitmap* Bitmap() const { return graphic_ ? graphic_->Bitmap() : nullptr; }
  int32_t Width() const { return graphic_ ? graphic_->Width() : 0; }
  int32_t Height() const { return graphic_ ? graphic_->Height() : 0; }

  // Heard by the owning TImage (AutoSize).
  std::function<void()> OnChange;

 private:
  void Changed();
  // Clear(), handing out the storage of the bitmap for a new bitmap of
  // `pixels` pixels; an empty bitmap when it does not suit.
  TBitmap ClearKeepingStorage(uint64_t pixels);
  std::unique_ptr<TGraphic> graphic_;
  // Taken by Assign(const TPicture&) of another picture, hence mutable.
  mutable TBitmap spare_;
};

class TImage : public TCanvasOwner {
 public:
  TImage();
  TImage(const TImage&) = delete;
  TImage& operator=(const TImage&) = delete;
  virtual ~TImage() = default;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  void SetWidth(int32_t w) { width_ = w; }
  void SetHeight(int32_t h) { height_ = h; }
  void SetSize(int32_t w, int32_t h) {
    width_ = w;
    height_ = h;
  }
  TRect ClientRect() const { return TRect{0, 0, width_, height_}; }

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  bool Visible = true;
  int Tag = 0;

  TPicture Picture;
  // Creates a white bitmap of the component size when the picture is empty;
  // raises "Can only modify an image if it contains a bitmap" otherwise.
  TCanvas& Canvas();
  // Picture.Clear(), SetSize to the graphic's size and Canvas().Draw(0, 0,
  // graphic) in one: the same picture, size and failures, but the new bitmap
  // takes over the old one's storage where that holds it, and each pixel is
  // written once, not cleared to white first.
  // The graphic must not be this picture's own.
  void ClearAndDraw(TGraphic& graphic);

  TBitmap& CanvasBitmap() override;

 private:
  // A new graphic brings a fresh drawing surface: the canvas's brush and font
  // return to their defaults, and AutoSize takes the picture's size.
  void PictureChanged();
  void FitToPicture();
  int32_t width_ = 105;
  int32_t height_ = 105;
  bool autoSize_ = false;
  TCanvas canvas_{*this};
};

// (x, y, x + w, y + h) clipped to the bitmap, computed without overflow: the
// area a drawing of that size at (x, y) changes.
TRect ClippedBox(int32_t x, int32_t y, int64_t w, int64_t h, const TBitmap& b);

// The message of a copy from or onto a picture without bitmap.
inline constexpr const char* kNoBitmapMessage = "Can only modify an image if it contains a bitmap";
