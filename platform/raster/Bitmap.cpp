// TBitmap: a block of 32-bit pixels that keeps its storage when it shrinks,
// so a show that loads picture after picture reuses one allocation. Sizes are
// checked before anything changes: a refused size leaves the bitmap as it was.
#include "Bitmap.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/PageMemory.h"
#include "platform/raster/Bands.h"

namespace {

// Picture-sized storage goes on huge pages where the system allows it: the
// first write to a fresh 24 MP bitmap otherwise takes some 23 000 page faults,
// which cost more than half again of the time to decode a picture into it.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kLargeFrom = 2 * kHugePage / sizeof(TPixel);  // pixels

// Storage made ahead of its need (KeepStorageFor): the next bitmaps of just
// that many pixels take it. One of the size being made waits for it: the
// making is nearly done, and fresh storage faulted in beside it would take
// longer. Never destroyed, so blocks not taken by the end stay reachable.
struct TKept {
  std::mutex Mutex;
  std::condition_variable Made;
  std::vector<std::pair<size_t, TPixel*>> Blocks;
  size_t Making = 0;  // the size KeepStorageFor is making, 0 when none
};

TKept& Kept() {
  static TKept* kept = new TKept();
  return *kept;
}

TPixel* TakeKept(size_t pixels) {
  TKept& k = Kept();
  std::unique_lock lock(k.Mutex);
  k.Made.wait(lock, [&] { return k.Making != pixels; });
  for (auto it = k.Blocks.begin(); it != k.Blocks.end(); ++it) {
    if (it->first != pixels) continue;
    TPixel* p = it->second;
    k.Blocks.erase(it);
    return p;
  }
  return nullptr;
}

TPixel* AllocateFresh(size_t pixels, bool faultIn) {
  const size_t bytes = pixels * sizeof(TPixel);
  if (pixels < kLargeFrom) return static_cast<TPixel*>(AllocateBlock(bytes, alignof(TPixel)));
  const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = AllocateBlock(rounded, kHugePage);
  if (!p) return nullptr;
  AdviseHugePages(p, rounded);
  // Up to the last page the pixels use, not the rounding after it.
  if (faultIn) FaultIn(p, bytes);
  return static_cast<TPixel*>(p);
}

TPixel* Allocate(size_t pixels, TFirstTouch touch) {
  if (pixels >= kLargeFrom)
    if (TPixel* kept = TakeKept(pixels)) return kept;
  return AllocateFresh(pixels, touch == TFirstTouch::Ahead);
}

size_t CheckedPixelCount(int32_t w, int32_t h) {
  if (w < 0 || h < 0 || int64_t{w} * int64_t{h} > TBitmap::MaxPixels) {
    throw EKorvani("Bitmap size " + std::to_string(w) + " x " + std::to_string(h) +
                   " is not valid");
  }
  return static_cast<size_t>(w) * static_cast<size_t>(h);
}

}  // namespace

// Fresh large storage is faulted in by the band threads at once, a share
// each. A first touch of fresh memory is the dearer part of a first write (in
// a virtual machine whose host has taken the pages back, some 1 ms a
// megabyte): one thread faulting in a 24 MP picture as it decodes it would
// keep the whole decode waiting on the band holding the most rows. Threads
// that are busy, or a system without the advice, leave the faults to the
// first write.
bool FaultIn(void* p, size_t bytes) {
  if (!TBitmap::FaultInBands) return false;
  const size_t bands = std::min(BandThreads(), bytes / kHugePage);
  if (bands < 2) return false;
  // Each share is whole huge pages from p: of storage on huge pages, each
  // is faulted in by one thread.
  const size_t pages = (bytes + kHugePage - 1) / kHugePage;
  char* const base = static_cast<char*>(p);
  return RunInBands(bands, [&](size_t b) {
    const size_t from = pages * b / bands * kHugePage;
    const size_t to = std::min(bytes, pages * (b + 1) / bands * kHugePage);
    if (to > from) FaultInPages(base + from, to - from);
  });
}

void KeepStorageFor(size_t pixels, int count) {
  if (pixels < kLargeFrom || !TBitmap::FaultInBands || count <= 0) return;
  TKept& k = Kept();
  {
    std::lock_guard lock(k.Mutex);
    if (k.Making != 0) return;  // one making at a time
    // Those kept already count (made before the toolkit loaded).
    for (const auto& [size, block] : k.Blocks)
      if (size == pixels) --count;
    if (count <= 0) return;
    k.Making = pixels;
  }
  std::vector<TPixel*> blocks;
  for (int i = 0; i < count; ++i)
    if (TPixel* p = AllocateFresh(pixels, false)) blocks.push_back(p);
  // All the blocks' huge pages in one round.
  const size_t bytes = pixels * sizeof(TPixel);
  const size_t perBlock = (bytes + kHugePage - 1) / kHugePage;
  const size_t pages = perBlock * blocks.size();
  const auto faultIn = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      const size_t at = i % perBlock * kHugePage;
      FaultInPages(reinterpret_cast<char*>(blocks[i / perBlock]) + at,
                   std::min(kHugePage, bytes - at));
    }
  };
  // A huge page at a time on this thread while the band threads are busy,
  // the rest on them once they are free.
  for (size_t i = 0; i < pages; ++i) {
    const size_t left = pages - i, bands = std::min(BandThreads(), left);
    if (bands >= 2 && RunInBands(bands, [&](size_t b) {
          faultIn(i + left * b / bands, i + left * (b + 1) / bands);
        }))
      break;
    faultIn(i, i + 1);
  }
  {
    std::lock_guard lock(k.Mutex);
    for (TPixel* p : blocks) k.Blocks.emplace_back(pixels, p);
    k.Making = 0;
  }
  k.Made.notify_all();
}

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

TBitmap TBitmap::Adopting(TPixel* storage, size_t capacity, TRelease release) {
  TBitmap b;
  b.data_ = storage;
  b.release_ = release;
  b.capacity_ = capacity;
  return b;
}

void TBitmap::Release() {
  TPixel* p = std::exchange(data_, nullptr);
  if (TRelease r = std::exchange(release_, nullptr))
    r(p);
  else
    FreeBlock(p);
}

TBitmap::TBitmap(TBitmap&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      release_(std::exchange(other.release_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  if (this == &other) return *this;
  Release();
  data_ = std::exchange(other.data_, nullptr);
  release_ = std::exchange(other.release_, nullptr);
  capacity_ = std::exchange(other.capacity_, 0);
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  return *this;
}

TBitmap::~TBitmap() { Release(); }

void TBitmap::SetSize(int32_t w, int32_t h, TPixel fill) {
  SetSizeUninitialized(w, h);
  Fill(fill);
}

void TBitmap::SetSizeUninitialized(int32_t w, int32_t h, TFirstTouch touch) {
  Reserve(CheckedPixelCount(w, h), touch);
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
void TBitmap::Reserve(size_t pixels, TFirstTouch touch) {
  if (pixels <= capacity_) return;
  Release();
  capacity_ = 0;
  width_ = 0;
  height_ = 0;
  data_ = Allocate(pixels, touch);
  if (!data_) throw EKorvani("Out of memory");
  capacity_ = pixels;
}
