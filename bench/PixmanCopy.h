// The reference raster copy: a rectangle copy with the canvas's mapping
// (stretch by nearest pixel, mirror where the rectangles run opposite ways)
// done by pixman, the raster library the X server and cairo draw with.
#pragma once
#include <pixman.h>

#include "platform/raster/Bitmap.h"
#include "platform/raster/Rect.h"

// A pixman image over a bitmap's own pixels (no copy); free with
// pixman_image_unref before the bitmap goes.
pixman_image_t* PixmanOver(TBitmap& bitmap);

// Copies src's rectangle s onto dst's rectangle d, nearest filter.
void PixmanCopy(pixman_image_t* dst, const TRect& d, pixman_image_t* src, const TRect& s);
