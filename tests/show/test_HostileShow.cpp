// Hostile files met by a running show: a JPEG whose header claims 65500 x
// 65500 pixels is refused without touching the picture on screen or the
// mirror alternation, and a settings file that is a FIFO or 100 MB of text
// blocks neither the start nor the close: it reads as empty and is not
// written. Times and memory are printed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// clang-format off
#include <cstddef>
#include <jerror.h>
#include <jpeglib.h>
// clang-format on

#include "platform/os/Runtime.h"
#include "show/ShowWindow.h"
#include "support/Fixtures.h"
#include "support_show.h"

namespace {

namespace fs = std::filesystem;
using HostileShowTest = ShowTest;

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

using fixtures::ResetPeak;
using fixtures::StatusKb;

// A small baseline JPEG whose frame header then claims w x h.
std::string JpegClaiming(int w, int h) {
  const std::vector<uint8_t> f = fixtures::ClaimingSize(
      fixtures::EncodeJpeg(16, 16, {}, [](int, int, int) { return 128; }), w, h);
  return std::string(f.begin(), f.end());
}

std::vector<TPixel> PixelsOf(const TBitmap* b) {
  if (!b) return {};
  std::vector<TPixel> p;
  for (int y = 0; y < b->Height(); ++y)
    for (int x = 0; x < b->Width(); ++x) p.push_back(b->Pixel(x, y));
  return p;
}

TEST_F(HostileShowTest, AHugeJpegHeaderLeavesThePictureAndTheMirrorAlone) {
  MakePictures(dir_ + "/images", 4);
  const std::string huge = JpegClaiming(65500, 65500);
  ASSERT_FALSE(huge.empty());
  fs::remove(dir_ + "/images/p03.bmp");
  WriteTextFile(dir_ + "/images/p03.jpg", huge);
  WriteIni("[SoortOverloop]\r\nSpiegelen=1\r\nOverloop=fullscreen\r\n");
  StartShow();
  Activate();
  Key(VK_RIGHT);  // p02, mirrored
  ASSERT_EQ(PictureId(), 2);
  ASSERT_TRUE(g_messages.empty());
  const bool mirrorState = Form1->MirrorState;
  const bool mirrored = PictureMirrored();
  const std::vector<TPixel> before = PixelsOf(Form1->HoofdImage.Picture.Bitmap());

  const long rss = StatusKb("VmRSS:");
  ResetPeak();
  const auto start = std::chrono::steady_clock::now();
  Key(VK_RIGHT);
  const double ms = MsSince(start);
  const long growthKb = StatusKb("VmHWM:") - rss;
  std::printf("65500 x 65500 JPEG header in the show: refused in %.1f ms, peak memory +%ld kB\n",
              ms, growthKb);

  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].rfind("JPEG error #" + std::to_string(JERR_IMAGE_TOO_BIG), 0), 0u)
      << g_messages[0];
  EXPECT_EQ(Form1->PictureNumber, 3);
  EXPECT_EQ(Form1->MirrorState, mirrorState);
  EXPECT_EQ(PictureMirrored(), mirrored);
  EXPECT_EQ(PixelsOf(Form1->HoofdImage.Picture.Bitmap()), before);
  EXPECT_FALSE(Form1->TransitionRunning);
  EXPECT_LT(growthKb, 50 * 1024);

  // The alternation goes on from where it was.
  Key(VK_RIGHT);
  EXPECT_EQ(PictureId(), 4);
  EXPECT_EQ(Form1->MirrorState, !mirrorState);
}

TEST_F(HostileShowTest, ABackgroundThatCannotBeDecodedStopsNeitherTheCycleNorAKey) {
  MakePictures(dir_ + "/images", 3);
  WriteTextFile(dir_ + "/broken.bmp", "BM not a picture");
  WriteIni(
      "[SoortOverloop]\r\nAutomatisch=1\r\n[Timers]\r\nFotoBlijfTimer=2\r\n"
      "[Background]\r\nImage=broken.bmp\r\nImagePosition=0\r\n");
  StartShow();
  Activate();
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "Bitmap image is not valid: " + dir_ + "/broken.bmp");
  // The steps after the failed first picture ran all the same.
  EXPECT_FALSE(Form1->FirstActivation);
  EXPECT_TRUE(Form1->FotoBlijfTimer.Enabled());
  EXPECT_EQ(Form1->FotoBlijfTimer.Interval(), 2000u);
  EXPECT_EQ(Form1->pnlAutomatisch.Left(), (1024 - 155) / 2);
  // The cycle steps on over the colour, and the first key is a command.
  Form1->FotoBlijfTimer.Tick();
  Settle();
  EXPECT_EQ(PictureId(), 2);
  Key(VK_RIGHT);
  EXPECT_EQ(PictureId(), 3);
  // Coming back to the window is no first activation again.
  Form1->DoDeactivate();
  const uint16_t effect = LastEffect();
  Form1->DoActivate();
  Settle();
  EXPECT_EQ(LastEffect(), effect);
  EXPECT_EQ(g_messages.size(), 1u);
}

TEST_F(HostileShowTest, AFifoOrAHugeFileAsTheSettingsFileNeverBlocks) {
  MakePictures(dir_ + "/images", 2);
  // 100 MB of lines that are no keys of the show, then one that is.
  std::string huge;
  huge.reserve((size_t{100} << 20) + 64);
  const std::string filler = "; " + std::string(97, 'x') + "\r\n";
  while (huge.size() < (size_t{100} << 20)) huge += filler;
  huge += "[Timers]\r\nFotoBlijfTimer=7\r\n";
  const struct {
    const char* what;
    bool fifo;
  } cases[] = {{"FIFO", true}, {"100 MB file", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(ini_);
    if (c.fifo)
      ASSERT_EQ(::mkfifo(ini_.c_str(), 0600), 0);
    else
      WriteTextFile(ini_, huge);
    g_messages.clear();
    auto start = std::chrono::steady_clock::now();
    StartShow();
    Activate();
    const double startMs = MsSince(start);
    EXPECT_EQ(PictureId(), 1);
    EXPECT_EQ(Form1->Cycle.State.CycleSeconds, 5);  // neither is read: the defaults hold
    Key(VK_RIGHT);
    EXPECT_EQ(PictureId(), 2);
    start = std::chrono::steady_clock::now();
    Form1->Close();
    const double closeMs = MsSince(start);
    EXPECT_TRUE(Form1->ShowClosed());
    std::printf("settings file a %s: start %.0f ms, close %.0f ms\n", c.what, startMs, closeMs);
    // Neither is written either, and both stay as they were; the huge file
    // is named as unread too.
    std::vector<std::string> expected = {"Unable to write to " + ini_};
    if (!c.fifo)
      expected.insert(expected.begin(),
                      "Unable to read " + ini_ + ": the file is larger than 16 MiB");
    EXPECT_EQ(g_messages, expected);
    struct stat st;
    ASSERT_EQ(::lstat(ini_.c_str(), &st), 0);
    if (c.fifo) {
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
    } else {
      EXPECT_TRUE(ReadTextFile(ini_) == huge) << "the file changed";
    }
    FreeWindows();
  }
}

}  // namespace
