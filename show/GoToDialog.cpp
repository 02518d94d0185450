// The go-to-picture-number dialog. It previews keys (the platform hands them to
// FormKeyPress first): Enter jumps and hides the dialog; "Go!" jumps and
// leaves it open. The button never takes the focus, so typing goes on in the
// field.
#include "show/GoToDialog.h"

#include <QEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

#include "platform/ui/qt/QtSupport.h"

TfrmGaNaarFotoNummer* frmGaNaarFotoNummer = nullptr;
TDialogOnDemand<TfrmGaNaarFotoNummer> GoToDialog(frmGaNaarFotoNummer);

// The frame of a window is known only once the window system has put one
// round it (a window manager may do so well after the window is mapped, or
// never): the dialog is placed again each time the frame it reports changes,
// and never because the user moved it.
class TfrmGaNaarFotoNummer::FrameWatch : public QObject {
 public:
  explicit FrameWatch(TfrmGaNaarFotoNummer& form) : form_(form) {}
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    const QEvent::Type t = event->type();
    if (form_.placed_ && (t == QEvent::Show || t == QEvent::Move || t == QEvent::Resize))
      form_.Place();
    return false;
  }

 private:
  TfrmGaNaarFotoNummer& form_;
};

TfrmGaNaarFotoNummer::TfrmGaNaarFotoNummer() {
  dialog_ = new QWidget();
  dialog_->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);

  medFotoNummer = new QLineEdit(dialog_);
  medFotoNummer->setObjectName(QStringLiteral("medFotoNummer"));
  medFotoNummer->setGeometry(1, 1, 51, 21);

  sbtGa = new QToolButton(dialog_);
  sbtGa->setObjectName(QStringLiteral("sbtGa"));
  sbtGa->setText(QStringLiteral("Go!"));
  sbtGa->setGeometry(53, 1, 30, 23);
  sbtGa->setFocusPolicy(Qt::NoFocus);

  QObject::connect(sbtGa, &QToolButton::clicked, dialog_,
                   [this] { RunHandler([this] { sbtGaClick(); }); });

  BorderStyle = TBorderStyle::bsToolWindow;
  StayOnTop = true;
  KeyPreview = true;
  OnCreate = [this] { FormCreate(); };
  OnKeyPress = [this](char& key) { FormKeyPress(key); };
  SetWidget(ui_qt::NativeOf(dialog_));
  SetCaption("Fo to");
  dialog_->setWindowTitle(QStringLiteral("Fo to"));
  SetBounds(0, 0, 104, kClientHeight);
  frameWatch_ = new FrameWatch(*this);
  dialog_->installEventFilter(frameWatch_);
}

TfrmGaNaarFotoNummer::~TfrmGaNaarFotoNummer() {
  // The widget is the unit's own. The form keeps pointing at it while it is
  // deleted, so the window events of its going still map to this form.
  Hide();
  dialog_->removeEventFilter(frameWatch_);
  delete frameWatch_;
  delete dialog_;
  SetWidget(nullptr);
}

void TfrmGaNaarFotoNummer::FormCreate() {
  placed_ = true;
  Place();
}

void TfrmGaNaarFotoNummer::Place() {
  const QRect outer = dialog_->frameGeometry(), inner = dialog_->geometry();
  const int32_t frame[4] = {inner.left() - outer.left(), inner.top() - outer.top(),
                            outer.right() - inner.right(), outer.bottom() - inner.bottom()};
  if (std::equal(frame, frame + 4, placedFrame_)) return;
  std::copy(frame, frame + 4, placedFrame_);
  // Design values: the button's right edge and 8 more is the outer width.
  const int32_t outerWidth = sbtGa->x() + sbtGa->width() + 8;
  const int32_t outerHeight = kClientHeight + frame[1] + frame[3];
  // SetBounds puts the window's outer top-left corner and sizes its client
  // area, in device pixels; the sizes above are Qt's, the design's at scale 1.
  SetBounds(ScreenLeftPixels(),
            ScreenTopPixels() + ScreenHeightPixels() - ScaledPixels(outerHeight),
            ScaledPixels(outerWidth - frame[0] - frame[2]), ScaledPixels(kClientHeight));
}

void TfrmGaNaarFotoNummer::GoToPictureNumber() {
  if (OnGoToPictureNumber) OnGoToPictureNumber();
}

void TfrmGaNaarFotoNummer::sbtGaClick() { GoToPictureNumber(); }

void TfrmGaNaarFotoNummer::FormKeyPress(char& Key) {
  if (Key != 13) return;
  Key = 0;  // the jump answers Enter; the field needs nothing more of it
  GoToPictureNumber();
  Hide();
}

std::string TfrmGaNaarFotoNummer::FotoNummerText() const {
  return medFotoNummer->text().toStdString();
}

void TfrmGaNaarFotoNummer::SetFotoNummerText(const std::string& text) {
  medFotoNummer->setText(QString::fromStdString(text));
}
