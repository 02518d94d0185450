// The go-to-picture-number dialog: a small always-on-top tool window in the
// bottom-left corner where a picture number is typed. The jump itself is the
// show window's; the dialog reaches it through OnGoToPictureNumber.
#pragma once
#include <functional>
#include <string>

#include "platform/ui/Forms.h"

class QLineEdit;
class QToolButton;
class QWidget;

class TfrmGaNaarFotoNummer : public TForm {
 public:
  TfrmGaNaarFotoNummer();
  ~TfrmGaNaarFotoNummer() override;

  // Components (owned by the dialog widget).
  QLineEdit* medFotoNummer = nullptr;
  QToolButton* sbtGa = nullptr;

  void FormCreate();
  void sbtGaClick();
  void FormKeyPress(char& Key);

  // The show window's GoToPictureNumber; set by the show window.
  std::function<void()> OnGoToPictureNumber;

  std::string FotoNummerText() const;
  void SetFotoNummerText(const std::string& text);

  static constexpr int kClientHeight = 26;

 private:
  class FrameWatch;
  void GoToPictureNumber();
  // Puts the outer rectangle (frame and caption bar included, as far as the
  // window system has told them) in the bottom-left corner, 91 wide.
  void Place();
  QWidget* dialog_ = nullptr;
  FrameWatch* frameWatch_ = nullptr;
  bool placed_ = false;  // FormCreate has placed it
  // The frame the dialog was last placed for (left, top, right, bottom).
  int32_t placedFrame_[4] = {-1, -1, -1, -1};
};

extern TfrmGaNaarFotoNummer* frmGaNaarFotoNummer;
extern TDialogOnDemand<TfrmGaNaarFotoNummer> GoToDialog;
