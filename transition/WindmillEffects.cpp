// Windmill effects 19 to 22. The screen is cut into a square grid of 1, 2, 4
// or 8 cells per side, aligned with its bottom-right corner, and every cell is
// wiped in four quarters at once, each from a different side like the sails
// of a windmill: top-left from its left edge, top-right from its top edge,
// bottom-right from its right edge and bottom-left from its bottom edge, all
// toward the cell's centre lines. All quarters finish together; the columns
// and rows at the left and top edges that belong to no cell get the new image
// from the painter's whole-image copy at the end. Every strip is copied here,
// and the last one (of the top-left cell) stays in DestRect, so the painter's
// common copy draws it once more.
#include "transition/EffectGeometry.h"
#include "transition/TransitionWindow.h"

void TFotoOverloopForm::Split(int32_t Level) {
  const int32_t m = Macht(2, Level - 1);
  // Column by column from the right-hand one, and within a column from the
  // bottom cell up, so the top-left cell comes last.
  for (int32_t i = 1; i <= m; ++i) {
    for (int32_t j = 1; j <= m; ++j) {
      const TPoint origin = WindmillCellOrigin(ScreenWidth, ScreenHeight, m, i, j);
      Kwarten(origin.X, origin.Y, Level);
    }
  }
}

void TFotoOverloopForm::Kwarten(int32_t CellLeft, int32_t CellTop, int32_t Level) {
  const int32_t m = Macht(2, Level - 1);
  const std::array<TRect, 4> strips = WindmillStrips(Progress(), m, CellLeft, CellTop);
  for (const TRect& strip : strips) {
    DestRect = strip;
    DoeCopy(DestRect, DestRect);
  }
}
