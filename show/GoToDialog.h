// The go-to-picture-number dialog: a small always-on-top tool window in the
// bottom-left corner where a picture number is typed. The jump itself is the
// show window's; the dialog reaches it through OnGoToPictureNumber.
#pragma once
#include <functional>
#include <string>

#include "platform/ui/Forms.h"

class QLineEdit;
class QToolButton;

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
  // Height() is the client area's; this adds the tool window's caption bar.
  int32_t OuterHeight() const;

 private:
  void GoToPictureNumber();
  QWidget* dialog_ = nullptr;
};

extern TfrmGaNaarFotoNummer* frmGaNaarFotoNummer;
