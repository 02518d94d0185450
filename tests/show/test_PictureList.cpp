// The picture list: where it comes from (hand-made entries, a folder with
// its patterns, the default folder beside the program) and the pictures it
// loads, mirror alternation included.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/Runtime.h"
#include "show/ShowWindow.h"
#include "support_show.h"

namespace {

namespace fs = std::filesystem;
using PictureListTest = ShowTest;

// Reads the list from the global Form1, so it needs a started show and must not be called after
// FreeWindows. The lines have the form "f1=path", numbered from 1 when they come from a folder.
std::vector<std::string> ListLines() { return Form1->Cycle.Pictures().Lines(); }

// The files are made out of order, so the expected a, b, c shows the sorting, and b.JPG shows that
// the mask ignores the case of an extension. Their content is no picture: only the names matter to
// the list.
TEST_F(PictureListTest, DefaultFolderSortedWithoutRegardToCase) {
  fs::create_directories(dir_ + "/images");
  for (const char* name : {"b.JPG", "a.jpg", "c.bmp"}) WriteTextFile(dir_ + "/images/" + name, "x");
  WriteIni("");
  StartShow();
  const std::string images = dir_ + "/images/";
  EXPECT_EQ(ListLines(),
            (std::vector<std::string>{"f1=" + images + "a.jpg", "f2=" + images + "b.JPG",
                                      "f3=" + images + "c.bmp"}));
}

// Each possible source holds files of its own (pics, images and the working folder), so the
// resulting list tells which source was used.
TEST_F(PictureListTest, Sources) {
  const std::string pics = dir_ + "/pics";
  MakePictures(pics, 2);  // p01.bmp, p02.bmp
  WriteTextFile(pics + "/notes.txt", "x");
  MakePictures(dir_ + "/images", 1);
  WritePictureFile(dir_ + "/here.bmp", 7);  // the working folder
  // fotos is the body of the [Fotos] section; an empty filter leaves FileFilter out of the
  // settings, so the show's default mask applies.
  struct Case {
    const char* name;
    std::string fotos;
    std::string filter;
    std::vector<std::string> expected;
  };
  // Entries under /a do not exist, yet they are expected in the list as written, and a gap keeps
  // its numbers (f1, f2, f4). With the mask "*.bmp;p01*", p01.bmp matches both parts and p02.bmp
  // only the first, which makes three lines with the double side by side.
  const std::vector<Case> cases = {
      {"folder wins over entries",
       "f0=" + pics + "\r\nf1=/a/b.bmp\r\nf2=/a/c.bmp\r\n",
       "",
       {"f1=" + pics + "/p01.bmp", "f2=" + pics + "/p02.bmp"}},
      {"entries alone", "f1=/a/b.bmp\r\nf2=/a/c.bmp\r\n", "", {"f1=/a/b.bmp", "f2=/a/c.bmp"}},
      {"entries with a gap",
       "f1=/a/1.bmp\r\nf2=/a/2.bmp\r\nf4=/a/4.bmp\r\n",
       "",
       {"f1=/a/1.bmp", "f2=/a/2.bmp", "f4=/a/4.bmp"}},
      {"empty f0 means the default folder", "f0=\r\n", "", {"f1=" + dir_ + "/images/p01.bmp"}},
      {"empty entries are dropped", "f1=\r\nf2=\r\n", "", {"f1=" + dir_ + "/images/p01.bmp"}},
      {"missing folder lists the working folder",
       "f0=" + dir_ + "/nowhere\r\n",
       "",
       {"f1=" + dir_ + "/here.bmp"}},
      {"pattern as the last part", "f0=" + pics + "/*2.bmp\r\n", "", {"f1=" + pics + "/p02.bmp"}},
      {"a file the mask matches gives its folder",
       "f0=" + pics + "/p01.bmp\r\n",
       "",
       {"f1=" + pics + "/p01.bmp", "f2=" + pics + "/p02.bmp"}},
      {"a file the mask misses stands alone",
       "f0=" + pics + "/notes.txt\r\n",
       "",
       {"f1=" + pics + "/notes.txt"}},
      {"overlapping mask parts list a file twice",
       "f0=" + pics + "\r\n",
       "*.bmp;p01*",
       {"f1=" + pics + "/p01.bmp", "f2=" + pics + "/p01.bmp", "f3=" + pics + "/p02.bmp"}},
      {"the mask picks the files", "f0=" + pics + "\r\n", "*.txt", {"f1=" + pics + "/notes.txt"}},
  };
  for (const Case& c : cases) {
    std::string text = "[Fotos]\r\n" + c.fotos;
    if (!c.filter.empty()) text += "[SoortOverloop]\r\nFileFilter=" + c.filter + "\r\n";
    WriteIni(text);
    StartShow();
    EXPECT_EQ(ListLines(), c.expected) << c.name;
    // rfind with position 0 tests only the start of the line: the f0 setting itself must not be
    // left among the pictures.
    for (const std::string& line : ListLines()) EXPECT_NE(line.rfind("f0=", 0), 0u) << c.name;
    // Every case builds the windows anew from its own settings, so the old ones go first.
    FreeWindows();
  }
}

TEST_F(PictureListTest, NoMatchingFileGivesTheBlackPlaceholder) {
  fs::create_directories(dir_ + "/images");
  WriteTextFile(dir_ + "/images/readme.txt", "x");
  StartShow();
  EXPECT_EQ(Form1->Cycle.Count(), 0u);
  const TBitmap* b = Form1->HoofdImage.Picture.Bitmap();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Width(), 8);
  EXPECT_EQ(b->Height(), 8);
  // The mask drops the top byte, so only the three colour bytes have to be zero.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(b->Pixel(x, y) & 0xFFFFFFu, 0u);
  EXPECT_TRUE(g_messages.empty());
  // The show keeps going on the placeholder, and a picture put there later
  // comes with the next rebuild.
  Activate();
  Key(VK_RIGHT);
  EXPECT_EQ(Form1->PictureNumber, 1);
  MakePictures(dir_ + "/images", 1);
  // This step reads the folder again and finds the new file; the picture itself is checked after
  // one more step.
  Key(VK_RIGHT);
  EXPECT_EQ(Form1->Cycle.Count(), 1u);
  Key(VK_RIGHT);
  EXPECT_EQ(PictureId(), 1);
}

TEST_F(PictureListTest, AMissingPictureShowsThePreviousOneAndListsAgain) {
  MakePictures(dir_ + "/images", 3);
  StartShow();
  Form1->Show();  // activates: the first picture goes on screen
  Application->ProcessMessages();
  Settle();
  // Removed only after the show has listed p01, p02 and p03, so the list still names p02 when its
  // turn comes.
  fs::remove(dir_ + "/images/p02.bmp");
  WritePictureFile(dir_ + "/images/p04.bmp", 4);
  Key(VK_RIGHT);
  EXPECT_EQ(Form1->PictureNumber, 2);
  EXPECT_EQ(PictureId(), 1);
  // The list is now p01, p03, p04: place 2 holds p03 while p01 is still on screen. The next step
  // goes on to place 3, so p04 appears and p03 is passed over this time round.
  EXPECT_EQ(Form1->Cycle.PathOf(2), dir_ + "/images/p03.bmp");
  EXPECT_EQ(Form1->Cycle.Count(), 3u);
  EXPECT_TRUE(g_messages.empty());
  Key(VK_RIGHT);
  EXPECT_EQ(Form1->Cycle.PathOf(3), dir_ + "/images/p04.bmp");
  EXPECT_EQ(PictureId(), 4);
}

TEST_F(PictureListTest, BrokenPictureReportsAndKeepsThePreviousOne) {
  MakePictures(dir_ + "/images", 3);
  WriteTextFile(dir_ + "/images/p02.bmp", "not a bitmap at all");
  StartShow();
  Activate();
  Key(VK_RIGHT);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "Bitmap image is not valid: " + dir_ + "/images/p02.bmp");
  EXPECT_EQ(PictureId(), 1);
  // The place in the list moves on although the picture does not, so the next step reaches p03
  // instead of trying the broken file again.
  EXPECT_EQ(Form1->PictureNumber, 2);
  Key(VK_RIGHT);
  EXPECT_EQ(PictureId(), 3);
}

TEST_F(PictureListTest, TheErrorBoxNamesTheFileThatFailed) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;  // the loader's own words, before the file's path
  };
  // The bitmap stops after its two signature letters, the JPEGs are plain text, a bare start of a
  // file and an empty file. The last one's capital extension must still lead to the JPEG loader.
  const std::vector<Case> cases = {
      {"p02.bmp", "BM", "Bitmap image is not valid"},
      {"p02.jpg", "not a JPEG file", "JPEG error #"},
      {"p02.jpg", std::string("\xFF\xD8\xFF", 3), "JPEG error #"},
      {"p02.JPG", "", "JPEG error #"},
  };
  for (const Case& c : cases) {
    const std::string folder = dir_ + "/case";
    // The broken file's name differs between cases, so one left from an earlier case would be
    // listed too.
    fs::remove_all(folder);
    fs::create_directories(folder);
    WritePictureFile(folder + "/p01.bmp", 1);
    WriteTextFile(folder + "/" + c.name, c.bytes);
    WriteIni("[Fotos]\r\nf0=" + folder + "\r\n[SoortOverloop]\r\nFileFilter=*.bmp;*.jpg\r\n");
    StartShow();
    Activate();
    // Drops whatever starting the show reported, so that the one message counted below comes from
    // the step to p02.
    g_messages.clear();
    Key(VK_RIGHT);
    ASSERT_EQ(g_messages.size(), 1u) << c.name;
    const std::string& m = g_messages[0];
    EXPECT_EQ(m.rfind(c.message, 0), 0u) << m;
    const std::string path = folder + "/" + c.name;
    // The message must end with ": " and the path: from the last place where that text is found,
    // exactly its own length remains, the path plus two characters.
    EXPECT_EQ(m.size() - m.rfind(": " + path), path.size() + 2) << m;
    EXPECT_EQ(PictureId(), 1) << c.name;
    FreeWindows();
  }
}

TEST_F(PictureListTest, NamesEndingInBmpGoToTheBitmapLoaderWhateverTheirCase) {
  fs::create_directories(dir_ + "/images");
  WritePictureFile(dir_ + "/images/UPPER.BMP", 5);
  StartShow();
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(PictureId(), 5);
}

TEST_F(PictureListTest, MirrorAlternatesFromTheFirstPicture) {
  WriteIni("[SoortOverloop]\r\nSpiegelen=1\r\n");
  MakePictures(dir_ + "/images", 6);
  StartShow();
  Activate();
  // The first picture's state goes in before any key, so five steps make six entries, and six
  // pictures keep the list from wrapping meanwhile.
  std::vector<bool> mirrored{PictureMirrored()};
  for (int i = 0; i < 5; ++i) {
    Key(VK_RIGHT);
    mirrored.push_back(PictureMirrored());
  }
  EXPECT_EQ(mirrored, (std::vector<bool>{false, true, false, true, false, true}));
}

TEST_F(PictureListTest, MirrorReversesTheColumnsOnly) {
  MakePictures(dir_ + "/images", 2);
  StartShow();
  Activate();
  Form1->pumSpiegelen->Click();  // switched on during the show: the next load is mirrored
  Key(VK_RIGHT);
  const TBitmap* b = Form1->HoofdImage.Picture.Bitmap();
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->Width(), 3);
  ASSERT_EQ(b->Height(), 2);
  // Picture 2 has 02 in the byte above the column number, and the columns must run backwards: x =
  // 0 gives 0x020300, x = 1 gives 0x020200 and x = 2 gives 0x020100.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(b->Pixel(x, y) & 0xFFFFFFu, 0x020000u | ((3 - x) << 8)) << x << "," << y;
}

// Mirroring alternates with each load, not with each new picture. Switching the file name on or
// off loads picture 1 again, so it turns mirrored after the first click and plain again after the
// second.
TEST_F(PictureListTest, ShowFileNameReloadsAndSoFlipsTheMirror) {
  WriteIni("[SoortOverloop]\r\nSpiegelen=1\r\n");
  MakePictures(dir_ + "/images", 2);
  StartShow();
  Activate();
  EXPECT_FALSE(PictureMirrored());
  Form1->pumFotonaam->Click();
  EXPECT_EQ(LastEffect(), 0);
  Settle();
  EXPECT_TRUE(Form1->pumFotonaam->Checked());
  EXPECT_TRUE(PictureMirrored());
  EXPECT_EQ(PictureId(), 1);
  Form1->pumFotonaam->Click();
  Settle();
  EXPECT_FALSE(PictureMirrored());
}

}  // namespace
