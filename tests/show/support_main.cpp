// Test main of the show window's tests (a Qt application with a fixed
// 1024 x 768 screen, recorded error boxes and modal dialogs answered by the
// test), and the fixture that builds and frees the show's windows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/Cursor.h"
#include "platform/os/Runtime.h"
#include "platform/ui/Forms.h"
#include "settings/RunMode.h"
#include "show/GoToDialog.h"
#include "show/PasswordPrompt.h"
#include "show/ShowWindow.h"
#include "support/Fixtures.h"
#include "support_show.h"
#include "transition/TransitionWindow.h"

std::vector<std::string> g_messages;
std::function<int(TForm&)> g_modal;

namespace fs = std::filesystem;

// A 3 x 2 bitmap whose red is id and whose green counts the column from 1.
void WritePictureFile(const std::string& path, uint8_t id) {
  WriteTextFile(path, fixtures::Bmp24(3, 2, [id](int x, int) {
                  return uint32_t{id} << 16 | uint32_t(x + 1) << 8;
                }));
}

void WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void ClearPendingQuit() {
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

void ShowTest::SetUp() {
  g_messages.clear();
  g_modal = nullptr;
  char pattern[] = "/tmp/korvani-show-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
  ini_ = dir_ + "/show settings.ini";
  // Listing a missing folder falls back to the working folder: keep that
  // one predictable.
  fs::current_path(dir_);
  SetRandSeed(12345);
}

void ShowTest::TearDown() {
  FreeWindows();
  // The application outlives the test: leave it inactive, as it started.
  Application->SetActive(false);
  TPopupMenu::PopupHook = nullptr;
  ShowMouseCursor();
  fs::current_path("/");
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void ShowTest::MakePictures(const std::string& folder, int n) {
  fs::create_directories(folder);
  for (int i = 1; i <= n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%02d.bmp", i);
    WritePictureFile(folder + "/" + name, static_cast<uint8_t>(i));
  }
}

void ShowTest::StartShow(bool screenSaver) {
  ScreenSaverMode = screenSaver;
  if (screenSaver)
    SetCommandLine(dir_ + "/korvani.SCR", {"/S"});
  else
    SetCommandLine(dir_ + "/korvani", {ini_});
  Application->CreateForm(Form1);
  Application->CreateForm(FotoOverloopForm);
  Application->CreateForm(frmGaNaarFotoNummer);
  Application->CreateForm(frmPassword);
  // Frames come only when the test ticks; the real 50 ms timer stays still.
  FotoOverloopForm->FotoOverloopTimer.SetInterval(0);
}

void ShowTest::Activate() {
  Form1->DoActivate();
  Settle();
}

void ShowTest::Settle() {
  if (!Form1 || !FotoOverloopForm) return;
  for (int i = 0; i < 10000 && Form1->TransitionRunning; ++i)
    FotoOverloopForm->FotoOverloopTimerTimer();
  ASSERT_FALSE(Form1->TransitionRunning) << "the transition did not end";
}

void ShowTest::FreeWindows() {
  delete frmPassword;
  frmPassword = nullptr;
  delete frmGaNaarFotoNummer;
  frmGaNaarFotoNummer = nullptr;
  delete FotoOverloopForm;
  FotoOverloopForm = nullptr;
  delete Form1;
  Form1 = nullptr;
  ScreenSaverMode = false;
}

int ShowTest::PictureId() const {
  const TBitmap* b = Form1->HoofdImage.Picture.Bitmap();
  if (!b || b->Empty()) return -1;
  return static_cast<int>((b->Pixel(0, 0) >> 16) & 0xFF);
}

bool ShowTest::PictureMirrored() const {
  const TBitmap* b = Form1->HoofdImage.Picture.Bitmap();
  return b && !b->Empty() && ((b->Pixel(0, 0) >> 8) & 0xFF) == 3;
}

void ShowTest::Key(uint16_t key, TShiftState shift) {
  Form1->DoKeyDown(key, shift);
  Settle();
}

uint16_t ShowTest::LastEffect() const { return FotoOverloopForm->EffectNumber; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TApplication app;
  SetScreenSizeOverride(1024, 768);
  Application->MessageBoxHook = [](const std::string& text) { g_messages.push_back(text); };
  TForm::ModalHook = [](TForm& form) { return g_modal ? g_modal(form) : mrCancel; };
  return RUN_ALL_TESTS();
}
