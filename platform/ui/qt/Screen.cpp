// The screen and the cursor: the primary monitor in device pixels (the
// display system's, else Qt's primary screen), lengths of the design scaled to the screen, the
// pointer's position, and the blanking of the pointer while the display
// counter is below 0.
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/ui/DesktopSystem.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Monitors.h"
#include "platform/ui/qt/QtSupport.h"

bool ui_qt::Headless() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

// The primary screen's ratio stands for the whole program, and 1.0 is used while Qt has no screen.
qreal ui_qt::DevicePixelRatio() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->devicePixelRatio() : 1.0;
}

int32_t ScaledPixels(int32_t designPixels) {
  return qRound(designPixels * ui_qt::DevicePixelRatio());
}

namespace {
// A Qt screen's place in device pixels.
QRect NativeGeometry(const QScreen* s) {
  // Only the size is scaled, since Qt keeps each screen's origin: a 1280x720 screen at (1920, 0)
  // with ratio 1.5 becomes 1920x1080, still at (1920, 0).
  const QRect g = s->geometry();
  const qreal r = s->devicePixelRatio();
  return QRect(g.topLeft(), QSize(qRound(g.width() * r), qRound(g.height() * r)));
}
}  // namespace

// The screen holding the rectangle's top-left corner sets origin and ratio for all of it, even if
// it reaches onto another screen; a corner on no screen falls back to the primary. With a screen
// at (1920, 0) and ratio 2, left 2120 and right 2520 give x = 1920 + 200 / 2 = 2020 and width 200.
QRect ui_qt::LogicalRect(const TRect& d) {
  QScreen* home = nullptr;
  for (QScreen* s : QGuiApplication::screens())
    if (NativeGeometry(s).contains(d.Left, d.Top)) home = s;
  if (!home) home = QGuiApplication::primaryScreen();
  const QPoint origin = home ? home->geometry().topLeft() : QPoint();
  const qreal r = home ? home->devicePixelRatio() : 1.0;
  return QRect(origin.x() + qRound((d.Left - origin.x()) / r),
               origin.y() + qRound((d.Top - origin.y()) / r), qRound((d.Right - d.Left) / r),
               qRound((d.Bottom - d.Top) / r));
}

void ui_qt::ShowOnMonitor(QWidget* w, const TRect& d) {
  const QRect device(d.Left, d.Top, d.Right - d.Left, d.Bottom - d.Top);
  for (QScreen* s : QGuiApplication::screens()) {
    // Position and size must both match exactly; a rectangle covering just part of a screen takes
    // the frameless path below.
    if (NativeGeometry(s) != device) continue;
    w->setScreen(s);
    w->setGeometry(s->geometry());
    w->showFullScreen();
    return;
  }
  w->setGeometry(LogicalRect(d));
  w->show();
}

TPoint CursorPos() {
  const QPoint p = (QPointF(QCursor::pos()) * ui_qt::DevicePixelRatio()).toPoint();
  return TPoint{p.x(), p.y()};
}

bool CursorPosKnown() {
  // Without a hook from the display system the position counts as known.
  const auto known = DesktopSystem().PointerPositionKnown;
  return !known || known();
}

// The pointer is blanked over every window of the program while the
// display counter is below 0.
namespace {
// Qt stacks override cursors, so this flag keeps each push paired with one restore, however often
// the same state is asked for.
bool g_cursorBlank = false;
}  // namespace

void ui_qt::ApplyCursorVisibility(bool visible) {
  if (!qApp) return;
  const auto blankPointer = DesktopSystem().BlankPointer;
  if (!visible && !g_cursorBlank) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    g_cursorBlank = true;
    if (blankPointer) blankPointer(true);
  } else if (visible && g_cursorBlank) {
    if (blankPointer) blankPointer(false);
    QGuiApplication::restoreOverrideCursor();
    g_cursorBlank = false;
  }
}

std::vector<TMonitor> ui_qt::DisplayMonitors() {
  // The display system's list, where it has one, is returned as it is; Qt's screens are not
  // consulted.
  if (const TDesktopSystem& system = DesktopSystem(); system.Monitors) return system.Monitors();
  std::vector<TMonitor> list;
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (const QScreen* s : QGuiApplication::screens()) {
    const QRect g = NativeGeometry(s);
    // Right and bottom are exclusive here, while QRect::right() is left + width - 1, hence the
    // sums.
    list.push_back(TMonitor{TRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()},
                            s == primary});
  }
  return ChooseMonitors(list, {}, TRect{});
}

TRect PrimaryMonitor() {
  // Worked out once, at the first call, and kept: monitors changed later do not alter it.
  static const TRect primary = [] {
    QScreen* s = QGuiApplication::primaryScreen();
    TRect fallback{0, 0, 1024, 768};
    if (s) {
      const QRect g = s->geometry();
      const qreal r = s->devicePixelRatio();
      fallback = TRect{qRound(g.x() * r), qRound(g.y() * r), qRound((g.x() + g.width()) * r),
                       qRound((g.y() + g.height()) * r)};
    }
    const TDesktopSystem& system = DesktopSystem();
    return PrimaryMonitorBounds(system.Monitors ? system.Monitors() : std::vector<TMonitor>{},
                                fallback);
  }();
  return primary;
}
