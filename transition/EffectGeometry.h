// The rectangles of one frame of the crumble, slide, zoom, Irish-cross and
// windmill effects, as free functions of the screen size and the progress.
// They draw nothing: the effect methods of TFotoOverloopForm apply them, and
// the tests check them against worked numbers directly. Edges may come out
// reversed or beyond the screen; the copy rules of platform/raster/Copy.h say
// what such a copy does, so nothing here clamps.
#pragma once
#include <array>
#include <cstdint>

#include "platform/raster/Rect.h"

// The screen size and the progress of one frame: X and Y after this frame's
// step, PX and PY before it.
struct TFrameProgress {
  int32_t W = 0;
  int32_t H = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t PX = 0;
  int32_t PY = 0;
};

// A copy from Source of the new image to Dest on the screen.
struct TFrameCopy {
  TRect Dest;
  TRect Source;
  bool operator==(const TFrameCopy&) const = default;
};

namespace effect_geometry {
// Halving toward zero, as the transition window's Helft does.
constexpr int32_t Half(int32_t v) { return v / 2; }
}  // namespace effect_geometry

// ---- Crumble ---------------------------------------------------------------

// A square grid of Side x Side blocks laid from the top-left corner.
struct TCrumbleGrid {
  int32_t Side = 0;
  int32_t CellWidth = 0;
  int32_t CellHeight = 0;
  bool operator==(const TCrumbleGrid&) const = default;
};

// The block size is the screen size over Side rounded to the nearest pixel,
// halves up: that is what the addend (half of Side) does.
constexpr TCrumbleGrid CrumbleGrid(int32_t side, int32_t w, int32_t h) {
  const int32_t addend = side / 2;
  return TCrumbleGrid{side, (w + addend) / side, (h + addend) / side};
}
constexpr TCrumbleGrid LargeCrumbleGrid(int32_t w, int32_t h) { return CrumbleGrid(10, w, h); }
constexpr TCrumbleGrid SmallCrumbleGrid(int32_t w, int32_t h) { return CrumbleGrid(80, w, h); }

// The block in column c and row r, both counted from 1.
constexpr TRect CrumbleBlock(const TCrumbleGrid& g, int32_t column, int32_t row) {
  return TRect{g.CellWidth * (column - 1), g.CellHeight * (row - 1), g.CellWidth * column,
               g.CellHeight * row};
}

// ---- Slides (29 to 32) -----------------------------------------------------

// The leading edge of the new image enters from the left (29), the right (30),
// the bottom (31) or the top (32). Both rectangles have the same size.
constexpr TFrameCopy SlideFrame(uint16_t effect, const TFrameProgress& f) {
  switch (effect) {
    case 29:
      return {TRect{0, 0, f.X, f.H}, TRect{f.W - f.X, 0, f.W, f.H}};
    case 30:
      return {TRect{f.W - f.X, 0, f.W, f.H}, TRect{0, 0, f.X, f.H}};
    case 31:
      return {TRect{0, f.H - f.Y, f.W, f.H}, TRect{0, 0, f.W, f.Y}};
    case 32:
      return {TRect{0, 0, f.W, f.Y}, TRect{0, f.H - f.Y, f.W, f.H}};
    default:
      return {};
  }
}

// ---- Zooms (33, 34) --------------------------------------------------------

// A centred part of the new image stretched over the whole screen: growing
// from X x Y pixels (33) or shrinking by a margin of half the progress (34).
constexpr TFrameCopy ZoomFrame(uint16_t effect, const TFrameProgress& f) {
  using effect_geometry::Half;
  const TRect screen{0, 0, f.W, f.H};
  switch (effect) {
    case 33:
      return {screen, TRect{Half(f.W - f.X), Half(f.H - f.Y), Half(f.W + f.X), Half(f.H + f.Y)}};
    case 34:
      return {screen, TRect{Half(f.X), Half(f.Y), f.W - Half(f.X), f.H - Half(f.Y)}};
    default:
      return {};
  }
}

// ---- Irish crosses (5, 6) --------------------------------------------------

// The eight strips of one frame in drawing order; every strip is copied onto
// itself. 5 grows the four corners (the old picture is left as a narrowing
// cross), 6 widens a centred cross of the new image.
constexpr std::array<TRect, 8> IrishCrossStrips(uint16_t effect, const TFrameProgress& f) {
  using effect_geometry::Half;
  const int32_t W = f.W, H = f.H, X = f.X, Y = f.Y, pX = f.PX, pY = f.PY;
  if (effect == 5) {
    return {TRect{Half(pX), 0, Half(X), Half(Y)},
            TRect{0, Half(pY), Half(X), Half(Y)},
            TRect{W - Half(X), 0, W - Half(pX), Half(Y)},
            TRect{W - Half(X), Half(pY), W, Half(Y)},
            TRect{W - Half(X), H - Half(Y), W - Half(pX), H},
            TRect{W - Half(X), H - Half(Y), W, H - Half(pY)},
            TRect{Half(pX), H - Half(Y), Half(X), H},
            TRect{0, H - Half(Y), Half(X), H - Half(pY)}};
  }
  if (effect == 6) {
    return {TRect{Half(W - X), 0, Half(W - pX), Half(H - Y)},
            TRect{Half(W + pX), 0, Half(W + X), Half(H - Y)},
            TRect{Half(W - X), Half(H + Y), Half(W - pX), H},
            TRect{Half(W + pX), Half(H + pY), W, Half(H + Y)},
            TRect{Half(W), Half(H - Y), W, Half(H - pY)},
            TRect{0, Half(H - Y), Half(W), Half(H - pY)},
            TRect{Half(W + pX), Half(H), Half(W + X), H},
            TRect{0, Half(H + pY), Half(W - pX), Half(H + Y)}};
  }
  return {};
}

// ---- Windmill (19 to 22) ---------------------------------------------------

// The top-left corner of cell (i, j) of a grid of m x m cells aligned with the
// bottom-right corner of the screen; i and j count from 1 at the right-hand
// column and the bottom row.
constexpr TPoint WindmillCellOrigin(int32_t w, int32_t h, int32_t m, int32_t i, int32_t j) {
  return TPoint{w - (w / m) * i, h - (h / m) * j};
}

// The four strips of one frame in the cell whose top-left corner is (a, b) on
// a grid of m cells per side, in drawing order: top-left quarter from its left
// edge, top-right from its top edge, bottom-right from its right edge,
// bottom-left from its bottom edge.
constexpr std::array<TRect, 4> WindmillStrips(const TFrameProgress& f, int32_t m, int32_t a,
                                              int32_t b) {
  const int32_t W = f.W, H = f.H, X = f.X, Y = f.Y, pX = f.PX, pY = f.PY;
  const int32_t q = 2 * m;
  return {TRect{a + pX / q, b, a + X / q, b + H / q},
          TRect{a + W / q, b + pY / q, a + W / m, b + Y / q},
          TRect{a + W / m - X / q, b + H / q, a + W / m - pX / q, b + H / m},
          TRect{a, b + H / m - Y / q, a + W / q, b + H / m - pY / q}};
}
