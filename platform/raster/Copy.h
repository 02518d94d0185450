// The rectangle copy every picture and frame goes through.
//
// CopyRect(dst, d, src, s) maps the source's columns onto the destination's in
// the order in which each rectangle runs from its Left to its Right (rows from
// Top to Bottom). Per axis, an edge pair (a, b) has n = |b - a| cells; cell k
// (k = 0 .. n-1) is column a + k when a < b and a - 1 - k when a > b.
// Destination cell i takes source cell floor((2i + 1) * ns / (2 nd)), in exact
// integer arithmetic: equal sizes copy cell for cell, differing sizes stretch
// by nearest pixel sampled at pixel centres, and opposite running directions
// mirror. Destination pixels outside dst are clipped; destination pixels whose
// source pixel lies outside src are left unchanged. Equal edges cover nothing.
// No rectangle, however large, reversed or far outside, reads or writes out of
// bounds or overflows.
//
// Returns the destination area actually written (normalised, clipped), empty
// when nothing was written, so a caller can mark it as changed.
#pragma once
#include <cstddef>

#include "Bitmap.h"
#include "Rect.h"

TRect CopyRect(TBitmap& dst, const TRect& d, const TBitmap& src, const TRect& s);

// Stretched and mirrored copies that write at least this many bytes bypass
// the caches; the tests lower it to check that path on small bitmaps.
size_t CopyStreamThreshold();
void SetCopyStreamThreshold(size_t bytes);

// Stretched and mirrored copies that write at least this many pixels go in
// bands on a few threads; 0 bands the smallest (the tests), SIZE_MAX never
// (the bench, which times one thread).
size_t CopyBandThreshold();
void SetCopyBandThreshold(size_t pixels);

// Fills the normalised, clipped rectangle; returns the area filled.
TRect FillRect(TBitmap& dst, const TRect& r, TPixel p);

// Normalises edges (min, max) and clips to 0..w, 0..h.
TRect ClipRect(const TRect& r, int32_t w, int32_t h);
