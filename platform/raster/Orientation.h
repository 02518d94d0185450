// The orientation a photo carries (the Exif numbers 1 to 8) and turning a
// decoded picture upright by it. A camera stores its rows as the sensor read
// them and says in the tag how they are to be shown; the show turns them
// after decoding and before mirroring.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Bitmap.h"

enum class TOrientation : uint8_t {
  Normal = 1,
  MirrorHorizontal = 2,
  Rotate180 = 3,
  MirrorVertical = 4,
  Transpose = 5,   // mirrored along the top-left to bottom-right diagonal
  Rotate90 = 6,    // to be turned a quarter clockwise
  Transverse = 7,  // mirrored along the other diagonal
  Rotate270 = 8,   // to be turned a quarter anticlockwise
};

// Whether the upright picture has width and height swapped.
constexpr bool SwapsSides(TOrientation o) { return static_cast<int>(o) >= 5; }

// The orientation of an Exif block: the TIFF structure, with or without the
// "Exif\0\0" that JPEG and WebP put before it. Normal when it has none or
// cannot be read; a damaged tag never stops a picture from showing.
TOrientation ExifOrientation(const uint8_t* data, size_t size);
// The Exif block of a JPEG file's APP1 segment, found by walking the segments
// before the first scan; nullptr when there is none.
const uint8_t* FindJpegExif(const uint8_t* data, size_t size, size_t* exifSize);

// Turns `picture` upright. Flips happen in place; quarter turns write into
// `spare`'s storage and swap the two, so `spare` then holds the storage the
// picture had.
void OrientPicture(TBitmap& picture, TOrientation o, TBitmap& spare);
// Where the pixel (x, y) of the upright picture comes from in the stored one,
// of size w x h. The definition OrientPicture follows, for the tests.
void OrientedSource(TOrientation o, int32_t w, int32_t h, int32_t x, int32_t y, int32_t* sx,
                    int32_t* sy);
