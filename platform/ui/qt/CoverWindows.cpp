// The black cover windows of a screen-saver show, one per monitor besides the
// show window's, stacked below it. They do not ask for the focus, but take it
// where the window system gives it them (a compositor focuses a new window,
// or follows the pointer): the focus on a cover is still the show's, and
// their input passes the application filter at their Qt window like the
// show window's, so a mouse move, key or button on any monitor ends the
// show. A monitor that comes or goes while the show runs is covered or
// released, and they follow the show window where the window system puts it
// on another monitor.
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/ui/Monitors.h"
#include "platform/ui/qt/QtSupport.h"

namespace {

class TCoverSet : public QObject {
 public:
  TCoverSet() {
    // Changes come in bursts (a monitor's arrival moves the others too).
    again_.setSingleShot(true);
    again_.setInterval(100);
    connect(&again_, &QTimer::timeout, this, [this] { Rebuild(); });
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
      Watch(s);
      again_.start();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { again_.start(); });
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { again_.start(); });
    for (QScreen* s : QGuiApplication::screens()) Watch(s);
    if (QWidget* show = ShowWindow()) show->installEventFilter(this);
    Rebuild();
  }
  ~TCoverSet() override {
    for (auto& c : covers_) Release(c.window);
  }

  bool Holds(const QWindow* w) const {
    return std::any_of(covers_.begin(), covers_.end(),
                       [w](const TCover& c) { return c.window && c.window->windowHandle() == w; });
  }

 private:
  struct TCover {
    TRect bounds;
    QPointer<QWidget> window;
  };

  // The input that ends the show may be on its way to this very window:
  // it goes once that event is over.
  static void Release(QWidget* w) {
    if (!w) return;
    w->hide();
    w->deleteLater();
  }

  void Watch(QScreen* s) {
    connect(s, &QScreen::geometryChanged, this, [this] { again_.start(); });
  }

  static QWidget* ShowWindow() {
    return Application && Application->MainForm() ? ui_qt::WidgetIfAny(*Application->MainForm())
                                                  : nullptr;
  }

  // A compositor that places windows itself may put the show on another
  // monitor than the one asked for (XWayland's, on the pointer's): the
  // covers follow where it is.
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (obj == ShowWindow() && (ev->type() == QEvent::Move || ev->type() == QEvent::Resize))
      again_.start();
    return false;
  }

  // Where the show window is, in device pixels as the monitors are.
  static TRect DevicePlace(const QWidget* w) {
    const QRect g = w->geometry();
    const QScreen* s = w->screen();
    const QPoint origin = s ? s->geometry().topLeft() : QPoint();
    const qreal r = s ? s->devicePixelRatio() : 1.0;
    const int32_t left = origin.x() + qRound((g.x() - origin.x()) * r);
    const int32_t top = origin.y() + qRound((g.y() - origin.y()) * r);
    return TRect{left, top, left + qRound(g.width() * r), top + qRound(g.height() * r)};
  }

  // On X11 a cover is placed by the program, not the window manager: a
  // manager that fills one monitor per workspace (sway's XWayland) would put
  // a full-screen cover on the show's own monitor, in the show's place.
  static Qt::WindowFlags PlacedByUs() {
    return QGuiApplication::platformName() == QLatin1String("xcb") ? Qt::X11BypassWindowManagerHint
                                                                   : Qt::WindowFlags();
  }

  // Painted black by hand: a window system that hands the program a fresh
  // buffer at each size (Wayland) would show a cover left to the palette
  // as clear, the desktop shining through.
  class TBlackWindow : public QWidget {
   public:
    TBlackWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | PlacedByUs()) {
      setAttribute(Qt::WA_OpaquePaintEvent);
    }

   protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
  };

  static QWidget* MakeCover(const TRect& r) {
    auto* w = new TBlackWindow();
    w->setWindowTitle(QStringLiteral("Korvani cover"));
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setFocusPolicy(Qt::NoFocus);
    w->setMouseTracking(true);
    ui_qt::ShowOnMonitor(w, r);
    return w;
  }

  void Rebuild() {
    const QWidget* shown = ShowWindow();
    const std::vector<TMonitor> monitors = ui_qt::DisplayMonitors();
    const std::vector<TRect> wanted = shown && shown->isVisible()
                                          ? CoverRects(monitors, DevicePlace(shown))
                                          : CoverRects(monitors);
    std::vector<TCover> kept;
    for (auto& c : covers_) {
      const bool still =
          c.window && std::find(wanted.begin(), wanted.end(), c.bounds) != wanted.end();
      if (still)
        kept.push_back(c);
      else
        Release(c.window);
    }
    for (const TRect& r : wanted) {
      const bool have =
          std::any_of(kept.begin(), kept.end(), [&](const TCover& c) { return c.bounds == r; });
      if (!have) kept.push_back(TCover{r, MakeCover(r)});
    }
    covers_ = std::move(kept);
    // A monitor larger than the show's and overlapping it (a mirror at
    // another size) is covered too, but under the show window.
    if (QWidget* show = ShowWindow(); show && show->isVisible()) show->raise();
  }

  QTimer again_;
  std::vector<TCover> covers_;
};

std::unique_ptr<TCoverSet> g_covers;

}  // namespace

bool ui_qt::IsCoverWindow(const QWindow* w) { return w && g_covers && g_covers->Holds(w); }

void ui_qt::ShowCoverWindows(bool show) {
  if (show && !g_covers && qApp && !Headless()) g_covers = std::make_unique<TCoverSet>();
  if (!show) g_covers.reset();
}
