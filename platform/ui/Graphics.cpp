// The canvas, TPicture and TImage. Pixels go through the raster copy and
// fill of platform/raster/Copy.h; only the text is the backend's to draw
// (TCanvas::TextOut, in its CanvasText.cpp).
#include "platform/ui/Graphics.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/Runtime.h"
#include "platform/raster/BmpReader.h"
#include "platform/raster/Copy.h"
#include "platform/raster/CopyChanged.h"
#include "platform/raster/JpegDecoder.h"
#include "platform/raster/PictureKind.h"
#include "platform/raster/PictureLoader.h"
#include "platform/raster/SmoothScale.h"

TRect ClippedBox(int32_t x, int32_t y, int64_t w, int64_t h, const TBitmap& b) {
  auto clampEdge = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  return ClipRect(TRect{x, y, clampEdge(int64_t{x} + w), clampEdge(int64_t{y} + h)}, b.Width(),
                  b.Height());
}

int32_t FontPixelHeight(const TFont& f) {
  const int32_t pixels = f.Height != 0 ? std::abs(f.Height) : (f.Size * 96 + 36) / 72;
  return std::max(pixels, 1);
}

namespace {
bool IsEmpty(const TRect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; }
}  // namespace

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& src) {
  TBitmap& d = Bitmap();
  const TBitmap& s = source.Bitmap();
  // A large copy one to one writes, and sends to the screen, only what
  // differs: the last frame of a transition copies the whole screen, which
  // the frames before it have mostly brought already. Small copies (the
  // many squares of a windmill) cost more to compare than to send.
  constexpr int64_t kComparedFrom = 1 << 16;  // pixels
  if ((int64_t{dest.Right} - dest.Left) * (int64_t{dest.Bottom} - dest.Top) >= kComparedFrom) {
    thread_local std::vector<TRect> changed;
    changed.clear();
    if (CopyChanged(d, dest, s, src, changed)) {
      for (const TRect& r : changed) owner_.CanvasChanged(r);
      return;
    }
  }
  const TRect written = ::CopyRect(d, dest, s, src);
  if (!IsEmpty(written)) owner_.CanvasChanged(written);
}

void TCanvas::ScaleRect(const TRect& dest, TCanvas& source, const TRect& src, bool smooth) {
  const TBitmap& s = source.Bitmap();
  const bool filtered = smooth && src == TRect{0, 0, s.Width(), s.Height()} &&
                        dest.Left < dest.Right && dest.Top < dest.Bottom &&
                        (int64_t{dest.Right} - dest.Left != s.Width() ||
                         int64_t{dest.Bottom} - dest.Top != s.Height());
  if (!filtered) return CopyRect(dest, source, src);
  const TRect written = SmoothScale(Bitmap(), dest, s);
  if (!IsEmpty(written)) owner_.CanvasChanged(written);
}

void TCanvas::FillRect(const TRect& r) {
  const TRect filled = ::FillRect(Bitmap(), r, ColorToPixel(Brush.Color));
  if (!IsEmpty(filled)) owner_.CanvasChanged(filled);
}

void TCanvas::Draw(int32_t x, int32_t y, TGraphic& graphic) {
  TBitmap& b = Bitmap();
  const TRect area = ClippedBox(x, y, graphic.Width(), graphic.Height(), b);
  try {
    graphic.DrawOn(b, x, y);
  } catch (...) {
    // A decoder that fails half way may have written part of the area.
    if (!IsEmpty(area)) owner_.CanvasChanged(area);
    throw;
  }
  if (!IsEmpty(area)) owner_.CanvasChanged(area);
}

namespace {
// Storage up to this size is reused for any smaller picture; larger storage
// only for a picture of at least half its size, so one huge picture does not
// hold its memory for the rest of a show.
constexpr uint64_t kAlwaysReusedPixels = uint64_t{1} << 26;  // 256 MB

bool Suits(const TBitmap& storage, uint64_t pixels) {
  const uint64_t c = storage.Capacity();
  return c > 0 && c >= pixels && (c <= kAlwaysReusedPixels || c / 2 <= pixels);
}

// Only storage of 32 MB and more is kept as a spare: fresh pages for that
// much cost tens of milliseconds a load, for less little.
constexpr uint64_t kSpareFromPixels = uint64_t{1} << 23;
}  // namespace

void TPicture::LoadFromFile(const std::string& fileName) {
  const TPictureKind kind = PictureKindOfName(fileName, TNameRule::Surface);
  // Each loader works on a graphic of its own, so a failure leaves this
  // picture as it was.
  std::unique_ptr<TGraphic> loaded;
  if (kind == TPictureKind::Bitmap) {
    TBitmap b;
    ReadBmpFile(fileName, b, std::move(spare_));
    const uint64_t pixels = uint64_t(b.Width()) * uint64_t(b.Height());
    TBitmap givenUp;
    if (TBitmap* old = Bitmap();
        old && old->Capacity() >= kSpareFromPixels && Suits(*old, pixels)) {
      givenUp = std::move(*old);
    }
    graphic_ = std::make_unique<TBitmapGraphic>(std::move(b));
    spare_ = std::move(givenUp);
    Changed();
    return;
  }
  if (kind == TPictureKind::Jpeg) {
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->LoadFromFile(fileName);
    loaded = std::move(jpeg);
  } else if (kind == TPictureKind::NoBitmap) {
    loaded = std::make_unique<TNoBitmapGraphic>();
  } else {
    throw EKorvani("Unknown picture file extension (." + std::string(ExtensionOf(fileName)) + ")");
  }
  Assign(std::move(loaded));
}

void TPicture::LoadWith(const std::function<void(TBitmap& picture, TBitmap& spare)>& load) {
  TBitmap own;
  TBitmap* current = Bitmap();
  const bool holdsBitmap = current != nullptr;
  if (!holdsBitmap) current = &own;
  auto installed = [&] {
    if (!holdsBitmap) graphic_ = std::make_unique<TBitmapGraphic>(std::move(own));
    const TBitmap& b = *Bitmap();
    if (spare_.Capacity() < kSpareFromPixels ||
        !Suits(spare_, uint64_t(b.Width()) * uint64_t(b.Height())))
      spare_ = TBitmap();
    Changed();
  };
  try {
    load(*current, spare_);
  } catch (const EPictureGivenUp&) {
    installed();
    throw;
  }
  installed();
}

void TPicture::Assign(const TPicture& other) {
  const TBitmap* b = other.Bitmap();
  if (b && this != &other && Suits(other.spare_, uint64_t(b->Width()) * uint64_t(b->Height()))) {
    TBitmap copy = std::move(other.spare_);
    copy = *b;  // fits: no allocation
    Assign(std::make_unique<TBitmapGraphic>(std::move(copy)));
    return;
  }
  Assign(other.graphic_ ? other.graphic_->Clone() : nullptr);
}

void TPicture::Assign(std::unique_ptr<TGraphic> graphic) {
  spare_ = TBitmap();
  graphic_ = std::move(graphic);
  Changed();
}

void TPicture::Clear() {
  spare_ = TBitmap();
  graphic_.reset();
  Changed();
}

TBitmap TPicture::ClearKeepingStorage(uint64_t pixels) {
  TBitmap storage;
  if (TBitmap* b = Bitmap(); b && Suits(*b, pixels)) storage = std::move(*b);
  // The spare stays for the bitmap files of the show, unless it could not
  // serve pictures like this one.
  if (spare_.Capacity() < pixels || spare_.Capacity() > kAlwaysReusedPixels) spare_ = TBitmap();
  graphic_.reset();
  Changed();
  return storage;
}

void TPicture::ClearAndDraw(TGraphic& graphic) {
  const int32_t w = graphic.Width();
  const int32_t h = graphic.Height();
  TBitmap storage = ClearKeepingStorage(w > 0 && h > 0 ? uint64_t(w) * uint64_t(h) : 0);
  // A size no bitmap can have fails here, before the picture holds anything,
  // as a canvas on the cleared picture would.
  storage.SetSizeUninitialized(w, h);
  std::exception_ptr failure;
  try {
    graphic.DecodeInto(storage);
  } catch (...) {
    failure = std::current_exception();
  }
  // A graphic that fails half way leaves its area white, and the picture
  // holds that bitmap, as after a failed Draw on the fresh canvas.
  graphic_ = std::make_unique<TBitmapGraphic>(std::move(storage));
  Changed();
  if (failure) std::rethrow_exception(failure);
}

void TPicture::Changed() {
  if (OnChange) OnChange();
}

TImage::TImage() {
  Picture.OnChange = [this] { PictureChanged(); };
}

void TImage::SetAutoSize(bool on) {
  autoSize_ = on;
  FitToPicture();
}

void TImage::FitToPicture() {
  // An empty picture, or one of unknown size, leaves the size alone.
  if (autoSize_ && Picture.Width() > 0 && Picture.Height() > 0) {
    width_ = Picture.Width();
    height_ = Picture.Height();
  }
}

void TImage::PictureChanged() {
  canvas_.Brush = TBrush{};
  canvas_.Font = TFont{};
  FitToPicture();
}

void TImage::ClearAndDraw(TGraphic& graphic) {
  SetSize(graphic.Width(), graphic.Height());
  Picture.ClearAndDraw(graphic);
}

TCanvas& TImage::Canvas() {
  CanvasBitmap();
  return canvas_;
}

TBitmap& TImage::CanvasBitmap() {
  if (Picture.Empty()) Picture.Assign(std::make_unique<TBitmapGraphic>(TBitmap(width_, height_)));
  TBitmap* b = Picture.Bitmap();
  if (!b) throw EKorvani(kNoBitmapMessage);
  return *b;
}
