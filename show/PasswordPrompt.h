// The exit-password prompt of a screen-saver show: a small fixed dialog with
// one masked field and OK / Cancel. The typed text is handed to the show
// window only through PasswordText(); it is never logged or displayed.
#pragma once
#include <memory>
#include <string>

#include "platform/ui/Forms.h"

class TfrmPassword : public TForm {
 public:
  TfrmPassword();
  ~TfrmPassword() override;

  // Components.
  std::unique_ptr<TLabel> Label1;
  std::unique_ptr<TEdit> Password;
  std::unique_ptr<TButton> OKBtn;
  std::unique_ptr<TButton> CancelBtn;

  void OKBtnClick();
  void CancelBtnClick();

  std::string PasswordText() const;
  void ClearPassword();

  static constexpr int kClientWidth = 233;
  static constexpr int kClientHeight = 93;
};

extern TfrmPassword* frmPassword;
extern TDialogOnDemand<TfrmPassword> PasswordPrompt;
