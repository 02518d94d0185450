// The show window's settings batches: what ReadSettings makes of a missing,
// partial or odd settings file, which file it chooses, and what
// WriteSettings leaves in the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "platform/os/Runtime.h"
#include "settings/RunMode.h"
#include "show/ShowWindow.h"
#include "support_show.h"
#include "transition/TransitionWindow.h"

namespace {

// Splits on the line feed and drops one carriage return before it, so CRLF text compares with
// plain strings. Blank lines stay as empty entries, while a final line end adds none:
// "a\r\n\r\nb\r\n" gives "a", "", "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The empty test comes first because back() on an empty string is undefined.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

using SettingsTest = ShowTest;

TEST_F(SettingsTest, NoSettingsFileGivesTheShowDefaults) {
  MakePictures(dir_ + "/images", 2);
  StartShow();
  EXPECT_EQ(IniFileName, ini_);
  EXPECT_EQ(Form1->Caption(), "Korvani");
  EXPECT_EQ(Form1->Width(), 1024);
  EXPECT_EQ(Form1->Height(), 768);
  EXPECT_EQ(Form1->Cycle.State.CycleSeconds, 5);
  EXPECT_EQ(Form1->udnFotoBlijfTimer.Position(), 5);
  EXPECT_EQ(Form1->edtFotoBlijfTimer.Text(), "5");
  EXPECT_FALSE(Form1->pumAutomatisch->Checked());
  EXPECT_TRUE(Form1->pumAutomatisch->Enabled());
  // The interval follows the automatic item, not the cycle time alone: 5 seconds are held above,
  // but with the item unchecked the timer stays at 0 and disabled.
  EXPECT_EQ(Form1->FotoBlijfTimer.Interval(), 0u);
  EXPECT_FALSE(Form1->FotoBlijfTimer.Enabled());
  EXPECT_FALSE(Form1->pumWillekeurigevolgorde->Checked());
  // Random order can't be picked while the automatic item is unchecked; stepping by hand stays
  // possible.
  EXPECT_FALSE(Form1->pumWillekeurigevolgorde->Enabled());
  EXPECT_TRUE(Form1->pumVolgendefoto->Enabled());
  EXPECT_TRUE(Form1->pumVorigefoto->Enabled());
  EXPECT_FALSE(Form1->pumStretchToScreen->Checked());
  EXPECT_FALSE(Form1->pumSpiegelen->Checked());
  EXPECT_FALSE(Form1->pumFotonaam->Checked());
  EXPECT_EQ(Form1->Cycle.State.TransitionChoice, TTransitionKind::None);
  EXPECT_TRUE(Form1->pumOEFullscreen->Checked());
  // A missing Soorten key counts like ALLES and gives 32. A key that is there with an empty or
  // other value gives 24, as the rows of ValueForms show.
  EXPECT_EQ(Form1->Cycle.State.EffectCount, 32);
  EXPECT_EQ(Form1->Cycle.FileFilter, "*.bmp;*.jpg");
  EXPECT_EQ(Form1->WayOut, "");
  EXPECT_TRUE(Form1->ExitAllowed);
  EXPECT_EQ(Form1->BackgroundImageFile, "");
  EXPECT_EQ(Form1->BackgroundPosition, 0);
  EXPECT_EQ(Form1->BackgroundColor, 0u);
  EXPECT_EQ(Form1->PictureNumber, 1);
  EXPECT_EQ(Form1->Cycle.Count(), 2u);
  EXPECT_EQ(PictureId(), 1);
  EXPECT_TRUE(Form1->FirstActivation);
  EXPECT_EQ(Form1->Cycle.State.SequentialEffect, 0);
  EXPECT_TRUE(Form1->Cycle.State.ZoomAlternate);
  EXPECT_TRUE(Form1->Cycle.State.CrossAlternate);
  // Reading the cycle time is not the user changing it.
  EXPECT_FALSE(Form1->pnlFotoBlijftimer.Visible());
  EXPECT_TRUE(g_messages.empty());
}

// Outside screen saver mode the arguments, joined by blanks, name the settings file, and without
// arguments it is korvani.ini beside the program. In screen saver mode korvani.ini is used
// whatever else is passed.
TEST_F(SettingsTest, SettingsFileChoice) {
  struct Case {
    bool screenSaver;
    std::vector<std::string> args;
    std::string expected;  // relative to the program folder
  };
  const std::vector<Case> cases = {
      {false, {"/PLACE/my", "show.ini"}, "/my show.ini"},  // one path split at its blank
      {false, {"/PLACE/a.ini"}, "/a.ini"},
      {false, {}, "/korvani.ini"},
      {true, {"/S"}, "/korvani.ini"},
      {true, {"/s", "/PLACE/other.ini"}, "/korvani.ini"},  // never from the command line
  };
  for (const Case& c : cases) {
    // The mode and the command line must both be set before the form is created, because
    // IniFileName is checked straight after that with no further call.
    ScreenSaverMode = c.screenSaver;
    std::vector<std::string> args;
    for (std::string a : c.args) {
      // The test folder is known only at run time, so the table holds a marker of six characters
      // that is swapped here: "/PLACE/a.ini" becomes dir_ + "/a.ini".
      if (a.rfind("/PLACE", 0) == 0) a = dir_ + a.substr(6);
      args.push_back(a);
    }
    SetCommandLine(dir_ + (c.screenSaver ? "/korvani.SCR" : "/korvani.exe"), args);
    Application->CreateForm(Form1);
    EXPECT_EQ(IniFileName, dir_ + c.expected) << c.args.size();
    FreeWindows();
  }
}

// A word counts only as a whole and in any letter case. An empty, unknown, split or lengthened
// word falls back to None, so "zoomingx" is not taken for "zooming".
TEST_F(SettingsTest, TransitionWords) {
  struct Case {
    const char* word;
    TTransitionKind kind;
  };
  const std::vector<Case> cases = {
      {"random", TTransitionKind::Random},
      {"RANDOM", TTransitionKind::Random},
      {"fullscreen", TTransitionKind::None},
      {"crumble", TTransitionKind::Crumbly},
      {"DiaShow", TTransitionKind::SlideShow},
      {"ZOOMING", TTransitionKind::Zooming},
      {"Zooming", TTransitionKind::Zooming},
      {"irishcross", TTransitionKind::IrishCrosses},
      {"", TTransitionKind::None},
      {"wipe", TTransitionKind::None},
      {"zoo ming", TTransitionKind::None},
      {"zoomingx", TTransitionKind::None},
  };
  for (const Case& c : cases) {
    WriteIni(std::string("[SoortOverloop]\r\nOverloop=") + c.word + "\r\n");
    StartShow();
    EXPECT_EQ(Form1->Cycle.State.TransitionChoice, c.kind) << c.word;
    // Walks the whole table so that the chosen kind's item is ticked and the others are not. For
    // "wipe" the expected kind is None, so an item of any other kind must be clear. Kinds for
    // which KindItem gives null are passed over.
    for (const auto& info : kTransitionKinds) {
      if (TMenuItem* item = Form1->KindItem(info.Kind)) {
        EXPECT_EQ(item->Checked(), info.Kind == c.kind) << c.word << " / " << info.Word;
      }
    }
    FreeWindows();
  }
}

// The choice and the ticked item can differ: reading Sequential changes TransitionChoice but moves
// no tick, so the item from the earlier read stays checked.
TEST_F(SettingsTest, SequentialLeavesTheTickedItemAlone) {
  WriteIni("[SoortOverloop]\r\nOverloop=crumble\r\n");
  StartShow();
  EXPECT_TRUE(Form1->pumOECrumble->Checked());
  WriteIni("[SoortOverloop]\r\nOverloop=Sequential\r\n");
  // Read again into the same window, since a new one would not carry the tick left by "crumble".
  Form1->ReadSettings();
  EXPECT_EQ(Form1->Cycle.State.TransitionChoice, TTransitionKind::Sequential);
  EXPECT_TRUE(Form1->pumOECrumble->Checked());
  EXPECT_FALSE(Form1->pumOEFullscreen->Checked());
}

// Each row changes one key, and the other columns must keep their defaults of 5, false and 32.
// Numbers may be decimal or hex, so 0x0A and $0A both give 10, and leading blanks are skipped.
// Text that is no number, a bare "0x" included, gives the default, whereas a plain 0 is a real
// value and stays 0.
TEST_F(SettingsTest, ValueForms) {
  struct Case {
    const char* lines;
    int cycle;
    bool automatic;
    uint16_t effectCount;
  };
  const std::vector<Case> cases = {
      {"[Timers]\r\nFotoBlijfTimer=0x0A\r\n", 10, false, 32},
      {"[Timers]\r\nFotoBlijfTimer=$0A\r\n", 10, false, 32},
      {"[Timers]\r\nFotoBlijfTimer=  7\r\n", 7, false, 32},
      {"[Timers]\r\nFotoBlijfTimer=0x\r\n", 5, false, 32},
      {"[Timers]\r\nFotoBlijfTimer=ten\r\n", 5, false, 32},
      {"[Timers]\r\nFotoBlijfTimer=\r\n", 5, false, 32},
      {"[Timers]\r\nFotoBlijfTimer=0\r\n", 0, false, 32},
      // Beyond what the up-down holds: kept within 0 to 99.
      {"[Timers]\r\nFotoBlijfTimer=250\r\n", 99, false, 32},
      {"[Timers]\r\nFotoBlijfTimer=-3\r\n", 0, false, 32},
      {"[SoortOverloop]\r\nAutomatisch=2\r\n", 5, true, 32},
      {"[SoortOverloop]\r\nAutomatisch=yes\r\n", 5, false, 32},
      {"[SoortOverloop]\r\nAutomatisch=1\r\n", 5, true, 32},
      {"[SoortOverloop]\r\nSoorten=ALLES\r\n", 5, false, 32},
      {"[SoortOverloop]\r\nSoorten=\r\n", 5, false, 24},
      {"[SoortOverloop]\r\nSoorten=some\r\n", 5, false, 24},
  };
  for (const Case& c : cases) {
    WriteIni(c.lines);
    StartShow();
    EXPECT_EQ(Form1->Cycle.State.CycleSeconds, c.cycle) << c.lines;
    EXPECT_EQ(Form1->udnFotoBlijfTimer.Position(), c.cycle) << c.lines;
    EXPECT_EQ(Form1->pumAutomatisch->Checked(), c.automatic) << c.lines;
    // A cycle time of 0 leaves nothing to time, so the automatic item is disabled for the rows
    // with 0 and -3.
    EXPECT_EQ(Form1->pumAutomatisch->Enabled(), c.cycle > 0) << c.lines;
    // Seconds become milliseconds only when automatic is on: Automatisch=2 with the default 5
    // gives 5000, while FotoBlijfTimer=7 alone gives 0.
    EXPECT_EQ(Form1->FotoBlijfTimer.Interval(),
              c.automatic ? static_cast<uint32_t>(c.cycle) * 1000u : 0u)
        << c.lines;
    EXPECT_EQ(Form1->Cycle.State.EffectCount, c.effectCount) << c.lines;
    FreeWindows();
  }
}

TEST_F(SettingsTest, CheckItemsAndTheirSideEffects) {
  WriteIni(
      "[SoortOverloop]\r\nAutomatisch=1\r\nWillekeurigeVolgorde=1\r\nSpiegelen=1\r\n"
      "FotoPassendMaken=1\r\nFotonaamTonen=1\r\n[Timers]\r\nFotoBlijfTimer=8\r\n");
  MakePictures(dir_ + "/images", 4);
  StartShow();
  EXPECT_TRUE(Form1->pumAutomatisch->Checked());
  EXPECT_EQ(Form1->FotoBlijfTimer.Interval(), 8000u);
  EXPECT_TRUE(Form1->pumWillekeurigevolgorde->Checked());
  EXPECT_TRUE(Form1->pumWillekeurigevolgorde->Enabled());
  // With automatic and random order both on, the two items for stepping by hand are disabled.
  EXPECT_FALSE(Form1->pumVolgendefoto->Enabled());
  EXPECT_FALSE(Form1->pumVorigefoto->Enabled());
  EXPECT_TRUE(Form1->pumSpiegelen->Checked());
  EXPECT_TRUE(Form1->pumStretchToScreen->Checked());
  EXPECT_TRUE(Form1->pumFotonaam->Checked());
  EXPECT_TRUE(Form1->FileNameChecked());
  // Random order checked: the first picture is drawn from the list.
  EXPECT_GE(Form1->PictureNumber, 1);
  EXPECT_LE(Form1->PictureNumber, 4);
  // The number drawn is not known beforehand, so the picture is checked against it instead of
  // against a fixed id.
  EXPECT_EQ(PictureId(), Form1->PictureNumber);
}

// The random setting is honoured without automatic, although its menu item is then disabled.
TEST_F(SettingsTest, RandomOrderAloneStillDrawsTheFirstPicture) {
  WriteIni("[SoortOverloop]\r\nWillekeurigeVolgorde=1\r\n");
  MakePictures(dir_ + "/images", 40);
  // Whichever seed the clock gives, the start is a number of the list; over
  // several starts not always the first one.
  bool notFirst = false;
  // Stops at the first start that is not picture 1. If the draws are even and independent, eight
  // starts in a row at 1 out of 40 have a chance of 1 in 40^8, about 6.5 million million.
  for (int i = 0; i < 8 && !notFirst; ++i) {
    StartShow();
    EXPECT_FALSE(Form1->pumWillekeurigevolgorde->Enabled());
    EXPECT_GE(Form1->PictureNumber, 1);
    EXPECT_LE(Form1->PictureNumber, 40);
    notFirst = Form1->PictureNumber != 1;
    FreeWindows();
  }
  EXPECT_TRUE(notFirst);
}

// An image that can't be found leaves the file name empty, yet position and colour are still read,
// so they are expected alike in every row.
TEST_F(SettingsTest, BackgroundSettings) {
  WritePictureFile(dir_ + "/bg.bmp", 9);
  WritePictureFile(dir_ + "/elsewhere.bmp", 9);
  struct Case {
    std::string image;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"bg.bmp", dir_ + "/bg.bmp"},  // a bare name is looked up beside the program
      {"missing.bmp", ""},          {dir_ + "/elsewhere.bmp", dir_ + "/elsewhere.bmp"},
      {dir_ + "/gone.bmp", ""},     {"", ""},
  };
  for (const Case& c : cases) {
    WriteIni("[Background]\r\nImage=" + c.image + "\r\nImagePosition=-1\r\nColor=16777215\r\n");
    StartShow();
    EXPECT_EQ(Form1->BackgroundImageFile, c.expected) << c.image;
    EXPECT_EQ(Form1->BackgroundPosition, -1);
    // 16777215 in the file is 0xFFFFFF.
    EXPECT_EQ(Form1->BackgroundColor, 0xFFFFFFu);
    FreeWindows();
  }
}

TEST_F(SettingsTest, ExitAllowedOnlyWithoutAPasswordInScreenSaverMode) {
  struct Case {
    bool screenSaver;
    const char* wayOut;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {false, "secret", true}, {false, "", true}, {true, "", true}, {true, "secret", false}};
  for (const Case& c : cases) {
    const std::string text = std::string("[Configuration]\r\nWayOut=") + c.wayOut + "\r\n";
    // Screen saver mode reads korvani.ini beside the program, as SettingsFileChoice shows, so the
    // password has to be put there to be seen.
    WriteTextFile(c.screenSaver ? dir_ + "/korvani.ini" : ini_, text);
    StartShow(c.screenSaver);
    // The password is read in both modes; only its effect on ExitAllowed depends on the mode.
    EXPECT_EQ(Form1->WayOut, c.wayOut);
    EXPECT_EQ(Form1->ExitAllowed, c.allowed) << c.screenSaver << " " << c.wayOut;
    FreeWindows();
  }
}

// A settings file over the size cap reads as empty; the user hears of it
// once, when the show is on screen (no box while the window is being made),
// however often the file is read again.
TEST_F(SettingsTest, AFileOverTheSizeCapIsReportedOnceWhenTheShowIsOnScreen) {
  MakePictures(dir_ + "/images", 2);
  WriteIni("[Timers]\r\nFotoBlijfTimer=7\r\n");
  // truncate lengthens the file with zero bytes to 16777217, one more than 16 MiB. The valid timer
  // line stays at its start, so a cycle time of 5 instead of 7 below shows that nothing of the
  // file was used.
  ASSERT_EQ(::truncate(ini_.c_str(), (off_t{16} << 20) + 1), 0);
  StartShow();
  EXPECT_EQ(Form1->Cycle.State.CycleSeconds, 5);
  EXPECT_TRUE(g_messages.empty());
  Activate();
  EXPECT_EQ(g_messages, std::vector<std::string>{"Unable to read " + ini_ +
                                                 ": the file is larger than 16 MiB"});
  Form1->ReadSettings();  // as after the preferences dialog
  // Neither the second read nor the second activation may add a message, hence still one.
  Form1->DoActivate();
  EXPECT_EQ(g_messages.size(), 1u);
}

// The cycle time, automatic and the transition are set in Cycle.State, the mirror and file name
// settings on their menu items, and WriteSettings gathers both.
TEST_F(SettingsTest, WriteSettingsWritesItsSevenKeysInOrder) {
  StartShow();
  Form1->Cycle.State.CycleSeconds = 12;
  Form1->Cycle.State.Automatic = true;
  Form1->pumSpiegelen->SetChecked(true);
  Form1->pumFotonaam->SetChecked(true);
  Form1->Cycle.State.TransitionChoice = TTransitionKind::IrishCrosses;
  Form1->WriteSettings();
  // The whole file is compared, so an extra key, a missing one or another order fails. Unchecked
  // items are written as 0 and not left out.
  EXPECT_EQ(
      Lines(ReadTextFile(ini_)),
      (std::vector<std::string>{"[Timers]", "FotoBlijfTimer=12", "[SoortOverloop]", "Automatisch=1",
                                "Spiegelen=1", "WillekeurigeVolgorde=0", "FotoPassendMaken=0",
                                "FotonaamTonen=1", "Overloop=irishcross"}));
}

// Only presence is checked here, not order. Overloop is among the keys WriteSettings writes, and
// it stays "sequential" because that was the choice just read.
TEST_F(SettingsTest, WriteSettingsKeepsEverythingElse) {
  const std::string before =
      "[Configuration]\r\nWayOut=plain\r\nActiveTabsheet=2\r\n[SoortOverloop]\r\nFileFilter=*."
      "bmp\r\n"
      "Overloop=sequential\r\nSoorten=other\r\n[Fotos]\r\nf1=/x/"
      "y.bmp\r\n[Background]\r\nColor=255\r\n";
  WriteIni(before);
  StartShow();
  Form1->WriteSettings();
  const std::vector<std::string> after = Lines(ReadTextFile(ini_));
  for (const char* kept : {"WayOut=plain", "ActiveTabsheet=2", "FileFilter=*.bmp", "Soorten=other",
                           "f1=/x/y.bmp", "Color=255", "Overloop=sequential"})
    EXPECT_NE(std::find(after.begin(), after.end(), kept), after.end()) << kept;
  // The file had no Timers section, so the default cycle time has to be added to it.
  EXPECT_NE(std::find(after.begin(), after.end(), "FotoBlijfTimer=5"), after.end());
}

// Runs over the table itself, so a kind added there is covered too. Each pass rewrites the same
// file, and the word must match the table's spelling exactly, although reading ignores letter
// case.
TEST_F(SettingsTest, WordsWrittenForEveryKind) {
  StartShow();
  for (const auto& info : kTransitionKinds) {
    Form1->Cycle.State.TransitionChoice = info.Kind;
    Form1->WriteSettings();
    const std::vector<std::string> after = Lines(ReadTextFile(ini_));
    EXPECT_NE(std::find(after.begin(), after.end(), "Overloop=" + std::string(info.Word)),
              after.end());
    // And read back to the same kind.
    Form1->ReadSettings();
    EXPECT_EQ(Form1->Cycle.State.TransitionChoice, info.Kind) << info.Word;
  }
}

}  // namespace
