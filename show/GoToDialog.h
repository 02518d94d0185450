// The go-to-picture-number dialog: a small always-on-top tool window in the
// bottom-left corner where a picture number is typed. The jump itself is the
// show window's; the dialog reaches it through OnGoToPictureNumber.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Forms.h"

class TfrmGaNaarFotoNummer : public TForm {
 public:
  TfrmGaNaarFotoNummer();
  ~TfrmGaNaarFotoNummer() override;

  // Components.
  std::unique_ptr<TEdit> medFotoNummer;
  std::unique_ptr<TSpeedButton> sbtGa;

  void FormCreate();
  void sbtGaClick();
  void FormKeyPress(char& Key);

  // The show window's GoToPictureNumber; set by the show window.
  std::function<void()> OnGoToPictureNumber;

  std::string FotoNummerText() const;
  void SetFotoNummerText(const std::string& text);

  static constexpr int kClientHeight = 26;

 private:
  void GoToPictureNumber();
  // Puts the outer rectangle (frame and caption bar included, as far as the
  // window system has told them) in the bottom-left corner, 91 wide.
  void Place();
  bool placed_ = false;  // FormCreate has placed it
  // The frame the dialog was last placed for; none yet.
  TFrameWidths placedFrame_{-1, -1, -1, -1};
};

extern TfrmGaNaarFotoNummer* frmGaNaarFotoNummer;
extern TDialogOnDemand<TfrmGaNaarFotoNummer> GoToDialog;
