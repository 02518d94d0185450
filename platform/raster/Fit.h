// Where a picture fitted to the screen with its aspect kept lands: the
// scale is the smaller of the two ratios, each side rounded to the nearest
// integer with halves to the even neighbour (std::nearbyint's default), the
// rest halved by integer division. Pure, for the composing and for the
// loads that hold a picture at the size it will be composed at.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Rect.h"

inline TRect FitPlacement(int32_t screenW, int32_t screenH, int32_t picW, int32_t picH) {
  const double scale =
      std::min(static_cast<double>(screenW) / picW, static_cast<double>(screenH) / picH);
  const auto w = static_cast<int32_t>(std::nearbyint(scale * picW));
  const auto h = static_cast<int32_t>(std::nearbyint(scale * picH));
  const int32_t left = (screenW - w) / 2;
  const int32_t top = (screenH - h) / 2;
  return TRect{left, top, left + w, top + h};
}
