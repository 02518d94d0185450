// Colours as the settings file stores them: 0x00BBGGRR, red in the lowest byte.
// Bitmaps hold pixels as 0xFFRRGGBB (QImage::Format_RGB32), so conversion happens
// once, where a colour becomes a pixel.
#pragma once
#include <cstdint>

using TColor = uint32_t;
using TPixel = uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clWindowText = clBlack;

constexpr TPixel ColorToPixel(TColor c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr TColor PixelToColor(TPixel p) {
  return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}
