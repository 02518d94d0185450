// The preferences dialog TForm2: pages "Picture", "Display" and "Background"
// with the picture folder and mask, the display options, the transition kind,
// the cycle time, the exit password and the background with its 240 x 180
// preview. The dialog reads the settings file each time it is shown and
// writes it only on OK. Opened from the show it runs modally; in configure
// mode it is the main window and closing it ends the process.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/DialogControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"

class TForm2 : public TForm {
 public:
  TForm2();
  ~TForm2() override;

  // Components, in the order of declaration. The form owns them.
  TButton* BitBtn1 = nullptr;
  TButton* BitBtn2 = nullptr;
  TPageControl* PageControl = nullptr;
  TTabSheet* tbsWeergave = nullptr;
  TCheckBox* cbxAutomatisch = nullptr;
  TLabel* Label1 = nullptr;
  TEdit* edtFotoBlijfTimer = nullptr;
  TUpDown* udnFotoBlijfTimer = nullptr;
  TCheckBox* cbxWillekeurigeVolgorde = nullptr;
  TCheckBox* cbxStretchToScreen = nullptr;
  TCheckBox* cbxSpiegelen = nullptr;
  TCheckBox* cbxFotonaam = nullptr;
  TRadioGroup* rgpOverloopEffect = nullptr;
  TTabSheet* tbsFotos = nullptr;
  TDriveBox* DriveComboBox = nullptr;
  TFileNameList* FileListBox = nullptr;
  TFolderList* DirectoryListBox = nullptr;
  TLabel* Label2 = nullptr;
  TEdit* edtMask = nullptr;
  // Beyond the classic dialog: [Korvani] IncludeSubfolders, and how many
  // pictures the show finds there.
  TCheckBox* cbxIncludeSubfolders = nullptr;
  TLabel* lblPictureCount = nullptr;
  TCheckBox* cbxFollowOrientation = nullptr;
  TCheckBox* cbxColourProfiles = nullptr;
  TTabSheet* tbsAchtergrond = nullptr;
  TLabel* Label3 = nullptr;
  TEdit* edtPassword = nullptr;
  // Page "Background".
  TButton* btnAchtergrond = nullptr;
  TButton* btnKleur = nullptr;
  TButton* btnWisAchtergrond = nullptr;
  TRadioGroup* rgpPositie = nullptr;
  // [Korvani] SmoothScaling; the preview follows it.
  TCheckBox* cbxSmoothScaling = nullptr;
  TImage imgAchtergrond;
  TImage imgLoadAchtergrond;
  TImage imgInvisibleAchtergrond;
  TImageView* imgAchtergrondView = nullptr;  // shows imgAchtergrond on screen

  // The colour picker and the picture chooser. Tests put hooks in their
  // place: the colour hook gets the current colour and sets the picked one;
  // the picture hook gets the starting folder and sets the picked file's full
  // path. Each returns false when the user cancels.
  static std::function<bool(TColor&)> ColorDialogHook;
  static std::function<bool(std::string&)> PictureDialogHook;
  static constexpr const char* kPictureFilter =
      "All (*.bmp;*.ico;*.jpg;*.emf;*.wmf)|*.bmp;*.ico;*.jpg;*.emf;*.wmf|Bitmaps (*.bmp)|*.bmp|"
      "Icons (*.ico)|*.ico|JPEG (*.jpg)|*.jpg|Enhanced Metafiles (*.emf)|*.emf|Metafiles "
      "(*.wmf)|*.wmf";

  // Event handlers.
  void FormCreate();
  void FormActivate();
  void BitBtn1Click();
  void BitBtn2Click();
  void DriveComboBoxChange();
  void DirectoryListBoxChange();
  void DirectoryListBoxClick();
  void edtMaskChange();
  void cbxIncludeSubfoldersClick();
  void edtFotoBlijfTimerChange();
  void edtPasswordChange();
  void btnAchtergrondClick();
  void btnKleurClick();
  void btnWisAchtergrondClick();
  void rgpPositieClick();

  void LoadSettings();
  void SaveSettings();
  void PaintPreviewColor();
  void LoadPreviewImage();
  void PlacePreviewImage();

  // The settings file this dialog reads and writes.
  static std::string SettingsFileName();

  // Fields.
  int32_t CycleSeconds = 0;
  std::string TransitionWord;
  std::string BackgroundImageFile;
  int32_t BackgroundPosition = 0;
  TColor BackgroundColor = clBlack;
  double ScaleX = 1.0, ScaleY = 1.0;
  std::string StoredWayOut;
  bool PasswordEdited = false;
  // A miniature of the chosen picture is built and matches it.
  bool HasMiniature = false;

  static constexpr int kPreviewWidth = 240;
  static constexpr int kPreviewHeight = 180;

 private:
  void RefreshPreview();
  bool ConfigureRun() const;
  template <class T, class... Args>
  T* Make(Args&&... args);
  std::vector<std::unique_ptr<TControl>> controls_;
};

extern TForm2* Form2;

// The folder the dialog opens on for an f0 value: the value itself, or its
// folder when the last part is a pattern or an existing file; empty when that
// folder does not exist. Absolute, without a closing "/" except at the root.
std::string FolderOfPictureSource(const std::string& f0);
// Nearest integer, halves to the even neighbour.
int32_t RoundHalfEven(double v);
