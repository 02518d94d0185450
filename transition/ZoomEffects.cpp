// Zoom effects 33 and 34. A centred part of the new image is stretched over
// the whole screen by plain pixel repetition. 33 zooms out of the centre: it
// starts with a few pixels about the centre filling the screen and grows the
// part until the image stands at its true size. 34 zooms into the centre: it
// starts with nearly the whole image and shrinks the part until a few centre
// pixels fill the screen, mirrored where the part's edges have crossed, and
// that last frame stays on the screen. A part with no width or height draws
// nothing, so the screen keeps the frame before it. Only the rectangles are
// set here: the painter's common copy stretches SourceRect onto DestRect.
#include "transition/EffectGeometry.h"
#include "transition/TransitionWindow.h"

void TFotoOverloopForm::PaintZoom(uint16_t Effect) {
  LeaveForCommonCopy(ZoomFrame(Effect, Progress()));
}
