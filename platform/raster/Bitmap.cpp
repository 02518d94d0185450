// TBitmap: a block of 32-bit pixels that keeps its storage when it shrinks,
// so a show that loads picture after picture reuses one allocation. Sizes are
// checked before anything changes: a refused size leaves the bitmap as it was.
#include "Bitmap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/os/Errors.h"
#include "platform/raster/Bands.h"

namespace {

// Picture-sized storage goes on huge pages where the system allows it: the
// first write to a fresh 24 MP bitmap otherwise takes some 23 000 page faults,
// which cost more than half again of the time to decode a picture into it.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kLargeFrom = 2 * kHugePage / sizeof(TPixel);  // pixels

// Fresh large storage is faulted in by the band threads at once, a share
// each, without writing it. A first touch of fresh memory is the dearer part
// of a first write (in a virtual machine whose host has taken the pages back,
// some 1 ms a megabyte): one thread faulting in a 24 MP picture as it decodes
// it would keep the whole decode waiting on the band holding the most rows.
// Threads that are busy, or a system without the advice, leave the faults to
// the first write.
void FaultIn(void* p, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  if (!TBitmap::FaultInBands) return;
  const size_t bands = std::min(BandThreads(), bytes / kHugePage);
  if (bands < 2) return;
  // Each share is whole huge pages: a huge page is faulted in by one thread.
  const size_t pages = (bytes + kHugePage - 1) / kHugePage;
  char* const base = static_cast<char*>(p);
  RunInBands(bands, [&](size_t b) {
    const size_t from = pages * b / bands * kHugePage;
    const size_t to = std::min(bytes, pages * (b + 1) / bands * kHugePage);
    if (to > from) ::madvise(base + from, to - from, MADV_POPULATE_WRITE);
  });
#else
  (void)p;
  (void)bytes;
#endif
}

TPixel* Allocate(size_t pixels) {
  const size_t bytes = pixels * sizeof(TPixel);
  if (pixels < kLargeFrom) return static_cast<TPixel*>(std::malloc(bytes));
  const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (!p) return nullptr;
#ifdef MADV_HUGEPAGE
  ::madvise(p, rounded, MADV_HUGEPAGE);  // advice only; refused where not offered
#endif
  // Up to the last page the pixels use, not the rounding after it.
  FaultIn(p, bytes);
  return static_cast<TPixel*>(p);
}

size_t CheckedPixelCount(int32_t w, int32_t h) {
  if (w < 0 || h < 0 || int64_t{w} * int64_t{h} > TBitmap::MaxPixels) {
    throw EKorvani("Bitmap size " + std::to_string(w) + " x " + std::to_string(h) +
                   " is not valid");
  }
  return static_cast<size_t>(w) * static_cast<size_t>(h);
}

}  // namespace

bool TBitmap::FaultInBands = true;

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
  std::free(data_);
  data_ = std::exchange(other.data_, nullptr);
  capacity_ = std::exchange(other.capacity_, 0);
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  return *this;
}

TBitmap::~TBitmap() { std::free(data_); }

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
// caller defines all pixels afterwards. The old storage goes first, so old
// and new never take memory at once; when the new cannot be had the bitmap
// is left empty.
void TBitmap::Reserve(size_t pixels) {
  if (pixels <= capacity_) return;
  std::free(std::exchange(data_, nullptr));
  capacity_ = 0;
  width_ = 0;
  height_ = 0;
  data_ = Allocate(pixels);
  if (!data_) throw EKorvani("Out of memory");
  capacity_ = pixels;
}
