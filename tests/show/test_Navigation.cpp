// Navigation and cycling: stepping and wrapping with the list rebuilt, the
// random step, the effect number each transition kind passes, changes
// dropped while a transition plays, and the go-to jump.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/Runtime.h"
#include "show/GoToDialog.h"
#include "show/ShowWindow.h"
#include "support_show.h"
#include "transition/TransitionWindow.h"

namespace {

namespace fs = std::filesystem;
using NavigationTest = ShowTest;

// Two digits with a leading zero keep the names in number order when sorted as text: p09.bmp comes
// before p10.bmp, where p9.bmp would come after it. The tests can then expect the picture made
// with id n to be number n.
std::string PictureName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "p%02d.bmp", i);
  return name;
}

// Three files give the numbers 1, 2, 3 and then 1 again. The folder is listed again only on the
// step that wraps, so the count goes from 3 to 4 there and not when the fourth file appears.
TEST_F(NavigationTest, NextWrapsToOneAndListsTheFolderAgain) {
  MakePictures(dir_ + "/images", 3);
  WriteIni("[SoortOverloop]\r\nAutomatisch=1\r\n");
  StartShow();
  Activate();
  std::vector<uint32_t> numbers{Form1->PictureNumber};
  for (int i = 0; i < 2; ++i) {
    Form1->FotoBlijfTimerTimer();
    // The transition has to be over before the next tick, since a change asked for while one plays
    // is dropped.
    Settle();
    numbers.push_back(Form1->PictureNumber);
  }
  // A file added mid-round waits for the wrap.
  WritePictureFile(dir_ + "/images/" + PictureName(4), 4);
  EXPECT_EQ(Form1->Cycle.Count(), 3u);
  Form1->FotoBlijfTimerTimer();
  Settle();
  numbers.push_back(Form1->PictureNumber);
  EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 3, 1}));
  EXPECT_EQ(Form1->Cycle.Count(), 4u);
  EXPECT_EQ(PictureId(), 1);
}

// Going back from 1 uses the count already held. The sixth file is on disk by then, yet the step
// lands on 5 and the count stays 5.
TEST_F(NavigationTest, PreviousFromOneGoesToTheLastWithoutRebuilding) {
  MakePictures(dir_ + "/images", 5);
  StartShow();
  Activate();
  WritePictureFile(dir_ + "/images/" + PictureName(6), 6);
  Key(VK_LEFT);
  EXPECT_EQ(Form1->PictureNumber, 5);
  EXPECT_EQ(Form1->Cycle.Count(), 5u);
  EXPECT_EQ(PictureId(), 5);
  Key(VK_LEFT);
  EXPECT_EQ(Form1->PictureNumber, 4);
}

// No pictures are made, so the count is 0. Stepping back from 1 to the last picture would give
// number 0; the number has to stay at 1 instead.
TEST_F(NavigationTest, PreviousOnAnEmptyListStaysAtOne) {
  StartShow();
  Activate();
  Key(VK_LEFT);
  EXPECT_EQ(Form1->PictureNumber, 1);
}

// The folder grows from 3 to 10 files before the tick. The step draws from the 3 it knew and then
// lists all 10, so the number lies in 1 to 3 while the count becomes 10.
TEST_F(NavigationTest, RandomStepDrawsFromTheOldCountBeforeTheRebuild) {
  MakePictures(dir_ + "/images", 3);
  WriteIni("[SoortOverloop]\r\nAutomatisch=1\r\nWillekeurigeVolgorde=1\r\n");
  StartShow();
  Activate();
  for (int i = 4; i <= 10; ++i)
    WritePictureFile(dir_ + "/images/" + PictureName(i), static_cast<uint8_t>(i));
  // A seed under which a draw from 3 and a draw from 10 differ.
  uint32_t seed = 1;
  // Under a seed where both draws agree, the test would pass whichever count the step used. The
  // loop stops at the first seed that tells them apart.
  for (; seed < 1000; ++seed) {
    SetRandSeed(seed);
    const int fromOld = Random(3);
    SetRandSeed(seed);
    if (Random(10) != fromOld) break;
  }
  SetRandSeed(seed);
  const int expected = Random(3) + 1;
  // Working out the expected number used up one draw. Seeding again puts the generator back, so
  // the step's own draw is the same one.
  SetRandSeed(seed);
  Form1->FotoBlijfTimer.Tick();
  Settle();
  EXPECT_EQ(Form1->PictureNumber, expected);
  EXPECT_EQ(Form1->Cycle.Count(), 10u);
  EXPECT_EQ(PictureId(), expected);
}

TEST_F(NavigationTest, RandomOrderNeedsAutomaticCycling) {
  MakePictures(dir_ + "/images", 4);
  WriteIni("[SoortOverloop]\r\nWillekeurigeVolgorde=1\r\n");
  StartShow();
  // Pins the starting number, so that the step checked below must lead to 2 if it goes in order
  // and does not depend on where the show began.
  Form1->PictureNumber = 1;
  Activate();
  // Checked but greyed: the step goes in order and Next/Previous stay usable.
  EXPECT_TRUE(Form1->pumWillekeurigevolgorde->Checked());
  EXPECT_FALSE(Form1->pumWillekeurigevolgorde->Enabled());
  EXPECT_TRUE(Form1->pumVolgendefoto->Enabled());
  EXPECT_TRUE(Form1->pumVorigefoto->Enabled());
  Form1->FotoBlijfTimerTimer();
  Settle();
  EXPECT_EQ(Form1->PictureNumber, 2);
  Form1->pumAutomatisch->Click();
  EXPECT_TRUE(Form1->pumWillekeurigevolgorde->Enabled());
  EXPECT_FALSE(Form1->pumVolgendefoto->Enabled());
  EXPECT_FALSE(Form1->pumVorigefoto->Enabled());
  // No cycle time is set in this test's settings, so the default of 5 seconds applies, held by the
  // timer in milliseconds. Switching automatic cycling off sets the interval to 0.
  EXPECT_EQ(Form1->FotoBlijfTimer.Interval(), 5000u);
  // The keys keep working while the items are greyed.
  Key(VK_RIGHT);
  EXPECT_EQ(Form1->PictureNumber, 3);
  Form1->pumAutomatisch->Click();
  EXPECT_EQ(Form1->FotoBlijfTimer.Interval(), 0u);
  EXPECT_FALSE(Form1->pumWillekeurigevolgorde->Enabled());
  EXPECT_TRUE(Form1->pumVolgendefoto->Enabled());
}

TEST_F(NavigationTest, EffectNumbersOfEveryKind) {
  struct Case {
    const char* settings;
    std::vector<int> expected;
  };
  // Each list has one entry more than there are effects, 25 and 33, so the last change shows the
  // sequence wrapping to 1 after 24 or 32.
  std::vector<int> sequential24, sequential32;
  for (int i = 1; i <= 24; ++i) sequential24.push_back(i);
  sequential24.push_back(1);
  for (int i = 1; i <= 32; ++i) sequential32.push_back(i);
  sequential32.push_back(1);
  // The expected numbers start with the first change after the opening picture. Zooming and
  // irishcross alternate between two numbers, so four changes show the pair twice. Leaving Soorten
  // out gives the full 32 effects, and "fewer" gives 24.
  const std::vector<Case> cases = {
      {"Overloop=fullscreen", {0, 0, 0}},    {"Overloop=crumble", {24, 24}},
      {"Overloop=diashow", {29, 29}},        {"Overloop=zooming", {34, 33, 34, 33}},
      {"Overloop=irishcross", {5, 6, 5, 6}}, {"Overloop=sequential\r\nSoorten=fewer", sequential24},
      {"Overloop=sequential", sequential32},
  };
  MakePictures(dir_ + "/images", 2);
  for (const Case& c : cases) {
    WriteIni(std::string("[SoortOverloop]\r\n") + c.settings + "\r\n");
    StartShow();
    Activate();
    // The first picture comes with 11 whatever the kind.
    EXPECT_EQ(LastEffect(), 11) << c.settings;
    std::vector<int> seen;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      Key(VK_RIGHT);
      seen.push_back(LastEffect());
    }
    EXPECT_EQ(seen, c.expected) << c.settings;
    // Every case needs a new show that reads its own settings and starts its sequence from the
    // beginning.
    FreeWindows();
  }
}

// Each change makes one draw from the effect count and adds 1, giving 1 to 32 for "alles" and 1 to
// 24 for "x". An extra draw anywhere in a change would shift the later numbers away from the
// expected list.
TEST_F(NavigationTest, RandomKindDrawsFromTheEffectCount) {
  MakePictures(dir_ + "/images", 2);
  for (const auto& [soorten, count] :
       std::vector<std::pair<std::string, int>>{{"alles", 32}, {"x", 24}}) {
    WriteIni("[SoortOverloop]\r\nOverloop=random\r\nSoorten=" + soorten + "\r\n");
    StartShow();
    Activate();
    // Seeded only after activation, so draws made while the show starts cannot disturb the
    // comparison.
    SetRandSeed(99);
    std::vector<int> expected;
    for (int i = 0; i < 6; ++i) expected.push_back(Random(count) + 1);
    SetRandSeed(99);
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
      Key(VK_RIGHT);
      seen.push_back(LastEffect());
    }
    EXPECT_EQ(seen, expected) << soorten;
    FreeWindows();
  }
}

TEST_F(NavigationTest, ChangesDuringATransitionAreDropped) {
  MakePictures(dir_ + "/images", 5);
  WriteIni("[SoortOverloop]\r\nOverloop=zooming\r\n");
  StartShow();
  Activate();
  // Calling the handler directly leaves the transition from picture 1 to 2 playing, which is the
  // state the rest of the test needs.
  Form1->DoKeyDown(VK_RIGHT, 0);
  ASSERT_TRUE(Form1->TransitionRunning);
  EXPECT_EQ(LastEffect(), 34);
  Form1->NextPicture();
  Form1->PreviousPicture();
  Form1->ChangePicture();
  Form1->pumVolgendefoto->Click();
  frmGaNaarFotoNummer->SetFotoNummerText("4");
  Form1->GoToPictureNumber();
  // A dropped jump leaves the typed text alone; a jump that is carried out writes the resulting
  // number into the field.
  EXPECT_EQ(frmGaNaarFotoNummer->FotoNummerText(), "4");
  EXPECT_EQ(Form1->PictureNumber, 2);
  EXPECT_EQ(PictureId(), 2);
  // Enter keeps the number it drew, though the change itself is dropped.
  SetRandSeed(5);
  const int drawn = Random(5) + 1;
  SetRandSeed(5);
  Form1->DoKeyDown(VK_RETURN, 0);
  EXPECT_EQ(Form1->PictureNumber, drawn);
  EXPECT_EQ(PictureId(), 2);
  Settle();
  // Dropped changes did not use up an effect number.
  Key(VK_RIGHT);
  EXPECT_EQ(LastEffect(), 33);
}

// A tick during a transition does part of its work: it draws a number and lists the folder, but
// the picture on screen stays. The number and the visible picture can therefore differ until a
// later change goes through.
TEST_F(NavigationTest, RandomTicksDuringATransitionStillDrawAndList) {
  MakePictures(dir_ + "/images", 6);
  WriteIni("[SoortOverloop]\r\nAutomatisch=1\r\nWillekeurigeVolgorde=1\r\nOverloop=zooming\r\n");
  StartShow();
  Activate();
  Form1->FotoBlijfTimer.Tick();
  ASSERT_TRUE(Form1->TransitionRunning);
  const int shown = PictureId();
  WritePictureFile(dir_ + "/images/" + PictureName(7), 7);
  SetRandSeed(21);
  // Drawn from 6, the count before this tick's listing finds the seventh file.
  const int drawn = Random(6) + 1;
  SetRandSeed(21);
  Form1->FotoBlijfTimer.Tick();
  // The number is drawn and the folder listed again; the change is dropped.
  EXPECT_EQ(Form1->PictureNumber, drawn);
  EXPECT_EQ(Form1->Cycle.Count(), 7u);
  EXPECT_EQ(PictureId(), shown);
  // Zooming would pass 33 for a second change, so 34 shows that the dropped one never reached the
  // transition.
  EXPECT_EQ(LastEffect(), 34);
  Settle();
}

TEST_F(NavigationTest, GoToDialogWithTheShow) {
  MakePictures(dir_ + "/images", 12);
  StartShow();
  Activate();
  Form1->pumGaNaarFotoNummer->Click();
  ASSERT_TRUE(frmGaNaarFotoNummer->Visible());
  // The dialog's button jumps and leaves the dialog open. Enter, sent below as character 13, jumps
  // and closes it, with 40 brought down to the last picture, 12.
  frmGaNaarFotoNummer->SetFotoNummerText("5");
  frmGaNaarFotoNummer->sbtGaClick();
  Settle();
  EXPECT_EQ(Form1->PictureNumber, 5);
  EXPECT_EQ(PictureId(), 5);
  EXPECT_TRUE(frmGaNaarFotoNummer->Visible());
  frmGaNaarFotoNummer->SetFotoNummerText("40");
  char enter = 13;
  frmGaNaarFotoNummer->FormKeyPress(enter);
  Settle();
  EXPECT_EQ(Form1->PictureNumber, 12);
  EXPECT_EQ(PictureId(), 12);
  EXPECT_EQ(frmGaNaarFotoNummer->FotoNummerText(), "12");
  EXPECT_FALSE(frmGaNaarFotoNummer->Visible());
  // The next opening shows it again with the current number.
  Key(VK_LEFT);
  Key(VK_INSERT);
  EXPECT_TRUE(frmGaNaarFotoNummer->Visible());
  EXPECT_EQ(frmGaNaarFotoNummer->FotoNummerText(), "11");
}

TEST_F(NavigationTest, CycleTimerRestartsWithEveryChangeAndAfterAnError) {
  MakePictures(dir_ + "/images", 3);
  // Replaces the second of the three pictures with bytes that cannot be loaded. The first tick
  // reports it once and keeps the timer running, and the next tick moves on to picture 3.
  WriteTextFile(dir_ + "/images/p02.bmp", "BM broken");
  WriteIni("[SoortOverloop]\r\nAutomatisch=1\r\n");
  StartShow();
  Activate();
  EXPECT_TRUE(Form1->FotoBlijfTimer.Enabled());
  Form1->FotoBlijfTimer.Tick();
  Settle();
  EXPECT_EQ(g_messages.size(), 1u);
  EXPECT_TRUE(Form1->FotoBlijfTimer.Enabled());
  EXPECT_EQ(Form1->FotoBlijfTimer.Interval(), 5000u);
  Form1->FotoBlijfTimer.Tick();
  Settle();
  EXPECT_EQ(PictureId(), 3);
}

// A key that changes nothing visible and a return to the show window leave
// the cycle's countdown running; a change of picture or cycle time starts it
// afresh.
TEST_F(NavigationTest, KeysThatChangeNothingLeaveTheCycleCountdownAlone) {
  MakePictures(dir_ + "/images", 3);
  WriteIni("[SoortOverloop]\r\nAutomatisch=1\r\n[Timers]\r\nFotoBlijfTimer=2\r\n");
  StartShow();
  Activate();
  TTimer& cycle = Form1->FotoBlijfTimer;
  ASSERT_TRUE(cycle.Enabled());
  ASSERT_EQ(cycle.Interval(), 2000u);
  // Starting the show has already started the countdown, so the checks below compare against this
  // value and not against zero.
  const uint64_t armed = cycle.CountdownStarts();
  Key('A');
  Key(0x10, ssShift);  // Shift alone
  Key('A', ssShift);
  Form1->DoActivate();  // back from another window
  Settle();
  EXPECT_EQ(cycle.CountdownStarts(), armed);
  EXPECT_EQ(PictureId(), 1);

  Key(VK_RIGHT);
  EXPECT_EQ(cycle.CountdownStarts(), armed + 1);
  Key(VK_UP);
  EXPECT_EQ(cycle.Interval(), 3000u);
  EXPECT_EQ(cycle.CountdownStarts(), armed + 2);
}

// Going from 1 second to 0 stops the timer but keeps the automatic item checked, only greyed.
// Raising the time to 1 again is therefore enough to resume, with an interval of 1000.
TEST_F(NavigationTest, CycleTimeZeroStandsStillUntilRaised) {
  MakePictures(dir_ + "/images", 3);
  WriteIni("[SoortOverloop]\r\nAutomatisch=1\r\n[Timers]\r\nFotoBlijfTimer=1\r\n");
  StartShow();
  Activate();
  Key(VK_DOWN);
  EXPECT_EQ(Form1->Cycle.State.CycleSeconds, 0);
  EXPECT_TRUE(Form1->pumAutomatisch->Checked());
  EXPECT_FALSE(Form1->pumAutomatisch->Enabled());
  EXPECT_EQ(Form1->FotoBlijfTimer.Interval(), 0u);
  Key(VK_UP);
  EXPECT_EQ(Form1->Cycle.State.CycleSeconds, 1);
  EXPECT_TRUE(Form1->pumAutomatisch->Enabled());
  EXPECT_EQ(Form1->FotoBlijfTimer.Interval(), 1000u);
}

// The jump to the first picture also lists the folder again, which is why the file added after
// activation brings the count to 5.
TEST_F(NavigationTest, FirstPictureSwitchesRandomOrderOff) {
  MakePictures(dir_ + "/images", 4);
  WriteIni("[SoortOverloop]\r\nAutomatisch=1\r\nWillekeurigeVolgorde=1\r\n");
  StartShow();
  Activate();
  WritePictureFile(dir_ + "/images/" + PictureName(5), 5);
  Form1->pumEerstefoto->Click();
  Settle();
  EXPECT_FALSE(Form1->pumWillekeurigevolgorde->Checked());
  EXPECT_TRUE(Form1->pumVolgendefoto->Enabled());
  EXPECT_EQ(Form1->PictureNumber, 1);
  EXPECT_EQ(PictureId(), 1);
  EXPECT_EQ(Form1->Cycle.Count(), 5u);
  // And with random order off it stays off.
  Key(VK_RIGHT);
  Key(VK_HOME);
  EXPECT_FALSE(Form1->pumWillekeurigevolgorde->Checked());
  EXPECT_EQ(Form1->PictureNumber, 1);
}

TEST_F(NavigationTest, GoToPictureNumber) {
  MakePictures(dir_ + "/images", 12);
  StartShow();
  Activate();
  struct Case {
    const char* typed;
    int number;
  };
  // The rows share one show, so their order matters: text that is no number keeps the number of
  // the row before, as "3 4" stays at 7. Numbers above 12 become 12, those below 1 become 1, and
  // "$A" is read as hexadecimal 10. Cut to 32 bits, "$FFFFFFFFFF" would be -1 and give 1 instead
  // of 12.
  const std::vector<Case> cases = {
      {"5", 5},
      {"40", 12},
      {"abc", 12},
      {"", 12},
      {"7", 7},
      {"3 4", 7},
      {"0", 1},
      {"-4", 1},
      {"9", 9},
      {"70000", 12},
      {"$A", 10},
      // Too long for 32 bits: still a number, above the count or below 1.
      {"99999999999", 12},
      {"4", 4},
      {" -99999999999", 1},
      {"$FFFFFFFFFF", 12},
      {"6", 6},
      {"99999999999x", 6},
      {"-", 6},
  };
  for (const Case& c : cases) {
    frmGaNaarFotoNummer->SetFotoNummerText(c.typed);
    Form1->GoToPictureNumber();
    Settle();
    EXPECT_EQ(Form1->PictureNumber, c.number) << c.typed;
    EXPECT_EQ(PictureId(), c.number) << c.typed;
    // The field is rewritten even when the text was rejected: "abc" turns back into "12".
    EXPECT_EQ(frmGaNaarFotoNummer->FotoNummerText(), std::to_string(c.number)) << c.typed;
  }
}

// The show already stands at picture 1, so the count going from 2 to 3 is what shows that typing 0
// did more than stay put.
TEST_F(NavigationTest, GoToZeroListsTheFolderAgain) {
  MakePictures(dir_ + "/images", 2);
  StartShow();
  Activate();
  WritePictureFile(dir_ + "/images/" + PictureName(3), 3);
  frmGaNaarFotoNummer->SetFotoNummerText("0");
  Form1->GoToPictureNumber();
  Settle();
  EXPECT_EQ(Form1->Cycle.Count(), 3u);
  EXPECT_EQ(Form1->PictureNumber, 1);
}

// The field is refreshed while the dialog stays open: the tick from 1 to 2 appears in it without
// the dialog being opened again.
TEST_F(NavigationTest, TheGoToFieldFollowsEveryChange) {
  MakePictures(dir_ + "/images", 3);
  WriteIni("[SoortOverloop]\r\nAutomatisch=1\r\n");
  StartShow();
  Activate();
  Form1->pumGaNaarFotoNummer->Click();
  EXPECT_TRUE(frmGaNaarFotoNummer->Visible());
  EXPECT_EQ(frmGaNaarFotoNummer->FotoNummerText(), "1");
  Form1->FotoBlijfTimer.Tick();
  Settle();
  EXPECT_EQ(frmGaNaarFotoNummer->FotoNummerText(), "2");
  // The dialog's own "Go!" reaches the show window's jump.
  frmGaNaarFotoNummer->SetFotoNummerText("3");
  frmGaNaarFotoNummer->sbtGaClick();
  Settle();
  EXPECT_EQ(Form1->PictureNumber, 3);
}

}  // namespace
