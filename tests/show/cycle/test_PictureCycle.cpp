// The picture cycle without any window: the settings file a show uses, the
// numbered list, the order of the steps, the show state, and when the random
// step has to list a folder again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/IniFile.h"
#include "platform/os/Runtime.h"
#include "platform/os/StringList.h"
#include "settings/RunMode.h"
#include "show/PictureCycle.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

class PictureCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("korvani-cycle-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ + "/pics");
    cycle_.IniFileName = dir_ + "/show.ini";
    cycle_.DefaultFolder = dir_ + "/images";
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Ini(const std::string& text) { fixtures::Put(cycle_.IniFileName, text); }
  void File(const std::string& relative) { fixtures::Put(dir_ + "/" + relative, "x"); }
  // Steps the random branch of the automatic step takes on its list.
  bool RandomStepReads() {
    if (!cycle_.ListMayHaveChanged()) return false;
    cycle_.ReadList();
    return true;
  }

  std::string dir_;
  TPictureCycle cycle_;
};

TEST(NumberedListTest, HandMadeEntriesKeepTheirKeysAndOrder) {
  TStringList lines;
  for (const char* line : {"f2=/b.jpg", "F1=/a.jpg", "f4=/d.jpg", "photo=/x.jpg", "f05=/e.jpg"})
    lines.Add(line);
  TPictureList list;
  list.SetHandMade(lines);
  EXPECT_EQ(list.Count(), 5u);  // every line counts, as the show's numbers run to the count
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"f2=/b.jpg", "F1=/a.jpg", "f4=/d.jpg",
                                                    "photo=/x.jpg", "f05=/e.jpg"}));
  const struct {
    uint64_t number;
    const char* path;
  } cases[] = {{1, "/a.jpg"}, {2, "/b.jpg"}, {3, ""}, {4, "/d.jpg"}, {5, ""}, {0, ""}, {6, ""}};
  for (const auto& c : cases) EXPECT_EQ(list.PathOf(c.number), c.path) << c.number;
}

TEST_F(PictureCycleTest, TheListComesFromTheSettingsFile) {
  File("pics/b.JPG");
  File("pics/a.jpg");
  File("pics/notes.txt");
  fs::create_directories(dir_ + "/images");
  File("images/only.bmp");
  const std::string pics = dir_ + "/pics/";
  const struct {
    const char* name;
    std::string ini;
    std::vector<std::string> lines;
  } cases[] = {
      {"a folder",
       "[Fotos]\r\nf0=" + pics + "\r\n",
       {"f1=" + pics + "a.jpg", "f2=" + pics + "b.JPG"}},
      {"a folder wins over entries",
       "[Fotos]\r\nf1=/x.bmp\r\nf0=" + pics + "\r\n",
       {"f1=" + pics + "a.jpg", "f2=" + pics + "b.JPG"}},
      {"entries alone", "[Fotos]\r\nf1=/x.bmp\r\nf3=/z.bmp\r\n", {"f1=/x.bmp", "f3=/z.bmp"}},
      {"no section: the default folder", "", {"f1=" + dir_ + "/images/only.bmp"}},
      {"the file's mask", "[Fotos]\r\nf0=" + pics + "*.txt\r\n", {"f1=" + pics + "notes.txt"}},
  };
  for (const auto& c : cases) {
    Ini(c.ini);
    cycle_.ReadList();
    EXPECT_EQ(cycle_.Pictures().Lines(), c.lines) << c.name;
    EXPECT_EQ(cycle_.Count(), c.lines.size()) << c.name;
  }
}

TEST_F(PictureCycleTest, TheStepsOfTheOrder) {
  for (int i = 1; i <= 5; ++i) File("pics/p" + std::to_string(i) + ".jpg");
  Ini("[Fotos]\r\nf0=" + dir_ + "/pics\r\n");
  cycle_.ReadList();
  ASSERT_EQ(cycle_.Count(), 5u);

  const struct {
    uint32_t from;
    uint32_t next;
    bool wraps;
    uint32_t previous;
  } steps[] = {{1, 2, false, 5}, {4, 5, false, 3}, {5, 1, true, 4}, {9, 1, true, 8}};
  for (const auto& s : steps) {
    const TPictureCycle::TStep next = cycle_.Next(s.from);
    EXPECT_EQ(next.Number, s.next) << s.from;
    EXPECT_EQ(next.ReadList, s.wraps) << s.from;
    EXPECT_EQ(cycle_.Previous(s.from), s.previous) << s.from;
  }
  EXPECT_EQ(cycle_.BeforeFirst(), 5u);

  const struct {
    const char* typed;
    uint32_t number;
    bool readList;
  } typed[] = {{"3", 3, false},           {"0", 1, true},           {"-7", 1, true},
               {"99", 5, false},          {"x", 4, false},          {"", 4, false},
               {"99999999999", 5, false}, {"-99999999999", 1, true}};
  for (const auto& t : typed) {
    const TPictureCycle::TStep step = cycle_.GoTo(t.typed, 4);
    EXPECT_EQ(step.Number, t.number) << t.typed;
    EXPECT_EQ(step.ReadList, t.readList) << t.typed;
  }

  // The neighbours: the next in order, or the random step's coming draw.
  const std::string p = dir_ + "/pics/p";
  EXPECT_EQ(cycle_.Neighbours(5), std::make_pair(p + "1.jpg", p + "4.jpg"));
  EXPECT_EQ(cycle_.Neighbours(1), std::make_pair(p + "2.jpg", p + "5.jpg"));
  cycle_.State.Automatic = cycle_.State.RandomOrder = true;
  SetRandSeed(7);
  const std::string coming = cycle_.Neighbours(2).first;
  EXPECT_EQ(coming, cycle_.PathOf(cycle_.RandomNumber()));

  // An empty list: previous stays on 1, the random draw gives 1, nothing to prepare.
  Ini("[Fotos]\r\nf0=" + dir_ + "/pics/*.none\r\n");
  cycle_.ReadList();
  EXPECT_EQ(cycle_.Previous(1), 1u);
  EXPECT_EQ(cycle_.RandomNumber(), 1u);
  EXPECT_EQ(cycle_.Neighbours(1), std::make_pair(std::string(), std::string()));
}

TEST(ShowStateTest, RandomOrderAndTheIntervalFollowAutomatic) {
  const struct {
    int32_t seconds;
    bool automatic, random;
    bool inForce, enabled;
    uint32_t interval;
  } cases[] = {{5, false, true, false, true, 0},
               {5, true, true, true, true, 5000},
               {0, true, false, false, false, 0},
               {99, true, false, false, true, 99000},
               {1, false, false, false, true, 0}};
  for (const auto& c : cases) {
    const TShowState state{c.seconds, c.automatic, c.random};
    EXPECT_EQ(state.RandomInForce(), c.inForce) << c.seconds << c.automatic << c.random;
    EXPECT_EQ(state.AutomaticEnabled(), c.enabled) << c.seconds;
    EXPECT_EQ(state.CycleInterval(), c.interval) << c.seconds << c.automatic;
  }
}

TEST_F(PictureCycleTest, TheRandomStepListsAgainOnlyAfterAChange) {
  File("pics/a.jpg");
  File("pics/b.jpg");
  Ini("[Fotos]\r\nf0=" + dir_ + "/pics\r\n");
  cycle_.ReadList();
  EXPECT_FALSE(RandomStepReads());
  EXPECT_FALSE(RandomStepReads());

  File("pics/c.jpg");  // a new file is found at the next step
  EXPECT_TRUE(RandomStepReads());
  EXPECT_EQ(cycle_.Count(), 3u);
  EXPECT_FALSE(RandomStepReads());

  fs::remove(dir_ + "/pics/a.jpg");  // and a vanished one
  EXPECT_TRUE(RandomStepReads());
  EXPECT_EQ(cycle_.PathOf(1), dir_ + "/pics/b.jpg");

  File("pics/.partial");  // hidden names are never listed
  EXPECT_FALSE(RandomStepReads());

  // A new settings file names another folder.
  File("other.jpg");
  Ini("[Fotos]\r\nf0=" + dir_ + "\r\n");
  EXPECT_TRUE(RandomStepReads());
  EXPECT_EQ(cycle_.Pictures().Lines(), (std::vector<std::string>{"f1=" + dir_ + "/other.jpg"}));
  EXPECT_FALSE(RandomStepReads());

  // A hand-made list has no folder to watch; a missing folder is looked for
  // at every step.
  Ini("[Fotos]\r\nf1=" + dir_ + "/other.jpg\r\n");
  EXPECT_TRUE(RandomStepReads());
  EXPECT_FALSE(RandomStepReads());
  Ini("[Fotos]\r\nf0=" + dir_ + "/not yet\r\n");
  EXPECT_TRUE(RandomStepReads());
  EXPECT_TRUE(RandomStepReads());
}

// A cycle that does not watch its folder (the first picture's guess) lists
// it alike, and, knowing of no change, at every step again.
TEST_F(PictureCycleTest, AnUnwatchedFolderIsListedAgainAtEveryStep) {
  File("pics/b.jpg");
  File("pics/a.jpg");
  Ini("[Fotos]\r\nf0=" + dir_ + "/pics\r\n");
  cycle_.WatchFolders = false;
  cycle_.ReadList();
  EXPECT_EQ(cycle_.PathOf(1), dir_ + "/pics/a.jpg");
  EXPECT_EQ(cycle_.Count(), 2u);
  EXPECT_TRUE(RandomStepReads());
  EXPECT_TRUE(RandomStepReads());
}

TEST_F(PictureCycleTest, ATreeIsListedAgainUntilAWalkSinceTheChangeIsTaken) {
  fs::create_directories(dir_ + "/pics/2025/june");
  File("pics/2025/june/a.jpg");
  Ini("[Fotos]\r\nf0=" + dir_ + "/pics\r\n[Korvani]\r\nIncludeSubfolders=1\r\n");
  cycle_.IncludeSubfolders = true;
  cycle_.ReadList();  // the first walk starts; the folder's own files stand in
  EXPECT_TRUE(cycle_.TreePending());
  cycle_.Trees.Wait();
  cycle_.ReadList();
  ASSERT_EQ(cycle_.Count(), 1u);
  EXPECT_FALSE(RandomStepReads());

  File("pics/2025/june/b.jpg");  // deep in the tree
  // Each step that reads waits for its walk here, as a slow cycle would.
  int reads = 0;
  while (RandomStepReads() && reads < 10) {
    ++reads;
    cycle_.Trees.Wait();
  }
  EXPECT_LE(reads, 3);
  EXPECT_EQ(cycle_.Count(), 2u);
  EXPECT_FALSE(RandomStepReads());
}

TEST_F(PictureCycleTest, TheSettingsFileOfAShow) {
  const std::string program = dir_ + "/korvani";
  const struct {
    const char* name;
    std::string program;
    bool screenSaver, hosted;
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {"arguments joined with blanks",
       program,
       false,
       false,
       {dir_ + "/My", "Show.ini"},
       dir_ + "/My Show.ini"},
      {"no argument: beside the program", program, false, false, {}, dir_ + "/korvani.ini"},
      {"a screen saver ignores its arguments",
       program + ".SCR",
       true,
       false,
       {"/s"},
       dir_ + "/korvani.ini"},
      {"hosted: the user's own", program, false, true, {"--root"}, UserIniFileName()},
      // The package's link in the system's program folder.
      {"an installed screen saver: the user's own",
       "/usr/bin/korvani.SCR",
       true,
       false,
       {"/s"},
       UserIniFileName()},
  };
  for (const auto& c : cases) {
    SetCommandLine(c.program, c.args);
    ScreenSaverMode = c.screenSaver;
    HostedMode = c.hosted;
    EXPECT_EQ(ChooseShowIniFileName(), c.expected) << c.name;
  }
  ScreenSaverMode = HostedMode = false;
}

// The user's own settings file naming no pictures, as a first start from a
// terminal leaves it: the pictures folder when a picture lies below it, else
// the installed samples, and every kind in the whole tree.
TEST_F(PictureCycleTest, TheUsersOwnFileWithoutPicturesTakesThePicturesOrTheSamples) {
  const std::string home = dir_ + "/home";
  const std::string samples = dir_ + "/usr/share/korvani/images";
  fs::create_directories(home + "/.config/korvani");
  fs::create_directories(home + "/Pictures/2024/june");
  fs::create_directories(samples);
  fs::create_directories(dir_ + "/usr/bin");
  fixtures::Put(samples + "/sample.jpg", "x");
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  SetCommandLine(dir_ + "/usr/bin/korvani", {});
  cycle_.IniFileName = UserIniFileName();
  const std::string written = "[SoortOverloop]\r\nAutomatisch=0\r\nWillekeurigeVolgorde=0\r\n";
  const struct {
    const char* name;
    const char* picture;  // made below home, or nothing
    std::string userDirs;
    std::string ini;
    std::string expected;
  } cases[] = {
      {"no picture yet: the samples", nullptr, "", written, samples + "/sample.jpg"},
      {"a photo deep in the pictures folder", "Pictures/2024/june/a.png", "", written,
       home + "/Pictures/2024/june/a.png"},
      {"the folder user-dirs names", "Photos/b.heic", "XDG_PICTURES_DIR=\"$HOME/Photos\"\n",
       written, home + "/Photos/b.heic"},
      {"the file's own mask still counts", "Pictures/2024/june/a.png", "",
       written + "FileFilter=*.jpg\r\n", ""},
      {"a folder named in the file wins", "Pictures/2024/june/a.png", "",
       written + "[Fotos]\r\nf0=" + samples + "\r\n", samples + "/sample.jpg"},
  };
  for (const auto& c : cases) {
    fs::remove_all(home + "/Pictures/2024/june");
    fs::remove_all(home + "/Photos");
    fs::create_directories(home + "/Pictures/2024/june");
    if (c.picture) {
      fs::create_directories(fs::path(home + "/" + c.picture).parent_path());
      fixtures::Put(home + "/" + c.picture, "x");
    }
    fixtures::Put(home + "/.config/user-dirs.dirs", c.userDirs);
    Ini(c.ini);
    const TIniFile ini(cycle_.IniFileName);
    cycle_.ReadSource(ini);
    cycle_.ReadList();
    cycle_.Trees.Wait();
    cycle_.ReadList();
    EXPECT_EQ(cycle_.PathOf(1), c.expected) << c.name;
  }
  // Any other file keeps "images" beside the program.
  cycle_.IniFileName = dir_ + "/other.ini";
  Ini(written);
  const TIniFile ini(cycle_.IniFileName);
  cycle_.ReadSource(ini);
  EXPECT_EQ(cycle_.DefaultFolder, dir_ + "/usr/bin/images");
  EXPECT_EQ(cycle_.FileFilter, "*.bmp;*.jpg");
  EXPECT_FALSE(cycle_.IncludeSubfolders);
}

}  // namespace
