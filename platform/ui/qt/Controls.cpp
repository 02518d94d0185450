// The small controls on a form: panel (a label), edit and up-down buttons.
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <utility>

#include "platform/os/AsciiText.h"
#include "platform/ui/Forms.h"
#include "platform/ui/qt/QtSupport.h"

using ui_qt::ToQColor;

TControl::TControl(TForm& owner, QWidget* widget) : owner_(owner), widget_(widget) {}

TControl::~TControl() = default;  // the widget belongs to its parent widget

void TControl::SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) {
  left_ = l;
  top_ = t;
  width_ = w;
  height_ = h;
  // Device pixels of the form; the widget inside it counts Qt's own.
  const qreal r = ui_qt::DevicePixelRatio();
  if (widget_) widget_->setGeometry(qRound(l / r), qRound(t / r), qRound(w / r), qRound(h / r));
}

void TControl::SetVisible(bool v) {
  visible_ = v;
  if (widget_) widget_->setVisible(v);
}

bool TControl::Showing() const { return visible_ && owner_.Visible(); }

namespace {
QWidget* ParentWidget(TForm& owner, TPanel* parent) {
  return parent ? parent->Widget() : owner.Widget();
}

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

TPanel::TPanel(TForm& owner) : TControl(owner, new TPanelLabel(owner.Widget())) {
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
  font_ = f;
  if (widget_->isVisible())
    ApplyFont();
  else
    static_cast<TPanelLabel*>(widget_)->OnFirstShow = [this] { ApplyFont(); };
}

void TPanel::ApplyFont() {
  widget_->setFont(ToQFont(font_));
  QPalette p = widget_->palette();
  p.setColor(QPalette::WindowText, ToQColor(font_.Color));
  widget_->setPalette(p);
}

TEdit::TEdit(TForm& owner, TPanel* parent)
    : TControl(owner, new TEditHost(ParentWidget(owner, parent))) {
  auto* host = static_cast<TEditHost*>(widget_);
  auto* lay = new QVBoxLayout(host);
  lay->setContentsMargins(0, 0, 0, 0);
  host->OnFirstShow = [this] { MakeBox(); };
}

void TEdit::MakeBox() {
  box_ = new QLineEdit(widget_);
  box_->setReadOnly(readOnly_);
  box_->setMaxLength(maxLength_);
  box_->setText(QString::fromStdString(text_));
  widget_->layout()->addWidget(box_);
  widget_->setFocusProxy(box_);
  QObject::connect(box_, &QLineEdit::textEdited, box_, [this](const QString& t) {
    text_ = t.toStdString();
    Dispatch(OnChange);
  });
}

void TEdit::SetText(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  if (box_) box_->setText(QString::fromStdString(t));
  Dispatch(OnChange);
}

void TEdit::SetReadOnly(bool r) {
  readOnly_ = r;
  if (box_) box_->setReadOnly(r);
}

void TEdit::SetMaxLength(int n) {
  maxLength_ = n;
  if (box_) box_->setMaxLength(n);
}

TUpDown::TUpDown(TForm& owner, TPanel* parent)
    : TControl(owner, new QWidget(ParentWidget(owner, parent))) {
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
  position_ = Clamped(p);
  if (Associate) Associate->SetText(std::to_string(position_));
}

void TUpDown::Step(int delta) {
  const int16_t next = Stepped(position_, delta);
  if (next != position_) SetPosition(next);
}

void TUpDown::SyncFromAssociate() {
  if (!Associate) return;
  const TIntegerText shown = ParseIntegerText(Associate->Text());
  if (shown.kind == TIntegerText::Number) position_ = Clamped(shown.value);
}
