// The small controls on a form: panel (a label), label, edit, up-down
// buttons, push and speed buttons.
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <utility>

#include "platform/ui/Forms.h"
#include "platform/ui/qt/QtSupport.h"

using ui_qt::ToQColor;

namespace {
QWidget* Q(TNativeWidget* w) { return ui_qt::QtWidget(w); }
QLineEdit* QBox(TNativeWidget* b) { return static_cast<QLineEdit*>(ui_qt::QtWidget(b)); }
}  // namespace

TControl::TControl(TForm& owner, TNativeWidget* widget) : owner_(owner), widget_(widget) {}

TControl::~TControl() = default;  // the widget belongs to its parent widget

void TControl::SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) {
  left_ = l;
  top_ = t;
  width_ = w;
  height_ = h;
  // Device pixels of the form; the widget inside it counts Qt's own.
  const qreal r = ui_qt::DevicePixelRatio();
  if (Q(widget_))
    Q(widget_)->setGeometry(qRound(l / r), qRound(t / r), qRound(w / r), qRound(h / r));
}

void TControl::SetVisible(bool v) {
  visible_ = v;
  if (Q(widget_)) Q(widget_)->setVisible(v);
}

namespace {

// A widget that runs a step of its own making the first time it is shown
// (see TPanel and TEdit).
template <class TBase>
class TFinishedWhenShown : public TBase {
 public:
  using TBase::TBase;
  std::function<void()> OnFirstShow;

 protected:
  void showEvent(QShowEvent* e) override {
    if (OnFirstShow) std::exchange(OnFirstShow, nullptr)();
    TBase::showEvent(e);
  }
};
using TPanelLabel = TFinishedWhenShown<QLabel>;
using TEditHost = TFinishedWhenShown<QWidget>;
}  // namespace

TPanel::TPanel(TForm& owner)
    : TControl(owner, ui_qt::NativeOf(new TPanelLabel(ui_qt::WidgetOf(owner)))) {
  auto* l = static_cast<QLabel*>(Q(widget_));
  l->setAlignment(Qt::AlignCenter);
  l->setAutoFillBackground(true);
  l->setFocusPolicy(Qt::NoFocus);
}

void TPanel::SetCaption(const std::string& c) {
  caption_ = c;
  static_cast<QLabel*>(Q(widget_))->setText(QString::fromStdString(c));
}

void TPanel::SetColor(TColor c) {
  QPalette p = Q(widget_)->palette();
  p.setColor(QPalette::Window, ToQColor(c));
  Q(widget_)->setPalette(p);
}

void TPanel::SetFont(const TFont& f) {
  font_ = f;
  if (Q(widget_)->isVisible())
    ApplyFont();
  else
    static_cast<TPanelLabel*>(Q(widget_))->OnFirstShow = [this] { ApplyFont(); };
}

void TPanel::ApplyFont() {
  Q(widget_)->setFont(ToQFont(font_));
  QPalette p = Q(widget_)->palette();
  p.setColor(QPalette::WindowText, ToQColor(font_.Color));
  Q(widget_)->setPalette(p);
}

TEdit::TEdit(TForm& owner, TControl* parent)
    : TControl(owner, ui_qt::NativeOf(new TEditHost(ui_qt::ParentWidgetOf(owner, parent)))) {
  auto* host = static_cast<TEditHost*>(Q(widget_));
  auto* lay = new QVBoxLayout(host);
  lay->setContentsMargins(0, 0, 0, 0);
  // A dialog's field is there at once, in the focus order of its making.
  if (owner.HoldsControls())
    MakeBox();
  else
    host->OnFirstShow = [this] { MakeBox(); };
}

namespace {
void ApplyPasswordChar(QLineEdit* box, char c) {
  box->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
  // The character asked for, whatever the style's own mask character.
  box->setStyleSheet(c ? QStringLiteral("lineedit-password-character: %1")
                             .arg(static_cast<int>(static_cast<unsigned char>(c)))
                       : QString());
}
}  // namespace

void TEdit::MakeBox() {
  box_ = ui_qt::NativeOf(new QLineEdit(Q(widget_)));
  QBox(box_)->setReadOnly(readOnly_);
  QBox(box_)->setMaxLength(maxLength_);
  if (passwordChar_) ApplyPasswordChar(QBox(box_), passwordChar_);
  if (!hint_.empty()) QBox(box_)->setToolTip(QString::fromStdString(hint_));
  QBox(box_)->setText(QString::fromStdString(text_));
  Q(widget_)->layout()->addWidget(QBox(box_));
  Q(widget_)->setFocusProxy(QBox(box_));
  QObject::connect(QBox(box_), &QLineEdit::textEdited, QBox(box_), [this](const QString& t) {
    text_ = t.toStdString();
    Dispatch(OnChange);
  });
}

void TEdit::SetText(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  if (box_) QBox(box_)->setText(QString::fromStdString(t));
  Dispatch(OnChange);
}

void TEdit::SetReadOnly(bool r) {
  readOnly_ = r;
  if (box_) QBox(box_)->setReadOnly(r);
}

void TEdit::SetMaxLength(int n) {
  maxLength_ = n;
  if (box_) QBox(box_)->setMaxLength(n);
}

void TEdit::SetPasswordChar(char c) {
  passwordChar_ = c;
  if (box_) ApplyPasswordChar(QBox(box_), c);
}

int TEdit::SelStart() const { return box_ ? QBox(box_)->cursorPosition() : 0; }

void TEdit::SetSelStart(int position) {
  if (box_) QBox(box_)->setCursorPosition(position);
}

void TEdit::SetHint(const std::string& h) {
  hint_ = h;
  if (box_) QBox(box_)->setToolTip(QString::fromStdString(h));
}

bool TEdit::TextFits() const {
  if (!box_) return true;
  const QLineEdit* box = QBox(box_);
  const QMargins margins = box->textMargins();
  // The style's own margin inside the frame, as the box lays out its text.
  const int room = box->contentsRect().width() - margins.left() - margins.right() - 4;
  return box->fontMetrics().horizontalAdvance(box->text()) <= room;
}

namespace {
// The up-down's two arrows, one above the other, the lower one taking the
// odd pixel as the system's own up-down does; with arrow keys on, the keys
// Up and Down of the associated edit's box step it too.
class TUpDownArrows : public QWidget {
 public:
  TUpDownArrows(QWidget* parent, TUpDown& control)
      : QWidget(parent),
        control_(control),
        up_(new QToolButton(this)),
        down_(new QToolButton(this)) {
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setFocusPolicy(Qt::NoFocus);
    down_->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::NoFocus);
    QObject::connect(up_, &QToolButton::clicked, this, [this] { Step(+1); });
    QObject::connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
  }
  void SetAutoRepeat(bool on) {
    up_->setAutoRepeat(on);
    down_->setAutoRepeat(on);
  }
  void WatchKeys(QWidget* box) {
    if (watched_) watched_->removeEventFilter(this);
    watched_ = box;
    if (box) box->installEventFilter(this);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    const int upper = height() / 2;
    up_->setGeometry(0, 0, width(), upper);
    down_->setGeometry(0, upper, width(), height() - upper);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == watched_ && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Up || key == Qt::Key_Down) {
        Step(key == Qt::Key_Up ? 1 : -1);
        return true;
      }
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  void Step(int delta) {
    RunHandler([this, delta] { control_.Step(delta); });
  }
  TUpDown& control_;
  QToolButton* up_;
  QToolButton* down_;
  QPointer<QWidget> watched_;
};
}  // namespace

TUpDown::TUpDown(TForm& owner, TControl* parent) : TControl(owner, nullptr) {
  widget_ = ui_qt::NativeOf(new TUpDownArrows(ui_qt::ParentWidgetOf(owner, parent), *this));
}

void TUpDown::SetArrowKeys(bool on) {
  static_cast<TUpDownArrows*>(Q(widget_))
      ->WatchKeys(on && Associate ? ui_qt::BoxOf(*Associate) : nullptr);
}

void TUpDown::SetAutoRepeat(bool on) { static_cast<TUpDownArrows*>(Q(widget_))->SetAutoRepeat(on); }

namespace {
// A label that, kept at its size, fits its text into it: wrapped, and when
// even that is too little, in a smaller size of its parent's font, so that
// it never runs under the control beside it.
class TFittedLabel : public QLabel {
 public:
  using QLabel::QLabel;
  void SetFitted(bool on) {
    fitted_ = on;
    setWordWrap(on);
    setAlignment(on ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignLeft);
    Fit();
  }
  void Fit() {
    if (!fitted_) return;
    const QRect room = geometry();
    QFont font = parentWidget()->font();
    const auto fits = [&] {
      const QRect need =
          QFontMetrics(font, this)
              .boundingRect(QRect(0, 0, room.width(), 10000),
                            static_cast<int>(alignment()) | Qt::TextWordWrap, text());
      return need.width() <= room.width() && need.height() <= room.height();
    };
    while (!fits()) {
      if (font.pointSizeF() > 0) {
        if (font.pointSizeF() <= 6) break;
        font.setPointSizeF(font.pointSizeF() - 0.5);
      } else {
        if (font.pixelSize() <= 8) break;
        font.setPixelSize(font.pixelSize() - 1);
      }
    }
    setFont(font);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    Fit();
  }

 private:
  bool fitted_ = false;
};
}  // namespace

TLabel::TLabel(TForm& owner, TControl* parent)
    : TControl(owner, ui_qt::NativeOf(new TFittedLabel(ui_qt::ParentWidgetOf(owner, parent)))) {}

void TLabel::SetCaption(const std::string& c) {
  caption_ = c;
  auto* l = static_cast<TFittedLabel*>(Q(widget_));
  l->setText(QString::fromStdString(c));
  if (!autoSize_) {
    l->Fit();
    return;
  }
  l->adjustSize();
  const qreal r = ui_qt::DevicePixelRatio();
  width_ = qRound(l->width() * r);
  height_ = qRound(l->height() * r);
}

void TLabel::SetAutoSize(bool a) {
  autoSize_ = a;
  static_cast<TFittedLabel*>(Q(widget_))->SetFitted(!a);
}

namespace {
QAbstractButton* QButton(TNativeWidget* w) { return static_cast<QAbstractButton*>(Q(w)); }

// A button's widget, its presses running OnClick through RunHandler.
template <class TWidget>
TNativeWidget* ButtonOf(TForm& owner, TButtonControl& control, TControl* parent = nullptr) {
  auto* b = new TWidget(ui_qt::ParentWidgetOf(owner, parent));
  QObject::connect(b, &QAbstractButton::clicked, b, [&control] { Dispatch(control.OnClick); });
  return ui_qt::NativeOf(b);
}
}  // namespace

TButtonControl::TButtonControl(TForm& owner, TNativeWidget* widget) : TControl(owner, widget) {}

void TButtonControl::SetCaption(const std::string& c) {
  caption_ = c;
  QButton(widget_)->setText(QString::fromStdString(c));
}

void TButtonControl::Click() { QButton(widget_)->click(); }

TButton::TButton(TForm& owner, TControl* parent) : TButtonControl(owner, nullptr) {
  widget_ = ButtonOf<QPushButton>(owner, *this, parent);
  // A button with the focus is the one Enter presses, as in any dialog; the
  // default button takes Enter back when the focus leaves it.
  static_cast<QPushButton*>(Q(widget_))->setAutoDefault(true);
}

void TButton::SetDefault(bool d) { static_cast<QPushButton*>(Q(widget_))->setDefault(d); }

void TButton::SetCancel(bool c) { Q(widget_)->setProperty(ui_qt::kCancelButton, c); }

TSpeedButton::TSpeedButton(TForm& owner) : TButtonControl(owner, nullptr) {
  widget_ = ButtonOf<QToolButton>(owner, *this);
  Q(widget_)->setFocusPolicy(Qt::NoFocus);
}
