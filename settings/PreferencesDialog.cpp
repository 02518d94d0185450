// The preferences dialog: its controls under the component names, the link
// between drive box, folder list and file list, the settings batches
// LoadSettings / SaveSettings, and the page "Background" with its preview.
// The preview is drawn into TImage surfaces by the transition window's
// LoadPictureFile, TileImage and CentreImage and shown in an image view.
#include "settings/PreferencesDialog.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/os/Errors.h"
#include "platform/os/IniFile.h"
#include "platform/os/NameRules.h"
#include "platform/os/Runtime.h"
#include "settings/OwnKeys.h"
#include "settings/Password.h"
#include "settings/RunMode.h"
#include "settings/SettingsKeys.h"
#include "settings/TransitionKinds.h"
#include "transition/TransitionWindow.h"

TForm2* Form2 = nullptr;
std::function<bool(TColor&)> TForm2::ColorDialogHook;
std::function<bool(std::string&)> TForm2::PictureDialogHook;

namespace {

constexpr auto kDialog = TSettingsReader::Dialog;

// Places a control by the design's pixels, meant at scale 1.
void Place(TControl& c, int32_t l, int32_t t, int32_t w, int32_t h) {
  c.SetBounds(ScaledPixels(l), ScaledPixels(t), ScaledPixels(w), ScaledPixels(h));
}

}  // namespace

template <class T, class... Args>
T* TForm2::Make(Args&&... args) {
  auto control = std::make_unique<T>(*this, std::forward<Args>(args)...);
  T* made = control.get();
  controls_.push_back(std::move(control));
  return made;
}

// ---------------------------------------------------------------- helpers

std::string FolderOfPictureSource(const std::string& f0) {
  if (f0.empty()) return {};
  const std::string value = WithoutClosingSlash(f0);
  if (DirectoryExists(value)) return AbsolutePath(value);
  const size_t slash = value.rfind('/');
  const std::string last = slash == std::string::npos ? value : value.substr(slash + 1);
  if (last.find_first_of("*?") != std::string::npos || FileExists(value)) {
    std::string folder = slash == std::string::npos ? std::string(".") : value.substr(0, slash);
    if (IsAbsolutePath(value) && folder.size() < PathRoot(value).size()) folder = PathRoot(value);
    if (DirectoryExists(folder)) return AbsolutePath(folder);
  }
  return {};
}

int32_t RoundHalfEven(double v) {
  const double floor = std::floor(v);
  const double diff = v - floor;
  double r;
  if (diff < 0.5)
    r = floor;
  else if (diff > 0.5)
    r = floor + 1;
  else
    r = std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
  return static_cast<int32_t>(r);
}

// ---------------------------------------------------------------- the form

// The controls are made in the focus order: the buttons, the tabs, then each
// page's controls. Their places are fixed pixels but the font is the
// desktop's: a label fits its caption into its room.
TForm2::TForm2() : TForm(TFormWindow::Controls) {
  BorderStyle = TBorderStyle::bsDialog;
  SetCaption("Korvani, preferences");
  // The design size, meant at scale 1.
  SetBounds(0, 0, ScaledPixels(414), ScaledPixels(290));

  const auto checkBox = [this](TTabSheet* page, const char* caption, int32_t x, int32_t y,
                               int32_t w = 150) {
    auto* c = Make<TCheckBox>(page);
    c->SetCaption(caption);
    // Tall enough for the larger desktop fonts; the boxes stand 29 apart.
    Place(*c, x, y, w, 21);
    return c;
  };
  const auto button = [this](TTabSheet* page, const char* caption, int32_t x, int32_t y, int32_t w,
                             int32_t h) {
    auto* b = Make<TButton>(page);
    b->SetCaption(caption);
    Place(*b, x, y, w, h);
    return b;
  };
  const auto label = [this](TTabSheet* page, const char* caption, int32_t x, int32_t y, int32_t w,
                            int32_t h) {
    auto* l = Make<TLabel>(page);
    l->SetAutoSize(false);
    Place(*l, x, y, w, h);
    l->SetCaption(caption);
    return l;
  };
  const auto edit = [this](TTabSheet* page, const char* text, int32_t x, int32_t y, int32_t w) {
    auto* e = Make<TEdit>(page);
    e->SetText(text);
    Place(*e, x, y, w, 21);
    return e;
  };
  const auto radioGroup = [this](TTabSheet* page, const char* caption,
                                 const std::vector<std::string>& items) {
    auto* r = Make<TRadioGroup>(page);
    r->SetCaption(caption);
    r->SetItems(items);
    return r;
  };

  BitBtn1 = button(nullptr, "OK", 240, 256, 75, 25);
  BitBtn1->SetDefault(true);
  BitBtn2 = button(nullptr, "Cancel", 326, 256, 75, 25);
  BitBtn2->SetCancel(true);
  PageControl = Make<TPageControl>();
  Place(*PageControl, 3, 2, 413, 239);
  tbsFotos = &PageControl->AddPage("Picture");
  tbsWeergave = &PageControl->AddPage("Display");
  tbsAchtergrond = &PageControl->AddPage("Background");

  // Page "Display". The password comes last in the focus order.
  Label3 = label(tbsWeergave, "Password", 15, 9, 58, 21);
  cbxAutomatisch = checkBox(tbsWeergave, "Automatic", 15, 40);
  Label1 = label(tbsWeergave, "Picture cycle time", 15, 61, 86, 36);
  edtFotoBlijfTimer = edit(tbsWeergave, "0", 104, 67, 41);
  edtFotoBlijfTimer->SetReadOnly(true);
  edtFotoBlijfTimer->SetMaxLength(2);
  udnFotoBlijfTimer = Make<TUpDown>(tbsWeergave);
  Place(*udnFotoBlijfTimer, 145, 67, 16, 21);
  udnFotoBlijfTimer->Max = 99;
  udnFotoBlijfTimer->Associate = edtFotoBlijfTimer;
  udnFotoBlijfTimer->SetArrowKeys(true);
  udnFotoBlijfTimer->SetAutoRepeat(true);
  cbxWillekeurigeVolgorde = checkBox(tbsWeergave, "Random order", 15, 97);
  cbxStretchToScreen = checkBox(tbsWeergave, "Fit to screen", 15, 126);
  cbxSpiegelen = checkBox(tbsWeergave, "Mirror", 15, 155);
  cbxFotonaam = checkBox(tbsWeergave, "Show file name", 15, 184);
  std::vector<std::string> kinds(6);
  for (const auto& k : kTransitionKinds)
    if (k.DialogIndex >= 0) kinds[static_cast<size_t>(k.DialogIndex)] = std::string(k.Caption);
  rgpOverloopEffect = radioGroup(tbsWeergave, "Transformations", kinds);
  Place(*rgpOverloopEffect, 195, 6, 197, 193);
  edtPassword = edit(tbsWeergave, "", 76, 9, 99);
  edtPassword->SetPasswordChar('*');

  // Page "Picture". The mask has the page's whole width under its label, so
  // that a mask of every kind the show reads is seen whole; the list's count
  // sits above the list. The mask comes last in the focus order.
  Label2 = label(tbsFotos, "Mask", 7, 2, 395, 19);
  DriveComboBox = Make<TDriveBox>(tbsFotos);
  Place(*DriveComboBox, 7, 47, 145, 22);
  lblPictureCount = label(tbsFotos, "", 163, 47, 239, 22);
  FileListBox = Make<TFileNameList>(tbsFotos);
  Place(*FileListBox, 163, 71, 239, 83);
  DirectoryListBox = Make<TFolderList>(tbsFotos);
  Place(*DirectoryListBox, 7, 71, 145, 83);
  cbxIncludeSubfolders = checkBox(tbsFotos, "With subfolders", 7, 158);
  // The file list's width: these captions need more than 150.
  cbxFollowOrientation = checkBox(tbsFotos, "Turn photos upright", 163, 158, 239);
  cbxColourProfiles = checkBox(tbsFotos, "Use colour profiles", 163, 182, 239);
  edtMask = edit(tbsFotos, "*.jpg;*.bmp", 7, 21, 395);

  // Page "Background".
  btnAchtergrond = button(tbsAchtergrond, "Image", 7, 12, 126, 25);
  btnKleur = button(tbsAchtergrond, "Color", 7, 44, 126, 25);
  rgpPositie = radioGroup(tbsAchtergrond, "Position", {"Fill", "Centre", "Fit to screen"});
  Place(*rgpPositie, 7, 107, 126, 85);
  btnWisAchtergrond = button(tbsAchtergrond, "Erase", 7, 76, 126, 25);
  imgAchtergrondView = Make<TImageView>(tbsAchtergrond);
  Place(*imgAchtergrondView, 149, 12, kPreviewWidth, kPreviewHeight);
  imgAchtergrond.SetSize(kPreviewWidth, kPreviewHeight);
  imgLoadAchtergrond.Visible = false;
  imgLoadAchtergrond.SetAutoSize(true);
  imgInvisibleAchtergrond.Visible = false;
  // Beside the preview it changes: how scaled pictures and backgrounds look.
  cbxSmoothScaling = checkBox(tbsAchtergrond, "Smooth scaling", 149, 194);

  // Handlers.
  BitBtn1->OnClick = [this] { BitBtn1Click(); };
  BitBtn2->OnClick = [this] { BitBtn2Click(); };
  DriveComboBox->OnChange = [this] { DriveComboBoxChange(); };
  DirectoryListBox->OnChange = [this] { DirectoryListBoxChange(); };
  DirectoryListBox->OnClick = [this] { DirectoryListBoxClick(); };
  edtMask->OnChange = [this] { edtMaskChange(); };
  cbxIncludeSubfolders->OnClick = [this] { cbxIncludeSubfoldersClick(); };
  FileListBox->OnListed = [this] { lblPictureCount->SetCaption(FileListBox->Summary()); };
  edtFotoBlijfTimer->OnChange = [this] { edtFotoBlijfTimerChange(); };
  edtPassword->OnChange = [this] { edtPasswordChange(); };
  btnAchtergrond->OnClick = [this] { btnAchtergrondClick(); };
  btnKleur->OnClick = [this] { btnKleurClick(); };
  cbxSmoothScaling->OnClick = [this] { LoadPreviewImage(); };
  cbxColourProfiles->OnClick = [this] { LoadPreviewImage(); };
  btnWisAchtergrond->OnClick = [this] { btnWisAchtergrondClick(); };
  rgpPositie->OnClick = [this] { rgpPositieClick(); };
  // Showing the dialog loads the settings, each time it comes up.
  OnShow = [this] { FormActivate(); };

  CentreOnScreen();
  FormCreate();
}

TForm2::~TForm2() {
  // Off screen before its controls go, so that no event of its going reaches them.
  Hide();
}

bool TForm2::ConfigureRun() const { return Application && Application->MainForm() == this; }

std::string TForm2::SettingsFileName() {
  return ScreenSaverMode ? DefaultIniFileName() : IniFileName;
}

void TForm2::FormCreate() {
  imgInvisibleAchtergrond.SetSize(imgAchtergrond.Width(), imgAchtergrond.Height());
  imgLoadAchtergrond.SetSize(imgAchtergrond.Width(), imgAchtergrond.Height());
}

void TForm2::FormActivate() {
  ScaleX = static_cast<double>(ScreenWidthPixels()) / kPreviewWidth;
  ScaleY = static_cast<double>(ScreenHeightPixels()) / kPreviewHeight;
  BackgroundImageFile.clear();
  BackgroundColor = 0;
  FileListBox->SetMask(edtMask->Text());
  LoadSettings();
  // A stored placement the dialog does not offer ticks no item (whatever its
  // value: no arithmetic on it).
  rgpPositie->SetItemIndex(
      BackgroundPosition >= -1 && BackgroundPosition <= 1 ? BackgroundPosition + 1 : -1);
  PaintPreviewColor();
  LoadPreviewImage();
  // A file over the size cap reads as empty. In configure mode the dialog is
  // the whole start, so the user hears of it here, once a process.
  static bool oversizeShown = false;
  if (ConfigureRun() && !oversizeShown) {
    const std::string problem = TIniFile(SettingsFileName()).ReadProblem();
    if (!problem.empty()) {
      oversizeShown = true;
      Application->ShowMessage(problem);
    }
  }
}

void TForm2::BitBtn1Click() {
  // The button's own result comes first, as for any OK button: opened from
  // the show, a failing write still ends the dialog.
  SetModalResult(mrOk);
  SaveSettings();
  if (ConfigureRun()) Close();
}

void TForm2::BitBtn2Click() {
  SetModalResult(mrCancel);
  if (ConfigureRun()) Close();
}

void TForm2::DriveComboBoxChange() { DirectoryListBox->SetDrive(DriveComboBox->Drive()); }

void TForm2::DirectoryListBoxChange() { FileListBox->ApplyFilePath(DirectoryListBox->Directory()); }

void TForm2::DirectoryListBoxClick() {}

void TForm2::edtMaskChange() {
  FileListBox->SetMask(edtMask->Text());
  // A mask longer than the edit can show is there whole in its tip.
  edtMask->SetHint(edtMask->TextFits() ? std::string() : edtMask->Text());
}

void TForm2::cbxIncludeSubfoldersClick() {
  FileListBox->SetIncludeSubfolders(cbxIncludeSubfolders->Checked());
}

void TForm2::edtFotoBlijfTimerChange() { CycleSeconds = udnFotoBlijfTimer->Position(); }

void TForm2::edtPasswordChange() { PasswordEdited = true; }

void TForm2::LoadSettings() {
  const TIniFile ini(SettingsFileName());

  const int32_t page = ReadSetting(ini, kActiveTabsheetKey, kDialog);
  PageControl->SetActivePageIndex(page >= 0 && page < PageControl->PageCount() ? page : 0);

  // Without a folder in the file the show lists "images" beside the program:
  // that is the folder offered, so OK keeps the pictures. An f0 that names
  // no existing folder opens on the program's folder; every later setting
  // still loads.
  // The user's own file without pictures stands for the launcher's choice.
  const bool user = TakesUserDefaultPictures(SettingsFileName(), ini);
  std::string source = ReadSetting(ini, kFirstFolderKey, kDialog);
  if (source.empty()) source = user ? UserDefaultPictureFolder() : DefaultPictureFolder();
  std::string folder = FolderOfPictureSource(source);
  if (folder.empty()) folder = FolderOfPictureSource(ProgramFolder());
  if (folder.empty()) folder = "/";
  DriveComboBox->SetDrive(folder);
  DirectoryListBox->SetDrive(DriveOfPath(folder, DriveComboBox->Drives()));
  DirectoryListBox->SetDirectory(folder);

  edtMask->SetText(ini.ReadString(kFileFilterKey.Section, kFileFilterKey.Name,
                                  user ? kEveryPictureMask : kFileFilterKey.DialogDefault));
  edtMask->SetSelStart(0);  // a long mask shows its start
  cbxIncludeSubfolders->SetChecked(
      ini.ReadBool(kKorvaniSection, kIncludeSubfolders.Name, user || kIncludeSubfolders.Default));
  cbxFollowOrientation->SetChecked(ReadOwnKey(ini, kFollowOrientation));
  cbxSmoothScaling->SetChecked(ReadOwnKey(ini, kSmoothScaling));
  cbxColourProfiles->SetChecked(ReadOwnKey(ini, kColourProfiles));

  StoredWayOut = ReadSetting(ini, kWayOutKey, kDialog);
  edtPassword->SetText("");
  PasswordEdited = false;

  cbxAutomatisch->SetChecked(ReadSetting(ini, kAutomaticKey, kDialog));
  CycleSeconds = ReadSetting(ini, kCycleSecondsKey, kDialog);
  udnFotoBlijfTimer->SetPosition(CycleSeconds);
  // A value outside the up-down's range shows as its nearest end, and OK
  // stores what is shown, also when the edit's text did not change.
  CycleSeconds = udnFotoBlijfTimer->Position();
  cbxWillekeurigeVolgorde->SetChecked(ReadSetting(ini, kRandomOrderKey, kDialog));
  cbxStretchToScreen->SetChecked(ReadSetting(ini, kFitToScreenKey, kDialog));
  cbxSpiegelen->SetChecked(ReadSetting(ini, kMirrorKey, kDialog));
  cbxFotonaam->SetChecked(ReadSetting(ini, kFileNameKey, kDialog));

  // Exact comparison: a word in other letter case selects no item.
  TransitionWord = ReadSetting(ini, kTransitionKey, kDialog);
  const auto kind = KindFromWord(TransitionWord);
  rgpOverloopEffect->SetItemIndex(kind ? KindInfo(*kind).DialogIndex : -1);

  BackgroundImageFile = BackgroundImageOf(ini);
  BackgroundPosition = ReadSetting(ini, kBackgroundPositionKey, kDialog);
  BackgroundColor = static_cast<TColor>(ReadSetting(ini, kBackgroundColorKey, kDialog));
}

void TForm2::SaveSettings() {
  // The user's own file may be the first thing of ours on the account (an
  // installed screen saver's preferences): its folder is made for it.
  if (SettingsFileName() == UserIniFileName()) MakeUserSettingsFolder();
  TIniFile ini(SettingsFileName());

  WriteSetting(ini, kActiveTabsheetKey, PageControl->ActivePageIndex());

  std::string wayOut;
  if (PasswordEdited) {
    const std::string typed = edtPassword->Text();
    wayOut = typed.empty() ? std::string() : HashPassword(typed);
  } else {
    // An older plain password is kept, but only in the hash form; a hash of
    // any kind stays as it is (hashing its text would make a password nobody
    // can type).
    wayOut = IsPlainPassword(StoredWayOut) ? HashPassword(StoredWayOut) : StoredWayOut;
  }
  WriteSetting(ini, kWayOutKey, wayOut);

  WriteSetting(ini, kAutomaticKey, cbxAutomatisch->Checked());
  WriteSetting(ini, kCycleSecondsKey, CycleSeconds);
  WriteSetting(ini, kRandomOrderKey, cbxWillekeurigeVolgorde->Checked());
  WriteSetting(ini, kFitToScreenKey, cbxStretchToScreen->Checked());
  WriteSetting(ini, kMirrorKey, cbxSpiegelen->Checked());
  WriteSetting(ini, kFileNameKey, cbxFotonaam->Checked());

  const auto kind = KindFromDialogIndex(rgpOverloopEffect->ItemIndex());
  TransitionWord = std::string(KindInfo(kind ? *kind : TTransitionKind::Sequential).Word);
  WriteSetting(ini, kTransitionKey, TransitionWord);

  WriteSetting(ini, kFirstFolderKey, DirectoryListBox->Directory());
  WriteSetting(ini, kFileFilterKey, edtMask->Text());
  WriteSetting(ini, kBackgroundImageKey, BackgroundImageFile);
  WriteSetting(ini, kBackgroundPositionKey, BackgroundPosition);
  WriteSetting(ini, kBackgroundColorKey, static_cast<int32_t>(BackgroundColor));
  WriteOwnKey(ini, kIncludeSubfolders, cbxIncludeSubfolders->Checked());
  WriteOwnKey(ini, kFollowOrientation, cbxFollowOrientation->Checked());
  WriteOwnKey(ini, kSmoothScaling, cbxSmoothScaling->Checked());
  WriteOwnKey(ini, kColourProfiles, cbxColourProfiles->Checked());
}

// ---------------------------------------------------------------- background page

void TForm2::PaintPreviewColor() {
  TCanvas& canvas = imgAchtergrond.Canvas();
  canvas.Brush.Color = BackgroundColor;
  canvas.FillRect(Rect(0, 0, kPreviewWidth, kPreviewHeight));
  RefreshPreview();
}

void TForm2::LoadPreviewImage() {
  // Whatever happens below, an older miniature no longer matches the choice.
  HasMiniature = false;
  if (BackgroundImageFile.empty()) {
    imgInvisibleAchtergrond.Picture.Clear();
    return;
  }
  if (!FotoOverloopForm) return;
  TCanvas* source = nullptr;
  try {
    imgLoadAchtergrond.Picture.Clear();
    FotoOverloopForm->LoadPictureFile(imgLoadAchtergrond, BackgroundImageFile,
                                      cbxColourProfiles->Checked());
    // An icon or metafile holds no bitmap: this raises before anything changes.
    if (!imgLoadAchtergrond.Picture.Empty()) source = &imgLoadAchtergrond.Canvas();
  } catch (const EKorvani& e) {
    // Named as the show's error box names a picture.
    throw EUnreadablePicture(MessageAboutFile(e.what(), BackgroundImageFile));
  }
  const int32_t w = RoundHalfEven(imgLoadAchtergrond.Picture.Width() / ScaleX);
  const int32_t h = RoundHalfEven(imgLoadAchtergrond.Picture.Height() / ScaleY);
  if (!source || w <= 0 || h <= 0) {
    // A file gone meanwhile, or a picture too small to show in miniature:
    // the preview shows the colour alone.
    imgInvisibleAchtergrond.Picture.Clear();
    PaintPreviewColor();
    return;
  }
  imgInvisibleAchtergrond.Picture.Clear();
  imgInvisibleAchtergrond.SetSize(w, h);
  imgInvisibleAchtergrond.Canvas().ScaleRect(
      Rect(0, 0, w, h), *source,
      Rect(0, 0, imgLoadAchtergrond.Picture.Width(), imgLoadAchtergrond.Picture.Height()),
      cbxSmoothScaling->Checked());
  HasMiniature = true;
  PlacePreviewImage();
}

void TForm2::PlacePreviewImage() {
  if (!HasMiniature || !FotoOverloopForm) return;
  switch (BackgroundPosition) {
    case -1:
      FotoOverloopForm->TileImage(imgAchtergrond, imgInvisibleAchtergrond);
      break;
    case 0:
      FotoOverloopForm->CentreImage(imgAchtergrond, imgInvisibleAchtergrond);
      break;
    case 1:
      imgAchtergrond.Canvas().ScaleRect(
          imgAchtergrond.ClientRect(), imgLoadAchtergrond.Canvas(),
          Rect(0, 0, imgLoadAchtergrond.Picture.Width(), imgLoadAchtergrond.Picture.Height()),
          cbxSmoothScaling->Checked());
      break;
    default:
      return;
  }
  RefreshPreview();
}

void TForm2::RefreshPreview() { imgAchtergrondView->ShowBitmap(imgAchtergrond.Canvas().Bitmap()); }

void TForm2::btnAchtergrondClick() {
  std::string name = ExtractFilePath(BackgroundImageFile);
  bool picked = false;
  if (PictureDialogHook) {
    picked = PictureDialogHook(name);
  } else {
    TOpenPictureDialog chooser(*this);
    chooser.Filter = kPictureFilter;
    chooser.InitialDir = name;
    picked = chooser.Execute();
    if (picked) name = chooser.FileName;
  }
  if (!picked) return;
  BackgroundImageFile = name;
  LoadPreviewImage();
}

void TForm2::btnKleurClick() {
  TColor color = BackgroundColor;
  bool picked = false;
  if (ColorDialogHook) {
    picked = ColorDialogHook(color);
  } else {
    TColorDialog picker(*this);
    picker.Color = color;
    picked = picker.Execute();
    if (picked) color = picker.Color;
  }
  if (!picked) return;
  BackgroundColor = color;
  btnWisAchtergrondClick();
}

void TForm2::btnWisAchtergrondClick() {
  BackgroundImageFile.clear();
  HasMiniature = false;
  imgAchtergrond.Picture.Clear();
  imgInvisibleAchtergrond.Picture.Clear();
  PaintPreviewColor();
}

void TForm2::rgpPositieClick() {
  if (rgpPositie->ItemIndex() < 0) return;
  BackgroundPosition = rgpPositie->ItemIndex() - 1;
  PlacePreviewImage();
}
