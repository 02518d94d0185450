// The preferences dialog: its widgets under the component names, the link
// between drive box, folder list and file list, the settings batches
// LoadSettings / SaveSettings, and the page "Background" with its preview.
// The preview is drawn into TImage surfaces by the transition window's
// LoadPictureFile, TileImage and CentreImage and shown through a QLabel.
#include "settings/PreferencesDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/os/Errors.h"
#include "platform/os/IniFile.h"
#include "platform/os/Runtime.h"
#include "platform/ui/qt/DialogControls.h"
#include "platform/ui/qt/QtSupport.h"
#include "settings/OwnKeys.h"
#include "settings/Password.h"
#include "settings/RunMode.h"
#include "settings/SettingsKeys.h"
#include "settings/TransitionKinds.h"
#include "transition/TransitionWindow.h"

TForm2* Form2 = nullptr;
std::function<bool(TColor&)> TForm2::ColorDialogHook;
std::function<bool(std::string&)> TForm2::PictureDialogHook;

namespace fs = std::filesystem;

namespace {

constexpr auto kDialog = TSettingsReader::Dialog;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Escape and the title bar's close go through Cancel; showing the dialog
// runs FormActivate, so the settings are read each time it comes up.
class TPreferencesDialog : public QDialog {
 public:
  explicit TPreferencesDialog(TForm2& form) : form_(form) {}
  void reject() override { form_.BitBtn2->click(); }

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (!event->spontaneous()) RunHandler([this] { form_.FormActivate(); });
  }

 private:
  TForm2& form_;
};

QCheckBox* CheckBox(const char* name, const char* caption, int x, int y, QWidget* parent) {
  auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
  c->setObjectName(QString::fromUtf8(name));
  // Tall enough for the larger desktop fonts; the boxes stand 29 apart.
  c->setGeometry(x, y, 150, 21);
  return c;
}

QPushButton* Button(const char* name, const char* caption, int x, int y, int w, int h,
                    QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(QString::fromUtf8(name));
  b->setGeometry(x, y, w, h);
  return b;
}

// The places are fixed pixels but the font is the desktop's: a label wraps
// within its room and, when even that is too little, takes a smaller size, so
// that it never runs under the control beside it.
void FitLabelFont(QLabel* l) {
  const QRect room = l->geometry();
  QFont font = l->parentWidget()->font();
  const auto fits = [&] {
    const QRect need = QFontMetrics(font, l).boundingRect(
        QRect(0, 0, room.width(), 10000), static_cast<int>(l->alignment()) | Qt::TextWordWrap,
        l->text());
    return need.width() <= room.width() && need.height() <= room.height();
  };
  while (!fits()) {
    if (font.pointSizeF() > 0) {
      if (font.pointSizeF() <= 6) break;
      font.setPointSizeF(font.pointSizeF() - 0.5);
    } else {
      if (font.pixelSize() <= 8) break;
      font.setPixelSize(font.pixelSize() - 1);
    }
  }
  l->setFont(font);
}

QLabel* Label(const char* name, const char* caption, const QRect& room, QWidget* parent) {
  auto* l = new QLabel(QString::fromUtf8(caption), parent);
  l->setObjectName(QString::fromUtf8(name));
  l->setGeometry(room);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FitLabelFont(l);
  return l;
}

}  // namespace

// ---------------------------------------------------------------- helpers

std::string FolderOfPictureSource(const std::string& f0) {
  if (f0.empty()) return {};
  const std::string value = WithoutClosingSlash(f0);
  if (DirectoryExists(value)) return AbsolutePath(value);
  const size_t slash = value.rfind('/');
  const std::string last = slash == std::string::npos ? value : value.substr(slash + 1);
  if (last.find_first_of("*?") != std::string::npos || FileExists(value)) {
    std::string folder = slash == std::string::npos ? std::string(".") : value.substr(0, slash);
    if (folder.empty()) folder = "/";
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

std::vector<std::string> QtPictureFilters(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= filter.size()) {
    const size_t bar = filter.find('|', start);
    parts.push_back(
        filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::vector<std::string> out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    const std::string& description = parts[i];
    const std::string& patterns = parts[i + 1];
    std::string spaced = patterns;
    std::replace(spaced.begin(), spaced.end(), ';', ' ');
    // Qt reads the patterns from the closing parentheses, blank-separated.
    const std::string tail = "(" + patterns + ")";
    if (description.size() >= tail.size() &&
        description.compare(description.size() - tail.size(), tail.size(), tail) == 0)
      out.push_back(description.substr(0, description.size() - tail.size()) + "(" + spaced + ")");
    else
      out.push_back(description + " (" + spaced + ")");
  }
  return out;
}

// ---------------------------------------------------------------- the form

TForm2::TForm2() {
  auto* dialog = new TPreferencesDialog(*this);
  dialog_ = dialog;
  dialog_->setObjectName(QStringLiteral("Form2"));
  dialog_->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
  dialog_->setFixedSize(414, 290);

  BitBtn1 = Button("BitBtn1", "OK", 240, 256, 75, 25, dialog_);
  BitBtn1->setDefault(true);
  BitBtn2 = Button("BitBtn2", "Cancel", 326, 256, 75, 25, dialog_);
  PageControl = new QTabWidget(dialog_);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PageControl->setGeometry(3, 2, 413, 239);

  tbsFotos = new QWidget();
  tbsFotos->setObjectName(QStringLiteral("tbsFotos"));
  tbsWeergave = new QWidget();
  tbsWeergave->setObjectName(QStringLiteral("tbsWeergave"));
  tbsAchtergrond = new QWidget();
  tbsAchtergrond->setObjectName(QStringLiteral("tbsAchtergrond"));
  PageControl->addTab(tbsFotos, QStringLiteral("Picture"));
  PageControl->addTab(tbsWeergave, QStringLiteral("Display"));
  PageControl->addTab(tbsAchtergrond, QStringLiteral("Background"));

  // Page "Display".
  Label3 = Label("Label3", "Password", QRect(15, 9, 58, 21), tbsWeergave);
  edtPassword = new QLineEdit(tbsWeergave);
  edtPassword->setObjectName(QStringLiteral("edtPassword"));
  edtPassword->setGeometry(76, 9, 99, 21);
  edtPassword->setEchoMode(QLineEdit::Password);
  // A star for every character, whatever the style's own mask character.
  edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  cbxAutomatisch = CheckBox("cbxAutomatisch", "Automatic", 15, 40, tbsWeergave);
  Label1 = Label("Label1", "Picture cycle time", QRect(15, 61, 86, 36), tbsWeergave);
  edtFotoBlijfTimer = new QLineEdit(QStringLiteral("0"), tbsWeergave);
  edtFotoBlijfTimer->setObjectName(QStringLiteral("edtFotoBlijfTimer"));
  edtFotoBlijfTimer->setGeometry(104, 67, 41, 21);
  edtFotoBlijfTimer->setReadOnly(true);
  edtFotoBlijfTimer->setMaxLength(2);
  udnFotoBlijfTimer = new TUpDownButtons(edtFotoBlijfTimer, tbsWeergave);
  udnFotoBlijfTimer->setObjectName(QStringLiteral("udnFotoBlijfTimer"));
  udnFotoBlijfTimer->setGeometry(145, 67, 16, 21);
  udnFotoBlijfTimer->UpButton()->setGeometry(0, 0, 16, 10);
  udnFotoBlijfTimer->DownButton()->setGeometry(0, 10, 16, 11);
  cbxWillekeurigeVolgorde =
      CheckBox("cbxWillekeurigeVolgorde", "Random order", 15, 97, tbsWeergave);
  cbxStretchToScreen = CheckBox("cbxStretchToScreen", "Fit to screen", 15, 126, tbsWeergave);
  cbxSpiegelen = CheckBox("cbxSpiegelen", "Mirror", 15, 155, tbsWeergave);
  cbxFotonaam = CheckBox("cbxFotonaam", "Show file name", 15, 184, tbsWeergave);
  std::vector<std::string> kinds(6);
  for (const auto& k : kTransitionKinds)
    if (k.DialogIndex >= 0) kinds[static_cast<size_t>(k.DialogIndex)] = std::string(k.Caption);
  rgpOverloopEffect = new TRadioGroupBox(QStringLiteral("Transformations"), kinds, tbsWeergave);
  rgpOverloopEffect->setObjectName(QStringLiteral("rgpOverloopEffect"));
  rgpOverloopEffect->setGeometry(195, 6, 197, 193);
  QWidget::setTabOrder(cbxAutomatisch, edtFotoBlijfTimer);
  QWidget::setTabOrder(edtFotoBlijfTimer, cbxWillekeurigeVolgorde);
  QWidget::setTabOrder(cbxWillekeurigeVolgorde, cbxStretchToScreen);
  QWidget::setTabOrder(cbxStretchToScreen, cbxSpiegelen);
  QWidget::setTabOrder(cbxSpiegelen, cbxFotonaam);
  rgpOverloopEffect->SetTabOrder(cbxFotonaam, edtPassword);

  // Page "Picture". The mask has the page's whole width under its label, so
  // that a mask of every kind the show reads is seen whole; the list's count
  // sits above the list.
  Label2 = Label("Label2", "Mask", QRect(7, 2, 395, 19), tbsFotos);
  edtMask = new QLineEdit(QStringLiteral("*.jpg;*.bmp"), tbsFotos);
  edtMask->setObjectName(QStringLiteral("edtMask"));
  edtMask->setGeometry(7, 21, 395, 21);
  DriveComboBox = new TDriveBox(tbsFotos);
  DriveComboBox->setObjectName(QStringLiteral("DriveComboBox"));
  DriveComboBox->setGeometry(7, 47, 145, 22);
  lblPictureCount = Label("lblPictureCount", "", QRect(163, 47, 239, 22), tbsFotos);
  FileListBox = new TFileNameList(tbsFotos);
  FileListBox->setObjectName(QStringLiteral("FileListBox"));
  FileListBox->setGeometry(163, 71, 239, 83);
  DirectoryListBox = new TFolderList(tbsFotos);
  DirectoryListBox->setObjectName(QStringLiteral("DirectoryListBox"));
  DirectoryListBox->setGeometry(7, 71, 145, 83);
  cbxIncludeSubfolders = CheckBox("cbxIncludeSubfolders", "With subfolders", 7, 158, tbsFotos);
  cbxFollowOrientation =
      CheckBox("cbxFollowOrientation", "Turn photos upright", 163, 158, tbsFotos);
  cbxFollowOrientation->resize(239, 21);  // the file list's width: the caption needs more than 150
  cbxColourProfiles = CheckBox("cbxColourProfiles", "Use colour profiles", 163, 182, tbsFotos);
  cbxColourProfiles->resize(239, 21);
  QWidget::setTabOrder(DriveComboBox, FileListBox);
  QWidget::setTabOrder(FileListBox, DirectoryListBox);
  QWidget::setTabOrder(DirectoryListBox, cbxIncludeSubfolders);
  QWidget::setTabOrder(cbxIncludeSubfolders, cbxFollowOrientation);
  QWidget::setTabOrder(cbxFollowOrientation, cbxColourProfiles);
  QWidget::setTabOrder(cbxColourProfiles, edtMask);

  // Page "Background".
  btnAchtergrond = Button("btnAchtergrond", "Image", 7, 12, 126, 25, tbsAchtergrond);
  btnKleur = Button("btnKleur", "Color", 7, 44, 126, 25, tbsAchtergrond);
  btnWisAchtergrond = Button("btnWisAchtergrond", "Erase", 7, 76, 126, 25, tbsAchtergrond);
  rgpPositie = new TRadioGroupBox(QStringLiteral("Position"), {"Fill", "Centre", "Fit to screen"},
                                  tbsAchtergrond);
  rgpPositie->setObjectName(QStringLiteral("rgpPositie"));
  rgpPositie->setGeometry(7, 107, 126, 85);
  imgAchtergrondView = new QLabel(tbsAchtergrond);
  imgAchtergrondView->setObjectName(QStringLiteral("imgAchtergrond"));
  imgAchtergrondView->setGeometry(149, 12, kPreviewWidth, kPreviewHeight);
  imgAchtergrond.SetSize(kPreviewWidth, kPreviewHeight);
  imgLoadAchtergrond.Visible = false;
  imgLoadAchtergrond.SetAutoSize(true);
  imgInvisibleAchtergrond.Visible = false;
  // Beside the preview it changes: how scaled pictures and backgrounds look.
  cbxSmoothScaling = CheckBox("cbxSmoothScaling", "Smooth scaling", 149, 194, tbsAchtergrond);
  QWidget::setTabOrder(btnAchtergrond, btnKleur);
  rgpPositie->SetTabOrder(btnKleur, btnWisAchtergrond);
  QWidget::setTabOrder(btnWisAchtergrond, cbxSmoothScaling);

  QWidget::setTabOrder(BitBtn1, BitBtn2);
  QWidget::setTabOrder(BitBtn2, PageControl);

  // Handlers.
  auto on = [this](auto handler) {
    return [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); };
  };
  QObject::connect(BitBtn1, &QPushButton::clicked, dialog_, on(&TForm2::BitBtn1Click));
  QObject::connect(BitBtn2, &QPushButton::clicked, dialog_, on(&TForm2::BitBtn2Click));
  QObject::connect(DriveComboBox, &QComboBox::currentIndexChanged, dialog_,
                   on(&TForm2::DriveComboBoxChange));
  DirectoryListBox->OnChange = [this] { DirectoryListBoxChange(); };
  DirectoryListBox->OnClick = [this] { DirectoryListBoxClick(); };
  QObject::connect(edtMask, &QLineEdit::textChanged, dialog_, on(&TForm2::edtMaskChange));
  QObject::connect(cbxIncludeSubfolders, &QCheckBox::toggled, dialog_,
                   on(&TForm2::cbxIncludeSubfoldersClick));
  FileListBox->OnListed = [this] {
    lblPictureCount->setText(Q(FileListBox->Summary()));
    FitLabelFont(lblPictureCount);
  };
  QObject::connect(edtFotoBlijfTimer, &QLineEdit::textChanged, dialog_,
                   on(&TForm2::edtFotoBlijfTimerChange));
  QObject::connect(edtPassword, &QLineEdit::textChanged, dialog_, on(&TForm2::edtPasswordChange));
  QObject::connect(btnAchtergrond, &QPushButton::clicked, dialog_,
                   on(&TForm2::btnAchtergrondClick));
  QObject::connect(btnKleur, &QPushButton::clicked, dialog_, on(&TForm2::btnKleurClick));
  QObject::connect(cbxSmoothScaling, &QCheckBox::clicked, dialog_, on(&TForm2::LoadPreviewImage));
  QObject::connect(btnWisAchtergrond, &QPushButton::clicked, dialog_,
                   on(&TForm2::btnWisAchtergrondClick));
  rgpPositie->OnClick = [this] { rgpPositieClick(); };

  BorderStyle = TBorderStyle::bsDialog;
  SetWidget(ui_qt::NativeOf(dialog_));
  SetCaption("Korvani, preferences");
  dialog_->setWindowTitle(QStringLiteral("Korvani, preferences"));
  // The design size, meant at scale 1.
  SetBounds(0, 0, ScaledPixels(414), ScaledPixels(290));
  CentreOnScreen();
  FormCreate();
}

TForm2::~TForm2() {
  // The widget is the unit's own. The form keeps pointing at it while it is
  // deleted, so the window events of its going still map to this form.
  Hide();
  delete dialog_;
  SetWidget(nullptr);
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
  FileListBox->SetMask(edtMask->text().toStdString());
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
  FileListBox->SetMask(edtMask->text().toStdString());
  // A mask longer than the edit can show is there whole in its tip.
  const QMargins margins = edtMask->textMargins();
  const int room = edtMask->contentsRect().width() - margins.left() - margins.right() - 4;
  const bool whole = edtMask->fontMetrics().horizontalAdvance(edtMask->text()) <= room;
  edtMask->setToolTip(whole ? QString() : edtMask->text());
}

void TForm2::cbxIncludeSubfoldersClick() {
  FileListBox->SetIncludeSubfolders(cbxIncludeSubfolders->isChecked());
}

void TForm2::edtFotoBlijfTimerChange() { CycleSeconds = udnFotoBlijfTimer->Position(); }

void TForm2::edtPasswordChange() { PasswordEdited = true; }

void TForm2::LoadSettings() {
  const TIniFile ini(SettingsFileName());

  const int32_t page = ReadSetting(ini, kActiveTabsheetKey, kDialog);
  PageControl->setCurrentIndex(page >= 0 && page < PageControl->count() ? page : 0);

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

  edtMask->setText(Q(ini.ReadString(kFileFilterKey.Section, kFileFilterKey.Name,
                                    user ? kEveryPictureMask : kFileFilterKey.DialogDefault)));
  edtMask->setCursorPosition(0);  // a long mask shows its start
  cbxIncludeSubfolders->setChecked(
      ini.ReadBool(kKorvaniSection, kIncludeSubfolders.Name, user || kIncludeSubfolders.Default));
  cbxFollowOrientation->setChecked(ReadOwnKey(ini, kFollowOrientation));
  cbxSmoothScaling->setChecked(ReadOwnKey(ini, kSmoothScaling));
  cbxColourProfiles->setChecked(ReadOwnKey(ini, kColourProfiles));

  StoredWayOut = ReadSetting(ini, kWayOutKey, kDialog);
  edtPassword->clear();
  PasswordEdited = false;

  cbxAutomatisch->setChecked(ReadSetting(ini, kAutomaticKey, kDialog));
  CycleSeconds = ReadSetting(ini, kCycleSecondsKey, kDialog);
  udnFotoBlijfTimer->SetPosition(CycleSeconds);
  // A value outside the up-down's range shows as its nearest end, and OK
  // stores what is shown, also when the edit's text did not change.
  CycleSeconds = udnFotoBlijfTimer->Position();
  cbxWillekeurigeVolgorde->setChecked(ReadSetting(ini, kRandomOrderKey, kDialog));
  cbxStretchToScreen->setChecked(ReadSetting(ini, kFitToScreenKey, kDialog));
  cbxSpiegelen->setChecked(ReadSetting(ini, kMirrorKey, kDialog));
  cbxFotonaam->setChecked(ReadSetting(ini, kFileNameKey, kDialog));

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

  WriteSetting(ini, kActiveTabsheetKey, PageControl->currentIndex());

  std::string wayOut;
  if (PasswordEdited) {
    const std::string typed = edtPassword->text().toStdString();
    wayOut = typed.empty() ? std::string() : HashPassword(typed);
  } else {
    // An older plain password is kept, but only in the hash form; a hash of
    // any kind stays as it is (hashing its text would make a password nobody
    // can type).
    wayOut = IsPlainPassword(StoredWayOut) ? HashPassword(StoredWayOut) : StoredWayOut;
  }
  WriteSetting(ini, kWayOutKey, wayOut);

  WriteSetting(ini, kAutomaticKey, cbxAutomatisch->isChecked());
  WriteSetting(ini, kCycleSecondsKey, CycleSeconds);
  WriteSetting(ini, kRandomOrderKey, cbxWillekeurigeVolgorde->isChecked());
  WriteSetting(ini, kFitToScreenKey, cbxStretchToScreen->isChecked());
  WriteSetting(ini, kMirrorKey, cbxSpiegelen->isChecked());
  WriteSetting(ini, kFileNameKey, cbxFotonaam->isChecked());

  const auto kind = KindFromDialogIndex(rgpOverloopEffect->ItemIndex());
  TransitionWord = std::string(KindInfo(kind ? *kind : TTransitionKind::Sequential).Word);
  WriteSetting(ini, kTransitionKey, TransitionWord);

  WriteSetting(ini, kFirstFolderKey, DirectoryListBox->Directory());
  WriteSetting(ini, kFileFilterKey, edtMask->text().toStdString());
  WriteSetting(ini, kBackgroundImageKey, BackgroundImageFile);
  WriteSetting(ini, kBackgroundPositionKey, BackgroundPosition);
  WriteSetting(ini, kBackgroundColorKey, static_cast<int32_t>(BackgroundColor));
  WriteOwnKey(ini, kIncludeSubfolders, cbxIncludeSubfolders->isChecked());
  WriteOwnKey(ini, kFollowOrientation, cbxFollowOrientation->isChecked());
  WriteOwnKey(ini, kSmoothScaling, cbxSmoothScaling->isChecked());
  WriteOwnKey(ini, kColourProfiles, cbxColourProfiles->isChecked());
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
    FotoOverloopForm->LoadPictureFile(imgLoadAchtergrond, BackgroundImageFile);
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
      cbxSmoothScaling->isChecked());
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
          cbxSmoothScaling->isChecked());
      break;
    default:
      return;
  }
  RefreshPreview();
}

void TForm2::RefreshPreview() {
  TBitmap& b = imgAchtergrond.Canvas().Bitmap();
  if (b.Empty()) {
    imgAchtergrondView->clear();
    return;
  }
  const QImage image(reinterpret_cast<const uchar*>(b.Bits()), b.Width(), b.Height(),
                     static_cast<qsizetype>(b.Width()) * 4, QImage::Format_RGB32);
  imgAchtergrondView->setPixmap(QPixmap::fromImage(image.copy()));
}

void TForm2::btnAchtergrondClick() {
  std::string name = ExtractFilePath(BackgroundImageFile);
  bool picked = false;
  if (PictureDialogHook) {
    picked = PictureDialogHook(name);
  } else {
    QStringList filters;
    for (const auto& f : QtPictureFilters(kPictureFilter)) filters << Q(f);
    QFileDialog chooser(dialog_);
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setNameFilters(filters);
    chooser.selectNameFilter(filters.front());
    if (!name.empty()) chooser.setDirectory(Q(name));
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty()) {
      name = chooser.selectedFiles().front().toStdString();
      picked = true;
    }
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
    const QColor c = QColorDialog::getColor(ui_qt::ToQColor(color), dialog_);
    if (c.isValid()) {
      color = ui_qt::FromQColor(c);
      picked = true;
    }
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
