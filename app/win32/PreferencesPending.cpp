// The preferences dialog's window on Windows until it stands on the
// interface's controls: a dialog of its size and caption, closed by its
// close box, writing nothing.
#include "settings/PreferencesDialog.h"

TForm2* Form2 = nullptr;
std::function<bool(TColor&)> TForm2::ColorDialogHook;
std::function<bool(std::string&)> TForm2::PictureDialogHook;

TForm2::TForm2() : TForm(TFormWindow::Controls) {
  BorderStyle = TBorderStyle::bsDialog;
  SetCaption("Korvani, preferences");
  SetBounds(0, 0, ScaledPixels(414), ScaledPixels(290));
  CentreOnScreen();
}

TForm2::~TForm2() = default;
