// Slide effects 29 to 32. The new image moves onto the screen leading edge
// first, from the left (29), the right (30), the bottom (31) or the top (32),
// and covers the old picture, which stays still. Each frame shows the part of
// the new image that has come in so far, one to one; in the last frame or two
// the progress runs past the screen and the image stands up to one step beyond
// its place, the screen pixels with no source keeping what they showed, until
// the painter's whole-image copy sets it right. Only the rectangles are set
// here: the painter's common copy draws SourceRect onto DestRect.
#include "transition/EffectGeometry.h"
#include "transition/TransitionWindow.h"

void TFotoOverloopForm::PaintSlide(uint16_t Effect) {
  LeaveForCommonCopy(SlideFrame(Effect, Progress()));
}
