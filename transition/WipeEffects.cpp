// Wipe effects 1-4, 7-18 and 25-28. The old picture stays still while the new
// one takes the screen over region by region: a rectangle growing from one
// corner (1-4), a wipe from one edge (7-10), boxes and bands that grow from
// the centre or close in from the edges (11-18), and triangles standing on
// one edge whose point reaches the centre before they widen into a box that
// covers the screen (25-28). Each new pixel appears where it belongs; nothing
// moves or stretches. Effects 1-18 copy only the strips uncovered since the
// last frame; the triangles copy their whole current rectangle each frame.
//
// The rectangles come from WipeRects; the last one of a frame stays in
// DestRect for the painter's common copy.
#include "transition/TransitionWindow.h"
#include "transition/WipeGeometry.h"

void TFotoOverloopForm::PaintWipe(uint16_t Effect) {
  const TWipeFrame frame = WipeRects(Effect, Progress());
  CopyAllButLast(frame.Rects.data(), static_cast<size_t>(frame.Count));
}
