// TForm on a Qt widget. A form's canvas is a bitmap of its own; drawing marks
// areas dirty and the dirty areas are painted onto the real window when the
// handler returns, or at most every 16 ms during blocking work: the rectangles
// themselves, as a region, so a frame of thin strips sends the strips and not
// the screen between them. Only a repaint the window system asks for runs
// OnPaint.
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QEventLoop>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QShowEvent>
#include <QWidget>
#include <QWindow>
#include <QtMath>
#include <algorithm>

#include "platform/raster/Copy.h"
#include "platform/ui/DesktopSystem.h"
#include "platform/ui/FrameFlush.h"
#include "platform/ui/HostWindow.h"
#include "platform/ui/qt/QtSupport.h"
#include "platform/ui/x11/XSharedSurface.h"

using namespace ui_qt;

namespace {

// The window of a plain form: shows the surface one to one and turns Qt's
// events into the form's.
class FormWidget : public QWidget {
 public:
  explicit FormWidget(TForm& form) : form_(form), shared_(XSharedSurfaces()) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The surface goes to the window itself: the toolkit keeps no buffer.
    if (shared_) setAttribute(Qt::WA_PaintOnScreen);
  }
  bool flushing = false;
  QPaintEngine* paintEngine() const override { return shared_ ? nullptr : QWidget::paintEngine(); }
  bool Shared() const { return shared_; }

  // Controls on the surface are the toolkit's to draw, over a buffer of its
  // own: from the first one shown, the surface goes through that buffer too.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (shared_ && e->type() == QEvent::Show && o->parent() == this) {
      shared_ = false;
      setAttribute(Qt::WA_PaintOnScreen, false);
      update();
    }
    return QWidget::eventFilter(o, e);
  }

  // Sends the device pixels of `region` from the surface (or the form's
  // colour while it has none) to the window.
  void Present(const QRegion& region) {
    std::vector<TRect> rects;
    for (const QRect& q : region)
      rects.push_back({q.left(), q.top(), q.right() + 1, q.bottom() + 1});
    const TBitmap& b = form_.SurfaceIfAny();
    if (b.Empty())
      XFillWindow(static_cast<uint32_t>(winId()), ColorToPixel(form_.Color), rects.data(),
                  rects.size());
    else
      XPutSurface(static_cast<uint32_t>(winId()), b, rects.data(), rects.size());
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (shared_) {
      const qreal r = devicePixelRatioF();
      QRegion device;
      for (const QRect& lr : e->region())
        device += QRect(qFloor(lr.x() * r), qFloor(lr.y() * r), qCeil(lr.width() * r) + 1,
                        qCeil(lr.height() * r) + 1);
      Present(device);
      if (!flushing) form_.DoPaint();
      return;
    }
    TBitmap& b = form_.CanvasBitmap();
    QPainter p(this);
    if (!b.Empty()) {
      QImage img(reinterpret_cast<const uchar*>(b.Bits()), b.Width(), b.Height(), b.Width() * 4,
                 QImage::Format_RGB32);
      img.setDevicePixelRatio(devicePixelRatioF());
      const qreal r = devicePixelRatioF();
      // Each rectangle of the region alone: the parts between them are
      // neither drawn nor sent.
      for (const QRect& lr : e->region()) {
        const QRect dr(qFloor(lr.x() * r), qFloor(lr.y() * r), qCeil(lr.width() * r) + 1,
                       qCeil(lr.height() * r) + 1);
        p.drawImage(QPointF(dr.x() / r, dr.y() / r), img, dr);
      }
    } else {
      p.fillRect(e->rect(), ToQColor(form_.Color));
    }
    p.end();
    if (!flushing) form_.DoPaint();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const qreal r = devicePixelRatioF();
    form_.DoMouseMove(ShiftOf(e->modifiers()), qRound(e->position().x() * r),
                      qRound(e->position().y() * r));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const qreal r = devicePixelRatioF();
    TMouseButton b = TMouseButton::mbLeft;
    if (e->button() == Qt::RightButton)
      b = TMouseButton::mbRight;
    else if (e->button() == Qt::MiddleButton)
      b = TMouseButton::mbMiddle;
    else if (e->button() != Qt::LeftButton)
      return;
    form_.DoMouseUp(b, ShiftOf(e->modifiers()), qRound(e->position().x() * r),
                    qRound(e->position().y() * r));
  }
  void contextMenuEvent(QContextMenuEvent* e) override { e->accept(); }
  void childEvent(QChildEvent* e) override {
    if (e->added() && e->child()->isWidgetType()) e->child()->installEventFilter(this);
    QWidget::childEvent(e);
  }
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    if (!e->spontaneous()) Dispatch(form_.OnShow);
  }

 private:
  TForm& form_;
  bool shared_;
};

// The window of a form holding controls: the style's dialog background under
// them. Escape presses the cancel button, if there is one; Enter is the
// default button's, as in any dialog.
class ControlWindow : public QDialog {
 public:
  explicit ControlWindow(TForm& form) : form_(form) {}

  void reject() override {
    for (QPushButton* b : findChildren<QPushButton*>())
      if (b->property(ui_qt::kCancelButton).toBool()) {
        b->click();
        return;
      }
  }

 protected:
  void showEvent(QShowEvent* e) override {
    QDialog::showEvent(e);
    if (!e->spontaneous()) Dispatch(form_.OnShow);
    Dispatch(form_.OnWindowPlaced);
  }
  void moveEvent(QMoveEvent* e) override {
    QDialog::moveEvent(e);
    Dispatch(form_.OnWindowPlaced);
  }
  void resizeEvent(QResizeEvent* e) override {
    QDialog::resizeEvent(e);
    Dispatch(form_.OnWindowPlaced);
  }

 private:
  TForm& form_;
};

bool g_flushQueued = false;

}  // namespace

namespace {
// A window of our own is drawn from memory the X server shares.
TBitmap SharedStorage(const TForm& form, int32_t w, int32_t h) {
  if (form.HoldsControls() || !XSharedSurfaces()) return {};
  if (TNativeWidget* n = form.WidgetIfAny(); n && !dynamic_cast<FormWidget*>(ui_qt::QtWidget(n)))
    return {};
  return XSharedSurface(w, h);
}
[[maybe_unused]] const bool g_sharedStorage = (TForm::SurfaceStorage = SharedStorage, true);
}  // namespace

void QueueFrameFlush() {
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

TForm::TForm(TFormWindow window) : window_(window) {}

TForm::~TForm() {
  // A window of controls goes while the form is still listed, so the window
  // events of its going still map to this form; nothing of the form's own
  // unit runs by then.
  if (widget_ && HoldsControls()) {
    OnWindowPlaced = nullptr;
    Hide();
    delete ui_qt::QtWidget(widget_);
    widget_ = nullptr;
  }
  if (Application) {
    auto& fs = Application->forms_;
    fs.erase(std::remove(fs.begin(), fs.end(), this), fs.end());
    if (Application->mainForm_ == this) Application->mainForm_ = nullptr;
  }
  // The form's own window goes with it; one handed in (SetWidget) belongs to
  // whoever handed it in.
  if (widget_ && ownWidget_) {
    QWidget* w = ui_qt::QtWidget(widget_);
    widget_ = nullptr;
    delete w;
  }
}

TNativeWidget* TForm::Widget() {
  if (!widget_ && HoldsControls()) {
    auto* w = new ControlWindow(*this);
    w->setWindowFlags(Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetWidget(ui_qt::NativeOf(w));
    SetBounds(left_, top_, width_, height_);
  } else if (!widget_) {
    auto* w = new FormWidget(*this);
    widget_ = ui_qt::NativeOf(w);
    ownWidget_ = true;
    w->setWindowTitle(QString::fromStdString(caption_));
    w->setGeometry(LogicalRect(TRect{left_, top_, left_ + width_, top_ + height_}));
  }
  return widget_;
}

void TForm::SetWidget(TNativeWidget* native) {
  widget_ = native;
  QWidget* w = ui_qt::QtWidget(native);
  ownWidget_ = false;
  if (w) {
    if (!caption_.empty())
      w->setWindowTitle(QString::fromStdString(caption_));
    else
      caption_ = w->windowTitle().toStdString();
  }
}

void TForm::SetCaption(const std::string& c) {
  caption_ = c;
  if (widget_) ui_qt::QtWidget(widget_)->setWindowTitle(QString::fromStdString(c));
}

void TForm::SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) {
  left_ = l;
  top_ = t;
  width_ = w;
  height_ = h;
  if (widget_) {
    const QRect g = LogicalRect(TRect{l, t, l + w, t + h});
    QWidget* widget = ui_qt::QtWidget(widget_);
    if (ownWidget_) {
      widget->setGeometry(g);
    } else {
      widget->move(g.topLeft());
      if (HoldsControls() && BorderStyle == TBorderStyle::bsDialog)
        widget->setFixedSize(g.size());
      else
        widget->resize(g.size());
    }
  }
}

TFrameWidths TForm::FrameWidths() const {
  const QWidget* w = ui_qt::WidgetIfAny(*this);
  if (!w) return {};
  const QRect outer = w->frameGeometry(), inner = w->geometry();
  const qreal r = DevicePixelRatio();
  return {qRound((inner.left() - outer.left()) * r), qRound((inner.top() - outer.top()) * r),
          qRound((outer.right() - inner.right()) * r),
          qRound((outer.bottom() - inner.bottom()) * r)};
}

namespace {
void ApplyWindowFlags(QWidget* w, const TForm& f) {
  Qt::WindowFlags flags = w->windowFlags() & ~(Qt::WindowType_Mask | Qt::FramelessWindowHint |
                                               Qt::WindowStaysOnTopHint);
  switch (f.BorderStyle) {
    case TBorderStyle::bsNone:
      flags |= Qt::Window | Qt::FramelessWindowHint;
      break;
    case TBorderStyle::bsToolWindow:
      flags |= Qt::Tool;
      break;
    case TBorderStyle::bsDialog:
      flags |= Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
      break;
    case TBorderStyle::bsSingle:
      flags |= Qt::Window;
      break;
  }
  if (f.StayOnTop) flags |= Qt::WindowStaysOnTopHint;
  w->setWindowFlags(flags);
}
}  // namespace

void TForm::Show() {
  QWidget* w = ui_qt::WidgetOf(*this);
  const bool isMain = Application && Application->MainForm() == this;
  if (isMain && HostWindowId() != 0) {
    // Drawn inside another program's window: no activation of its own to
    // take, and none to give up.
    visible_ = true;
    EmbedInHostWindow(w);
    if (!active_) DoActivate();
    return;
  }
  const TRect bounds{left_, top_, left_ + width_, top_ + height_};
  if (!visible_) {
    ApplyWindowFlags(w, *this);
    if (ownWidget_) w->setGeometry(LogicalRect(bounds));
    if (!isMain) BelongToShow(w);
  }
  visible_ = true;
  const TRect primary{ScreenLeftPixels(), ScreenTopPixels(),
                      ScreenLeftPixels() + ScreenWidthPixels(),
                      ScreenTopPixels() + ScreenHeightPixels()};
  if (BorderStyle == TBorderStyle::bsNone && bounds == primary)
    ShowOnMonitor(w, bounds);
  else
    w->show();
  w->raise();
  // A window beside the show that does not hold the keys for itself (the
  // go-to dialog) is left unfocused where the compositor owns the focus:
  // taken behind its back, the keys would go to a window it shows as
  // unfocused, and the show it shows as focused would hear none.
  const auto compositors = DesktopSystem().FocusIsTheCompositors;
  if (isMain || w->windowModality() != Qt::NonModal || !compositors || !compositors())
    w->activateWindow();
  if (isMain && !active_) DoActivate();
}

void ui_qt::BelongToShow(QWidget* w) {
  if (!w || !Application || Headless() || HostWindowId() != 0) return;
  const TForm* main = Application->MainForm();
  QWidget* owner = main ? WidgetIfAny(*main) : nullptr;
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != w) owner = modal;
  if (!owner || owner == w || !owner->isVisible()) return;
  w->winId();  // its native window exists from here on, flags and all
  if (QWindow* h = w->windowHandle()) h->setTransientParent(owner->windowHandle());
}

void TForm::Hide() {
  visible_ = false;
  if (widget_) ui_qt::QtWidget(widget_)->hide();
  QuitModalLoop();
  if (active_) DoDeactivate();
}

int TForm::RunModalLoop() {
  QWidget* w = ui_qt::WidgetOf(*this);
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

void TForm::FlushSurface() {
  if (dirty_.empty()) return;
  std::vector<TRect> rects;
  rects.swap(dirty_);
  if (!ownWidget_ || !widget_ || !visible_ || !ui_qt::QtWidget(widget_)->isVisible()) return;
  auto* w = static_cast<FormWidget*>(ui_qt::QtWidget(widget_));
  const qreal r = w->devicePixelRatioF();
  QRegion region;
  for (const TRect& d : rects) {
    // The logical pixels that cover the device pixels written, and no more.
    const int left = qFloor(d.Left / r), top = qFloor(d.Top / r);
    region += QRect(left, top, qCeil(d.Right / r) - left, qCeil(d.Bottom / r) - top);
  }
  if (w->Shared()) {
    // The surface's own pixels, straight to the window.
    QRegion device;
    for (const TRect& d : rects) device += QRect(d.Left, d.Top, d.Right - d.Left, d.Bottom - d.Top);
    device &= QRect(0, 0, surface_.Width(), surface_.Height());
    for (const QRect& q : device) PixelsSent += uint64_t(q.width()) * uint64_t(q.height());
    w->Present(device);
    return;
  }
  region &= w->rect();
  for (const QRect& q : region) PixelsSent += uint64_t(q.width()) * uint64_t(q.height());
  w->flushing = true;
  w->repaint(region);
  w->flushing = false;
}

void TForm::QuitModalLoop() {
  if (modalLoop_) static_cast<QEventLoop*>(modalLoop_)->quit();
}
