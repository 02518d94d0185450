// The rectangles one frame of a wipe effect (1-4, 7-18, 25-28) copies, as a
// pure function of the screen size and the progress before and after the
// frame's step. Nothing here draws or clamps: edges may come out reversed or
// beyond the screen, and the copy rules of platform/raster/Copy.h say what
// such a copy does. Every rectangle is copied onto itself; the last one of a
// frame is left to the painter's common copy. The frame's progress is the
// TFrameProgress of the other effects' geometry.
#pragma once
#include <array>
#include <cstdint>

#include "platform/raster/Rect.h"
#include "transition/EffectGeometry.h"

struct TWipeFrame {
  std::array<TRect, 4> Rects{};
  int Count = 0;  // 0 for a number that is not a wipe
};

constexpr TWipeFrame WipeRects(uint16_t effect, const TFrameProgress& f) {
  const int32_t W = f.W, H = f.H, X = f.X, Y = f.Y, PX = f.PX, PY = f.PY;
  const auto h = effect_geometry::Half;
  switch (effect) {
    case 1:
      return {{{{PX, 0, X, Y}, {0, PY, X, Y}}}, 2};
    case 2:
      return {{{{W - X, 0, W - PX, Y}, {W - X, PY, W, Y}}}, 2};
    case 3:
      return {{{{W - X, H - Y, W - PX, H}, {W - X, H - Y, W, H - PY}}}, 2};
    case 4:
      return {{{{PX, H - Y, X, H}, {0, H - Y, X, H - PY}}}, 2};
    case 7:
      return {{{{PX, 0, X, H}}}, 1};
    case 8:
      return {{{{W - X, 0, W - PX, H}}}, 1};
    case 9:
      return {{{{0, H - Y, W, H - PY}}}, 1};
    case 10:
      return {{{{0, PY, W, Y}}}, 1};
    case 11:
      return {{{{h(W - X), h(H - Y), h(W + X), h(H - PY)},
                {h(W - X), h(H + PY), h(W + X), h(H + Y)},
                {h(W - X), h(H - Y), h(W - PX), h(H + Y)},
                {h(W + PX), h(H - Y), h(W + X), h(H + Y)}}},
              4};
    case 12:
      return {{{{0, h(PY), W, h(Y)},
                {0, H - h(Y), W, H - h(PY)},
                {h(PX), 0, h(X), H},
                {W - h(X), 0, W - h(PX), H}}},
              4};
    case 13:
      return {{{{h(W - X), 0, h(W - PX), H}, {h(W + PX), 0, h(W + X), H}}}, 2};
    case 14:
      return {{{{0, h(H - Y), W, h(H - PY)}, {0, h(H + PY), W, h(H + Y)}}}, 2};
    case 15:
      return {{{{0, h(PY), W, h(Y)}, {0, H - h(Y), W, H - h(PY)}}}, 2};
    case 16:
      return {{{{h(PX), 0, h(X), H}, {W - h(X), 0, W - h(PX), H}}}, 2};
    case 17:
      return {{{{0, h(PY), W, h(Y)}, {0, h(H + PY), W, h(H + Y)}}}, 2};
    case 18:
      return {{{{h(PX), 0, h(X), H}, {h(W + PX), 0, h(W + X), H}}}, 2};
    // Triangles: the whole current rectangle each frame; reversed edges in
    // the first half of the transition build the stepped point.
    case 25:
      return {{{{W - X, H - Y, X, H}}}, 1};
    case 26:
      return {{{{W - X, H - Y, W, Y}}}, 1};
    case 27:
      return {{{{W - X, 0, X, Y}}}, 1};
    case 28:
      return {{{{0, H - Y, X, Y}}}, 1};
    default:
      return {};
  }
}
