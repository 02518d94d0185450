// Picture folders with subfolders: off unless the settings file asks, the
// tree's order once listed, the show going on while the tree is listed, and
// lists longer than 16 bits can count, every picture reachable.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/Runtime.h"
#include "show/GoToDialog.h"
#include "show/ShowWindow.h"
#include "support_show.h"

namespace {

namespace fs = std::filesystem;
// The tree poll ticks only when a test ticks it, however slow the machine.
class SubfolderTest : public ShowTest {
 protected:
  void SetUp() override {
    TForm1::TreePollInterval = 0;
    ShowTest::SetUp();
  }
  void TearDown() override {
    ShowTest::TearDown();
    TForm1::TreePollInterval = 100;
  }
};

std::vector<std::string> ListLines() { return Form1->Cycle.Pictures().Lines(); }

// pics/p01.bmp, pics/2024/b/p03.bmp, pics/2024/A/p02.bmp, pics/.cache/p09.bmp
// and a link back to the top.
std::string MakeTree(const std::string& dir, bool ownFiles) {
  const std::string pics = dir + "/pics";
  fs::create_directories(pics);
  if (ownFiles) WritePictureFile(pics + "/p01.bmp", 1);
  fs::create_directories(pics + "/2024/b");
  fs::create_directories(pics + "/2024/A");
  fs::create_directories(pics + "/.cache");
  WritePictureFile(pics + "/2024/b/p03.bmp", 3);
  WritePictureFile(pics + "/2024/A/p02.bmp", 2);
  WritePictureFile(pics + "/.cache/p09.bmp", 9);
  fs::create_directory_symlink(pics, pics + "/2024/again");
  return pics;
}

// Waits for the tree listing by joining it (no clock), then lets the poll run.
void TreeListed() {
  Form1->Cycle.Trees.Wait();
  Form1->TreeTimer.Tick();
}

TEST_F(SubfolderTest, OffByDefaultAndOnlyWhenTheSettingsFileSaysSo) {
  const std::string pics = MakeTree(dir_, true);
  for (const char* korvani :
       {"", "[Korvani]\r\nIncludeSubfolders=0\r\n", "[Korvani]\r\nIncludeSubfolders=x\r\n"}) {
    WriteIni("[Fotos]\r\nf0=" + pics + "\r\n" + korvani);
    StartShow();
    EXPECT_EQ(ListLines(), (std::vector<std::string>{"f1=" + pics + "/p01.bmp"})) << korvani;
    EXPECT_FALSE(Form1->TreeTimer.Enabled());
    FreeWindows();
  }
}

TEST_F(SubfolderTest, TheTreeComesOnceListedOwnFilesFirstAndTheShowNeverWaits) {
  const std::string pics = MakeTree(dir_, true);
  WriteIni("[Fotos]\r\nf0=" + pics + "\r\n[Korvani]\r\nIncludeSubfolders=1\r\n");
  StartShow();
  // Until the walk has finished, the folder's own files.
  EXPECT_TRUE(Form1->TreeTimer.Enabled());
  EXPECT_EQ(ListLines(), (std::vector<std::string>{"f1=" + pics + "/p01.bmp"}));
  Activate();
  TreeListed();
  EXPECT_EQ(ListLines(),
            (std::vector<std::string>{"f1=" + pics + "/p01.bmp", "f2=" + pics + "/2024/A/p02.bmp",
                                      "f3=" + pics + "/2024/b/p03.bmp"}));
  EXPECT_FALSE(Form1->TreeTimer.Enabled());
  EXPECT_EQ(PictureId(), 1);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  EXPECT_EQ(PictureId(), 3);
  // The wrap lists again: a new picture deep down is there by the round after.
  fs::create_directories(pics + "/2025/x/y");
  WritePictureFile(pics + "/2025/x/y/p04.bmp", 4);
  Key(VK_RIGHT);
  Form1->Cycle.Trees.Wait();
  for (int i = 0; i < 3; ++i) Key(VK_RIGHT);
  EXPECT_EQ(Form1->PictureNumber, 1u);
  EXPECT_EQ(Form1->Cycle.Count(), 4u);
  EXPECT_EQ(Form1->Cycle.PathOf(4), pics + "/2025/x/y/p04.bmp");
  EXPECT_TRUE(g_messages.empty());
}

// A tree whose top holds no picture opens on its first picture once it is
// listed, not on a black stand-in; a list rebuilt empty later shows the
// tree's first picture after the stand-in's transition.
TEST_F(SubfolderTest, AnEmptyTopFolderShowsTheTreesFirstPictureOnceListed) {
  const std::string pics = MakeTree(dir_, false);
  WriteIni("[Fotos]\r\nf0=" + pics + "\r\n[Korvani]\r\nIncludeSubfolders=1\r\n");
  StartShow();
  Form1->Show();
  Application->ProcessMessages();
  Settle();
  EXPECT_NE(LastEffect(), 11) << "the first picture came before the tree was listed";
  EXPECT_TRUE(Form1->TreeTimer.Enabled());
  TreeListed();
  EXPECT_TRUE(Form1->TransitionRunning);
  EXPECT_EQ(LastEffect(), 11);
  Settle();
  EXPECT_EQ(Form1->Cycle.Count(), 2u);
  EXPECT_EQ(Form1->PictureNumber, 1u);
  EXPECT_EQ(PictureId(), 2);

  const std::string other = dir_ + "/other";
  fs::create_directories(other + "/deep");
  WritePictureFile(other + "/deep/p05.bmp", 5);
  WriteIni("[Fotos]\r\nf0=" + other + "\r\n[Korvani]\r\nIncludeSubfolders=1\r\n");
  Form1->ReadSettings();
  EXPECT_EQ(Form1->Cycle.Count(), 0u);
  Form1->FormPaint();  // the stand-in comes in, at once
  EXPECT_FALSE(Form1->TransitionRunning);
  TreeListed();
  Settle();
  Form1->TreeTimer.Tick();
  Settle();
  EXPECT_EQ(PictureId(), 5);
}

// Beyond 65,535 pictures Next, Previous, random order and the go-to dialog
// reach every number; the list's rules are those of a short list.
TEST_F(SubfolderTest, MoreThanSixteenBitsOfPicturesAreAllReachable) {
  MakePictures(dir_ + "/images", 1);
  WriteIni("[SoortOverloop]\r\nOverloop=fullscreen\r\n");
  StartShow();
  Activate();
  constexpr int kCount = 70000;
  const std::string path = dir_ + "/images/p01.bmp";
  TPictureList& list = Form1->Cycle.Pictures();
  list.Clear();
  for (int i = 1; i <= kCount; ++i) list.Add(path);

  Form1->PictureNumber = 65535;
  Key(VK_RIGHT);
  EXPECT_EQ(Form1->PictureNumber, 65536u);
  Form1->PictureNumber = 1;
  Key(VK_LEFT);
  EXPECT_EQ(Form1->PictureNumber, static_cast<uint32_t>(kCount));

  const struct {
    const char* typed;
    uint32_t number;
  } typed[] = {{"65536", 65536}, {"69999", 69999}, {"70001", kCount}, {"4294967296", kCount}};
  for (const auto& t : typed) {
    frmGaNaarFotoNummer->SetFotoNummerText(t.typed);
    Form1->GoToPictureNumber();
    Settle();
    EXPECT_EQ(Form1->PictureNumber, t.number) << t.typed;
    EXPECT_EQ(frmGaNaarFotoNummer->FotoNummerText(), std::to_string(t.number)) << t.typed;
  }

  SetRandSeed(11);
  uint32_t highest = 0;
  for (int i = 0; i < 100; ++i) {
    Key(VK_RETURN);
    ASSERT_GE(Form1->PictureNumber, 1u);
    ASSERT_LE(Form1->PictureNumber, static_cast<uint32_t>(kCount));
    highest = std::max(highest, Form1->PictureNumber);
  }
  EXPECT_GT(highest, 65535u);
  EXPECT_TRUE(g_messages.empty());
}

}  // namespace
