// Prepared pictures: the next and previous pictures decoded ahead on the
// preparer's thread must change nothing a person can see. A seeded show of
// many changes of every kind (keys, cycle ticks in list and random order,
// every transition kind, mirror, fit and file name switched on the way, two
// broken files among the pictures) is played once with preparation off and
// once with it on, waiting for the preparer before each step so the spares
// really are used; every frame on screen and every error box, with the step
// it came at, must be the same. Then the faults: a prepared file replaced,
// rewritten, truncated, deleted or turned into a FIFO before its turn, the
// folder emptied, a picture at the pixel cap, and a preparation that races
// with the end of the show.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/Runtime.h"
#include "show/FirstPicture.h"
#include "show/PicturePreparer.h"
#include "show/ShowWindow.h"
#include "support/Fixtures.h"
#include "support/PhotoTools.h"
#include "support_show.h"
#include "transition/TransitionWindow.h"

namespace {

namespace fs = std::filesystem;

// Pictures whose every pixel tells its file, place and orientation apart.
std::string Textured(int w, int h, int id) {
  return fixtures::Bmp24(w, h, [&](int x, int y) {
    return uint32_t(id * 20) << 16 | uint32_t((x * 7 + y) & 0xFF) << 8 |
           uint32_t((y * 5 + x * x) & 0xFF);
  });
}

std::string TexturedJpeg(int w, int h, int id, bool progressive) {
  fixtures::JpegOptions o;
  o.quality = 90;
  o.progressive = progressive;
  const std::vector<uint8_t> f = fixtures::EncodeJpeg(w, h, o, [&](int x, int y, int k) {
    return k == 0 ? id * 20 : k == 1 ? (x * 3 + y) & 0xFF : (y * 4) & 0xFF;
  });
  return std::string(f.begin(), f.end());
}

uint64_t Hash(const TBitmap& b) {
  uint64_t h = 1469598103934665603ull;
  const auto* p = reinterpret_cast<const unsigned char*>(b.Bits());
  const size_t n =
      static_cast<size_t>(b.Width()) * static_cast<size_t>(b.Height()) * sizeof(TPixel);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h ^ static_cast<uint64_t>(b.Width()) << 32 ^ static_cast<uint64_t>(b.Height());
}

class PreparationTest : public ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    SetScreenSizeOverride(160, 120);
    folder_ = dir_ + "/pics";
    fs::create_directories(folder_);
  }
  void TearDown() override {
    ShowTest::TearDown();
    TPicturePreparer::Enabled = true;
    SetScreenSizeOverride(1024, 768);
  }

  std::string Pic(int n, const char* ext) const {
    char name[32];
    std::snprintf(name, sizeof name, "/p%02d.%s", n, ext);
    return folder_ + name;
  }

  // Sizes below, at and above the screen, so fitting both shrinks and
  // stretches; BMP and baseline and progressive JPEG; two broken files.
  void MakeShowPictures() {
    for (int i = 1; i <= 12; ++i) {
      const int w = 40 + 37 * i, h = 30 + 21 * i;
      if (i % 3 == 0)
        fixtures::Put(Pic(i, "bmp"), Textured(w, h, i));
      else
        fixtures::Put(Pic(i, "jpg"), TexturedJpeg(w, h, i, i % 3 == 2));
    }
    MakePhotos(16);
    fixtures::Put(Pic(13, "jpg"), "no picture at all");
    std::string cut = TexturedJpeg(90, 70, 13, false);
    fixtures::Put(Pic(14, "bmp"), Textured(50, 40, 14).substr(0, 60));
    fixtures::Put(Pic(15, "jpg"), cut.substr(0, cut.size() / 2));  // a warning, not an error
  }

  // Photos of every other kind, written by their own tools, from number
  // `first` on: PNG, WebP, GIF, a TIFF stored on its side, HEIC.
  void MakePhotos(int first) {
    const char* makers[] = {
        "convert -size 90x60 gradient:red-blue -swirl 60 '%s.png'",
        "convert -size 70x50 plasma:fractal -seed 3 '%s.ppm' && cwebp -quiet '%s.ppm' -o '%s.webp'",
        "convert -size 80x40 gradient:green-yellow -colors 64 '%s.gif'",
        "convert -size 50x90 gradient:blue-white -orient RightTop '%s.tif'",
        ("convert -size 64x48 gradient:orange-purple '%s.png' && "
         "heif-enc -q 90 '%s.png' -o '%s.heic' && rm '%s.png'"),
    };
    for (const char* m : makers) {
      const std::string base = folder_ + "/p" + std::to_string(first++);
      std::string command = m;
      for (size_t at; (at = command.find("%s")) != std::string::npos;) command.replace(at, 2, base);
      ASSERT_TRUE(photo::Sh(command)) << command;
    }
  }

  void StartOn(const std::string& extra = "") {
    WriteIni("[Fotos]\nf0=" + folder_ +
             "\n[SoortOverloop]\nFileFilter=*.bmp;*.jpg;*.png;*.webp;*.gif;*.tif;*.heic\n" + extra);
    StartShow();
  }

  TPicturePreparer& Preparer() {
    TPicturePreparer* p = Form1->Preparer();
    EXPECT_NE(p, nullptr);
    return *p;
  }
  void Idle() {
    if (Form1->Preparer()) Form1->Preparer()->WaitIdle();
  }

  std::string folder_;
};

struct TRecord {
  std::vector<uint64_t> Frames;
  std::vector<std::pair<int, std::string>> Errors;
  int Taken = 0;
};

// Plays the seeded script; every frame of every transition is hashed.
TRecord PlayScript(bool prepared, std::function<void()> idle) {
  TRecord r;
  std::mt19937 script(2024);
  auto frame = [&] { r.Frames.push_back(Hash(Form1->Canvas().Bitmap())); };
  auto settle = [&] {
    for (int i = 0; i < 10000 && Form1->TransitionRunning; ++i) {
      Application->Guard([] { FotoOverloopForm->FotoOverloopTimerTimer(); });
      frame();
    }
    frame();
  };
  auto noted = [&](int step) {
    for (size_t i = 0; i < g_messages.size(); ++i) r.Errors.emplace_back(step, g_messages[i]);
    g_messages.clear();
  };
  const TTransitionKind kinds[] = {TTransitionKind::Random,      TTransitionKind::Sequential,
                                   TTransitionKind::None,        TTransitionKind::Crumbly,
                                   TTransitionKind::SlideShow,   TTransitionKind::Zooming,
                                   TTransitionKind::IrishCrosses};
  Form1->DoActivate();
  settle();
  // The show's own generator, seeded after the clock seeded it at creation.
  SetRandSeed(99);
  noted(0);
  for (int step = 1; step <= 260; ++step) {
    if (prepared) idle();
    const unsigned pick = script() % 20;
    uint16_t key = 0;
    Application->Guard([&] {
      if (pick < 7) {
        key = VK_RIGHT;
      } else if (pick < 9) {
        key = VK_LEFT;
      } else if (pick < 10) {
        key = VK_RETURN;
      } else if (pick < 14) {
        Form1->FotoBlijfTimerTimer();
      } else if (pick == 14) {
        Form1->pumSpiegelenClick(Form1->pumSpiegelen);
      } else if (pick == 15) {
        Form1->pumStretchToScreenClick(Form1->pumStretchToScreen);
      } else if (pick == 16) {
        Form1->pumFotonaamClick(Form1->pumFotonaam);
      } else if (pick == 17) {
        // Random order in force needs automatic cycling on.
        if (!Form1->pumAutomatisch->Checked()) Form1->pumAutomatischClick(Form1->pumAutomatisch);
        Form1->pumWillekeurigevolgordeClick(Form1->pumWillekeurigevolgorde);
      } else {
        const TTransitionKind k = kinds[script() % std::size(kinds)];
        if (TMenuItem* item = Form1->KindItem(k))
          Form1->pumOverloopEffectClick(item);
        else
          Form1->Cycle.State.TransitionChoice = k;
      }
    });
    if (key) Form1->DoKeyDown(key, 0);
    settle();
    noted(step);
  }
  if (Form1->Preparer()) r.Taken = Form1->Preparer()->Taken();
  return r;
}

TEST_F(PreparationTest, ShownPixelsAndErrorsAreTheSameWithAndWithoutPreparation) {
  MakeShowPictures();
  TPicturePreparer::Enabled = false;
  StartOn("Spiegelen=1\nFotoPassendMaken=1\nSoorten=alles\n");
  ASSERT_EQ(Form1->Preparer(), nullptr);
  const TRecord plain = PlayScript(false, [] {});
  FreeWindows();

  TPicturePreparer::Enabled = true;
  StartOn("Spiegelen=1\nFotoPassendMaken=1\nSoorten=alles\n");
  const TRecord prepared = PlayScript(true, [this] { Idle(); });

  ASSERT_EQ(prepared.Frames.size(), plain.Frames.size());
  for (size_t i = 0; i < plain.Frames.size(); ++i)
    ASSERT_EQ(prepared.Frames[i], plain.Frames[i]) << "frame " << i;
  EXPECT_EQ(prepared.Errors, plain.Errors);
  // The broken files were met, and in words of the load step.
  EXPECT_GE(plain.Errors.size(), 2u);
  // Most changes used a spare: the comparison is of the prepared road.
  EXPECT_GT(prepared.Taken, 100);
}

// A step back shows the very picture the show held before, kept by the
// preparer at its fitted size rather than decoded again.
TEST_F(PreparationTest, AStepBackShowsThePictureKeptWithoutDecodingItAgain) {
  for (int i = 1; i <= 4; ++i) fixtures::Put(Pic(i, "bmp"), Textured(300, 200, i));
  StartOn("FotoPassendMaken=1\n");
  Activate();
  Idle();
  Key(VK_RIGHT);
  Idle();
  const TBitmap* second = Form1->HoofdImage.Picture.Bitmap();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Width(), 160) << "held at its fitted size";
  const TPixel* bits = second->Bits();
  const TBitmap copy = *second;
  Key(VK_RIGHT);
  Idle();
  Key(VK_LEFT);
  const TBitmap* back = Form1->HoofdImage.Picture.Bitmap();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Bits(), bits);
  EXPECT_TRUE(std::equal(copy.Bits(), copy.Bits() + 160 * 107, back->Bits()));
}

TEST_F(PreparationTest, RandomOrderPreparesThePictureTheNextTickDraws) {
  for (int i = 1; i <= 30; ++i) fixtures::Put(Pic(i, "bmp"), Textured(20, 10, i));
  StartOn("Automatisch=1\nWillekeurigeVolgorde=1\nOverloop=random\n");
  Activate();
  for (int i = 0; i < 25; ++i) {
    Idle();
    const int before = Preparer().Taken();
    Form1->FotoBlijfTimerTimer();
    Settle();
    EXPECT_EQ(Preparer().Taken(), before + 1) << "tick " << i;
  }
}

// The opening transition has the machine to itself: a decode beside it held
// its first frame back. The pictures around the first are prepared once it
// has ended, in time for the first Right.
TEST_F(PreparationTest, ThePicturesAroundTheFirstArePreparedOnceItIsOnScreen) {
  for (int i = 1; i <= 3; ++i) fixtures::Put(Pic(i, "bmp"), Textured(20, 10, i));
  StartOn();
  Form1->DoActivate();
  ASSERT_TRUE(Form1->TransitionRunning);
  EXPECT_FALSE(Preparer().Wants());
  Settle();
  EXPECT_TRUE(Preparer().Wants());
  Idle();
  Key(VK_RIGHT);
  EXPECT_EQ(PictureId() / 20, 2);
  EXPECT_EQ(Preparer().Taken(), 1);
}

// Every kind is prepared, WebP, TIFF and HEIF too, whose size the load
// measures before decoding; what is taken is what a load would show.
TEST_F(PreparationTest, EveryPhotoKindIsPrepared) {
  fixtures::Put(Pic(1, "bmp"), Textured(20, 10, 1));
  MakePhotos(2);
  std::vector<uint64_t> shown[2];
  for (bool prepared : {false, true}) {
    TPicturePreparer::Enabled = prepared;
    StartOn();
    Activate();
    for (int step = 1; step <= 5; ++step) {
      Idle();
      Key(VK_RIGHT);
      shown[prepared].push_back(Hash(*Form1->HoofdImage.Picture.Bitmap()));
      if (prepared) {
        EXPECT_EQ(Preparer().Taken(), step) << "picture " << step + 1;
      }
    }
    EXPECT_TRUE(g_messages.empty());
    FreeWindows();
  }
  EXPECT_EQ(shown[true], shown[false]);
}

// What happens to the prepared next file before its turn, and what the
// change must then show (the id of the picture in HoofdImage).
struct TFault {
  const char* Name;
  std::function<void(const std::string& path)> Do;
  int Shown;  // id of the picture on screen after Right
};

TEST_F(PreparationTest, AChangedFileIsLoadedAfreshAndAGoneOneIsMissing) {
  auto writeOver = [](const std::string& p) {
    // Same size, new content and a modification time of its own.
    fixtures::Put(p, Textured(20, 10, 9));
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    utimensat(AT_FDCWD, p.c_str(), times, 0);
  };
  const std::vector<TFault> faults = {
      {"replaced by another file",
       [&](const std::string& p) {
         fixtures::Put(p + ".new", Textured(30, 10, 9));
         fs::rename(p + ".new", p);
       },
       9},
      {"rewritten in place", writeOver, 9},
      // Within the same second: only the nanoseconds tell the two apart.
      {"rewritten in place within one second",
       [](const std::string& p) {
         struct stat st {};
         ASSERT_EQ(stat(p.c_str(), &st), 0);
         fixtures::Put(p, Textured(20, 10, 9));
         struct timespec times[2] = {{0, UTIME_OMIT},
                                     {st.st_mtim.tv_sec, (st.st_mtim.tv_nsec + 1) % 1000000000}};
         ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
       },
       9},
      {"truncated", [](const std::string& p) { fs::resize_file(p, 60); }, 1},
      {"deleted", [](const std::string& p) { fs::remove(p); }, 1},
      {"turned into a FIFO",
       [](const std::string& p) {
         fs::remove(p);
         ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
       },
       1},
  };
  for (const TFault& f : faults) {
    SCOPED_TRACE(f.Name);
    g_messages.clear();
    for (int i = 1; i <= 3; ++i) fixtures::Put(Pic(i, "bmp"), Textured(20, 10, i));
    StartOn();
    Activate();
    Idle();
    f.Do(Pic(2, "bmp"));
    Key(VK_RIGHT);
    EXPECT_EQ(PictureId() / 20, f.Shown);
    EXPECT_EQ(Preparer().Taken(), 0);
    // Only the cut bitmap is a picture that cannot be read.
    EXPECT_EQ(g_messages.size(), std::string(f.Name) == "truncated" ? 1u : 0u);
    FreeWindows();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
}

TEST_F(PreparationTest, AnEmptiedFolderShowsThePlaceholderNotASpare) {
  for (int i = 1; i <= 3; ++i) fixtures::Put(Pic(i, "bmp"), Textured(20, 10, i));
  StartOn();
  Activate();
  Idle();
  for (int i = 1; i <= 3; ++i) fs::remove(Pic(i, "bmp"));
  Key(VK_RIGHT);  // pictures 2 and 3 are missing; then the list wraps and is read again, empty
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  EXPECT_EQ(Form1->Cycle.Count(), 0u);
  EXPECT_EQ(Preparer().Taken(), 0);
  EXPECT_TRUE(g_messages.empty());
  Idle();
}

TEST_F(PreparationTest, APictureAtThePixelCapGetsNoSpare) {
  const std::string small = TexturedJpeg(64, 64, 1, false);
  const std::string huge = Pic(1, "jpg");
  // 16384 x 16384 is exactly the cap: a header that loads, data cut short.
  std::string claimed = fixtures::ClaimingSize(small, 16384, 16384);
  fixtures::Put(huge, claimed);
  fixtures::ResetPeak();
  const long before = fixtures::StatusKb("VmHWM:");
  {
    TPicturePreparer preparer;
    preparer.Want(huge, "");
    preparer.WaitIdle();
    EXPECT_FALSE(preparer.Take(huge).has_value());
  }
  // Nothing of its gigabyte was allocated.
  EXPECT_LT(fixtures::StatusKb("VmHWM:") - before, 64 * 1024);

  // A kind whose header the preparer does not read is held to the limit by
  // the load: a WebP of 70 x 50 is no spare for a limit of 1000 pixels.
  MakePhotos(2);
  const std::string webp = folder_ + "/p3.webp";
  TPicturePreparer limited(1000);
  limited.Want(webp, "");
  limited.WaitIdle();
  EXPECT_FALSE(limited.Take(webp).has_value());
  TPicturePreparer roomy(4000);
  roomy.Want(webp, "");
  roomy.WaitIdle();
  EXPECT_TRUE(roomy.Take(webp).has_value());
}

TEST_F(PreparationTest, APreparationRacingWithTheEndOfTheShowLeavesNothingBehind) {
  for (int i = 1; i <= 4; ++i) fixtures::Put(Pic(i, "jpg"), TexturedJpeg(400 + i, 300, i, true));
  for (int round = 0; round < 8; ++round) {
    StartOn();
    Activate();
    if (round % 2) Key(VK_RIGHT);
    // Closed and freed while the worker decodes (or has just begun).
    Form1->Close();
    FreeWindows();
  }
  {
    TPicturePreparer preparer;
    preparer.Want(Pic(1, "jpg"), Pic(2, "jpg"));
  }
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(PreparationTest, TheFirstPictureIsGuessedFromTheSettingsBeforeTheWindowExists) {
  for (int i = 1; i <= 2; ++i) fixtures::Put(Pic(i, "bmp"), Textured(20, 10, i));
  fs::create_directories(dir_ + "/images");
  fixtures::Put(dir_ + "/images/b.jpg", TexturedJpeg(20, 10, 1, false));
  fixtures::Put(dir_ + "/images/A.bmp", Textured(20, 10, 1));
  const struct {
    const char* Name;
    std::string Ini;
    std::string First;
  } cases[] = {
      {"no settings file: the images folder", "", dir_ + "/images/A.bmp"},
      {"a folder", "[Fotos]\nf0=" + folder_ + "\n", Pic(1, "bmp")},
      {"a folder and a mask", "[Fotos]\nf0=" + folder_ + "/*2.bmp\n", Pic(2, "bmp")},
      {"hand-made entries", "[Fotos]\nf1=" + Pic(2, "bmp") + "\nf2=" + Pic(1, "bmp") + "\n",
       Pic(2, "bmp")},
      {"random order", "[Fotos]\nf0=" + folder_ + "\n[SoortOverloop]\nWillekeurigeVolgorde=1\n",
       ""},
      {"an empty folder", "[Fotos]\nf0=" + dir_ + "/images/*.gif\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove(ini_);
    if (!c.Ini.empty()) WriteIni(c.Ini);
    SetCommandLine(dir_ + "/korvani", {ini_});
    EXPECT_EQ(FirstPictureGuess(), c.First);
    // The window's own list agrees.
    if (c.First.empty()) continue;
    StartShow();
    EXPECT_EQ(Form1->Cycle.PathOf(1), c.First);
    FreeWindows();
  }
}

TEST_F(PreparationTest, TheLoadAtCreationTakesTheEarlyDecodeAndReportsAsAlways) {
  fixtures::Put(Pic(1, "jpg"), TexturedJpeg(300, 200, 1, true));
  fixtures::Put(Pic(2, "jpg"), "broken");
  // Fitted, the program knows the screen's size (160 x 120 here) before the
  // window exists, and the early decode is made at the size shown.
  const std::string fit = "[SoortOverloop]\nFotoPassendMaken=1\n";
  const struct {
    const char* Name;
    int First;
    std::string Settings;
    int32_t ScreenW, ScreenH;
    int Taken;
    size_t Errors;
  } cases[] = {
      {"a picture", 1, "", 0, 0, 1, 0},
      {"a broken file", 2, "", 0, 0, 0, 1},
      {"fitted, the screen unknown", 1, fit, 0, 0, 1, 0},
      {"fitted to the screen known", 1, fit, 160, 120, 1, 0},
      {"fitted smoothly to the screen known", 1, fit + "[Korvani]\nSmoothScaling=1\n", 160, 120, 1,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    g_messages.clear();
    // The plain run first: what creation shows and says without the early decode.
    WriteIni("[Fotos]\nf1=" + Pic(c.First, "jpg") + "\n" + c.Settings);
    TPicturePreparer::Enabled = false;
    StartShow();
    const std::vector<std::string> plainMessages = g_messages;
    const TBitmap* plainPicture = Form1->HoofdImage.Picture.Bitmap();
    const uint64_t plain = plainPicture ? Hash(*plainPicture) : 0;
    FreeWindows();
    g_messages.clear();

    TPicturePreparer::Enabled = true;
    SetCommandLine(dir_ + "/korvani", {ini_});
    TShowLoadOptions options;
    const std::string first = FirstPictureGuess(&options, c.ScreenW, c.ScreenH);
    EXPECT_EQ(options.FitWidth, c.ScreenW);
    EarlyPreparer() = std::make_unique<TPicturePreparer>();
    EarlyPreparer()->Want(first, "", options);
    EarlyPreparer()->WaitIdle();
    StartShow();
    EXPECT_EQ(EarlyPreparer(), nullptr);
    EXPECT_EQ(Preparer().Taken(), c.Taken);
    EXPECT_EQ(g_messages, plainMessages);
    EXPECT_EQ(g_messages.size(), c.Errors);
    const TBitmap* picture = Form1->HoofdImage.Picture.Bitmap();
    EXPECT_EQ(picture ? Hash(*picture) : 0, plain);
    FreeWindows();
  }
}

TEST_F(PreparationTest, ATakenPictureIsPreparedAgainOnlyWhenWantedAgain) {
  fixtures::Put(Pic(1, "jpg"), TexturedJpeg(300, 200, 1, true));
  TPicturePreparer preparer;
  preparer.Want(Pic(1, "jpg"), "");
  preparer.WaitIdle();
  ASSERT_TRUE(preparer.Take(Pic(1, "jpg")).has_value());
  // Other work wakes the worker (storage of a size no bitmap here has): the
  // picture on screen is not decoded a second time beside its transition.
  preparer.KeepStorage((size_t{1} << 20) + 3, 1);
  preparer.WaitIdle();
  EXPECT_FALSE(preparer.Take(Pic(1, "jpg")).has_value());
  preparer.Want(Pic(1, "jpg"), "");
  preparer.WaitIdle();
  EXPECT_TRUE(preparer.Take(Pic(1, "jpg")).has_value());
}

// What a preparation used goes back to the system once nothing is left to
// prepare, unless a cycling show holds it for its next change; ending the
// hold gives it back.
TEST_F(PreparationTest, TheDecodesStorageIsHeldOnlyWhileAsked) {
  fixtures::Put(Pic(1, "jpg"), TexturedJpeg(600, 400, 1, false));
  fixtures::Put(Pic(2, "jpg"), TexturedJpeg(600, 400, 2, false));
  // Smoothly: the reduced decode is larger than the picture kept.
  TShowLoadOptions fitted;
  fitted.FitWidth = 160;
  fitted.FitHeight = 120;
  fitted.Smooth = true;
  TPicturePreparer preparer;
  preparer.Want(Pic(1, "jpg"), "", fitted);
  preparer.WaitIdle();
  EXPECT_EQ(preparer.StoragePixels(), 0u);
  ASSERT_TRUE(preparer.Take(Pic(1, "jpg"), fitted).has_value());

  preparer.HoldStorage(true);
  preparer.Want(Pic(2, "jpg"), "", fitted);
  preparer.WaitIdle();
  EXPECT_GT(preparer.StoragePixels(), 160u * 107u);
  const std::optional<TBitmap> second = preparer.Take(Pic(2, "jpg"), fitted);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->Width(), 160);

  preparer.HoldStorage(false);
  preparer.WaitIdle();
  EXPECT_EQ(preparer.StoragePixels(), 0u);
}

// A spare is handed out only for the options it was made with: each option
// that changes how the picture is loaded, changed between preparing and
// taking, makes the show load the picture afresh.
TEST_F(PreparationTest, ASpareMadeWithOtherOptionsIsNotTaken) {
  fixtures::Put(Pic(1, "jpg"), TexturedJpeg(120, 80, 1, false));
  const TShowLoadOptions made;
  const struct {
    const char* what;
    TShowLoadOptions options;
  } kChanges[] = {
      {"background colour",
       [] {
         TShowLoadOptions o;
         o.Background = clRed;
         return o;
       }()},
      {"turn photos upright",
       [] {
         TShowLoadOptions o;
         o.FollowOrientation = false;
         return o;
       }()},
  };
  for (const auto& c : kChanges) {
    SCOPED_TRACE(c.what);
    TPicturePreparer preparer;
    preparer.Want(Pic(1, "jpg"), "", made);
    preparer.WaitIdle();
    EXPECT_FALSE(preparer.Take(Pic(1, "jpg"), c.options).has_value());
    preparer.Want(Pic(1, "jpg"), "", made);
    preparer.WaitIdle();
    EXPECT_TRUE(preparer.Take(Pic(1, "jpg"), made).has_value());
  }
}

}  // namespace
