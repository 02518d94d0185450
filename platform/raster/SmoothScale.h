// The filtered scale of the show's smooth scaling, beside the nearest-pixel
// stretch of CopyRect.
//
// SmoothScale(dst, d, src) scales the whole of src onto the rectangle d of
// dst (edges taken in order, so it never mirrors; pixels outside dst are
// clipped). Each axis is filtered on its own with a triangle (tent) filter:
// destination cell i, centred at (i + 0.5) ns / nd in source cells, takes
// every source cell j whose centre lies within the filter's reach, weighted
// 1 - |j + 0.5 - centre| / reach and normalised to 1; the reach is one cell
// when enlarging (which makes it bilinear) and ns / nd cells when reducing
// (an average of the cells each destination cell covers, tapering at its
// edges, so fine detail blends instead of aliasing). Cells beyond the
// source's edges are left out and the rest renormalised.
//
// It works on the stored (gamma-encoded) values, as photo viewers and image
// tools do by default: in linear light fine dark detail would keep a little
// more of its brightness, at the cost of two conversions per tap, and
// pictures would no longer match what people compare them with.
//
// Weights are 14-bit integers and the pass between the axes keeps 7 bits
// below the 8-bit value, so a result is within one step of the exact filter,
// and every fast path (SSE2, NEON, bands on the kept threads) gives the very
// pixels of the plain C++ one.
#pragma once
#include <cstddef>

#include "Bitmap.h"
#include "Rect.h"

// Returns the destination area written (normalised, clipped).
TRect SmoothScale(TBitmap& dst, const TRect& d, const TBitmap& src);
// The same with the plain C++ bodies on one thread: the reference the fast
// paths are held to.
TRect SmoothScalePlain(TBitmap& dst, const TRect& d, const TBitmap& src);

// Scales that write at least this many pixels go in bands on a few threads;
// 0 bands the smallest (the tests), SIZE_MAX never (the bench's one thread).
size_t SmoothScaleBandThreshold();
void SetSmoothScaleBandThreshold(size_t pixels);
