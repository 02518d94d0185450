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

constexpr uint8_t RedOf(TColor c) { return static_cast<uint8_t>(c & 0xFFu); }
constexpr uint8_t GreenOf(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFFu); }
constexpr uint8_t BlueOf(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFFu); }
constexpr TColor ColorOf(uint8_t red, uint8_t green, uint8_t blue) {
  return TColor{red} | (TColor{green} << 8) | (TColor{blue} << 16);
}

constexpr TPixel ColorToPixel(TColor c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr TColor PixelToColor(TPixel p) {
  return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}
