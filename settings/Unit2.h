// The preferences dialog TForm2: pages "Picture", "Display" and "Background"
// with the picture folder and mask, the display options, the transition kind,
// the cycle time, the exit password and the background with its 240 x 180
// preview. The dialog reads the settings file each time it is shown and
// writes it only on OK. Opened from the show it runs modally; in configure
// mode it is the main window and closing it ends the process.
#pragma once
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/FileList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

// A titled group of exclusive radio items where "no item" is a state of its
// own (ItemIndex -1). OnClick runs when an item becomes selected, by the user
// or by SetItemIndex.
class TRadioGroupBox : public QGroupBox {
 public:
  TRadioGroupBox(const QString& title, const std::vector<std::string>& items, QWidget* parent);
  int ItemIndex() const;
  // An index outside the items selects none.
  void SetItemIndex(int index);
  int Count() const { return static_cast<int>(buttons_.size()); }
  QRadioButton* Button(int i) const { return buttons_[static_cast<size_t>(i)]; }
  // Puts the items, in their order, into the focus chain after before and
  // ahead of after.
  void SetTabOrder(QWidget* before, QWidget* after);
  std::function<void()> OnClick;

 private:
  // Tab enters the group at its ticked item, or at the first while none is
  // ticked; the other items are reached with the arrow keys.
  void UpdateTabStop();
  std::vector<QRadioButton*> buttons_;
};

// Two arrow buttons stepping a number shown in an associated edit.
class TUpDownButtons : public QWidget {
 public:
  TUpDownButtons(QLineEdit* associate, QWidget* parent);
  int16_t Min = 0, Max = 99;
  bool Wrap = false;
  int16_t Position() const { return position_; }
  // Clamps to Min..Max and shows the number in the edit, whose change event
  // follows when its text differs.
  void SetPosition(int32_t p);
  void Step(int delta);
  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

 protected:
  // The Up and Down keys in the edit step the number too.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* associate_;
  QToolButton* up_;
  QToolButton* down_;
  int16_t position_ = 0;
};

// The drives of this system: mount points of real file systems, root first.
class TDriveBox : public QComboBox {
 public:
  explicit TDriveBox(QWidget* parent);
  const std::vector<std::string>& Drives() const { return drives_; }
  std::string Drive() const;
  // Selects the drive holding the path; the change event follows when the
  // selection differs.
  void SetDrive(const std::string& path);

 private:
  std::vector<std::string> drives_;
};

// The folder list: the drive's root and each folder down to the chosen one,
// then the chosen folder's sub-folders. Double-click or Enter on a line
// enters that folder; Enter on the chosen folder's own line is left to the
// dialog, which presses OK.
class TFolderList : public QListWidget {
 public:
  explicit TFolderList(QWidget* parent);
  // Full path of the shown folder; no closing "/" except at the root.
  const std::string& Directory() const { return directory_; }
  // Shows the folder (a missing one leaves the list on its folder); OnChange
  // follows when the folder differs.
  void SetDirectory(const std::string& dir);
  // Shows the drive's root when the drive differs from the shown folder's.
  void SetDrive(const std::string& drive);
  const std::string& Drive() const { return drive_; }
  std::function<void()> OnChange;
  std::function<void()> OnClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Fill();
  void EnterItem(QListWidgetItem* item);
  std::string directory_;
  std::string drive_;
};

// The file list: names of the folder's files that match the mask; display only.
class TFileNameList : public QListWidget {
 public:
  explicit TFileNameList(QWidget* parent);
  void ApplyFilePath(const std::string& path);
  void SetMask(const std::string& mask);
  const std::string& Mask() const { return lister_.Mask; }
  const std::string& Directory() const { return lister_.Directory(); }
  std::vector<std::string> Names() const;

 private:
  void Fill();
  TFileListBox lister_;
};

class TForm2 : public TForm {
 public:
  TForm2();
  ~TForm2() override;

  // Components, in the order of declaration.
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QTabWidget* PageControl = nullptr;
  QWidget* tbsWeergave = nullptr;
  QCheckBox* cbxAutomatisch = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* edtFotoBlijfTimer = nullptr;
  TUpDownButtons* udnFotoBlijfTimer = nullptr;
  QCheckBox* cbxWillekeurigeVolgorde = nullptr;
  QCheckBox* cbxStretchToScreen = nullptr;
  QCheckBox* cbxSpiegelen = nullptr;
  QCheckBox* cbxFotonaam = nullptr;
  TRadioGroupBox* rgpOverloopEffect = nullptr;
  QWidget* tbsFotos = nullptr;
  TDriveBox* DriveComboBox = nullptr;
  TFileNameList* FileListBox = nullptr;
  TFolderList* DirectoryListBox = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* edtMask = nullptr;
  QWidget* tbsAchtergrond = nullptr;
  QLabel* Label3 = nullptr;
  QLineEdit* edtPassword = nullptr;
  // Page "Background".
  QPushButton* btnAchtergrond = nullptr;
  QPushButton* btnKleur = nullptr;
  QPushButton* btnWisAchtergrond = nullptr;
  TRadioGroupBox* rgpPositie = nullptr;
  TImage imgAchtergrond;
  TImage imgLoadAchtergrond;
  TImage imgInvisibleAchtergrond;
  QLabel* imgAchtergrondView = nullptr;  // shows imgAchtergrond on screen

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
  QDialog* dialog_ = nullptr;
};

extern TForm2* Form2;

// Mount points of real file systems in /proc/self/mounts text, root first,
// then the others sorted, each once.
std::vector<std::string> RealMountPoints(const std::string& mountsText);
// The mount point among drives that holds the path (the longest match).
std::string DriveOfPath(const std::string& path, const std::vector<std::string>& drives);
// The folder the dialog opens on for an f0 value: the value itself, or its
// folder when the last part is a pattern or an existing file; empty when that
// folder does not exist. Absolute, without a closing "/" except at the root.
std::string FolderOfPictureSource(const std::string& f0);
// Nearest integer, halves to the even neighbour.
int32_t RoundHalfEven(double v);
// The picture chooser's filter in Qt's form: one entry per description.
std::vector<std::string> QtPictureFilters(const std::string& filter);
