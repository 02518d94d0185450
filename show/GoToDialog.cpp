// The go-to-picture-number dialog. It previews keys (the platform hands them to
// FormKeyPress first): Enter jumps and hides the dialog; "Go!" jumps and
// leaves it open. The button never takes the focus, so typing goes on in the
// field.
#include "show/GoToDialog.h"

#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

TfrmGaNaarFotoNummer* frmGaNaarFotoNummer = nullptr;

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
  SetWidget(dialog_);
  SetCaption("Fo to");
  dialog_->setWindowTitle(QStringLiteral("Fo to"));
  SetBounds(0, 0, 104, kClientHeight);
}

TfrmGaNaarFotoNummer::~TfrmGaNaarFotoNummer() {
  // The widget is the unit's own. The form keeps pointing at it while it is
  // deleted, so the window events of its going still map to this form.
  Hide();
  delete dialog_;
  SetWidget(nullptr);
}

int32_t TfrmGaNaarFotoNummer::OuterHeight() const {
  return Height() + dialog_->style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

void TfrmGaNaarFotoNummer::FormCreate() {
  const int32_t width = sbtGa->x() + sbtGa->width() + 8;
  // The window's height counts its small caption bar, so the whole window
  // sits on the screen's bottom edge.
  SetBounds(0, ScreenHeightPixels() - OuterHeight(), width, Height());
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
