// The application and its forms on Qt Widgets.
//
// Input reaches the program twice, as it would from a Windows message queue:
// first as a TMsg through the application filter (seen at the Qt window, once
// per event, before any widget), then as a form event (DoKeyDown, DoMouseMove,
// ...). A form's canvas is a bitmap of its own; drawing marks areas dirty and
// the dirty areas are painted onto the real window when the handler returns,
// or at most every 16 ms during blocking work. Only a repaint the window system
// asks for runs OnPaint.
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>
#include <QMessageBox>
#include <QPointer>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "platform/os/Cursor.h"
#include "platform/os/ScreenSaverFlags.h"
#include "platform/raster/Copy.h"

#ifdef KORVANI_HAVE_XSS
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <QtGui/qguiapplication_platform.h>
// Xlib's macros collide with Qt and our names.
#undef None
#undef Bool
#undef Status
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef CursorShape
#undef Expose
#endif

TApplication* Application = nullptr;

namespace {

int g_argc = 1;
char g_arg0[] = "korvani";
char* g_argv[] = {g_arg0, nullptr};
QApplication* g_ownQApp = nullptr;

int32_t g_screenW = 0, g_screenH = 0;

bool Headless() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

qreal DevicePixelRatio() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->devicePixelRatio() : 1.0;
}

int64_t NowMs() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}

TRect UnionRect(const TRect& a, const TRect& b) {
  if (a.Right <= a.Left || a.Bottom <= a.Top) return b;
  if (b.Right <= b.Left || b.Bottom <= b.Top) return a;
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}

QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Windows' virtual-key code of a Qt key; 0 for keys the show never names.
uint16_t VirtualKey(const QKeyEvent& e) {
  const int k = e.key();
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<uint16_t>('A' + (k - Qt::Key_A));
  if (k >= Qt::Key_0 && k <= Qt::Key_9) {
    if (e.modifiers() & Qt::KeypadModifier) return static_cast<uint16_t>(0x60 + (k - Qt::Key_0));
    return static_cast<uint16_t>('0' + (k - Qt::Key_0));
  }
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<uint16_t>(0x70 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Print: return 44;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return 91;
    case Qt::Key_Super_R: return 92;
    case Qt::Key_Menu: return 93;
    case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Minus: return 0xBD;
    case Qt::Key_Period: return 0xBE;
    default: return 0xE5;  // some other key: it still counts as a key press
  }
}

TShiftState ShiftOf(Qt::KeyboardModifiers m) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

// The character a key press types, as the key-press event carries it.
char KeyChar(const QKeyEvent& e) {
  switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    default: break;
  }
  const QString t = e.text();
  if (t.size() == 1 && t[0].unicode() >= 32 && t[0].unicode() < 127) return static_cast<char>(t[0].unicode());
  return 0;
}

TForm* FormOfWidget(const QWidget* w) {
  if (!Application || !w) return nullptr;
  const QWidget* top = w->window();
  for (TForm* f : Application->Forms())
    if (f->WidgetIfAny() == top) return f;
  return nullptr;
}

// The window of a plain form: shows the surface one to one and turns Qt's
// events into the form's.
class FormWidget : public QWidget {
 public:
  explicit FormWidget(TForm& form) : form_(form) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  bool flushing = false;

 protected:
  void paintEvent(QPaintEvent* e) override {
    TBitmap& b = form_.CanvasBitmap();
    QPainter p(this);
    if (!b.Empty()) {
      QImage img(reinterpret_cast<const uchar*>(b.Bits()), b.Width(), b.Height(), b.Width() * 4,
                 QImage::Format_RGB32);
      img.setDevicePixelRatio(devicePixelRatioF());
      const qreal r = devicePixelRatioF();
      const QRect lr = e->rect();
      const QRect dr(qFloor(lr.x() * r), qFloor(lr.y() * r), qCeil(lr.width() * r) + 1, qCeil(lr.height() * r) + 1);
      p.drawImage(QPointF(dr.x() / r, dr.y() / r), img, dr);
    } else {
      p.fillRect(e->rect(), ToQColor(form_.Color));
    }
    p.end();
    if (!flushing) form_.DoPaint();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const qreal r = devicePixelRatioF();
    form_.DoMouseMove(ShiftOf(e->modifiers()), qRound(e->position().x() * r), qRound(e->position().y() * r));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const qreal r = devicePixelRatioF();
    TMouseButton b = TMouseButton::mbLeft;
    if (e->button() == Qt::RightButton) b = TMouseButton::mbRight;
    else if (e->button() == Qt::MiddleButton) b = TMouseButton::mbMiddle;
    else if (e->button() != Qt::LeftButton) return;
    form_.DoMouseUp(b, ShiftOf(e->modifiers()), qRound(e->position().x() * r), qRound(e->position().y() * r));
  }
  void contextMenuEvent(QContextMenuEvent* e) override { e->accept(); }

 private:
  TForm& form_;
};

// Application-wide: input becomes TMsg for the filter at the Qt window (each
// event passes there once); keys go to a form first when it previews them;
// window activation and close requests reach the forms.
class EventHub : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (!Application) return false;
    if (obj->isWindowType()) return WindowEvent(static_cast<QWindow*>(obj), ev);
    if (obj->isWidgetType()) return WidgetEvent(static_cast<QWidget*>(obj), ev);
    return false;
  }

 private:
  static TForm* FormOfWindow(QWindow* w) {
    for (TForm* f : Application->Forms()) {
      QWidget* fw = f->WidgetIfAny();
      if (fw && fw->windowHandle() == w) return f;
    }
    return nullptr;
  }

  bool WindowEvent(QWindow* win, QEvent* ev) {
    TMsg msg;
    switch (ev->type()) {
      case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(ev);
        msg.message = (ke->modifiers() & Qt::AltModifier) ? WM_SYSKEYDOWN : WM_KEYDOWN;
        msg.wParam = VirtualKey(*ke);
        if (Application->FilterMessage(msg)) return true;
        return PreviewKey(win, *ke);
      }
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(ev);
        const QPoint g = (me->globalPosition() * win->devicePixelRatio()).toPoint();
        msg.message = WM_MOUSEMOVE;
        msg.lParam = static_cast<intptr_t>((static_cast<uint32_t>(g.x()) & 0xFFFF) |
                                           ((static_cast<uint32_t>(g.y()) & 0xFFFF) << 16));
        return Application->FilterMessage(msg);
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(ev);
        if (me->button() == Qt::LeftButton) msg.message = WM_LBUTTONDOWN;
        else if (me->button() == Qt::RightButton) msg.message = WM_RBUTTONDOWN;
        else if (me->button() == Qt::MiddleButton) msg.message = WM_MBUTTONDOWN;
        else return false;
        return Application->FilterMessage(msg);
      }
      case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(ev);
        msg.message = me->button() == Qt::RightButton    ? WM_RBUTTONUP
                      : me->button() == Qt::MiddleButton ? WM_MBUTTONUP
                                                         : WM_LBUTTONUP;
        return Application->FilterMessage(msg);
      }
      default: return false;
    }
  }

  // A form sees a key before its controls when it previews keys, or when it
  // has the focus itself; a key set to 0 goes no further.
  bool PreviewKey(QWindow* win, QKeyEvent& ke) {
    TForm* form = FormOfWindow(win);
    if (!form) return false;
    QWidget* focus = QApplication::focusWidget();
    if (!form->KeyPreview && focus && focus != form->Widget()) return false;
    if (form->DoKeyDown(VirtualKey(ke), ShiftOf(ke.modifiers())) == 0) return true;
    const char ch = KeyChar(ke);
    if (ch != 0 && !(ke.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
      if (form->DoKeyPress(ch) == 0) return true;
    return false;
  }

  bool WidgetEvent(QWidget* w, QEvent* ev) {
    if (!w->isWindow()) return false;
    TForm* form = FormOfWidget(w);
    if (!form) return false;
    switch (ev->type()) {
      case QEvent::WindowActivate:
        // Under the headless platform tests decide activation themselves.
        if (!Headless() && !form->Active()) form->DoActivate();
        return false;
      case QEvent::WindowDeactivate:
        if (!Headless() && form->Active()) form->DoDeactivate();
        return false;
      case QEvent::Close: {
        // The window system asks: the form decides and hides itself.
        ev->ignore();
        if (form->Visible() && !form->Closed()) form->Close();
        return true;
      }
      case QEvent::Hide:
        if (form->Visible() && !w->isVisible()) form->Hide();
        return false;
      default: return false;
    }
  }
};

EventHub* g_hub = nullptr;

// Debounces the application's activation: a focus move between our own
// windows passes through a short inactive state that is not a deactivation.
class ActivationWatch : public QObject {
 public:
  ActivationWatch() {
    timer_.setSingleShot(true);
    timer_.setInterval(150);
    QObject::connect(&timer_, &QTimer::timeout, this, [] {
      if (!Application) return;
      Application->SetActive(QGuiApplication::applicationState() == Qt::ApplicationActive);
    });
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
      if (Headless()) return;
      if (s == Qt::ApplicationActive) {
        timer_.stop();
        if (Application) Application->SetActive(true);
      } else {
        timer_.start();
      }
    });
  }

 private:
  QTimer timer_;
};

ActivationWatch* g_watch = nullptr;

// The pointer is blanked over every window of the program while the
// display counter is below 0.
bool g_cursorBlank = false;
void ApplyCursorVisibility(bool visible) {
  if (!qApp) return;
  if (!visible && !g_cursorBlank) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    g_cursorBlank = true;
  } else if (visible && g_cursorBlank) {
    QGuiApplication::restoreOverrideCursor();
    g_cursorBlank = false;
  }
}

// While a screen-saver show runs, the X server's own screen saver waits.
void SuspendXScreenSaver(bool running) {
#ifdef KORVANI_HAVE_XSS
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* dpy = x11 ? x11->display() : nullptr;
  if (!dpy) return;
  int ev = 0, err = 0;
  if (!XScreenSaverQueryExtension(dpy, &ev, &err)) return;
  XScreenSaverSuspend(dpy, running ? 1 : 0);
  XFlush(dpy);
#else
  (void)running;
#endif
}
bool g_flushQueued = false;

void QueueFlush() {
  if (g_flushQueued || !qApp) return;
  g_flushQueued = true;
  QMetaObject::invokeMethod(
      qApp,
      [] {
        g_flushQueued = false;
        if (Application) Application->FlushFrames();
      },
      Qt::QueuedConnection);
}

}  // namespace

// ---------------------------------------------------------------- application

TApplication::TApplication() {
  // With no display at all (tests, tools on a server) Qt draws offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!QApplication::instance()) g_ownQApp = new QApplication(g_argc, g_argv);
  QApplication::setQuitOnLastWindowClosed(false);
  Application = this;
  g_hub = new EventHub();
  qApp->installEventFilter(g_hub);
  g_watch = new ActivationWatch();
  SetCursorVisibilityHook(ApplyCursorVisibility);
  SetScreenSaverRunningHook(SuspendXScreenSaver);
}

TApplication::~TApplication() {
  // Forms go in the reverse order of their creation; each leaves the list.
  while (!forms_.empty()) delete forms_.back();
  qApp->removeEventFilter(g_hub);
  delete g_hub;
  g_hub = nullptr;
  delete g_watch;
  g_watch = nullptr;
  SetCursorVisibilityHook(nullptr);
  SetScreenSaverRunningHook(nullptr);
  ApplyCursorVisibility(true);
  if (Application == this) Application = nullptr;
  delete g_ownQApp;
  g_ownQApp = nullptr;
}

void TApplication::Adopt(TForm* form) {
  forms_.push_back(form);
  if (!mainForm_) mainForm_ = form;
  if (form->OnCreate) Guard([&] { form->OnCreate(); });
}

void TApplication::Run() {
  if (terminated_ || !mainForm_ || mainForm_->Closed()) return;
  running_ = true;
  active_ = true;
  mainForm_->Show();
  if (!terminated_) QApplication::exec();
  running_ = false;
}

void TApplication::ProcessMessages() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  FlushFrames();
}

void TApplication::Terminate() {
  terminated_ = true;
  QCoreApplication::exit(0);
}

void TApplication::HandleException(const std::exception& e) { ShowMessage(e.what()); }

namespace {
// The error box that is up, if any. Timers go on ticking while it waits, so
// an unattended show with a broken picture would otherwise open one box
// inside the other at every round, without end.
QMessageBox* g_errorBox = nullptr;
const QString kMessageGap = QStringLiteral("\n\n");
}  // namespace

void TApplication::ShowMessage(const std::string& text) {
  if (MessageBoxHook) {
    MessageBoxHook(text);
    return;
  }
  const QString message = QString::fromStdString(text);
  if (g_errorBox) {
    // One box at a time; each message in it once.
    if (!g_errorBox->text().split(kMessageGap).contains(message))
      g_errorBox->setText(g_errorBox->text() + kMessageGap + message);
    return;
  }
  QWidget* parent = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->isActiveWindow()) parent = w;
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Korvani"), message, QMessageBox::Ok, parent);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  g_errorBox = &box;
  box.exec();
  g_errorBox = nullptr;
}

void TApplication::FlushFrames() {
  for (TForm* f : forms_) f->FlushSurface();
  lastFlushMs_ = NowMs();
}

void TApplication::FlushFramesThrottled() {
  if (NowMs() - lastFlushMs_ >= 16) FlushFrames();
}

bool TApplication::FilterMessage(TMsg& msg) {
  if (!OnMessage) return false;
  bool handled = false;
  // Copy first: the filter may remove itself while it runs.
  auto filter = OnMessage;
  Guard([&] { filter(msg, handled); });
  return handled;
}

void TApplication::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  TMsg msg{WM_ACTIVATEAPP, active ? 1u : 0u, 0};
  FilterMessage(msg);
  if (active) {
    if (OnActivate) Guard([&] { OnActivate(); });
  } else if (OnDeactivate) {
    Guard([&] { OnDeactivate(); });
  }
}

// ---------------------------------------------------------------- screen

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
  const QPoint p = (QPointF(QCursor::pos()) * DevicePixelRatio()).toPoint();
  return TPoint{p.x(), p.y()};
}

// ---------------------------------------------------------------- controls

TControl::TControl(TForm& owner, QWidget* widget) : owner_(owner), widget_(widget) {}

TControl::~TControl() = default;  // the widget belongs to its parent widget

void TControl::SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) {
  left_ = l;
  top_ = t;
  width_ = w;
  height_ = h;
  if (widget_) widget_->setGeometry(l, t, w, h);
}

void TControl::SetVisible(bool v) {
  visible_ = v;
  if (widget_) widget_->setVisible(v);
}

bool TControl::Showing() const { return visible_ && owner_.Visible(); }

namespace {
QWidget* ParentWidget(TForm& owner, TPanel* parent) { return parent ? parent->Widget() : owner.Widget(); }
}  // namespace

TPanel::TPanel(TForm& owner) : TControl(owner, new QLabel(owner.Widget())) {
  auto* l = static_cast<QLabel*>(widget_);
  l->setAlignment(Qt::AlignCenter);
  l->setAutoFillBackground(true);
  l->setFocusPolicy(Qt::NoFocus);
}

void TPanel::SetCaption(const std::string& c) {
  caption_ = c;
  static_cast<QLabel*>(widget_)->setText(QString::fromStdString(c));
}

void TPanel::SetColor(TColor c) {
  QPalette p = widget_->palette();
  p.setColor(QPalette::Window, ToQColor(c));
  widget_->setPalette(p);
}

void TPanel::SetFont(const TFont& f) {
  widget_->setFont(ToQFont(f));
  QPalette p = widget_->palette();
  p.setColor(QPalette::WindowText, ToQColor(f.Color));
  widget_->setPalette(p);
}

TEdit::TEdit(TForm& owner, TPanel* parent) : TControl(owner, new QLineEdit(ParentWidget(owner, parent))) {
  auto* e = static_cast<QLineEdit*>(widget_);
  QObject::connect(e, &QLineEdit::textEdited, e, [this](const QString& t) {
    text_ = t.toStdString();
    if (OnChange && Application) Application->Guard([&] { OnChange(); });
  });
}

void TEdit::SetText(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  static_cast<QLineEdit*>(widget_)->setText(QString::fromStdString(t));
  if (OnChange) {
    if (Application)
      Application->Guard([&] { OnChange(); });
    else
      OnChange();
  }
}

void TEdit::SetReadOnly(bool r) { static_cast<QLineEdit*>(widget_)->setReadOnly(r); }

void TEdit::SetMaxLength(int n) { static_cast<QLineEdit*>(widget_)->setMaxLength(n); }

TUpDown::TUpDown(TForm& owner, TPanel* parent) : TControl(owner, new QWidget(ParentWidget(owner, parent))) {
  auto* up = new QToolButton(widget_);
  auto* down = new QToolButton(widget_);
  up->setArrowType(Qt::UpArrow);
  down->setArrowType(Qt::DownArrow);
  up->setFocusPolicy(Qt::NoFocus);
  down->setFocusPolicy(Qt::NoFocus);
  auto* lay = new QVBoxLayout(widget_);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(up);
  lay->addWidget(down);
  QObject::connect(up, &QToolButton::clicked, widget_, [this] { Step(+1); });
  QObject::connect(down, &QToolButton::clicked, widget_, [this] { Step(-1); });
}

void TUpDown::SetPosition(int16_t p) {
  position_ = std::clamp(p, Min, Max);
  if (Associate) Associate->SetText(std::to_string(position_));
}

void TUpDown::Step(int delta) {
  int next = position_ + delta;
  if (next > Max) next = Wrap ? Min : Max;
  if (next < Min) next = Wrap ? Max : Min;
  if (next == position_) return;
  SetPosition(static_cast<int16_t>(next));
}

void TUpDown::SyncFromAssociate() {
  if (!Associate) return;
  try {
    const int v = std::stoi(Associate->Text());
    position_ = static_cast<int16_t>(std::clamp(v, static_cast<int>(Min), static_cast<int>(Max)));
  } catch (const std::exception&) {
  }
}

// ---------------------------------------------------------------- menus

TMenuItem::TMenuItem(std::string caption) : caption_(std::move(caption)) {}
TMenuItem::~TMenuItem() = default;

void TMenuItem::SetChecked(bool c) {
  checked_ = c;
  if (c && RadioItem && parent_) {
    for (auto& sib : parent_->items_)
      if (sib.get() != this && sib->RadioItem && sib->GroupIndex == GroupIndex) sib->checked_ = false;
  }
}

void TMenuItem::SetEnabled(bool e) { enabled_ = e; }

void TMenuItem::Click() {
  if (!OnClick) return;
  if (Application)
    Application->Guard([&] { OnClick(this); });
  else
    OnClick(this);
}

TMenuItem* TMenuItem::Add(std::unique_ptr<TMenuItem> item) {
  item->parent_ = this;
  items_.push_back(std::move(item));
  return items_.back().get();
}

TMenuItem* TMenuItem::AddSeparator() { return Add(std::make_unique<TMenuItem>("-")); }

std::function<void(TPopupMenu&)> TPopupMenu::PopupHook;

namespace {
QMenu* g_openMenu = nullptr;

// Builds the Qt menu afresh from the items, so the check marks shown are the
// program's and nothing else's.
void FillMenu(QMenu& menu, const TMenuItem& parent, TMenuItem*& chosen) {
  for (const auto& item : parent.Items()) {
    if (item->IsSeparator()) {
      menu.addSeparator();
      continue;
    }
    const QString caption = QString::fromStdString(item->Caption());
    if (!item->Items().empty()) {
      QMenu* sub = menu.addMenu(caption);
      sub->setEnabled(item->Enabled());
      FillMenu(*sub, *item, chosen);
      continue;
    }
    QAction* a = menu.addAction(caption);
    a->setEnabled(item->Enabled());
    if (item->Checked() || item->RadioItem) {
      a->setCheckable(true);
      a->setChecked(item->Checked());
    }
    if (item->RadioItem) {
      // An exclusive group draws the items as radio items, not check boxes.
      const QString name = QStringLiteral("radio group %1").arg(item->GroupIndex);
      auto* group = menu.findChild<QActionGroup*>(name, Qt::FindDirectChildrenOnly);
      if (!group) {
        group = new QActionGroup(&menu);
        group->setObjectName(name);
        group->setExclusive(true);
      }
      group->addAction(a);
    }
    TMenuItem* target = item.get();
    QObject::connect(a, &QAction::triggered, &menu, [&chosen, target] { chosen = target; });
  }
}
}  // namespace

TPopupMenu::TPopupMenu() = default;
TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int32_t x, int32_t y) {
  if (OnPopup) {
    if (Application)
      Application->Guard([&] { OnPopup(); });
    else
      OnPopup();
  }
  if (PopupHook) {
    PopupHook(*this);
    return;
  }
  QMenu menu;
  TMenuItem* chosen = nullptr;
  FillMenu(menu, Items, chosen);
  g_openMenu = &menu;
  const qreal r = DevicePixelRatio();
  menu.exec(QPoint(qRound(x / r), qRound(y / r)));
  g_openMenu = nullptr;
  // The handler runs after the menu has gone, as a command from the menu does.
  if (chosen && chosen->Enabled()) chosen->Click();
}

void TPopupMenu::CloseOpenMenus() {
  if (g_openMenu) g_openMenu->close();
}

// ---------------------------------------------------------------- forms

std::function<int(TForm&)> TForm::ModalHook;

TForm::TForm() = default;

TForm::~TForm() {
  if (Application) {
    auto& fs = Application->forms_;
    fs.erase(std::remove(fs.begin(), fs.end(), this), fs.end());
    if (Application->mainForm_ == this) Application->mainForm_ = nullptr;
  }
  // A dialog unit's own widget belongs to the unit.
  if (widget_ && ownWidget_) {
    QWidget* w = widget_;
    widget_ = nullptr;
    delete w;
  }
}

QWidget* TForm::Widget() {
  if (!widget_) {
    auto* w = new FormWidget(*this);
    widget_ = w;
    ownWidget_ = true;
    w->setWindowTitle(QString::fromStdString(caption_));
    const qreal r = DevicePixelRatio();
    w->setGeometry(qRound(left_ / r), qRound(top_ / r), qRound(width_ / r), qRound(height_ / r));
  }
  return widget_;
}

void TForm::SetWidget(QWidget* w) {
  widget_ = w;
  ownWidget_ = false;
  if (w) {
    if (!caption_.empty()) w->setWindowTitle(QString::fromStdString(caption_));
    else caption_ = w->windowTitle().toStdString();
  }
}

void TForm::SetCaption(const std::string& c) {
  caption_ = c;
  if (widget_) widget_->setWindowTitle(QString::fromStdString(c));
}

void TForm::SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) {
  left_ = l;
  top_ = t;
  width_ = w;
  height_ = h;
  if (widget_) {
    const qreal r = DevicePixelRatio();
    if (ownWidget_)
      widget_->setGeometry(qRound(l / r), qRound(t / r), qRound(w / r), qRound(h / r));
    else {
      widget_->move(qRound(l / r), qRound(t / r));
      widget_->resize(qRound(w / r), qRound(h / r));
    }
  }
}

namespace {
void ApplyWindowFlags(QWidget* w, const TForm& f) {
  Qt::WindowFlags flags = w->windowFlags() & ~(Qt::WindowType_Mask | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  switch (f.BorderStyle) {
    case TBorderStyle::bsNone: flags |= Qt::Window | Qt::FramelessWindowHint; break;
    case TBorderStyle::bsToolWindow: flags |= Qt::Tool; break;
    case TBorderStyle::bsDialog: flags |= Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint; break;
    case TBorderStyle::bsSingle: flags |= Qt::Window; break;
  }
  if (f.StayOnTop) flags |= Qt::WindowStaysOnTopHint;
  w->setWindowFlags(flags);
}
}  // namespace

void TForm::Show() {
  QWidget* w = Widget();
  if (!visible_) {
    ApplyWindowFlags(w, *this);
    if (ownWidget_) {
      const qreal r = DevicePixelRatio();
      w->setGeometry(qRound(left_ / r), qRound(top_ / r), qRound(width_ / r), qRound(height_ / r));
    }
  }
  visible_ = true;
  const bool fullScreen = BorderStyle == TBorderStyle::bsNone && left_ == 0 && top_ == 0 &&
                          width_ == ScreenWidthPixels() && height_ == ScreenHeightPixels();
  if (fullScreen)
    w->showFullScreen();
  else
    w->show();
  w->raise();
  w->activateWindow();
  if (Application && Application->MainForm() == this && !active_) DoActivate();
}

void TForm::Hide() {
  visible_ = false;
  if (widget_) widget_->hide();
  if (modalLoop_) static_cast<QEventLoop*>(modalLoop_)->quit();
  if (active_) DoDeactivate();
}

int TForm::ShowModal() {
  modalResult_ = mrNone;
  if (ModalHook) {
    inModal_ = true;
    int r = mrCancel;
    try {
      r = ModalHook(*this);
    } catch (...) {
      inModal_ = false;
      throw;
    }
    inModal_ = false;
    if (modalResult_ == mrNone) modalResult_ = r;
    return r;
  }
  QWidget* w = Widget();
  const QPointer<QWidget> before = QApplication::activeWindow();
  w->setWindowModality(Qt::ApplicationModal);
  inModal_ = true;
  Show();
  QEventLoop loop;
  modalLoop_ = &loop;
  if (modalResult_ == mrNone && visible_) loop.exec();
  modalLoop_ = nullptr;
  inModal_ = false;
  if (visible_) Hide();
  w->setWindowModality(Qt::NonModal);
  // The window that was active gets the activation back, as a modal
  // dialog's owner does; left to the window system, the focus may go
  // nowhere, which reads as the program losing activation and would end a
  // screen-saver show right after its password prompt was cancelled.
  if (before && before != w && before->isVisible()) before->activateWindow();
  if (modalResult_ == mrNone) modalResult_ = mrCancel;
  return modalResult_;
}

void TForm::SetModalResult(int r) {
  modalResult_ = r;
  if (modalLoop_ && r != mrNone) static_cast<QEventLoop*>(modalLoop_)->quit();
}

void TForm::Close() {
  if (closed_ || closing_) return;
  closing_ = true;
  bool canClose = true;
  if (OnCloseQuery && Application) Application->Guard([&] { OnCloseQuery(canClose); });
  closing_ = false;
  if (!canClose || closed_) return;
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) {
    if (Application)
      Application->Guard([&] { OnClose(action); });
    else
      OnClose(action);
  }
  if (action == TCloseAction::caNone) return;
  if (inModal_) {
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    if (modalLoop_) static_cast<QEventLoop*>(modalLoop_)->quit();
  }
  const bool isMain = Application && Application->MainForm() == this;
  if (isMain) closed_ = true;
  Hide();
  if (isMain) Application->Terminate();
}

TBitmap& TForm::CanvasBitmap() {
  if (surface_.Width() != width_ || surface_.Height() != height_)
    surface_.SetSize(std::max(width_, 0), std::max(height_, 0), ColorToPixel(Color));
  return surface_;
}

void TForm::CanvasChanged(const TRect& area) {
  dirty_ = UnionRect(dirty_, area);
  QueueFlush();
}

void TForm::FlushSurface() {
  if (dirty_.Right <= dirty_.Left || dirty_.Bottom <= dirty_.Top) return;
  const TRect d = dirty_;
  dirty_ = TRect{};
  if (!ownWidget_ || !widget_ || !visible_ || !widget_->isVisible()) return;
  auto* w = static_cast<FormWidget*>(widget_);
  const qreal r = w->devicePixelRatioF();
  const QRect lr(qFloor(d.Left / r), qFloor(d.Top / r), qCeil((d.Right - d.Left) / r) + 1,
                 qCeil((d.Bottom - d.Top) / r) + 1);
  w->flushing = true;
  w->repaint(lr);
  w->flushing = false;
}

uint16_t TForm::DoKeyDown(uint16_t key, TShiftState shift) {
  if (OnKeyDown && Application) Application->Guard([&] { OnKeyDown(key, shift); });
  return key;
}

char TForm::DoKeyPress(char key) {
  if (OnKeyPress && Application) Application->Guard([&] { OnKeyPress(key); });
  return key;
}

void TForm::DoMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseMove && Application) Application->Guard([&] { OnMouseMove(shift, x, y); });
}

void TForm::DoMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseUp && Application) Application->Guard([&] { OnMouseUp(button, shift, x, y); });
}

void TForm::DoActivate() {
  active_ = true;
  if (OnActivate && Application) Application->Guard([&] { OnActivate(); });
}

void TForm::DoDeactivate() {
  active_ = false;
  if (OnDeactivate && Application) Application->Guard([&] { OnDeactivate(); });
}

void TForm::DoPaint() {
  if (OnPaint && Application) Application->Guard([&] { OnPaint(); });
}
