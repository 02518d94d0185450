// The bitmap loader: reads a .bmp file into a 32-bit bitmap. Anything it
// cannot read raises EKorvani("Bitmap image is not valid").
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "Bitmap.h"

void ReadBmpFile(const std::string& fileName, TBitmap& out);
void ReadBmpMemory(const uint8_t* data, size_t size, TBitmap& out);
