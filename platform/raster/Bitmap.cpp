// TBitmap: a block of 32-bit pixels that keeps its storage when it shrinks,
// so a show that loads picture after picture reuses one allocation. Sizes are
// checked before anything changes: a refused size leaves the bitmap as it was.
#include "Bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "platform/os/Errors.h"

namespace {

size_t CheckedPixelCount(int32_t w, int32_t h) {
  if (w < 0 || h < 0 || int64_t{w} * int64_t{h} > TBitmap::MaxPixels) {
    throw EKorvani("Bitmap size " + std::to_string(w) + " x " + std::to_string(h) +
                   " is not valid");
  }
  return static_cast<size_t>(w) * static_cast<size_t>(h);
}

}  // namespace

TBitmap::TBitmap(int32_t w, int32_t h, TPixel fill) { SetSize(w, h, fill); }

TBitmap::TBitmap(const TBitmap& other) {
  const size_t n = static_cast<size_t>(other.width_) * static_cast<size_t>(other.height_);
  Reserve(n);
  if (n > 0) std::memcpy(data_, other.data_, n * sizeof(TPixel));
  width_ = other.width_;
  height_ = other.height_;
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this == &other) return *this;
  const size_t n = static_cast<size_t>(other.width_) * static_cast<size_t>(other.height_);
  Reserve(n);
  if (n > 0) std::memcpy(data_, other.data_, n * sizeof(TPixel));
  width_ = other.width_;
  height_ = other.height_;
  return *this;
}

TBitmap::TBitmap(TBitmap&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  if (this == &other) return *this;
  delete[] data_;
  data_ = std::exchange(other.data_, nullptr);
  capacity_ = std::exchange(other.capacity_, 0);
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  return *this;
}

TBitmap::~TBitmap() { delete[] data_; }

void TBitmap::SetSize(int32_t w, int32_t h, TPixel fill) {
  SetSizeUninitialized(w, h);
  Fill(fill);
}

void TBitmap::SetSizeUninitialized(int32_t w, int32_t h) {
  Reserve(CheckedPixelCount(w, h));
  width_ = w;
  height_ = h;
}

void TBitmap::Fill(TPixel p) {
  const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  std::fill_n(data_, n, p);
}

// Grows the storage when needed; the old pixels are not kept, since every
// caller defines all pixels afterwards.
void TBitmap::Reserve(size_t pixels) {
  if (pixels <= capacity_) return;
  TPixel* fresh = new (std::nothrow) TPixel[pixels];
  if (!fresh) throw EKorvani("Out of memory");
  delete[] data_;
  data_ = fresh;
  capacity_ = pixels;
}
