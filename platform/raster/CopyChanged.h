// A one-to-one copy that writes only what differs, for surfaces whose
// changed areas go to the screen: a frame that copies pixels the surface
// already holds (the last frame of a transition, copying the whole screen)
// then sends nothing for them.
#pragma once
#include <vector>

#include "Bitmap.h"
#include "Rect.h"

// For a copy of equal sizes whose rectangles both run left to right and top
// to bottom and lie wholly inside two different bitmaps: copies the rows of
// s that differ from those of d and appends to `changed` the area written,
// per run of such rows the columns from the first to the last that differ.
// Any other copy is not made: false, and `changed` as it was.
bool CopyChanged(TBitmap& dst, const TRect& d, const TBitmap& src, const TRect& s,
                 std::vector<TRect>& changed);
