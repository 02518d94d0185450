// The go-to-picture-number dialog. It previews keys (the platform hands them to
// FormKeyPress first): Enter jumps and hides the dialog; "Go!" jumps and
// leaves it open. The button never takes the focus, so typing goes on in the
// field.
#include "show/GoToDialog.h"

TfrmGaNaarFotoNummer* frmGaNaarFotoNummer = nullptr;
TDialogOnDemand<TfrmGaNaarFotoNummer> GoToDialog(frmGaNaarFotoNummer);

namespace {
// Design values, at scale 1: the field and the button; the button's right
// edge and 8 more is the outer width.
constexpr int32_t kFieldLeft = 1, kFieldTop = 1, kFieldWidth = 51, kFieldHeight = 21;
constexpr int32_t kGoLeft = 53, kGoTop = 1, kGoWidth = 30, kGoHeight = 23;
constexpr int32_t kOuterWidth = kGoLeft + kGoWidth + 8;
}  // namespace

TfrmGaNaarFotoNummer::TfrmGaNaarFotoNummer() : TForm(TFormWindow::Controls) {
  BorderStyle = TBorderStyle::bsToolWindow;
  StayOnTop = true;
  KeyPreview = true;
  SetCaption("Fo to");

  medFotoNummer = std::make_unique<TEdit>(*this);
  medFotoNummer->SetBounds(ScaledPixels(kFieldLeft), ScaledPixels(kFieldTop),
                           ScaledPixels(kFieldWidth), ScaledPixels(kFieldHeight));

  sbtGa = std::make_unique<TSpeedButton>(*this);
  sbtGa->SetCaption("Go!");
  sbtGa->SetBounds(ScaledPixels(kGoLeft), ScaledPixels(kGoTop), ScaledPixels(kGoWidth),
                   ScaledPixels(kGoHeight));
  sbtGa->OnClick = [this] { sbtGaClick(); };

  OnCreate = [this] { FormCreate(); };
  OnKeyPress = [this](char& key) { FormKeyPress(key); };
  // The frame of a window is known only once the window system has put one
  // round it (a window manager may do so well after the window is mapped, or
  // never): the dialog is placed again each time the frame it reports
  // changes, and never because the user moved it.
  OnWindowPlaced = [this] {
    if (placed_) Place();
  };
  SetBounds(0, 0, ScaledPixels(104), ScaledPixels(kClientHeight));
}

TfrmGaNaarFotoNummer::~TfrmGaNaarFotoNummer() = default;

void TfrmGaNaarFotoNummer::FormCreate() {
  placed_ = true;
  Place();
}

void TfrmGaNaarFotoNummer::Place() {
  const TFrameWidths frame = FrameWidths();
  if (frame == placedFrame_) return;
  placedFrame_ = frame;
  const int32_t clientHeight = ScaledPixels(kClientHeight);
  SetBounds(ScreenLeftPixels(),
            ScreenTopPixels() + ScreenHeightPixels() - clientHeight - frame.Top - frame.Bottom,
            ScaledPixels(kOuterWidth) - frame.Left - frame.Right, clientHeight);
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

std::string TfrmGaNaarFotoNummer::FotoNummerText() const { return medFotoNummer->Text(); }

void TfrmGaNaarFotoNummer::SetFotoNummerText(const std::string& text) {
  medFotoNummer->SetText(text);
}
