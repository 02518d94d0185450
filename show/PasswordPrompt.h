// The exit-password prompt of a screen-saver show: a small fixed dialog with
// one masked field and OK / Cancel. The typed text is handed to the show
// window only through PasswordText(); it is never logged or displayed.
#pragma once
#include <string>

#include "platform/ui/Forms.h"

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TfrmPassword : public TForm {
 public:
  TfrmPassword();
  ~TfrmPassword() override;

  // Components (owned by the dialog widget).
  QLabel* Label1 = nullptr;
  QLineEdit* Password = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  void OKBtnClick();
  void CancelBtnClick();

  std::string PasswordText() const;
  void ClearPassword();

  static constexpr int kClientWidth = 233;
  static constexpr int kClientHeight = 93;

 private:
  QDialog* dialog_ = nullptr;
};

extern TfrmPassword* frmPassword;
extern TDialogOnDemand<TfrmPassword> PasswordPrompt;
