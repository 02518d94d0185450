// Crumble effects 23 and 24. The new image appears block by block in random
// order over a grid laid from the top-left corner of the screen: 10 x 10 large
// blocks, one per frame of the painter (23), or 80 x 80 small blocks, all of
// them inside ShowPicture's own call, one after another as fast as they copy
// (24). A block is the screen size over the grid side, rounded to the nearest
// pixel, so the grid can reach a little past the right or bottom edge (that
// part is clipped) or stop a little short of it (that strip waits for the
// whole-image copy at the end). Every block shows exactly once; each remaining
// block is equally likely to come next.
#include "platform/os/Runtime.h"
#include "transition/EffectGeometry.h"
#include "transition/TransitionWindow.h"

namespace {

// Lists the side x side blocks column by column: entry (c - 1) * side + r
// holds (c, r). Entry 0 stays unused.
template <size_t N>
void FillCells(std::array<TFotoOverloopForm::TCell, N>& cells, uint16_t side) {
  for (uint16_t c = 1; c <= side; ++c) {
    for (uint16_t r = 1; r <= side; ++r) {
      cells[static_cast<size_t>(c - 1) * side + r] = TFotoOverloopForm::TCell{c, r};
    }
  }
}

}  // namespace

void TFotoOverloopForm::InitRangeLarge() {
  FillCells(LargeCells, 10);
  CellCount = 100;
}

void TFotoOverloopForm::InitRangeSmall() {
  FillCells(SmallCells, 80);
  CellCount = 6400;
}

// One step on either list. The block's rectangle stays in DestRect, so the
// painter's common copy of effect 23 draws it once more.
template <size_t N>
static void DoeRangeStep(TFotoOverloopForm& f, std::array<TFotoOverloopForm::TCell, N>& cells,
                         const TCrumbleGrid& grid) {
  if (f.CellCount == 0) {
    // Nothing left: full progress lets the painter end in this very frame.
    f.ProgressX = f.ScreenWidth;
    f.ProgressY = f.ScreenHeight;
    return;
  }
  // The painter has just advanced the progress; blocks remain, so undo that
  // and keep it from ending the transition.
  f.ProgressX = 0;
  f.ProgressY = 0;
  // A count above the list (only after a stray write to CellCount) would read
  // past the table; the list never holds more than N - 1 entries.
  if (f.CellCount > N - 1) f.CellCount = static_cast<uint16_t>(N - 1);
  const size_t k = static_cast<size_t>(Random(f.CellCount)) + 1;
  const TFotoOverloopForm::TCell cell = cells[k];
  f.DestRect = CrumbleBlock(grid, cell.Column, cell.Row);
  f.DoeCopy(f.DestRect, f.DestRect);
  // The last live entry fills the gap: removal costs the same at any size.
  cells[k] = cells[f.CellCount];
  --f.CellCount;
}

void TFotoOverloopForm::DoeRangeLarge() {
  DoeRangeStep(*this, LargeCells, LargeCrumbleGrid(ScreenWidth, ScreenHeight));
}

void TFotoOverloopForm::DoeRangeSmall() {
  DoeRangeStep(*this, SmallCells, SmallCrumbleGrid(ScreenWidth, ScreenHeight));
}
