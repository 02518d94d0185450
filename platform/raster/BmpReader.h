// The bitmap loader: reads a .bmp file into a 32-bit bitmap. Anything it
// cannot read raises EKorvani("Bitmap image is not valid"); one over the pixel
// cap says so after those words, with its size and the limit.
//
// Kinds read: core (12-byte), info (40), V2/V3 (52/56), V4 (108) and V5 (124)
// headers; 1, 4, 8, 16, 24 and 32 bits per pixel; palettes; BI_RGB,
// BI_BITFIELDS, BI_ALPHABITFIELDS, BI_RLE8 and BI_RLE4; bottom-up and top-down
// rows. Alpha is never shown: every pixel comes out opaque. Pixels that an RLE
// picture skips (delta moves, early end of line or of bitmap) are black; an
// RLE stream may end without its end-of-bitmap code, and may run top-down.
// On failure `out` is left as it was.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/FileRead.h"
#include "platform/raster/Bitmap.h"

inline constexpr const char* kBmpInvalidMessage = "Bitmap image is not valid";
// `storage` lends its memory to the picture where it can hold it (a show
// passes the bitmap an earlier load gave up, whose pages it already has);
// `readStorage`, when given, holds the rows on their way (the show's loader
// lends the storage it keeps for file reads: a chunk freed at every load
// would be handed back to the system and faulted in again at the next).
void ReadBmpFile(const std::string& fileName, TBitmap& out, TBitmap storage = TBitmap(),
                 std::vector<uint8_t>* readStorage = nullptr);
void ReadBmpMemory(const uint8_t* data, size_t size, TBitmap& out);
