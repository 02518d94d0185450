// The preferences dialog run headless: what each control shows for prepared
// settings files, what OK writes (and Cancel does not), the password rules,
// the picture folder, and the background preview's pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QToolButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>

#include "platform/os/IniFile.h"
#include "platform/os/Runtime.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/qt/DialogControls.h"
#include "platform/ui/qt/QtSupport.h"
#include "settings/Password.h"
#include "settings/PreferencesDialog.h"
#include "settings/RunMode.h"
#include "transition/TransitionWindow.h"

// Drives the real preferences dialog through its Qt widgets and judges it by what it shows and by
// the settings file it leaves behind. A typical test writes an ini file into its own temporary
// folder, opens a fresh dialog that loads it, acts on the controls, presses OK or Cancel and reads
// the file back. The fixture sets up and resets what the tests share: the run mode, the settings
// file name, the screen size, the static dialog hooks and the recorded error messages. Tests of
// plain functions for drives, counts, rounding and filters run without a dialog. The last part
// checks tab order, layout and keys, which need an active window with processed events.
extern std::vector<std::string> g_settingsMessages;

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the "\r\n" of the prepared settings as written, and truncation drops what an
// earlier round left. The stream closes on return, so the whole text is in the file before a
// dialog reads it.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Returns the bytes unchanged, so comparisons also cover line ends and remarks. A missing file
// gives an empty string, which is why tests for "nothing written" ask fs::exists instead.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The colour of picture pixel (x, y): tells every position below 4096 apart.
TColor PatternColor(int32_t x, int32_t y) {
  // Red and green carry the low eight bits of x and y, blue carries bits 8 to 11 of both. For
  // (300, 200), x is 0x12C: red is 0x2C, green is 200 and blue is 1. Without the blue part,
  // columns 44 and 300 would look alike, and a picture shifted by 256 pixels would pass.
  const uint32_t r = static_cast<uint32_t>(x) & 0xFF, g = static_cast<uint32_t>(y) & 0xFF;
  const uint32_t b =
      ((static_cast<uint32_t>(x) >> 8) & 0xF) | (((static_cast<uint32_t>(y) >> 8) & 0xF) << 4);
  return r | (g << 8) | (b << 16);
}

// A 24-bit bottom-up BMP file of the pattern.
void WritePatternBmp(const std::string& path, int32_t w, int32_t h) {
  // BMP rows are padded to a multiple of four bytes. A width of 2 needs 6 bytes and gets 8, (6 +
  // 3) & ~3; a width of 300 needs 900 and stays at 900.
  const uint32_t rowBytes = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  std::string f = "BM";
  // BMP numbers are little-endian. Writing them byte by byte, low byte first, gives the same file
  // whatever the byte order of the machine; put32 builds on this by sending its low half first.
  auto put16 = [&](uint32_t v) {
    f += static_cast<char>(v & 0xFF);
    f += static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  // The file size: 14 bytes of file header, 40 of info header, then the padded rows. A 300 x 200
  // picture gives 54 + 900 * 200 = 180054. The calls that follow must keep the order of the header
  // fields, since nothing but their position tells a reader what they are.
  put32(54 + rowBytes * static_cast<uint32_t>(h));
  put32(0);
  put32(54);
  put32(40);
  put32(static_cast<uint32_t>(w));
  // A positive height declares the rows bottom-up, so the loop below has to start at row h - 1.
  // Counting upwards instead would turn the picture upside down.
  put32(static_cast<uint32_t>(h));
  put16(1);
  put16(24);
  put32(0);
  put32(rowBytes * static_cast<uint32_t>(h));
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  for (int32_t y = h - 1; y >= 0; --y) {
    std::string row;
    for (int32_t x = 0; x < w; ++x) {
      const TColor c = PatternColor(x, y);
      // TColor keeps red in its lowest byte while a BMP pixel is stored blue, green, red, so the
      // highest of the three bytes goes out first.
      row += static_cast<char>((c >> 16) & 0xFF);
      row += static_cast<char>((c >> 8) & 0xFF);
      row += static_cast<char>(c & 0xFF);
    }
    row.resize(rowBytes, '\0');
    f += row;
  }
  WriteFile(path, f);
}

// A bitmap's raw pixel and a TColor hold red and blue in opposite places. Raw pixels may be
// compared with raw pixels, but a comparison with PatternColor or a clXxx constant has to go
// through this conversion.
TColor PixelColor(const TBitmap& b, int32_t x, int32_t y) { return PixelToColor(b.Pixel(x, y)); }

// Every pixel of the preview is that colour.
bool AllOneColour(const TBitmap& b, TColor c) {
  // The size is checked first because the loops would find no wrong pixel in an empty bitmap and
  // report success.
  if (b.Width() != TForm2::kPreviewWidth || b.Height() != TForm2::kPreviewHeight) return false;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x)
      if (PixelColor(b, x, y) != c) return false;
  return true;
}

// The window system's side of a control, for what only the window shows.
QWidget* W(const TControl& c) { return ui_qt::WidgetOf(c); }
// The cast is unchecked: the caller must name the Qt class the control is really built on, for
// example QListWidget for the file and folder lists.
template <class T>
T* Q(const TControl& c) {
  return static_cast<T*>(ui_qt::WidgetOf(c));
}
QLineEdit* Box(const TEdit& e) { return ui_qt::BoxOf(e); }
// Relies on the group's radio buttons being children in item order, so that button i belongs to
// item i. The index must lie within the group.
QRadioButton* ItemButton(const TRadioGroup& g, int i) {
  return W(g)->findChildren<QRadioButton*>().at(i);
}
// The up button is taken to be the first tool button among the children and the down button the
// second. Creating them in another order would swap the directions in the cycle time tests.
QToolButton* Arrow(const TUpDown& u, bool up) {
  return W(u)->findChildren<QToolButton*>().at(up ? 0 : 1);
}
// Counts the rows of the Qt list itself, so a test can tell whether the window agrees with the
// names or lines that the control reports.
int ShownLines(const TControl& list) { return Q<QListWidget>(list)->count(); }
// The event is delivered directly and handled before sendEvent returns, so results can be checked
// at once. It goes to the given widget whether or not that has the focus, and sendEvent does not
// take ownership, so it may live on the stack.
void SendKey(QWidget* to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers);
  QCoreApplication::sendEvent(to, &event);
}

}  // namespace

// Gives each test its own folder and the start state of configure mode. Tests that play the dialog
// opened from the show, or an installed program, change that state before they create their
// dialog.
class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_settingsMessages.clear();
    char pattern[] = "/tmp/korvani-prefs-XXXXXX";
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array. ASSERT leaves SetUp at once when no folder could be made, before a path is built from
    // it.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Configure mode: the program is korvani.SCR, its settings korvani.ini.
    ScreenSaverMode = true;
    SetCommandLine(dir_ + "/korvani.SCR", {"/c"});
    ini_ = dir_ + "/korvani.ini";
    SetScreenSizeOverride(1024, 768);
    // The fixture owns this global form: made here for each test and deleted in TearDown, which
    // also sets the pointer back to null.
    FotoOverloopForm = new TFotoOverloopForm();
    TForm2::ColorDialogHook = nullptr;
    TForm2::PictureDialogHook = nullptr;
  }
  // The dialog goes first, while the globals it was opened with still stand. The hooks are static
  // and outlive a test, and several of them capture its locals by reference, so leaving one set
  // would let a later test call into dead variables. The screen size is put back because one test
  // changes it. The error_code overload keeps a failed removal from throwing.
  void TearDown() override {
    form_.reset();
    delete FotoOverloopForm;
    FotoOverloopForm = nullptr;
    TForm2::ColorDialogHook = nullptr;
    TForm2::PictureDialogHook = nullptr;
    TForm::ModalHook = nullptr;
    ScreenSaverMode = false;
    IniFileName.clear();
    SetScreenSizeOverride(1024, 768);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A fresh dialog, shown: showing it loads the settings.
  TForm2& Open() {
    // The old dialog is destroyed before the new one exists, so every reference from an earlier
    // call is dead after this line. A test that opens twice must use the new reference or form_.
    form_.reset();
    form_ = std::make_unique<TForm2>();
    form_->Show();
    return *form_;
  }
  void Ok() { form_->BitBtn1->Click(); }
  void Cancel() { form_->BitBtn2->Click(); }
  // The marker "<absent>" tells a missing key from one stored empty, a difference the tests of the
  // [Korvani] keys depend on. Each call makes its own TIniFile on ini_, so a test that moves the
  // settings file has to change ini_ too.
  std::string Read(const char* section, const char* key) const {
    return TIniFile(ini_).ReadString(section, key, "<absent>");
  }
  // This is the live surface of the current dialog, not a snapshot. Later clicks redraw it, so a
  // test that needs the earlier picture copies it.
  const TBitmap& Preview() { return form_->imgAchtergrond.Canvas().Bitmap(); }

  std::string dir_;
  std::string ini_;
  std::unique_ptr<TForm2> form_;
};

TEST_F(PreferencesTest, FirstUseInConfigureModeShowsTheDialogsDefaults) {
  // Empty files will do, because the list goes by names. Of the three, c.png stays out since the
  // default mask names jpg and bmp, while b.BMP shows that the mask ignores letter case.
  WriteFile(dir_ + "/a.jpg", "");
  WriteFile(dir_ + "/b.BMP", "");
  WriteFile(dir_ + "/c.png", "");
  TForm2& f = Open();
  EXPECT_EQ(f.Caption(), "Korvani, preferences");
  EXPECT_EQ(f.PageControl->ActivePageIndex(), 0);
  EXPECT_EQ(f.PageControl->Pages(0).Caption(), "Picture");
  EXPECT_EQ(f.PageControl->Pages(1).Caption(), "Display");
  EXPECT_EQ(f.PageControl->Pages(2).Caption(), "Background");
  EXPECT_EQ(f.DirectoryListBox->Directory(), dir_);
  EXPECT_EQ(f.edtMask->Text(), "*.jpg;*.bmp");
  EXPECT_EQ(f.FileListBox->Names(), (std::vector<std::string>{"a.jpg", "b.BMP"}));
  EXPECT_EQ(ShownLines(*f.FileListBox), 2);
  EXPECT_FALSE(f.cbxAutomatisch->Checked());
  EXPECT_EQ(f.edtFotoBlijfTimer->Text(), "5");
  EXPECT_EQ(f.CycleSeconds, 5);
  EXPECT_TRUE(f.cbxWillekeurigeVolgorde->Checked());
  EXPECT_TRUE(f.cbxStretchToScreen->Checked());
  EXPECT_FALSE(f.cbxSpiegelen->Checked());
  EXPECT_FALSE(f.cbxFotonaam->Checked());
  EXPECT_EQ(f.rgpOverloopEffect->ItemIndex(), 1);
  EXPECT_EQ(f.rgpOverloopEffect->Items()[1], "None");
  EXPECT_TRUE(f.edtPassword->Text().empty());
  EXPECT_EQ(Box(*f.edtPassword)->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(f.BackgroundImageFile.empty());
  // The position items are the stored placement plus one: -1 is item 0 ("Fill"), 0 is item 1
  // ("Centre") and 1 is item 2 ("Fit to screen"). The transition group has no such shift.
  EXPECT_EQ(f.rgpPositie->ItemIndex(), 1);  // "Centre"
  EXPECT_TRUE(AllOneColour(Preview(), clBlack));
  EXPECT_FALSE(fs::exists(ini_)) << "showing the dialog writes nothing";
}

// The package's screen saver in /usr/bin, run by a user who never ran the
// show: its preferences read and write the user's own file (its folder made
// for it), and that file naming no pictures offers what the show shows
// then: the pictures folder with a picture below it, every kind, the tree.
TEST_F(PreferencesTest, AnInstalledScreenSaverUsesTheUsersOwnFile) {
  const std::string home = dir_ + "/home";
  // The picture lies one level below Pictures, so the folder qualifies only when its subfolders
  // are searched as well. That is why the box for subfolders must come up ticked.
  fs::create_directories(home + "/Pictures/2024");
  WriteFile(home + "/Pictures/2024/a.png", "");
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);
  // XDG_CONFIG_HOME would take precedence over HOME/.config, and the test could then read and
  // write the settings of whoever runs it.
  unsetenv("XDG_CONFIG_HOME");
  SetCommandLine("/usr/bin/korvani.SCR", {"/c"});
  ini_ = home + "/.config/korvani/korvani.ini";
  TForm2& f = Open();
  EXPECT_EQ(f.DirectoryListBox->Directory(), home + "/Pictures");
  EXPECT_EQ(f.edtMask->Text(), kEveryPictureMask);
  EXPECT_TRUE(f.cbxIncludeSubfolders->Checked());
  Ok();
  // OK stores what was merely offered. Mask and subfolder setting have to go with the folder,
  // since Pictures with the default mask and no subfolders would list nothing here.
  EXPECT_EQ(Read("Fotos", "f0"), home + "/Pictures");
  EXPECT_EQ(Read("SoortOverloop", "FileFilter"), kEveryPictureMask);
  EXPECT_EQ(Read("Korvani", "IncludeSubfolders"), "1");
  setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(PreferencesTest, TheControlsSitWhereTheLayoutPutsThem) {
  TForm2& f = Open();
  const struct {
    const TControl* c;
    QRect r;
  } cases[] = {
      {f.BitBtn1, {240, 256, 75, 25}},
      {f.BitBtn2, {326, 256, 75, 25}},
      {f.PageControl, {3, 2, 413, 239}},
      {f.Label2, {7, 2, 395, 19}},
      {f.edtMask, {7, 21, 395, 21}},
      {f.DriveComboBox, {7, 47, 145, 22}},
      {f.lblPictureCount, {163, 47, 239, 22}},
      {f.DirectoryListBox, {7, 71, 145, 83}},
      {f.FileListBox, {163, 71, 239, 83}},
      {f.cbxIncludeSubfolders, {7, 158, 150, 21}},
      {f.cbxFollowOrientation, {163, 158, 239, 21}},
      {f.cbxColourProfiles, {163, 182, 239, 21}},
      {f.edtPassword, {76, 9, 99, 21}},
      {f.edtFotoBlijfTimer, {104, 67, 41, 21}},
      {f.rgpOverloopEffect, {195, 6, 197, 193}},
      {f.btnAchtergrond, {7, 12, 126, 25}},
      {f.btnKleur, {7, 44, 126, 25}},
      {f.btnWisAchtergrond, {7, 76, 126, 25}},
      {f.rgpPositie, {7, 107, 126, 85}},
      {f.imgAchtergrondView, {149, 12, 240, 180}},
  };
  // The rectangles are relative to each control's parent, so controls on a page are measured from
  // that page's corner. The pointer difference prints the row of the table, as the rows carry no
  // name.
  for (const auto& c : cases) EXPECT_EQ(W(*c.c)->geometry(), c.r) << &c - cases;
  // The arrows sit flush against the edit: it starts at 104 and is 41 wide, so its right edge
  // meets their left one at 145.
  EXPECT_EQ(W(*f.udnFotoBlijfTimer)->geometry(), QRect(145, 67, 16, 21));
  EXPECT_TRUE(Q<QPushButton>(*f.BitBtn1)->isDefault());
  EXPECT_TRUE(Box(*f.edtFotoBlijfTimer)->isReadOnly());
  EXPECT_EQ(Box(*f.edtFotoBlijfTimer)->maxLength(), 2);
  EXPECT_EQ(ui_qt::WidgetOf(f)->width(), 414);
  EXPECT_EQ(ui_qt::WidgetOf(f)->height(), 290);
}

TEST_F(PreferencesTest, CancelWritesNothing) {
  const std::string before = "[SoortOverloop]\r\nAutomatisch=1\r\n; a remark\r\n";
  WriteFile(ini_, before);
  TForm2& f = Open();
  EXPECT_TRUE(f.cbxAutomatisch->Checked());
  f.cbxAutomatisch->SetChecked(false);
  f.PageControl->SetActivePageIndex(2);
  f.edtMask->SetText("*.png");
  Cancel();
  EXPECT_EQ(f.ModalResult(), mrCancel);
  // The whole file is compared byte for byte, so rewriting it with equal values would fail too if
  // the remark or a line end were lost. The page turned to before Cancel must not be stored
  // either.
  EXPECT_EQ(ReadFile(ini_), before);

  // The second half starts without a file: Cancel must not create one, not even an empty one.
  fs::remove(ini_);
  Open();
  Cancel();
  EXPECT_FALSE(fs::exists(ini_));
}

TEST_F(PreferencesTest, OkWritesEveryKeyInTheBatchOrder) {
  TForm2& f = Open();
  f.PageControl->SetActivePageIndex(1);
  f.rgpOverloopEffect->ClickItem(2);  // "Crumbly"
  Ok();
  EXPECT_EQ(f.ModalResult(), mrOk);
  // The text fixes the order of sections and keys as well as the values. Item 2, labelled
  // "Crumbly", is stored as the word "crumble", and the centred placement as 0. No [Korvani]
  // section appears, because those boxes still stand at their defaults.
  const std::string expected =
      "[Configuration]\r\nActiveTabsheet=1\r\nWayOut=\r\n"
      "[SoortOverloop]\r\nAutomatisch=0\r\nWillekeurigeVolgorde=1\r\nFotoPassendMaken="
      "1\r\nSpiegelen=0\r\n"
      "FotonaamTonen=0\r\nOverloop=crumble\r\nFileFilter=*.jpg;*.bmp\r\n"
      "[Timers]\r\nFotoBlijfTimer=5\r\n"
      "[Fotos]\r\nf0=" +
      dir_ +
      "\r\n"
      "[Background]\r\nImage=\r\nImagePosition=0\r\nColor=0\r\n";
  EXPECT_EQ(ReadFile(ini_), expected);
}

TEST_F(PreferencesTest, ChangedControlsReachTheFile) {
  TForm2& f = Open();
  f.cbxAutomatisch->SetChecked(true);
  f.cbxWillekeurigeVolgorde->SetChecked(false);
  f.cbxStretchToScreen->SetChecked(false);
  f.cbxSpiegelen->SetChecked(true);
  f.cbxFotonaam->SetChecked(true);
  // The cycle time starts at its default of 5, so three clicks give 8.
  for (int i = 0; i < 3; ++i) Arrow(*f.udnFotoBlijfTimer, true)->click();
  EXPECT_EQ(f.edtFotoBlijfTimer->Text(), "8");
  f.edtMask->SetText("");
  Ok();
  EXPECT_EQ(Read("SoortOverloop", "Automatisch"), "1");
  EXPECT_EQ(Read("SoortOverloop", "WillekeurigeVolgorde"), "0");
  EXPECT_EQ(Read("SoortOverloop", "FotoPassendMaken"), "0");
  EXPECT_EQ(Read("SoortOverloop", "Spiegelen"), "1");
  EXPECT_EQ(Read("SoortOverloop", "FotonaamTonen"), "1");
  EXPECT_EQ(Read("Timers", "FotoBlijfTimer"), "8");
  EXPECT_EQ(Read("SoortOverloop", "FileFilter"), "") << "an empty mask is stored empty";
}

// The subfolder and upright boxes show their [Korvani] keys; a file without
// a key gets it only once the box differs from the key's default.
TEST_F(PreferencesTest, OwnKeysAreReadAndWrittenOnlyWhenTheyMatter) {
  // Each row gives the file's text, what the box must show, what it is then set to and what OK
  // must leave. IncludeSubfolders and SmoothScaling default to off, FollowOrientation and
  // ColourProfiles to on. A missing key stays missing while the box equals its default, but a key
  // already there is written even then: "0" stays "0" and "junk", read as off, becomes "0". The
  // lower-case row shows that section and key names match in any case.
  const struct {
    const char* key;
    TCheckBox* TForm2::*box;
    const char* file;
    bool shown;
    bool tick;
    const char* written;
  } cases[] = {
      {"IncludeSubfolders", &TForm2::cbxIncludeSubfolders, "", false, false, "<absent>"},
      {"IncludeSubfolders", &TForm2::cbxIncludeSubfolders, "", false, true, "1"},
      {"IncludeSubfolders", &TForm2::cbxIncludeSubfolders, "[Korvani]\r\nIncludeSubfolders=1\r\n",
       true, false, "0"},
      {"IncludeSubfolders", &TForm2::cbxIncludeSubfolders, "[Korvani]\r\nIncludeSubfolders=1\r\n",
       true, true, "1"},
      {"IncludeSubfolders", &TForm2::cbxIncludeSubfolders, "[Korvani]\r\nIncludeSubfolders=0\r\n",
       false, false, "0"},
      {"IncludeSubfolders", &TForm2::cbxIncludeSubfolders,
       "[korvani]\r\nincludesubfolders=junk\r\n", false, false, "0"},
      {"FollowOrientation", &TForm2::cbxFollowOrientation, "", true, true, "<absent>"},
      {"FollowOrientation", &TForm2::cbxFollowOrientation, "", true, false, "0"},
      {"FollowOrientation", &TForm2::cbxFollowOrientation, "[Korvani]\r\nFollowOrientation=0\r\n",
       false, true, "1"},
      {"FollowOrientation", &TForm2::cbxFollowOrientation, "[Korvani]\r\nFollowOrientation=0\r\n",
       false, false, "0"},
      {"SmoothScaling", &TForm2::cbxSmoothScaling, "", false, false, "<absent>"},
      {"SmoothScaling", &TForm2::cbxSmoothScaling, "", false, true, "1"},
      {"SmoothScaling", &TForm2::cbxSmoothScaling, "[Korvani]\r\nSmoothScaling=1\r\n", true, false,
       "0"},
      {"ColourProfiles", &TForm2::cbxColourProfiles, "", true, true, "<absent>"},
      {"ColourProfiles", &TForm2::cbxColourProfiles, "", true, false, "0"},
      {"ColourProfiles", &TForm2::cbxColourProfiles, "[Korvani]\r\nColourProfiles=0\r\n", false,
       true, "1"},
  };
  for (const auto& c : cases) {
    WriteFile(ini_, c.file);
    TForm2& f = Open();
    EXPECT_EQ((f.*c.box)->Checked(), c.shown) << c.key << " in " << c.file;
    (f.*c.box)->SetChecked(c.tick);
    Ok();
    EXPECT_EQ(Read("Korvani", c.key), c.written)
        << c.key << " in " << c.file << " ticked " << c.tick;
  }
}

TEST_F(PreferencesTest, TheCycleTimeStaysWithinZeroToNinetyNine) {
  WriteFile(ini_, "[Timers]\r\nFotoBlijfTimer=98\r\n");
  TForm2& f = Open();
  // From 98 the first click reaches 99 and the other two must change nothing, neither the number
  // behind the edit nor its text.
  for (int i = 0; i < 3; ++i) Arrow(*f.udnFotoBlijfTimer, true)->click();
  EXPECT_EQ(f.CycleSeconds, 99);
  EXPECT_EQ(f.edtFotoBlijfTimer->Text(), "99");

  WriteFile(ini_, "[Timers]\r\nFotoBlijfTimer=1\r\n");
  TForm2& g = Open();
  // The arrow keys in the edit step it as the buttons do.
  SendKey(Box(*g.edtFotoBlijfTimer), Qt::Key_Up);
  EXPECT_EQ(g.CycleSeconds, 2);
  SendKey(Box(*g.edtFotoBlijfTimer), Qt::Key_Down);
  EXPECT_EQ(g.CycleSeconds, 1);
  // From 1 the first click reaches 0 and the other two stay there instead of wrapping round or
  // going negative.
  for (int i = 0; i < 3; ++i) Arrow(*g.udnFotoBlijfTimer, false)->click();
  EXPECT_EQ(g.CycleSeconds, 0);
  Ok();
  EXPECT_EQ(Read("Timers", "FotoBlijfTimer"), "0");
}

TEST_F(PreferencesTest, TheTransitionWordMatchesExactlyAndNoItemWritesSequential) {
  // Words are compared with their letter case, so "Zooming" ticks no item. With no item ticked OK
  // writes "sequential", and that replaces an unknown word such as "wipe". A key stored empty
  // counts as unknown as well, whereas a missing file gives item 1, as the test of the first use
  // shows.
  const struct {
    const char* stored;
    int item;
    const char* written;
  } cases[] = {
      {"random", 0, "random"},          {"fullscreen", 1, "fullscreen"},
      {"crumble", 2, "crumble"},        {"diashow", 3, "diashow"},
      {"zooming", 4, "zooming"},        {"irishcross", 5, "irishcross"},
      {"sequential", -1, "sequential"}, {"Zooming", -1, "sequential"},
      {"RANDOM", -1, "sequential"},     {"", -1, "sequential"},
      {"wipe", -1, "sequential"},
  };
  for (const auto& c : cases) {
    WriteFile(ini_, std::string("[SoortOverloop]\r\nOverloop=") + c.stored + "\r\n");
    TForm2& f = Open();
    EXPECT_EQ(f.rgpOverloopEffect->ItemIndex(), c.item) << c.stored;
    Ok();
    EXPECT_EQ(Read("SoortOverloop", "Overloop"), c.written) << c.stored;
  }
}

TEST_F(PreferencesTest, ASecondShowingReadsTheFileAgain) {
  // Configure mode keeps one dialog; each showing starts from the file.
  WriteFile(ini_, "[SoortOverloop]\r\nOverloop=crumble\r\n");
  TForm2& f = Open();
  f.rgpOverloopEffect->ClickItem(0);
  Cancel();
  f.Hide();
  // The capital C makes this word match no item, so -1 can come neither from the item clicked
  // before Cancel, which was 0, nor from the first file, which gave 2.
  WriteFile(ini_, "[SoortOverloop]\r\nOverloop=Crumble\r\n");
  f.Show();
  EXPECT_EQ(f.rgpOverloopEffect->ItemIndex(), -1);
}

TEST_F(PreferencesTest, ThePasswordIsKeptReplacedOrRemoved) {
  const std::string hashed = HashPassword("Secret");
  enum class Edit { None, Type, TypeAndDelete };
  // An empty edit has two meanings: never touched keeps the stored password, typed in and emptied
  // again removes it. The dialog must therefore notice the edit itself, as the final text is the
  // same in both cases. The words in "opens" differ in letter case from those stored or typed,
  // which checks the folding along the way.
  const struct {
    const char* name;
    std::string stored;
    Edit edit;
    const char* typed;
    const char* opens;  // a password the written value accepts; nullptr: none stored
  } cases[] = {
      {"untouched hash is kept", hashed, Edit::None, "", "secret"},
      {"untouched plain value becomes a hash", "OldWord", Edit::None, "", "oldword"},
      {"typed replaces", hashed, Edit::Type, "NewOne", "NEWONE"},
      {"typed and deleted removes", hashed, Edit::TypeAndDelete, "x", nullptr},
      {"nothing stored stays nothing", "", Edit::None, "", nullptr},
  };
  for (const auto& c : cases) {
    WriteFile(ini_, "[Configuration]\r\nWayOut=" + c.stored + "\r\n");
    TForm2& f = Open();
    EXPECT_TRUE(f.edtPassword->Text().empty()) << c.name << ": the stored password is never shown";
    if (c.edit != Edit::None) f.edtPassword->SetText(c.typed);
    if (c.edit == Edit::TypeAndDelete) f.edtPassword->SetText("");
    Ok();
    const std::string written = Read("Configuration", "WayOut");
    if (!c.opens) {
      EXPECT_EQ(written, "") << c.name;
      // Leaves the round here because "opens" is null in these rows and must not reach
      // CheckPassword.
      continue;
    }
    EXPECT_TRUE(IsPasswordHash(written)) << c.name << ": " << written;
    EXPECT_TRUE(CheckPassword(c.opens, written)) << c.name;
    // Being accepted is not enough for an untouched hash: hashing again would give another text,
    // since two hashes of one password differ. Equality proves the value was carried over as it
    // stood.
    if (c.edit == Edit::None && IsPasswordHash(c.stored)) {
      EXPECT_EQ(written, c.stored) << c.name;
    }
  }
  // A hash of another kind, or a broken one, is no plain password: hashing its
  // text would store a password nobody can type. It stays as it is.
  for (const std::string stored : {"$2y$10$abcdefghijklmnopqrstuuQ8xZ7Xx1hC9hS8g1Y2WqfGmQZk9tW6e",
                                   "$argon2id$v=19$m=65536,t=2,p=1$broken"}) {
    // Both values begin like a hash yet cannot be checked. Taking them for old plain words, as
    // "OldWord" is above, would run them through HashPassword and lose the original.
    WriteFile(ini_, "[Configuration]\r\nWayOut=" + stored + "\r\n");
    Open();
    Ok();
    EXPECT_EQ(Read("Configuration", "WayOut"), stored);
  }
}

TEST_F(PreferencesTest, ThePageShownIsRemembered) {
  TForm2& f = Open();
  f.PageControl->SetActivePageIndex(2);
  Ok();
  // This Open destroys the dialog f refers to, so the steps below go through form_. They turn to
  // page 1 and cancel, and page 2 has to survive that.
  EXPECT_EQ(Open().PageControl->ActivePageIndex(), 2) << "after OK";
  form_->PageControl->SetActivePageIndex(1);
  Cancel();
  EXPECT_EQ(Open().PageControl->ActivePageIndex(), 2) << "after Cancel";
}

TEST_F(PreferencesTest, AnUnknownPageOpensTheFirstAndTheRestStillLoads) {
  // The pages are numbered 0 to 2, so the values stand for one past the end, one below the start
  // and no number at all. The keys that follow in the file show that a bad page does not stop the
  // rest from loading.
  for (const char* page : {"3", "-1", "page"}) {
    WriteFile(ini_, std::string("[Configuration]\r\nActiveTabsheet=") + page +
                        "\r\n[SoortOverloop]\r\nAutomatisch=1\r\nFileFilter=*.png\r\n");
    TForm2& f = Open();
    EXPECT_EQ(f.PageControl->ActivePageIndex(), 0) << page;
    EXPECT_TRUE(f.cbxAutomatisch->Checked()) << page;
    EXPECT_EQ(f.edtMask->Text(), "*.png") << page;
  }
}

TEST_F(PreferencesTest, ThePictureSourceOpensOnItsFolderAndOkWritesTheFolderAlone) {
  const std::string pics = dir_ + "/my pics";
  fs::create_directories(pics + "/inner");
  WriteFile(pics + "/one.jpg", "");
  WriteFile(pics + "/two.bmp", "");
  // A trailing slash, a wildcard or a file name is cut off to leave the folder. Where the folder
  // does not exist, the dialog falls back to the program's, and OK then writes that one over the
  // old value. The Windows path is no folder here and ends the same way.
  const struct {
    std::string f0;
    std::string folder;
  } cases[] = {
      {pics, pics},
      {pics + "/", pics},
      {pics + "/*.bmp", pics},
      {pics + "/one.jpg", pics},
      {pics + "/inner", pics + "/inner"},
      {dir_ + "/gone", dir_},  // a folder that does not exist: the program's folder
      {dir_ + "/gone/*.jpg", dir_},
      {"", dir_},
      {"C:\\Pictures", dir_},
  };
  for (const auto& c : cases) {
    WriteFile(ini_, "[Fotos]\r\nf0=" + c.f0 +
                        "\r\nf1=/elsewhere/x.jpg\r\n[Timers]\r\nFotoBlijfTimer=17\r\n");
    TForm2& f = Open();
    EXPECT_EQ(f.DirectoryListBox->Directory(), c.folder) << c.f0;
    EXPECT_EQ(f.FileListBox->Directory(), c.folder) << c.f0;
    EXPECT_EQ(f.CycleSeconds, 17) << c.f0 << ": the other settings still load";
    // Some of these folders hold no matching file, and index 0 exists only when the list has a
    // name. Choosing a file must not turn f0 into that file's path.
    if (!f.FileListBox->Names().empty())
      f.FileListBox->SetItemIndex(0);  // a chosen file has no effect
    Ok();
    EXPECT_EQ(Read("Fotos", "f0"), c.folder) << c.f0;
    EXPECT_EQ(Read("Fotos", "f1"), "/elsewhere/x.jpg") << "no other key of the section is touched";
  }
}

TEST_F(PreferencesTest, WithoutAFolderInTheSettingsTheShowsFolderIsOfferedAndStored) {
  // The show lists "images" beside the program when the file names no
  // folder; the dialog offers that one, so OK without a change keeps the
  // pictures.
  const std::string images = dir_ + "/images";
  fs::create_directories(images);
  WriteFile(images + "/one.jpg", "");
  // An empty string stands for no settings file at all, the other for a file whose f0 is empty.
  // Both must count as naming no folder.
  for (const std::string& settings : {std::string(), std::string("[Fotos]\r\nf0=\r\n")}) {
    SCOPED_TRACE(settings);
    fs::remove(ini_);
    if (!settings.empty()) WriteFile(ini_, settings);
    TForm2& f = Open();
    EXPECT_EQ(f.DirectoryListBox->Directory(), images);
    EXPECT_EQ(f.FileListBox->Names(), std::vector<std::string>{"one.jpg"});
    Ok();
    EXPECT_EQ(Read("Fotos", "f0"), images);
  }
}

TEST_F(PreferencesTest, TheFolderListWalksDownAndUp) {
  fs::create_directories(dir_ + "/b/deeper");
  fs::create_directories(dir_ + "/A");
  fs::create_directories(dir_ + "/.hidden");
  WriteFile(dir_ + "/b/x.jpg", "");
  TForm2& f = Open();
  // From the drive's root down to the folder, then its sub-folders sorted
  // without regard to case, hidden ones left out.
  const auto& lines = f.DirectoryListBox->Lines();
  auto pathAt = [&](int row) { return lines[static_cast<size_t>(row)].Path; };
  const int n = static_cast<int>(lines.size());
  ASSERT_EQ(ShownLines(*f.DirectoryListBox), n);
  // The selected row is the folder shown. Rows above it are its ancestors, with the drive at row
  // 0, and rows below it are its subfolders, so the checks work from this index and hold however
  // deep the temporary folder lies.
  const int current = f.DirectoryListBox->ItemIndex();
  EXPECT_EQ(pathAt(0), f.DriveComboBox->Drive());
  EXPECT_EQ(pathAt(current), dir_);
  EXPECT_EQ(pathAt(current - 1), fs::path(dir_).parent_path().string());
  std::vector<std::string> subs;
  for (int row = current + 1; row < n; ++row) subs.push_back(pathAt(row));
  EXPECT_EQ(subs, (std::vector<std::string>{dir_ + "/A", dir_ + "/b"}));

  auto* shown = Q<QListWidget>(*f.DirectoryListBox);
  // The last row is "b": without regard to case "A" comes before it, and ".hidden" is not listed.
  // The signal is emitted directly, which spares the test from simulating mouse positions.
  emit shown->itemDoubleClicked(shown->item(n - 1));
  EXPECT_EQ(f.DirectoryListBox->Directory(), dir_ + "/b");
  EXPECT_EQ(f.FileListBox->Names(), std::vector<std::string>{"x.jpg"});

  // Enter on the line of the parent folder goes back up, and does not press OK.
  f.DirectoryListBox->SetItemIndex(f.DirectoryListBox->ItemIndex() - 1);
  SendKey(shown, Qt::Key_Return);
  EXPECT_EQ(f.DirectoryListBox->Directory(), dir_);
  // The list has to use up the Enter key when it changes folder. If the key went on to the default
  // button, the dialog would close and write the file while the user was still walking the tree.
  EXPECT_EQ(f.ModalResult(), mrNone);
  EXPECT_FALSE(fs::exists(ini_));

  // On the shown folder's own line there is nothing to walk into: Enter
  // presses OK, as everywhere in the dialog.
  ASSERT_EQ(f.DirectoryListBox->Lines()[static_cast<size_t>(f.DirectoryListBox->ItemIndex())].Path,
            dir_);
  shown->setFocus();
  SendKey(shown, Qt::Key_Return);
  EXPECT_EQ(f.ModalResult(), mrOk);
  EXPECT_EQ(Read("Fotos", "f0"), dir_);
}

TEST_F(PreferencesTest, TheMaskEditFiltersTheFileList) {
  WriteFile(dir_ + "/a.jpg", "");
  WriteFile(dir_ + "/b.png", "");
  TForm2& f = Open();
  f.edtMask->SetText("*.png;*.JPG");
  EXPECT_EQ(f.FileListBox->Mask(), "*.png;*.JPG");
  // The list is in name order, not in the order of the patterns, and "*.JPG" finds "a.jpg".
  EXPECT_EQ(f.FileListBox->Names(), (std::vector<std::string>{"a.jpg", "b.png"}));
}

// A long mask shows its start, and the whole of it is in the edit's tip;
// one the edit shows whole needs no tip.
TEST_F(PreferencesTest, ALongMaskShowsItsStartAndIsWholeInItsTip) {
  const std::string every =
      "*.jpg;*.jpeg;*.png;*.webp;*.heic;*.heif;*.avif;*.gif;*.tif;*.tiff;*.bmp";
  for (const std::string& mask : {every + ";" + every, std::string("*.png")}) {
    WriteFile(ini_, "[SoortOverloop]\r\nFileFilter=" + mask + "\r\n");
    TForm2& f = Open();
    EXPECT_EQ(f.edtMask->Text(), mask);
    // Setting a text leaves a QLineEdit's cursor at the end, and a long mask would then show its
    // tail. The cursor must be moved back, both in the control and in the box behind it.
    EXPECT_EQ(f.edtMask->SelStart(), 0) << mask;
    EXPECT_EQ(Box(*f.edtMask)->cursorPosition(), 0) << mask;
    // The 10 merely tells the two masks of this test apart: "*.png" has five characters and the
    // doubled list far more. It is not the length at which the edit starts to show a tip.
    EXPECT_EQ(Box(*f.edtMask)->toolTip().toStdString(), mask.size() > 10 ? mask : "") << mask;
  }
}

// With subfolders the list shows what the show finds below a folder that
// holds only folders: paths below it in the show's order, hidden folders and
// other kinds left out, and how many pictures in how many folders.
TEST_F(PreferencesTest, WithSubfoldersTheListShowsWhatTheShowFinds) {
  const std::string root = dir_ + "/Photos";
  for (const char* folder : {"/2024/Sea", "/2024/Hills/deep", "/2023", "/.cache"})
    fs::create_directories(root + folder);
  for (const char* file : {"/2024/Sea/b.jpg", "/2024/Sea/A.JPG", "/2024/Hills/deep/c.png",
                           "/2023/d.jpg", "/2023/notes.txt", "/.cache/e.jpg"})
    WriteFile(root + file, "");
  WriteFile(ini_, "[Fotos]\r\nf0=" + root + "\r\n[SoortOverloop]\r\nFileFilter=*.jpg;*.png\r\n");
  TForm2& f = Open();
  EXPECT_TRUE(f.FileListBox->Names().empty()) << "the folder itself holds no picture";
  EXPECT_EQ(f.lblPictureCount->Caption(), "0 pictures");
  f.cbxIncludeSubfolders->Click();
  // The tree is walked on another thread, so names and caption are settled only after this wait.
  // Reading them straight after the click would depend on timing.
  f.FileListBox->WaitForListing();
  EXPECT_EQ(f.FileListBox->Names(), (std::vector<std::string>{"2023/d.jpg", "2024/Hills/deep/c.png",
                                                              "2024/Sea/A.JPG", "2024/Sea/b.jpg"}));
  EXPECT_EQ(ShownLines(*f.FileListBox), 4);
  // Folders that directly hold a match are counted: 2023, 2024/Hills/deep and 2024/Sea. Folders on
  // the way, such as 2024, are not, nor is the root.
  EXPECT_EQ(f.lblPictureCount->Caption(), "4 pictures in 3 folders");
  // A mask typed meanwhile lists the tree again.
  f.edtMask->SetText("*.png");
  f.FileListBox->WaitForListing();
  EXPECT_EQ(f.FileListBox->Names(), std::vector<std::string>{"2024/Hills/deep/c.png"});
  EXPECT_EQ(f.lblPictureCount->Caption(), "1 picture in 1 folder");
  Ok();
  EXPECT_EQ(Read("Korvani", "IncludeSubfolders"), "1");
  EXPECT_EQ(Read("Fotos", "f0"), root);
  // Opened again with subfolders on, the tree is listed from the start.
  TForm2& again = Open();
  again.FileListBox->WaitForListing();
  EXPECT_EQ(again.FileListBox->Names(), std::vector<std::string>{"2024/Hills/deep/c.png"});
  again.cbxIncludeSubfolders->Click();
  // No wait is needed here: without subfolders the folder's own files are listed at once, and the
  // caption loses its count of folders.
  EXPECT_TRUE(again.FileListBox->Names().empty());
  EXPECT_EQ(again.lblPictureCount->Caption(), "0 pictures");
}

// A tree of more pictures than the list shows: the first ones in the
// show's order, and the count of them all.
TEST_F(PreferencesTest, ALargeTreeShowsItsFirstPicturesAndCountsThemAll) {
  const std::string root = dir_ + "/many";
  // Twenty more than the list can show, so the list has to stop while the count goes on.
  const size_t total = TFileNameList::kShownNames + 20;
  for (size_t i = 0; i < total; ++i) {
    const std::string folder = root + (i % 2 ? "/odd" : "/even");
    fs::create_directories(folder);
    char name[32];
    // The zero-padded numbers make name order equal number order, so that the last name shown can
    // be worked out.
    std::snprintf(name, sizeof name, "/%04zu.jpg", i);
    WriteFile(folder + name, "");
  }
  WriteFile(ini_, "[Fotos]\r\nf0=" + root + "\r\n[Korvani]\r\nIncludeSubfolders=1\r\n");
  TForm2& f = Open();
  f.FileListBox->WaitForListing();
  ASSERT_EQ(f.FileListBox->Names().size(), TFileNameList::kShownNames);
  EXPECT_EQ(f.FileListBox->Names().front(), "even/0000.jpg");
  // The list ends after 300 names: 160 even ones from 0000 to 0318, then 140 odd ones, the last of
  // which is 2 * 140 - 1 = 279. This name and the folder split follow from kShownNames, so a
  // change of that constant changes them.
  EXPECT_EQ(f.FileListBox->Names().back(), "odd/0279.jpg");  // the 160 even ones, then odd
  EXPECT_EQ(f.lblPictureCount->Caption(), std::to_string(total) + " pictures in 2 folders");
}

// The tree is walked off the dialog's thread: while a walk is held up, the
// dialog goes on and says it is looking; the pictures come once it ends.
TEST_F(PreferencesTest, TheTreeIsListedOffTheDialogsThread) {
  const std::string root = dir_ + "/tree";
  fs::create_directories(root + "/inner");
  WriteFile(root + "/inner/x.jpg", "");
  WriteFile(ini_, "[Fotos]\r\nf0=" + root + "\r\n");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The hook holds its own copy of the shared future, and more than one walk could wait on it. The
  // limit of ten seconds lets the walk go on if the test leaves before releasing it. The hook has
  // to be set before the click, which starts the walk.
  TFileNameList::BeforeTreeWalk = [released] { released.wait_for(std::chrono::seconds(10)); };
  TForm2& f = Open();
  f.cbxIncludeSubfolders->Click();
  EXPECT_EQ(f.lblPictureCount->Caption(), TFileNameList::kListingText);
  EXPECT_TRUE(f.FileListBox->Names().empty());
  f.cbxStretchToScreen->Click();  // the dialog still answers
  release.set_value();
  f.FileListBox->WaitForListing();
  // Cleared after the wait, when the walk that calls the hook has ended. Clearing it earlier could
  // change it under the other thread.
  TFileNameList::BeforeTreeWalk = nullptr;
  EXPECT_EQ(f.FileListBox->Names(), std::vector<std::string>{"inner/x.jpg"});
  EXPECT_EQ(f.lblPictureCount->Caption(), "1 picture in 1 folder");
}

TEST_F(PreferencesTest, ABackgroundFileIsResolvedAndAMissingOneDropped) {
  WritePatternBmp(dir_ + "/bg.bmp", 4, 4);
  WriteFile(ini_, "[Background]\r\nImage=bg.bmp\r\nImagePosition=-1\r\nColor=255\r\n");
  TForm2& f = Open();
  // The file names the picture relative to its folder. The dialog holds the full path and OK
  // writes that path, so the stored value no longer depends on where it is read from.
  EXPECT_EQ(f.BackgroundImageFile, dir_ + "/bg.bmp");
  EXPECT_EQ(f.rgpPositie->ItemIndex(), 0);
  Ok();
  EXPECT_EQ(Read("Background", "Image"), dir_ + "/bg.bmp");
  EXPECT_EQ(Read("Background", "ImagePosition"), "-1");
  EXPECT_EQ(Read("Background", "Color"), "255");

  WriteFile(ini_, "[Background]\r\nImage=" + dir_ + "/gone.bmp\r\n");
  TForm2& g = Open();
  EXPECT_TRUE(g.BackgroundImageFile.empty());
  Ok();
  EXPECT_EQ(Read("Background", "Image"), "");

  // A placement the program never writes selects no item and is kept, the
  // ends of the 32-bit range included.
  for (const char* stored : {"5", "-2", "2147483647", "-2147483648"}) {
    WriteFile(ini_, std::string("[Background]\r\nImagePosition=") + stored + "\r\n");
    TForm2& h = Open();
    EXPECT_EQ(h.rgpPositie->ItemIndex(), -1) << stored;
    Ok();
    EXPECT_EQ(Read("Background", "ImagePosition"), stored);
  }
}

TEST_F(PreferencesTest, APictureCentredInThePreviewShowsItsMiddle) {
  // 1024 x 768 screen: 1600 x 1200 becomes 375 x 281, centred at (-68, -50).
  const std::string bg = dir_ + "/big.bmp";
  WritePatternBmp(bg, 1600, 1200);
  WriteFile(ini_, "[Background]\r\nImage=" + bg + "\r\nImagePosition=0\r\n");
  TForm2& f = Open();
  ASSERT_TRUE(f.HasMiniature);
  // The preview shows the screen at 240/1024 of its size: 1600 * 240 / 1024 is 375, and 1200 * 180
  // / 768 is 281.25, rounded to 281.
  EXPECT_EQ(f.imgInvisibleAchtergrond.Width(), 375);
  EXPECT_EQ(f.imgInvisibleAchtergrond.Height(), 281);
  const TBitmap& mini = f.imgInvisibleAchtergrond.Canvas().Bitmap();
  const TBitmap& preview = Preview();
  ASSERT_EQ(preview.Width(), 240);
  ASSERT_EQ(preview.Height(), 180);
  // The miniature is larger than the preview, so its left and top edges are cut off. (240 - 375) /
  // 2 is -67.5 and (180 - 281) / 2 is -50.5; with halves going to the even number they become -68
  // and -50, the offsets added here.
  for (int32_t y = 0; y < 180; ++y)
    for (int32_t x = 0; x < 240; ++x)
      ASSERT_EQ(preview.Pixel(x, y), mini.Pixel(x + 68, y + 50)) << x << "," << y;

  // "Fill" starts the copies at the top-left corner.
  f.rgpPositie->ClickItem(0);
  EXPECT_EQ(f.BackgroundPosition, -1);
  for (int32_t y = 0; y < 180; ++y)
    for (int32_t x = 0; x < 240; ++x)
      ASSERT_EQ(Preview().Pixel(x, y), mini.Pixel(x, y)) << x << "," << y;

  // "Fit to screen" shrinks the whole picture into the preview.
  f.rgpPositie->ClickItem(2);
  EXPECT_EQ(f.BackgroundPosition, 1);
  const struct { int32_t x, y; } corners[] = {{0, 0}, {239, 0}, {0, 179}, {239, 179}, {120, 90}};
  for (const auto& c : corners) {
    const TColor got = PixelColor(Preview(), c.x, c.y);
    // The middle of preview pixel x lies at (x + 0.5) / 240 of the width, written in whole numbers
    // as (2x + 1) * 1600 / 480. Pixel 0 takes column 3, pixel 120 column 803 and pixel 239 column
    // 1596. Exact pattern colours at these places show that single picture pixels are picked,
    // without blending, and that they come from the full picture and not from the miniature.
    const int32_t px = (2 * c.x + 1) * 1600 / 480, py = (2 * c.y + 1) * 1200 / 360;
    EXPECT_EQ(got, PatternColor(px, py)) << c.x << "," << c.y;
  }
  // What the window shows is the preview surface.
  const QImage shown = Q<QLabel>(*f.imgAchtergrondView)->pixmap().toImage();
  ASSERT_EQ(shown.size(), QSize(240, 180));
  // The mask drops the top byte, which is alpha in a QImage pixel and has no part in the colour.
  EXPECT_EQ(shown.pixel(120, 90) & 0xFFFFFF, Preview().Pixel(120, 90) & 0xFFFFFF);
}

TEST_F(PreferencesTest, FillTilesTheMiniatureInColumnsAndBands) {
  // 1280 x 1024: a 300 x 200 picture becomes 56 x 35, six columns and seven bands.
  SetScreenSizeOverride(1280, 1024);
  const std::string bg = dir_ + "/tile.bmp";
  WritePatternBmp(bg, 300, 200);
  WriteFile(ini_, "[Background]\r\nImage=" + bg + "\r\nImagePosition=-1\r\n");
  TForm2& f = Open();
  ASSERT_TRUE(f.HasMiniature);
  // Each direction has its own scale, as a 5:4 screen is shown in a 4:3 preview: 300 * 240 / 1280
  // is 56.25 and 200 * 180 / 1024 is 35.16. Using the horizontal scale for both would give a
  // height near 38.
  EXPECT_EQ(f.imgInvisibleAchtergrond.Width(), 56);
  EXPECT_EQ(f.imgInvisibleAchtergrond.Height(), 35);
  const TBitmap& mini = f.imgInvisibleAchtergrond.Canvas().Bitmap();
  // Four whole copies cover 224 of the 240 columns and the fifth is cut after 16. Downwards five
  // copies cover 175 rows and the sixth is cut after 5. The modulo checks the seams and these cut
  // edges alike.
  for (int32_t y = 0; y < 180; ++y)
    for (int32_t x = 0; x < 240; ++x)
      ASSERT_EQ(Preview().Pixel(x, y), mini.Pixel(x % 56, y % 35)) << x << "," << y;
}

TEST_F(PreferencesTest, ARedBackgroundWithoutPictureStaysRedInEveryPosition) {
  WriteFile(ini_, "[Background]\r\nColor=255\r\n");
  TForm2& f = Open();
  EXPECT_TRUE(AllOneColour(Preview(), clRed));
  // The dialog starts on item 1, so this order makes every click a real change, the return to the
  // start included.
  for (int i : {0, 2, 1}) {
    f.rgpPositie->ClickItem(i);
    EXPECT_TRUE(AllOneColour(Preview(), clRed)) << i;
  }
}

TEST_F(PreferencesTest, EraseKeepsTheColourAndDropsThePicture) {
  const std::string bg = dir_ + "/bg.bmp";
  WritePatternBmp(bg, 480, 360);
  WriteFile(ini_, "[Background]\r\nImage=" + bg + "\r\nColor=65280\r\n");
  TForm2& f = Open();
  ASSERT_TRUE(f.HasMiniature);
  // The picture shrinks to 112 x 84 and leaves green around it. This check makes sure the picture
  // was on show, as otherwise the erase below would prove nothing.
  EXPECT_FALSE(AllOneColour(Preview(), 65280));
  f.btnWisAchtergrond->Click();
  EXPECT_TRUE(f.BackgroundImageFile.empty());
  EXPECT_TRUE(AllOneColour(Preview(), 65280));
  f.rgpPositie->ClickItem(0);
  EXPECT_TRUE(AllOneColour(Preview(), 65280)) << "a position without picture changes nothing";
  Ok();
  EXPECT_EQ(Read("Background", "Image"), "");
  EXPECT_EQ(Read("Background", "Color"), "65280");
}

TEST_F(PreferencesTest, PickingAColourDropsThePicture) {
  const std::string bg = dir_ + "/bg.bmp";
  WritePatternBmp(bg, 480, 360);
  WriteFile(ini_, "[Background]\r\nImage=" + bg + "\r\nColor=255\r\n");
  TForm2& f = Open();
  TColor offered = 0;
  TForm2::ColorDialogHook = [&](TColor& c) {
    // The picker gets the current colour and returns the new one through the same variable, so the
    // offered value has to be saved before it is overwritten.
    offered = c;
    c = 0xFF0000;  // blue
    return true;
  };
  f.btnKleur->Click();
  EXPECT_EQ(offered, 255u) << "the picker starts on the current colour";
  EXPECT_TRUE(AllOneColour(Preview(), 0xFF0000));
  Ok();
  EXPECT_EQ(Read("Background", "Image"), "");
  EXPECT_EQ(Read("Background", "Color"), std::to_string(0xFF0000));

  // A cancelled picker changes nothing.
  WriteFile(ini_, "[Background]\r\nImage=" + bg + "\r\nColor=255\r\n");
  TForm2& g = Open();
  TForm2::ColorDialogHook = [](TColor& c) {
    // The variable is changed although the answer is false. The dialog must go by the answer and
    // leave both its colour and its picture alone.
    c = 0;
    return false;
  };
  g.btnKleur->Click();
  EXPECT_EQ(g.BackgroundImageFile, bg);
  EXPECT_EQ(g.BackgroundColor, 255u);
}

TEST_F(PreferencesTest, ChoosingAPictureStartsInItsFolderAndRebuildsTheMiniature) {
  fs::create_directories(dir_ + "/bgs");
  WritePatternBmp(dir_ + "/bgs/first.bmp", 480, 360);
  WritePatternBmp(dir_ + "/second.bmp", 96, 120);
  WriteFile(ini_, "[Background]\r\nImage=" + dir_ + "/bgs/first.bmp\r\n");
  TForm2& f = Open();
  EXPECT_EQ(f.imgInvisibleAchtergrond.Width(), 112);  // 480 / 4.2666 = 112.5: to the even 112
  EXPECT_EQ(f.imgInvisibleAchtergrond.Height(), 84);
  std::string startedIn;
  TForm2::PictureDialogHook = [&](std::string& name) {
    startedIn = name;
    name = dir_ + "/second.bmp";
    return true;
  };
  f.btnAchtergrond->Click();
  // The chooser is handed the folder with its closing slash and no file name, so it opens in that
  // folder without a file preselected.
  EXPECT_EQ(startedIn, dir_ + "/bgs/");
  EXPECT_EQ(f.BackgroundImageFile, dir_ + "/second.bmp");
  // 96 * 240 / 1024 is exactly 22.5, and the old size of 112 x 84 shows that the miniature was
  // really made again.
  EXPECT_EQ(f.imgInvisibleAchtergrond.Width(), 22);  // 22.5 rounds to the even 22
  EXPECT_EQ(f.imgInvisibleAchtergrond.Height(), 28);

  TForm2::PictureDialogHook = [](std::string& name) {
    name = "/nowhere.bmp";
    return false;
  };
  f.btnAchtergrond->Click();
  EXPECT_EQ(f.BackgroundImageFile, dir_ + "/second.bmp") << "a cancelled chooser changes nothing";
}

TEST_F(PreferencesTest, APictureWithoutBitmapIsReportedAndStaysChosen) {
  WriteFile(ini_, "[Background]\r\nColor=255\r\n");
  TForm2& f = Open();
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"icon.ico", "Can only modify an image if it contains a bitmap"},
      {"drawing.wmf", "Can only modify an image if it contains a bitmap"},
      {"broken.bmp", "Bitmap image is not valid"},
  };
  for (const auto& c : cases) {
    const std::string path = dir_ + "/" + c.name;
    WriteFile(path, "not a picture");
    // Cleared each round, so the comparison below demands exactly one message for each pick.
    g_settingsMessages.clear();
    TForm2::PictureDialogHook = [&](std::string& n) {
      n = path;
      return true;
    };
    f.btnAchtergrond->Click();
    // The file is named, as in the show's error box.
    EXPECT_EQ(g_settingsMessages, std::vector<std::string>{std::string(c.message) + ": " + path})
        << c.name;
    // The name is taken over although no bitmap could be made from the file, and OK later stores
    // the last of these names.
    EXPECT_EQ(f.BackgroundImageFile, path) << c.name;
    EXPECT_FALSE(f.HasMiniature) << c.name;
    EXPECT_TRUE(AllOneColour(Preview(), clRed)) << c.name << ": the preview keeps what it showed";
  }
  Ok();
  EXPECT_EQ(Read("Background", "Image"), dir_ + "/broken.bmp");

  // A picture on show stays on show when the next pick fails.
  WritePatternBmp(dir_ + "/good.bmp", 480, 360);
  WriteFile(ini_, "[Background]\r\nImage=" + dir_ + "/good.bmp\r\nImagePosition=-1\r\n");
  TForm2& g = Open();
  ASSERT_TRUE(g.HasMiniature);
  // A copy is needed because Preview() refers to the surface that the next pick might redraw.
  const TBitmap before = Preview();
  TForm2::PictureDialogHook = [&](std::string& n) {
    n = dir_ + "/icon.ico";
    return true;
  };
  g.btnAchtergrond->Click();
  EXPECT_EQ(g.BackgroundImageFile, dir_ + "/icon.ico");
  // Every seventh row and column is compared, which is enough to notice a repainted preview.
  for (int32_t y = 0; y < 180; y += 7)
    for (int32_t x = 0; x < 240; x += 7) ASSERT_EQ(Preview().Pixel(x, y), before.Pixel(x, y));
}

TEST_F(PreferencesTest, AMiniatureOfNoPixelsShowsTheColourAlone) {
  const std::string bg = dir_ + "/dot.bmp";
  WritePatternBmp(bg, 2, 2);  // 2 / 4.2666 rounds to 0
  WriteFile(ini_, "[Background]\r\nImage=" + bg + "\r\nColor=255\r\nImagePosition=-1\r\n");
  TForm2& f = Open();
  // 2 * 240 / 1024 is 0.47, so both sides round to 0. A miniature without pixels must count as
  // none, since tiles 0 wide would never fill a row. It is no error either, so no message may
  // appear.
  EXPECT_FALSE(f.HasMiniature);
  EXPECT_TRUE(AllOneColour(Preview(), clRed));
  EXPECT_TRUE(g_settingsMessages.empty());
}

TEST_F(PreferencesTest, AFailedWriteFromTheShowStillClosesTheDialog) {
  IniFileName = dir_ + "/show.ini";
  // Outside configure mode the dialog works on IniFileName, so both globals have to be set before
  // the form is made.
  ScreenSaverMode = false;              // opened from the normal show: IniFileName
  fs::create_directories(IniFileName);  // a folder in the file's place cannot be written
  form_ = std::make_unique<TForm2>();
  // Takes the place of the modal loop, which would otherwise wait for a user. It shows the form,
  // presses OK and hands back the result the buttons left.
  TForm::ModalHook = [](TForm& form) {
    form.Show();
    static_cast<TForm2&>(form).BitBtn1->Click();
    return form.ModalResult();
  };
  // The show waits for this result, so a write that fails is reported but does not hold the dialog
  // open. In configure mode the next test demands the opposite.
  EXPECT_EQ(form_->ShowModal(), mrOk);
  EXPECT_EQ(g_settingsMessages, std::vector<std::string>{"Unable to write to " + IniFileName});
}

TEST_F(PreferencesTest, AFailedWriteInConfigureModeKeepsTheDialogOpen) {
  // The dialog is the main window here, as the program entry makes it.
  TForm2* main = nullptr;
  Application->CreateForm(main);
  // form_ takes over the form that CreateForm made, so TearDown deletes it like any other dialog.
  // The assert below stops the test if it did not become the main form, because the behaviour
  // checked here depends on that role.
  form_.reset(main);
  ASSERT_EQ(Application->MainForm(), main);
  fs::create_directories(ini_);
  main->Show();
  main->BitBtn1->Click();
  EXPECT_EQ(g_settingsMessages, std::vector<std::string>{"Unable to write to " + ini_});
  // The dialog stays open with the user's changes, and the second OK on the same form can then
  // succeed. Closing here would end the program and lose them.
  EXPECT_TRUE(main->Visible());
  EXPECT_FALSE(main->Closed());

  // Once the file can be written, OK ends the configure run (and marks the
  // application terminated, which no later test relies on).
  fs::remove(ini_);
  main->BitBtn1->Click();
  EXPECT_TRUE(main->Closed());
  EXPECT_EQ(Read("SoortOverloop", "Overloop"), "fullscreen");
}

// In configure mode the dialog is the whole start: a settings file over the
// size cap, which reads as empty, is named there once.
TEST_F(PreferencesTest, AFileOverTheSizeCapIsNamedOnceInConfigureMode) {
  TForm2* main = nullptr;
  Application->CreateForm(main);
  form_.reset(main);
  ASSERT_EQ(Application->MainForm(), main);
  WriteFile(ini_, "[Timers]\r\nFotoBlijfTimer=7\r\n");
  // truncate extends the file to one byte past 16 MiB, filling it with zero bytes. The valid cycle
  // time of 7 still stands at its start, so the 5 expected below shows that the whole file was set
  // aside and not read in part.
  ASSERT_EQ(::truncate(ini_.c_str(), (off_t{16} << 20) + 1), 0);
  main->Show();
  EXPECT_EQ(g_settingsMessages, std::vector<std::string>{"Unable to read " + ini_ +
                                                         ": the file is larger than 16 MiB"});
  EXPECT_EQ(main->CycleSeconds, 5);
  main->Hide();
  main->Show();
  // Hiding and showing loads the file again, yet the message must not be repeated.
  EXPECT_EQ(g_settingsMessages.size(), 1u);
}

// ---------------------------------------------------------------- the helpers

TEST(PreferencesHelpers, DrivesAreTheRealFileSystemsRootFirst) {
  // The root comes first although its line comes later, and the repeated /tmp appears once. The
  // proc, sysfs and tmpfs lines are no real file systems. "/proc x" and /etc/hostname sit on real
  // ones but are not folders, so they are left out as well.
  const std::string mounts =
      "proc /proc proc rw 0 0\n"
      "/dev/sdb1 /tmp ext4 rw 0 0\n"
      "sysfs /sys sysfs rw 0 0\n"
      "/dev/sda1 / ext4 rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "/dev/sdc1 /proc\\040x vfat rw 0 0\n"
      "/dev/sdb1 /tmp ext4 rw 0 0\n"
      "/dev/sda2 /etc/hostname ext4 rw 0 0\n";
  EXPECT_EQ(RealMountPoints(mounts), (std::vector<std::string>{"/", "/tmp"}));
  EXPECT_EQ(RealMountPoints(""), std::vector<std::string>{"/"});

  // Blanks in mount points arrive escaped as \040.
  char pattern[] = "/tmp/korvani drive-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  std::string escaped = folder;
  // The literal puts a backslash and the digits 040 into the text, as the mount table does. The
  // folder itself is real, because a mount point that does not exist would be left out and the
  // decoding would go untested.
  escaped.replace(escaped.find(' '), 1, "\\040");
  EXPECT_EQ(RealMountPoints("/dev/sdd1 " + escaped + " xfs rw 0 0\n"),
            (std::vector<std::string>{"/", folder}));
  fs::remove(folder);
}

TEST(PreferencesHelpers, ThePathsDriveIsTheLongestMountAbove) {
  // Two mounts lie above /home/pics/2020, and the longer one wins. A mount must also end at a
  // slash or at the path's end: "/homework" begins with "/home" but belongs to the root.
  const std::vector<std::string> drives{"/", "/home", "/home/pics", "/media/usb"};
  const struct {
    const char* path;
    const char* drive;
  } cases[] = {
      {"/", "/"},
      {"/etc", "/"},
      {"/home", "/home"},
      {"/home/x", "/home"},
      {"/homework", "/"},
      {"/home/pics/2020", "/home/pics"},
      {"/media/usb", "/media/usb"},
  };
  for (const auto& c : cases) EXPECT_EQ(DriveOfPath(c.path, drives), c.drive) << c.path;
}

TEST(PreferencesHelpers, ThePictureCountSaysHowManyInHowManyFolders) {
  // Without "tree" the number of folders is ignored. The plurals of pictures and folders are
  // chosen separately, with 0 taking the plural, and a truncated walk says "at least" since its
  // count is a lower bound.
  const struct {
    size_t pictures, folders;
    bool tree, truncated;
    const char* text;
  } cases[] = {
      {0, 1, false, false, "0 pictures"},
      {1, 1, false, false, "1 picture"},
      {5, 1, false, false, "5 pictures"},
      {0, 0, true, false, "0 pictures in 0 folders"},
      {1, 1, true, false, "1 picture in 1 folder"},
      {632, 48, true, false, "632 pictures in 48 folders"},
      {500000, 3100, true, true, "at least 500000 pictures in 3100 folders"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PictureCountText(c.pictures, c.folders, c.tree, c.truncated), c.text);
}

TEST(PreferencesHelpers, RoundingGoesHalvesToEven) {
  // 0.5, 1.5, 2.5 and 112.5 are exact in binary, so they are true halves: 1.5 goes up to 2 and 2.5
  // down to 2. Rounding halves upwards would make the miniature for a 480 pixel wide picture 113
  // wide instead of 112.
  const struct {
    double v;
    int32_t r;
  } cases[] = {{0.5, 0},      {1.5, 2},        {2.5, 2},  {112.5, 112},
               {281.25, 281}, {374.9999, 375}, {0.49, 0}, {3.51, 4}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.v), c.r) << c.v;
}

TEST(PreferencesHelpers, ThePictureFilterKeepsItsSixDescriptionsInOrder) {
  EXPECT_EQ(QtPictureFilters(TForm2::kPictureFilter),
            (std::vector<std::string>{"All (*.bmp *.ico *.jpg *.emf *.wmf)", "Bitmaps (*.bmp)",
                                      "Icons (*.ico)", "JPEG (*.jpg)", "Enhanced Metafiles (*.emf)",
                                      "Metafiles (*.wmf)"}));
  // The part before the bar becomes the description, and the semicolons between patterns become
  // the spaces that Qt expects.
  EXPECT_EQ(QtPictureFilters("Pictures|*.a;*.b"), std::vector<std::string>{"Pictures (*.a *.b)"});
}

// ---------------------------------------------------------------- keyboard and layout

namespace {

// The control a widget stands for, by its component name: an edit by its
// text box, a radio item by its caption, the page control by its tabs.
std::string NameOf(TForm2& f, QWidget* w) {
  if (!w) return "(none)";
  if (auto* radio = qobject_cast<QRadioButton*>(w)) return radio->text().toStdString();
  // The parent is checked because the tab bar is an inner widget of the page control. Anything not
  // recognised further down returns its class name, so a wrong focus can be read from the failure.
  if (qobject_cast<QTabBar*>(w) && w->parentWidget() == W(*f.PageControl)) return "tabs";
  const std::pair<const TControl*, const char*> controls[] = {
      {f.BitBtn1, "BitBtn1"},
      {f.BitBtn2, "BitBtn2"},
      {f.cbxAutomatisch, "cbxAutomatisch"},
      {f.cbxWillekeurigeVolgorde, "cbxWillekeurigeVolgorde"},
      {f.cbxStretchToScreen, "cbxStretchToScreen"},
      {f.cbxSpiegelen, "cbxSpiegelen"},
      {f.cbxFotonaam, "cbxFotonaam"},
      {f.DriveComboBox, "DriveComboBox"},
      {f.FileListBox, "FileListBox"},
      {f.DirectoryListBox, "DirectoryListBox"},
      {f.cbxIncludeSubfolders, "cbxIncludeSubfolders"},
      {f.cbxFollowOrientation, "cbxFollowOrientation"},
      {f.cbxColourProfiles, "cbxColourProfiles"},
      {f.btnAchtergrond, "btnAchtergrond"},
      {f.btnKleur, "btnKleur"},
      {f.btnWisAchtergrond, "btnWisAchtergrond"},
      {f.cbxSmoothScaling, "cbxSmoothScaling"},
  };
  for (const auto& [c, name] : controls)
    if (W(*c) == w) return name;
  // Edits have a table of their own because the focus sits on the text box inside the control.
  // Comparing the outer widget alone would miss it.
  const std::pair<const TEdit*, const char*> edits[] = {
      {f.edtFotoBlijfTimer, "edtFotoBlijfTimer"},
      {f.edtPassword, "edtPassword"},
      {f.edtMask, "edtMask"},
  };
  for (const auto& [e, name] : edits)
    if (Box(*e) == w || W(*e) == w) return name;
  return w->metaObject()->className();
}

// The control that has the keyboard focus after each Tab pressed on the
// shown dialog.
std::vector<std::string> FocusWalk(TForm2& f, int presses) {
  QWidget* window = ui_qt::WidgetOf(f);
  // Focus is given to widgets of the active window, so the window is activated and the pending
  // events are handled before the first key.
  window->activateWindow();
  QCoreApplication::processEvents();
  std::vector<std::string> names;
  for (int i = 0; i < presses; ++i) {
    // Read anew for each key, since every Tab has to go to the control the last one reached. The
    // name is noted after the key, so the starting control is not in the list.
    QWidget* at = QApplication::focusWidget();
    SendKey(at ? at : window, Qt::Key_Tab);
    names.push_back(NameOf(f, QApplication::focusWidget()));
  }
  return names;
}

}  // namespace

TEST_F(PreferencesTest, TabWalksEachPageInItsOrderAndEntersARadioGroupAtItsTickedItem) {
  WriteFile(ini_, "[SoortOverloop]\r\nOverloop=crumble\r\n[Background]\r\nImagePosition=1\r\n");
  // Each walk starts on OK and presses Tab once per expected name, so ending on BitBtn1 proves a
  // full circle. A radio group takes a single stop, named by its ticked item: "crumble" gives
  // "Crumbly", and placement 1 gives "Fit to screen".
  const struct {
    int page;
    std::vector<std::string> walk;  // from OK round to OK again
  } cases[] = {
      {0,
       {"BitBtn2", "tabs", "DriveComboBox", "FileListBox", "DirectoryListBox",
        "cbxIncludeSubfolders", "cbxFollowOrientation", "cbxColourProfiles", "edtMask", "BitBtn1"}},
      {1,
       {"BitBtn2", "tabs", "cbxAutomatisch", "edtFotoBlijfTimer", "cbxWillekeurigeVolgorde",
        "cbxStretchToScreen", "cbxSpiegelen", "cbxFotonaam", "Crumbly", "edtPassword", "BitBtn1"}},
      {2,
       {"BitBtn2", "tabs", "btnAchtergrond", "btnKleur", "Fit to screen", "btnWisAchtergrond",
        "cbxSmoothScaling", "BitBtn1"}},
  };
  {
    // The dialog opens with OK, the first of its tab order, focused.
    TForm2& f = Open();
    ui_qt::WidgetOf(f)->activateWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), W(*f.BitBtn1));
  }
  for (const auto& c : cases) {
    TForm2& f = Open();
    f.PageControl->SetActivePageIndex(c.page);
    W(*f.BitBtn1)->setFocus();
    EXPECT_EQ(FocusWalk(f, static_cast<int>(c.walk.size())), c.walk) << "page " << c.page;
  }
  // With no item ticked the group is entered at its first item.
  WriteFile(ini_, "[SoortOverloop]\r\nOverloop=sequential\r\n");
  TForm2& f = Open();
  f.PageControl->SetActivePageIndex(1);
  W(*f.cbxFotonaam)->setFocus();
  // The first Tab enters the group at "Random" and the second already leaves it, so an unticked
  // group is one stop too.
  EXPECT_EQ(FocusWalk(f, 2), (std::vector<std::string>{"Random", "edtPassword"}));
  // Back from the password, Shift+Tab returns to the group's tab stop; the
  // arrow keys move on and tick the item they reach.
  WriteFile(ini_, "[SoortOverloop]\r\nOverloop=diashow\r\n");
  TForm2& g = Open();
  g.PageControl->SetActivePageIndex(1);
  ui_qt::WidgetOf(g)->activateWindow();
  Box(*g.edtPassword)->setFocus();
  QCoreApplication::processEvents();
  // Qt reports Shift+Tab as a key of its own, Key_Backtab, and not as Key_Tab with a modifier.
  SendKey(Box(*g.edtPassword), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), ItemButton(*g.rgpOverloopEffect, 3));
  SendKey(ItemButton(*g.rgpOverloopEffect, 3), Qt::Key_Down);
  EXPECT_EQ(g.rgpOverloopEffect->ItemIndex(), 4);
  EXPECT_EQ(FocusWalk(g, 1), std::vector<std::string>{"edtPassword"});
  SendKey(Box(*g.edtPassword), Qt::Key_Backtab, Qt::ShiftModifier);
  // The tab stop has moved along with the tick, from item 3 to item 4. Coming back must not land
  // on the item where the group was first entered.
  EXPECT_EQ(QApplication::focusWidget(), ItemButton(*g.rgpOverloopEffect, 4));
}

TEST_F(PreferencesTest, ThePasswordEditShowsAStarForEveryCharacter) {
  TForm2& f = Open();
  QLineEdit* box = Box(*f.edtPassword);
  QStyleOptionFrame option;
  option.initFrom(box);
  // Asks the box's own style, as the application's would answer with the desktop's masking
  // character. The empty hint and tip below make sure that nothing else in the edit tells whether
  // a password is stored.
  EXPECT_EQ(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, box), '*');
  EXPECT_TRUE(box->placeholderText().isEmpty());
  EXPECT_TRUE(box->toolTip().isEmpty());
}

TEST_F(PreferencesTest, NoLabelRunsUnderTheControlBesideIt) {
  // The layout is in fixed pixels: whatever the font, each label's text
  // must fit the room it has, and no two controls of a page overlap.
  const QFont desktop = QApplication::font();
  // 0.0 stands for the desktop's own font, left at its size.
  for (const double points : {0.0, 12.0, 16.0}) {
    QFont font = desktop;
    if (points > 0) font.setPointSizeF(points);
    // The font has to be set before Open, which builds and shows the dialog, and is put back
    // straight after it so that later dialogs start from the desktop's font.
    QApplication::setFont(font);
    TForm2& f = Open();
    QApplication::setFont(desktop);
    for (QWidget* page : {W(*f.tbsFotos), W(*f.tbsWeergave), W(*f.tbsAchtergrond)}) {
      const auto children = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
      for (QWidget* a : children) {
        // The preview is a QLabel as well, but it holds a pixmap and no text to measure.
        if (auto* label = qobject_cast<QLabel*>(a); label && label != W(*f.imgAchtergrondView)) {
          // The width is the label's own and the height practically unlimited, so wrapped text can
          // grow downwards. The rectangle then gives the height really needed, to compare with the
          // room there is.
          const QRect need = label->fontMetrics().boundingRect(
              QRect(0, 0, label->width(), 10000),
              static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0),
              label->text());
          EXPECT_LE(need.width(), label->width()) << label->text().toStdString() << " " << points;
          EXPECT_LE(need.height(), label->height()) << label->text().toStdString() << " " << points;
        }
        if (auto* box = qobject_cast<QCheckBox*>(a); box && points <= 12) {
          EXPECT_LE(box->sizeHint().width(), box->width())
              << box->text().toStdString() << " " << points;
          EXPECT_LE(box->fontMetrics().height(), box->height())
              << box->text().toStdString() << " " << points;
        }
        for (QWidget* b : children) {
          // Comparing the pointers takes each pair once and leaves out a control with itself. Both
          // are direct children of the page, so their rectangles share one origin.
          if (a < b) {
            EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                << NameOf(f, a) << " and " << NameOf(f, b);
          }
        }
      }
    }
  }
}

TEST_F(PreferencesTest, ACycleTimeTheUpDownCannotShowIsStoredAsShown) {
  // The value is brought into the range 0 to 99 on loading, and OK stores it that way although
  // nothing was touched. "0x0A" is read as hexadecimal and comes back as plain "10".
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {{"-5", "0"}, {"150", "99"}, {"0x0A", "10"}, {"99", "99"}};
  for (const auto& c : cases) {
    WriteFile(ini_, std::string("[Timers]\r\nFotoBlijfTimer=") + c.stored + "\r\n");
    TForm2& f = Open();
    EXPECT_EQ(f.edtFotoBlijfTimer->Text(), c.shown) << c.stored;
    Ok();
    EXPECT_EQ(Read("Timers", "FotoBlijfTimer"), c.shown) << c.stored;
  }
}

TEST_F(PreferencesTest, EscapeAndTheTitleBarCloseActAsCancelAndEnterAsOk) {
  // Opened from the show: the key or the close ends the modal run with the
  // result of the button it stands for.
  IniFileName = ini_;
  ScreenSaverMode = false;
  const struct {
    const char* what;
    std::function<void(TForm2&)> act;
    int result;
  } cases[] = {
      {"Escape", [](TForm2& f) { SendKey(W(*f.cbxAutomatisch), Qt::Key_Escape); }, mrCancel},
      {"title bar close", [](TForm2& f) { ui_qt::WidgetOf(f)->close(); }, mrCancel},
      {"Enter in a check box", [](TForm2& f) { SendKey(W(*f.cbxAutomatisch), Qt::Key_Return); },
       mrOk},
      {"Enter on the focused Cancel",
       [](TForm2& f) {
         // Enter normally presses the default button, OK, as the row before shows for a check box.
         // A focused button takes the key itself, so here the result must be Cancel.
         W(*f.BitBtn2)->setFocus();
         SendKey(W(*f.BitBtn2), Qt::Key_Return);
       },
       mrCancel},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    // A file written by an earlier row would make the last check meaningless. The error_code keeps
    // the call from throwing if the removal fails.
    fs::remove(ini_, ec);
    form_ = std::make_unique<TForm2>();
    TForm::ModalHook = [&c](TForm& form) {
      form.Show();
      auto& f = static_cast<TForm2&>(form);
      // The check box lies on page 1 and can take the focus once that page is shown. The events
      // are handled before the action, so the key meets an active window.
      f.PageControl->SetActivePageIndex(1);
      ui_qt::WidgetOf(f)->activateWindow();
      W(*f.cbxAutomatisch)->setFocus();
      QCoreApplication::processEvents();
      c.act(f);
      return form.ModalResult();
    };
    EXPECT_EQ(form_->ShowModal(), c.result) << c.what;
    // Ties the result to its effect: the file exists after OK and does not after Cancel, whichever
    // way the dialog was closed.
    EXPECT_EQ(fs::exists(ini_), c.result == mrOk) << c.what;
  }
}
