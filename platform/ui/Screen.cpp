// The screen and the cursor: the primary screen's size in device pixels (with
// the override tests and tools set), the pointer's position, and the blanking
// of the pointer while the display counter is below 0.
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/Forms.h"
#include "platform/ui/QtSupport.h"

namespace {
int32_t g_screenW = 0, g_screenH = 0;
}  // namespace

bool ui_qt::Headless() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

qreal ui_qt::DevicePixelRatio() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->devicePixelRatio() : 1.0;
}

int32_t ScreenWidthPixels() {
  if (g_screenW > 0) return g_screenW;
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? qRound(s->geometry().width() * s->devicePixelRatio()) : 1024;
}

int32_t ScreenHeightPixels() {
  if (g_screenH > 0) return g_screenH;
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? qRound(s->geometry().height() * s->devicePixelRatio()) : 768;
}

void SetScreenSizeOverride(int32_t w, int32_t h) {
  g_screenW = w;
  g_screenH = h;
}

TPoint CursorPos() {
  const QPoint p = (QPointF(QCursor::pos()) * ui_qt::DevicePixelRatio()).toPoint();
  return TPoint{p.x(), p.y()};
}

// The pointer is blanked over every window of the program while the
// display counter is below 0.
namespace {
bool g_cursorBlank = false;
}  // namespace

void ui_qt::ApplyCursorVisibility(bool visible) {
  if (!qApp) return;
  if (!visible && !g_cursorBlank) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    g_cursorBlank = true;
  } else if (visible && g_cursorBlank) {
    QGuiApplication::restoreOverrideCursor();
    g_cursorBlank = false;
  }
}
