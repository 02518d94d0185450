// Window surfaces in memory shared with the X server (MIT-SHM): a form's
// bitmap is what the server copies the window's pixels from, so no toolkit
// buffer stands beside it and each pixel sent is copied once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/raster/Bitmap.h"
#include "platform/raster/Rect.h"

// True when the toolkit runs on an X server that takes shared memory by
// descriptor and whose screen shows 32-bit pixels as the bitmap holds them.
bool XSharedSurfaces();
// An empty bitmap over fresh shared storage for w x h pixels; a plain empty
// bitmap when the storage cannot be had.
TBitmap XSharedSurface(int32_t w, int32_t h);
// Sends the rectangles (device pixels, within the surface) of `surface` to
// the window: from the shared storage when the surface is in it, else
// through the connection.
void XPutSurface(uint32_t window, const TBitmap& surface, const TRect* rects, size_t count);
// Fills the rectangles of the window with one colour.
void XFillWindow(uint32_t window, TPixel colour, const TRect* rects, size_t count);
