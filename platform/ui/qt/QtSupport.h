// What the stand-ins on Qt share: the headless check,
// the device pixel ratio, modifier and colour conversion, and the hooks the
// application object installs for the cursor and the screen-saver covers.
#pragma once
#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QRect>
#include <Qt>
#include <vector>

#include "platform/raster/Color.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Monitors.h"

class QWidget;
class QWindow;

namespace ui_qt {

// The Qt widget behind a form or control of the interface, and back.
inline QWidget* QtWidget(TNativeWidget* w) { return reinterpret_cast<QWidget*>(w); }
inline TNativeWidget* NativeOf(QWidget* w) { return reinterpret_cast<TNativeWidget*>(w); }
// A form's widget (made at the first call), and the one it has so far.
inline QWidget* WidgetOf(TForm& f) { return QtWidget(f.Widget()); }
inline QWidget* WidgetIfAny(const TForm& f) { return QtWidget(f.WidgetIfAny()); }
inline QWidget* WidgetOf(const TControl& c) { return QtWidget(c.Widget()); }
// The widget a new control goes on: its parent control's, else the form's.
inline QWidget* ParentWidgetOf(TForm& owner, const TControl* parent) {
  return parent ? QtWidget(parent->Widget()) : WidgetOf(owner);
}
// An edit's text box, once the edit has been on screen; nullptr before.
inline QLineEdit* BoxOf(const TEdit& e) { return static_cast<QLineEdit*>(QtWidget(e.Box())); }

// The property that marks a form's cancel button (TButton::SetCancel).
inline constexpr const char* kCancelButton = "korvaniCancel";

// Tests and tools run Qt offscreen; activation is then theirs to decide.
bool Headless();
qreal DevicePixelRatio();
TShiftState ShiftOf(Qt::KeyboardModifiers m);
inline QColor ToQColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
inline TColor FromQColor(const QColor& c) {
  return ColorOf(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                 static_cast<uint8_t>(c.blue()));
}
// A rectangle of device pixels on the whole screen in Qt's logical
// coordinates (each Qt screen keeps its origin and divides the rest).
QRect LogicalRect(const TRect& device);
// Shows a top-level widget covering the monitor at the device rectangle:
// full screen on the Qt screen of exactly that place, or else (a monitor Qt
// does not list) as a frameless window of that geometry.
void ShowOnMonitor(QWidget* w, const TRect& device);
// Blanks or shows the pointer over every window of the program.
void ApplyCursorVisibility(bool visible);
// A secondary window (dialog, prompt, menu, error box) is the show's own:
// the window system is told so before it is shown (its transient parent),
// so that it opens above the full-screen show and takes the focus. A dialog
// opened from a modal dialog belongs to that dialog.
void BelongToShow(QWidget* w);
// The monitors to cover: the X server's own list under X11, Qt's screens
// elsewhere (Qt's primary, else the first, is the primary).
std::vector<TMonitor> DisplayMonitors();
// One of the black covers of a screen-saver show.
bool IsCoverWindow(const QWindow* w);
// While a screen-saver show runs, every monitor but the show window's is
// covered by a black window that takes part in the input filter.
void ShowCoverWindows(bool show);

}  // namespace ui_qt

// The Qt face for a font, the same for text drawn on a canvas and on a control.
QFont ToQFont(const TFont& f);

// Makes w a child of the host window (HostWindow.h) covering it, and starts
// watching the host: when it is destroyed, the process ends with status 1
// and a message.
void EmbedInHostWindow(QWidget* w);
