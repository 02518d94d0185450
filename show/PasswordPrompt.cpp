// The exit-password prompt: fixed border, always on top, centred on the
// screen. Enter presses OK, Escape and the title bar's close give Cancel.
#include "show/PasswordPrompt.h"

TfrmPassword* frmPassword = nullptr;
TDialogOnDemand<TfrmPassword> PasswordPrompt(frmPassword);

namespace {
// A control's place in the design, meant at scale 1.
void PlaceAt(TControl& c, int32_t l, int32_t t, int32_t w, int32_t h) {
  c.SetBounds(ScaledPixels(l), ScaledPixels(t), ScaledPixels(w), ScaledPixels(h));
}
}  // namespace

TfrmPassword::TfrmPassword() : TForm(TFormWindow::Controls) {
  BorderStyle = TBorderStyle::bsDialog;
  StayOnTop = true;
  SetCaption("Password Dialog");

  // Made in the order the focus moves through them.
  Label1 = std::make_unique<TLabel>(*this);
  Label1->SetCaption("Enter password:");
  Label1->SetBounds(ScaledPixels(8), ScaledPixels(9), Label1->Width(), Label1->Height());

  Password = std::make_unique<TEdit>(*this);
  PlaceAt(*Password, 8, 27, 217, 21);
  Password->SetPasswordChar('*');

  OKBtn = std::make_unique<TButton>(*this);
  OKBtn->SetCaption("OK");
  PlaceAt(*OKBtn, 70, 59, 75, 25);
  OKBtn->SetDefault(true);
  OKBtn->OnClick = [this] { OKBtnClick(); };

  CancelBtn = std::make_unique<TButton>(*this);
  CancelBtn->SetCaption("Cancel");
  PlaceAt(*CancelBtn, 150, 59, 75, 25);
  CancelBtn->SetCancel(true);
  CancelBtn->OnClick = [this] { CancelBtnClick(); };

  SetBounds(0, 0, ScaledPixels(kClientWidth), ScaledPixels(kClientHeight));
  CentreOnScreen();
}

TfrmPassword::~TfrmPassword() = default;

void TfrmPassword::OKBtnClick() { SetModalResult(mrOk); }

void TfrmPassword::CancelBtnClick() { SetModalResult(mrCancel); }

std::string TfrmPassword::PasswordText() const { return Password->Text(); }

void TfrmPassword::ClearPassword() { Password->SetText(""); }
