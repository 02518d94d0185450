// What the stand-ins on Qt, and the dialog units, share: the headless check,
// the device pixel ratio, modifier and colour conversion, and the hooks the
// application object installs for the cursor and the X screen saver.
#pragma once
#include <QColor>
#include <Qt>

#include "platform/raster/Color.h"
#include "platform/ui/Forms.h"

namespace ui_qt {

// Tests and tools run Qt offscreen; activation is then theirs to decide.
bool Headless();
qreal DevicePixelRatio();
TShiftState ShiftOf(Qt::KeyboardModifiers m);
// TColor holds red in its low byte, blue in its third.
inline QColor ToQColor(TColor c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}
inline TColor FromQColor(const QColor& c) {
  return static_cast<TColor>(c.red()) | (static_cast<TColor>(c.green()) << 8) |
         (static_cast<TColor>(c.blue()) << 16);
}
// Blanks or shows the pointer over every window of the program.
void ApplyCursorVisibility(bool visible);
// While a screen-saver show runs, the X server's own screen saver waits.
void SuspendXScreenSaver(bool running);

}  // namespace ui_qt
