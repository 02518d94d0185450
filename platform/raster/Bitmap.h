// A 32-bit bitmap: Width x Height pixels of 0xFFRRGGBB, rows contiguous and top
// down, so a row is Width pixels and Qt can show the memory without conversion.
// Storage is kept when a bitmap shrinks or is resized to an equal or smaller
// pixel count, so a show that loads picture after picture does not fault in
// fresh pages for each one. Large storage is put on huge pages and faulted in
// at once on a few threads, unless its first writes are to bring it in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Color.h"

// How fresh large storage is first touched: faulted in at once (Ahead), or
// page by page as the rows are written (AsWritten), for a picture whose file
// has not been found able to fill it.
enum class TFirstTouch { Ahead, AsWritten };

class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int32_t w, int32_t h, TPixel fill = ColorToPixel(clWhite));
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(TBitmap&& other) noexcept;
  ~TBitmap();

  // Gives a storage block to the bitmap when it lets the block go.
  using TRelease = void (*)(TPixel* storage);
  // An empty bitmap over storage that another part of the program made (a
  // window's memory shared with the display), for up to `capacity` pixels:
  // sizes within it use it, and `release` gives it back when the bitmap
  // grows beyond it or goes.
  static TBitmap Adopting(TPixel* storage, size_t capacity, TRelease release);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  // Pixels the storage holds without growing.
  size_t Capacity() const { return capacity_; }

  // Resizes and fills every pixel. Throws EKorvani on sizes that are negative
  // or beyond MaxPixels.
  void SetSize(int32_t w, int32_t h, TPixel fill = ColorToPixel(clWhite));
  // Resizes without defining the pixels (a decoder fills them all at once).
  void SetSizeUninitialized(int32_t w, int32_t h, TFirstTouch touch = TFirstTouch::Ahead);
  void Fill(TPixel p);

  TPixel* Scanline(int32_t y) {
    return data_ + static_cast<size_t>(y) * static_cast<size_t>(width_);
  }
  const TPixel* Scanline(int32_t y) const {
    return data_ + static_cast<size_t>(y) * static_cast<size_t>(width_);
  }
  TPixel* Bits() { return data_; }
  const TPixel* Bits() const { return data_; }
  TPixel Pixel(int32_t x, int32_t y) const { return Scanline(y)[x]; }
  void SetPixel(int32_t x, int32_t y, TPixel p) { Scanline(y)[x] = p; }

  // The largest picture the show holds: 2^28 pixels (1 GiB of pixels).
  static constexpr int64_t MaxPixels = int64_t{1} << 28;
  // Fresh large storage is faulted in on the band threads when it is
  // allocated (see Bands.h); off, the first write faults it in.
  static bool FaultInBands;

 private:
  void Reserve(size_t pixels, TFirstTouch touch = TFirstTouch::Ahead);
  void Release();
  TPixel* data_ = nullptr;
  TRelease release_ = nullptr;  // null: storage of our own (FreeBlock)
  size_t capacity_ = 0;         // pixels
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// Faults in the pages of [p, p + bytes) on the band threads at once, leaving
// what they hold as it was. False, with nothing done, when the threads are
// busy, the range is under two huge pages or FaultInBands is off: the first
// writes fault it in.
bool FaultIn(void* p, size_t bytes);
// Makes `count` blocks of storage for bitmaps of just `pixels` pixels now,
// faulted in (on the band threads, or when they are busy on the calling
// one), for the next bitmaps of that size to take; blocks of that size made
// before and not yet taken count. Under 1 M pixels, or with FaultInBands
// off, nothing.
void KeepStorageFor(size_t pixels, int count);
