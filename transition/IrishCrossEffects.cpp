// Irish-cross effects 5 and 6, built on a plus-shaped cross centred on the
// screen. 6 opens one: the new image shows in a vertical and a horizontal bar
// through the centre that widen until they fill the screen. 5 closes one: the
// new image grows from the four corners toward the centre, so the old picture
// is left as a cross that narrows until it is gone. A frame copies onto the
// screen only the eight strips its progress adds, each in place; the eighth is
// left in DestRect for the painter's common copy.
#include "transition/EffectGeometry.h"
#include "transition/TransitionWindow.h"

void TFotoOverloopForm::PaintIrishCross(uint16_t Effect) {
  const std::array<TRect, 8> strips = IrishCrossStrips(Effect, Progress());
  CopyAllButLast(strips.data(), strips.size());
}
