// Photos of the new kinds in a running show: a broken PNG brings one error
// box naming the file and leaves the previous picture in place, a phone's
// JPEG tagged to be turned a quarter comes on upright, and a transparent PNG
// shows the background colour through.
#include <gtest/gtest.h>

#include <string>

#include "show/ShowWindow.h"
#include "support/PhotoTools.h"
#include "support_show.h"

namespace {

using PhotoShowTest = ShowTest;

TEST_F(PhotoShowTest, BrokenUprightAndTransparentPhotos) {
  const std::string images = dir_ + "/images";
  MakePictures(images, 1);
  ASSERT_TRUE(photo::Sh("convert -size 30x20 gradient:red-blue '" + images +
                        "/p02.png' && truncate -s 80 '" + images + "/p02.png'"));
  ASSERT_TRUE(photo::Sh("convert -size 6x4 xc:green -quality 95 '" + images + "/p03.jpg' && " +
                        "exiftool -q -overwrite_original -Orientation#=6 '" + images +
                        "/p03.jpg'"));
  ASSERT_TRUE(photo::Sh("convert -size 5x5 xc:none '" + images + "/p04.png'"));
  // Background 0x00BBGGRR: a blue-grey the pictures themselves do not have.
  WriteIni(
      "[SoortOverloop]\r\nFileFilter=*.bmp;*.jpg;*.png\r\nOverloop=fullscreen\r\n"
      "[Background]\r\nColor=" +
      std::to_string(0x00906030) + "\r\n");
  StartShow();
  Activate();
  ASSERT_EQ(PictureId(), 1);

  Key(VK_RIGHT);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].rfind("PNG error: ", 0), 0u) << g_messages[0];
  EXPECT_NE(g_messages[0].find(images + "/p02.png"), std::string::npos) << g_messages[0];
  EXPECT_EQ(PictureId(), 1);

  Key(VK_RIGHT);
  EXPECT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(Form1->HoofdImage.Width(), 4);
  EXPECT_EQ(Form1->HoofdImage.Height(), 6);

  Key(VK_RIGHT);
  const TBitmap* b = Form1->HoofdImage.Picture.Bitmap();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Width(), 5);
  EXPECT_EQ(b->Pixel(2, 2), ColorToPixel(0x00906030));
}

}  // namespace

namespace {

TEST_F(PhotoShowTest, FollowOrientationOffShowsTheRowsAsStored) {
  const std::string images = dir_ + "/images";
  ASSERT_TRUE(photo::Sh("mkdir -p '" + images + "' && convert -size 6x4 xc:green '" + images +
                        "/p01.jpg' && exiftool -q -overwrite_original -Orientation#=6 '" + images +
                        "/p01.jpg'"));
  WriteIni("[SoortOverloop]\r\nOverloop=fullscreen\r\n[Korvani]\r\nFollowOrientation=0\r\n");
  StartShow();
  Activate();
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(Form1->HoofdImage.Width(), 6);
  EXPECT_EQ(Form1->HoofdImage.Height(), 4);
}

// A photo whose profile swaps red and green: shown green by its profile, red
// as stored with ColourProfiles=0.
TEST_F(PhotoShowTest, ColourProfilesOffShowsTheStoredValues) {
  const std::string images = dir_ + "/images";
  ASSERT_TRUE(photo::Sh("mkdir -p '" + images + "' && convert -size 6x4 xc:'#FF0000' -profile " +
                        "/usr/share/color/icc/colord/SwappedRedAndGreen.icc '" + images +
                        "/p01.jpg'"));
  for (const char* key : {"", "ColourProfiles=0\r\n"}) {
    SCOPED_TRACE(key);
    WriteIni("[SoortOverloop]\r\nOverloop=fullscreen\r\n[Korvani]\r\n" + std::string(key));
    StartShow();
    Activate();
    EXPECT_TRUE(g_messages.empty());
    const TPixel p = Form1->HoofdImage.Picture.Bitmap()->Pixel(2, 2);
    const bool stored = *key != '\0';
    EXPECT_GT((p >> (stored ? 16 : 8)) & 0xFF, 200u) << std::hex << p;
    EXPECT_LT((p >> (stored ? 8 : 16)) & 0xFF, 60u) << std::hex << p;
    FreeWindows();
  }
}

}  // namespace
