// The exit-password prompt: fixed border, always on top, centred on the
// screen. Enter presses OK, Escape and the title bar's close give Cancel.
#include "show/PasswordPrompt.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui/qt/QtSupport.h"

TfrmPassword* frmPassword = nullptr;
TDialogOnDemand<TfrmPassword> PasswordPrompt(frmPassword);

namespace {

// Escape reaches QDialog::reject; it goes through the Cancel button so the
// prompt's result is set in one place.
class TPasswordDialog : public QDialog {
 public:
  explicit TPasswordDialog(TfrmPassword& form) : form_(form) {}
  void reject() override { form_.CancelBtn->click(); }

 private:
  TfrmPassword& form_;
};

}  // namespace

TfrmPassword::TfrmPassword() {
  dialog_ = new TPasswordDialog(*this);
  dialog_->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  dialog_->setFixedSize(kClientWidth, kClientHeight);

  Label1 = new QLabel(QStringLiteral("Enter password:"), dialog_);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(8, 9);
  Label1->adjustSize();

  Password = new QLineEdit(dialog_);
  Password->setObjectName(QStringLiteral("Password"));
  Password->setGeometry(8, 27, 217, 21);
  Password->setEchoMode(QLineEdit::Password);
  // A star for every character, whatever the style's own mask character.
  Password->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

  OKBtn = new QPushButton(QStringLiteral("OK"), dialog_);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setGeometry(70, 59, 75, 25);
  OKBtn->setDefault(true);

  CancelBtn = new QPushButton(QStringLiteral("Cancel"), dialog_);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setGeometry(150, 59, 75, 25);
  CancelBtn->setAutoDefault(false);

  QWidget::setTabOrder(Password, OKBtn);
  QWidget::setTabOrder(OKBtn, CancelBtn);

  QObject::connect(OKBtn, &QPushButton::clicked, dialog_,
                   [this] { RunHandler([this] { OKBtnClick(); }); });
  QObject::connect(CancelBtn, &QPushButton::clicked, dialog_,
                   [this] { RunHandler([this] { CancelBtnClick(); }); });

  BorderStyle = TBorderStyle::bsDialog;
  StayOnTop = true;
  SetWidget(ui_qt::NativeOf(dialog_));
  SetCaption("Password Dialog");
  dialog_->setWindowTitle(QStringLiteral("Password Dialog"));
  // The design size, meant at scale 1.
  SetBounds(0, 0, ScaledPixels(kClientWidth), ScaledPixels(kClientHeight));
  CentreOnScreen();
}

TfrmPassword::~TfrmPassword() {
  // The widget is the unit's own. The form keeps pointing at it while it is
  // deleted, so the window events of its going still map to this form.
  Hide();
  delete dialog_;
  SetWidget(nullptr);
}

void TfrmPassword::OKBtnClick() { SetModalResult(mrOk); }

void TfrmPassword::CancelBtnClick() { SetModalResult(mrCancel); }

std::string TfrmPassword::PasswordText() const { return Password->text().toStdString(); }

void TfrmPassword::ClearPassword() { Password->clear(); }
