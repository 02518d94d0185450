// The go-to-picture-number dialog. It previews keys: Enter typed in the number
// field jumps and hides the dialog; "Go!" jumps and leaves it open. The button
// never takes the focus, so typing goes on in the field.
#include "show/Unit3.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

TfrmGaNaarFotoNummer* frmGaNaarFotoNummer = nullptr;

namespace {

// Hands key presses to the form's OnKeyPress before the focused control sees
// them; a key the handler sets to 0 goes no further.
class TKeyPreviewFilter : public QObject {
 public:
  TKeyPreviewFilter(TForm& form, QObject* parent) : QObject(parent), form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !form_.KeyPreview || !form_.OnKeyPress)
      return QObject::eventFilter(watched, event);
    // A key the focused field passed on reaches the window too; it was seen.
    auto* window = qobject_cast<QWidget*>(watched);
    if (window && window->isWindow() && window->focusWidget()) return QObject::eventFilter(watched, event);
    auto* ke = static_cast<QKeyEvent*>(event);
    char key = 0;
    if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
      key = 13;
    else if (ke->key() == Qt::Key_Escape)
      key = 27;
    else if (ke->text().size() == 1 && ke->text()[0].unicode() < 0x80)
      key = static_cast<char>(ke->text()[0].unicode());
    if (key == 0) return QObject::eventFilter(watched, event);
    Application->Guard([&] { form_.OnKeyPress(key); });
    return key == 0;
  }

 private:
  TForm& form_;
};

}  // namespace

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

  auto* filter = new TKeyPreviewFilter(*this, dialog_);
  medFotoNummer->installEventFilter(filter);
  dialog_->installEventFilter(filter);

  QObject::connect(sbtGa, &QToolButton::clicked, dialog_,
                   [this] { Application->Guard([this] { sbtGaClick(); }); });

  BorderStyle = TBorderStyle::bsToolWindow;
  StayOnTop = true;
  KeyPreview = true;
  OnCreate = [this] { FormCreate(); };
  OnKeyPress = [this](char& key) { FormKeyPress(key); };
  SetWidget(dialog_);
  SetCaption("Fo to");
  dialog_->setWindowTitle(QStringLiteral("Fo to"));
  SetBounds(0, 0, 104, kClientHeight);
}

TfrmGaNaarFotoNummer::~TfrmGaNaarFotoNummer() = default;

void TfrmGaNaarFotoNummer::FormCreate() {
  const int32_t width = sbtGa->x() + sbtGa->width() + 8;
  SetBounds(0, ScreenHeightPixels() - Height(), width, Height());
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

std::string TfrmGaNaarFotoNummer::FotoNummerText() const { return medFotoNummer->text().toStdString(); }

void TfrmGaNaarFotoNummer::SetFotoNummerText(const std::string& text) {
  medFotoNummer->setText(QString::fromStdString(text));
}
