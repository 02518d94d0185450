// TApplication on QApplication: the event loop, the application filter that
// sees every input message first, activation of the program as a whole, the
// error box and the flushing of the forms' surfaces.
//
// Input reaches the program twice, as it would from a Windows message queue:
// first as a TMsg through the application filter (seen at the Qt window, once
// per event, before any widget), then as a form event (DoKeyDown, DoMouseMove,
// ...).
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/os/Cursor.h"
#include "platform/os/Errors.h"
#include "platform/os/ScreenSaverFlags.h"
#include "platform/raster/ColourProfile.h"
#include "platform/ui/DesktopSystem.h"
#include "platform/ui/ErrorMessages.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Screen.h"
#include "platform/ui/qt/QtSupport.h"

using namespace ui_qt;

namespace {

int g_argc = 1;
char g_arg0[] = "korvani";
char* g_argv[] = {g_arg0, nullptr};
QApplication* g_ownQApp = nullptr;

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
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 9;
    case Qt::Key_Shift:
      return 16;
    case Qt::Key_Control:
      return 17;
    case Qt::Key_Alt:
      return 18;
    case Qt::Key_Pause:
      return 19;
    case Qt::Key_CapsLock:
      return 20;
    case Qt::Key_Print:
      return 44;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
      return 91;
    case Qt::Key_Super_R:
      return 92;
    case Qt::Key_Menu:
      return 93;
    case Qt::Key_Plus:
      return 0xBB;
    case Qt::Key_Comma:
      return 0xBC;
    case Qt::Key_Minus:
      return 0xBD;
    case Qt::Key_Period:
      return 0xBE;
    default:
      return 0xE5;  // some other key: it still counts as a key press
  }
}

// The character a key press types, as the key-press event carries it.
char KeyChar(const QKeyEvent& e) {
  switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
      return 9;
    default:
      break;
  }
  const QString t = e.text();
  if (t.size() == 1 && t[0].unicode() >= 32 && t[0].unicode() < 127)
    return static_cast<char>(t[0].unicode());
  return 0;
}

// The error box's window (defined with the box below).
bool IsErrorBoxWindow(const QWindow* w);

TForm* FormOfWidget(const QWidget* w) {
  if (!Application || !w) return nullptr;
  const QWidget* top = w->window();
  for (TForm* f : Application->Forms())
    if (ui_qt::WidgetIfAny(*f) == top) return f;
  return nullptr;
}

// Application-wide: input becomes TMsg for the filter at the Qt window (each
// event passes there once); keys go to a form first when it previews them;
// window activation and close requests reach the forms.
class EventHub : public QObject {
 public:
  EventHub() {
    focusCheck_.setSingleShot(true);
    focusCheck_.setInterval(200);
    QObject::connect(&focusCheck_, &QTimer::timeout, this, [this] {
      // The form may have gone meanwhile.
      if (!Application) return;
      for (TForm* f : Application->Forms())
        if (f == lostFocus_) FocusMoved(f);
      lostFocus_ = nullptr;
    });
  }

  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (!Application) return false;
    if (obj->isWindowType()) return WindowEvent(static_cast<QWindow*>(obj), ev);
    if (obj->isWidgetType()) return WidgetEvent(static_cast<QWidget*>(obj), ev);
    return false;
  }

 private:
  static TForm* FormOfWindow(QWindow* w) {
    for (TForm* f : Application->Forms()) {
      QWidget* fw = ui_qt::WidgetIfAny(*f);
      if (fw && fw->windowHandle() == w) return f;
    }
    return nullptr;
  }

  bool WindowEvent(QWindow* win, QEvent* ev) {
    TMsg msg;
    switch (ev->type()) {
      case QEvent::Expose: {
        // The main window on screen: the messages held meanwhile may come.
        const TForm* main = Application->MainForm();
        if (main && ui_qt::WidgetIfAny(*main) && ui_qt::WidgetIfAny(*main)->windowHandle() == win)
          QMetaObject::invokeMethod(
              qApp,
              [] {
                if (Application) Application->ShowHeldMessages();
              },
              Qt::QueuedConnection);
        return false;
      }
      case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(ev);
        // F10 and Alt combinations are system keys, which end no screen-saver show.
        const bool system = (ke->modifiers() & Qt::AltModifier) || ke->key() == Qt::Key_F10;
        msg.message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
        msg.wParam = VirtualKey(*ke);
        if (Application->FilterMessage(msg)) return true;
        return PreviewKey(win, *ke);
      }
      // Where an entry tells the pointer's place (a compositor sends motion
      // only after it), it is a move to where the pointer comes in.
      case QEvent::Enter:
        if (!DesktopSystem().EntryIsMotion) return false;
        [[fallthrough]];
      case QEvent::MouseMove: {
        const QPointF at = ev->type() == QEvent::Enter
                               ? static_cast<QEnterEvent*>(ev)->globalPosition()
                               : static_cast<QMouseEvent*>(ev)->globalPosition();
        const QPoint g = (at * win->devicePixelRatio()).toPoint();
        msg.message = WM_MOUSEMOVE;
        msg.lParam = static_cast<intptr_t>((static_cast<uint32_t>(g.x()) & 0xFFFF) |
                                           ((static_cast<uint32_t>(g.y()) & 0xFFFF) << 16));
        return Application->FilterMessage(msg) && ev->type() == QEvent::MouseMove;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(ev);
        if (me->button() == Qt::LeftButton)
          msg.message = WM_LBUTTONDOWN;
        else if (me->button() == Qt::RightButton)
          msg.message = WM_RBUTTONDOWN;
        else if (me->button() == Qt::MiddleButton)
          msg.message = WM_MBUTTONDOWN;
        else
          return false;
        return Application->FilterMessage(msg);
      }
      case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(ev);
        msg.message = me->button() == Qt::RightButton    ? WM_RBUTTONUP
                      : me->button() == Qt::MiddleButton ? WM_MBUTTONUP
                                                         : WM_LBUTTONUP;
        return Application->FilterMessage(msg);
      }
      default:
        return false;
    }
  }

  // The focus left FORM's window for the window that has it now. Nobody's:
  // another program took it, so the program as a whole loses the
  // activation, and the filter hears it before the form's deactivation
  // removes the filter. A black cover of the screen saver is the show's
  // own, and so, while the filter is on, is its error box.
  static void FocusMoved(TForm* form) {
    QWindow* now = QGuiApplication::focusWindow();
    if (!now) Application->SetActive(false);
    if (IsCoverWindow(now)) return;
    if (Application->OnMessage && IsErrorBoxWindow(now)) return;
    if (form->Active()) form->DoDeactivate();
  }

  // A form sees a key before its controls when it previews keys, or when it
  // has the focus itself; a key set to 0 goes no further.
  bool PreviewKey(QWindow* win, QKeyEvent& ke) {
    TForm* form = FormOfWindow(win);
    if (!form) return false;
    QWidget* focus = QApplication::focusWidget();
    if (!form->KeyPreview && focus && focus != ui_qt::WidgetOf(*form)) return false;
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
        if (Headless()) return false;
        // With no window of ours holding the focus yet, the judgement waits
        // a moment: a compositor may pass the focus through nobody on its
        // way to another window of ours (XWayland, as a cover is mapped).
        if (!QGuiApplication::focusWindow()) {
          lostFocus_ = form;
          focusCheck_.start();
          return false;
        }
        FocusMoved(form);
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
      default:
        return false;
    }
  }

  QTimer focusCheck_;
  TForm* lostFocus_ = nullptr;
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
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                     [this](Qt::ApplicationState s) {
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

}  // namespace

TShiftState ui_qt::ShiftOf(Qt::KeyboardModifiers m) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

namespace {
// A window system that cannot be reached ends Qt's start with a fatal message
// (and an abort) that speaks of reinstalling; the user is told which display
// could not be opened instead, and the program ends with exit status 1.
QtMessageHandler g_outerHandler = nullptr;

void DisplayFailure(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    if (g_outerHandler)
      g_outerHandler(type, context, text);
    else
      std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    return;
  }
  QByteArray name = qgetenv("DISPLAY");
  if (name.isEmpty()) name = qgetenv("WAYLAND_DISPLAY");
  std::fprintf(stderr, "korvani: cannot open display %s\n",
               name.isEmpty() ? "(none)" : name.constData());
  std::fflush(stderr);
  std::_Exit(1);
}
}  // namespace

void UseNoDisplay() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Only Qt's errors are told: its notes about drawing offscreen would be
  // mistaken for the tool's own messages.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  });
}

TApplication::TApplication() {
  // With no display at all (tests, tools on a server) Qt draws offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!QApplication::instance()) {
    g_outerHandler = qInstallMessageHandler(DisplayFailure);
    g_ownQApp = new QApplication(g_argc, g_argv);
    qInstallMessageHandler(g_outerHandler);
  }
  QApplication::setQuitOnLastWindowClosed(false);
  Application = this;
  g_hub = new EventHub();
  qApp->installEventFilter(g_hub);
  g_watch = new ActivationWatch();
  SetCursorVisibilityHook(ApplyCursorVisibility);
  SetScreenSaverRunningHook(ShowCoverWindows);
  // Pictures loaded from now on are converted to the display's own profile.
  if (const auto profile = DesktopSystem().DisplayColourProfile; profile)
    SetDisplayColourProfile(profile());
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
  ShowCoverWindows(false);
  ApplyCursorVisibility(true);
  if (Application == this) Application = nullptr;
  delete g_ownQApp;
  g_ownQApp = nullptr;
}

void TApplication::Run() {
  if (terminated_ || !mainForm_ || mainForm_->Closed()) return;
  running_ = true;
  active_ = true;
  mainForm_->Show();
  // Messages held while the main window was made come once it is on screen.
  QMetaObject::invokeMethod(
      qApp,
      [] {
        if (Application) Application->ShowHeldMessages();
      },
      Qt::QueuedConnection);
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

namespace {

// The one error box. Timers go on ticking while it is up, so an unattended
// show with broken pictures would otherwise open one box inside the other
// at every round, without end, or grow one box past the screen's edge.
struct ErrorBox : TErrorBox {
  QPointer<QMessageBox> box;
};
ErrorBox g_errorBox;
const QString kMessageGap = QStringLiteral("\n\n");

bool IsErrorBoxWindow(const QWindow* w) {
  return w && g_errorBox.box && g_errorBox.box->windowHandle() == w;
}

// The messages, each cut in its middle to a width the box can show on one
// line, and as many of them as the screen has room for.
void ComposeErrorBox(QMessageBox& box) {
  const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
  const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
  const QFontMetrics metrics(box.font());
  // Room for the box's icon and margins beside the text.
  const int lineWidth = std::max(room.width() - 160, 120);
  for (size_t shown = TErrorMessages::kShown;; --shown) {
    QStringList lines;
    for (const std::string& line : g_errorBox.messages.Lines(shown))
      lines << metrics.elidedText(QString::fromStdString(line), Qt::ElideMiddle, lineWidth);
    box.setText(lines.join(kMessageGap));
    box.adjustSize();
    if (shown <= 1 || box.sizeHint().height() <= room.height()) break;
  }
  // Wholly on the screen, in its middle.
  QRect frame = box.frameGeometry();
  frame.moveCenter(room.center());
  box.move(std::max(room.left(), frame.left()), std::max(room.top(), frame.top()));
}

QMessageBox* NewErrorBox() {
  QWidget* parent = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->isActiveWindow()) parent = w;
  auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Korvani"), QString(),
                              QMessageBox::Ok, parent);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  if (!parent) BelongToShow(box);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QDialog::finished, [] { g_errorBox.messages.Clear(); });
  return box;
}

// A main window that exists but is not on screen yet: its creation is under way.
bool MainWindowComing(const TApplication& app) {
  const TForm* main = app.MainForm();
  if (!main || main->Closed()) return false;
  const QWidget* w = ui_qt::WidgetIfAny(*main);
  return !main->Visible() || !w || !w->windowHandle() || !w->windowHandle()->isExposed();
}

}  // namespace

void TApplication::AddToErrorBox(const std::string& text, bool aboutPicture) {
  if (!g_errorBox.messages.Add(text, aboutPicture)) return;
  if (g_errorBox.box) {
    ComposeErrorBox(*g_errorBox.box);
    return;
  }
  g_errorBox.pending = true;
  ShowHeldMessages();
}

void TApplication::ShowHeldMessages() {
  if (!g_errorBox.pending || MainWindowComing(*this)) return;
  g_errorBox.pending = false;
  if (g_errorBox.box || g_errorBox.messages.Empty()) return;
  QMessageBox* box = NewErrorBox();
  g_errorBox.box = box;
  ComposeErrorBox(*box);
  g_errorBox.unattended = OnMessage || ErrorsUnattended;
  if (g_errorBox.unattended) {
    // A screen-saver show: input must keep reaching the filter, so the box
    // neither blocks it nor takes the activation from the show window. A
    // show that cycles by itself goes on under it.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowModality(Qt::NonModal);
    box->show();
    return;
  }
  box->exec();  // deletes the box when it closes
}

void TApplication::CloseUnattendedErrorBox() {
  if (g_errorBox.DropUnattended(ErrorsUnattended, g_errorBox.box)) g_errorBox.box->close();
}

std::vector<std::string> TApplication::TakeHeldMessages() {
  if (g_errorBox.box) return {};
  return g_errorBox.TakeHeld();
}

void TApplication::CloseSystemDialogs() {
  // Dialogs that are not forms of ours: the error box, the colour and file
  // dialogs of the preferences, and the preferences dialog itself.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || !w->isModal()) continue;
    if (auto* d = qobject_cast<QDialog*>(w))
      d->reject();
    else
      w->close();
  }
}
