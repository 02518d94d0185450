// Commands of the show window: the key table, the cycle-time keys and
// panels, the mouse, the popup menu and its items, and the preferences
// command around its modal dialog.
#include <gtest/gtest.h>

#include "platform/os/Cursor.h"
#include "platform/os/Runtime.h"
#include "settings/PreferencesDialog.h"
#include "settings/RunMode.h"
#include "show/GoToDialog.h"
#include "show/ShowWindow.h"
#include "support_show.h"
#include "transition/TransitionWindow.h"

namespace {

using CommandsTest = ShowTest;

// The modifiers change nothing: Page Up with Ctrl still goes from 3 to 2. Home goes to picture 1,
// while End, Delete and a letter leave the number at 3.
TEST_F(CommandsTest, SteppingKeys) {
  struct Case {
    uint16_t key;
    TShiftState shift;
    int expected;  // from picture 3 of 5
  };
  const std::vector<Case> cases = {
      {VK_LEFT, 0, 2},
      {VK_PRIOR, 0, 2},
      {VK_RIGHT, 0, 4},
      {VK_NEXT, 0, 4},
      {VK_NEXT, ssShift, 4},
      {VK_PRIOR, ssCtrl, 2},
      {VK_LEFT, ssShift | ssCtrl, 2},
      {'A', 0, 3},
      {VK_END, 0, 3},
      {VK_DELETE, 0, 3},
      {VK_HOME, 0, 1},
  };
  MakePictures(dir_ + "/images", 5);
  StartShow();
  Activate();
  for (const Case& c : cases) {
    // Each case is set back to picture 3 through the number dialog's text, so its result does not
    // depend on the key before it.
    frmGaNaarFotoNummer->SetFotoNummerText("3");
    Form1->GoToPictureNumber();
    Settle();
    ASSERT_EQ(Form1->PictureNumber, 3);
    Key(c.key, c.shift);
    EXPECT_EQ(Form1->PictureNumber, c.expected) << c.key << "/" << c.shift;
    // MakePictures stores each picture's number in its red value, so this checks the picture
    // really on screen and not just the counter.
    EXPECT_EQ(PictureId(), c.expected) << c.key << "/" << c.shift;
  }
}

TEST_F(CommandsTest, EnterJumpsAtRandomAndRightGoesOnFromThere) {
  MakePictures(dir_ + "/images", 9);
  StartShow();
  Activate();
  // The generator is seeded twice with the same value: the first draw predicts the number, the
  // second seeding lets Enter repeat it. Another draw made before Enter's own would shift the
  // sequence and break the match.
  SetRandSeed(3);
  const int drawn = Random(9) + 1;
  SetRandSeed(3);
  Key(VK_RETURN);
  EXPECT_EQ(Form1->PictureNumber, drawn);
  EXPECT_EQ(PictureId(), drawn);
  Key(VK_RIGHT);
  // Right follows the list order from the drawn number and wraps, so 9 of 9 goes on to 1.
  EXPECT_EQ(Form1->PictureNumber, drawn == 9 ? 1 : drawn + 1);
}

TEST_F(CommandsTest, CycleTimeKeysAndTheirPanel) {
  struct Case {
    int start;
    uint16_t key;
    int expected;
    bool panel;
  };
  // The cycle time stays within 0 and 99, and the panel opens when the value really changes: 98 to
  // 99 shows it, 99 held at 99 does not.
  const std::vector<Case> cases = {
      {5, VK_UP, 6, true},    {5, VK_DOWN, 4, true}, {99, VK_UP, 99, false},
      {0, VK_DOWN, 0, false}, {98, VK_UP, 99, true}, {1, VK_DOWN, 0, true},
  };
  for (const Case& c : cases) {
    WriteIni("[SoortOverloop]\r\nAutomatisch=1\r\n[Timers]\r\nFotoBlijfTimer=" +
             std::to_string(c.start) + "\r\n");
    StartShow();
    Activate();
    Key(c.key);
    EXPECT_EQ(Form1->Cycle.State.CycleSeconds, c.expected) << c.start;
    EXPECT_EQ(Form1->edtFotoBlijfTimer.Text(), std::to_string(c.expected)) << c.start;
    EXPECT_EQ(Form1->udnFotoBlijfTimer.Position(), c.expected) << c.start;
    // Seconds become milliseconds, so 6 gives 6000 and 0 gives 0. This needs Automatisch=1 in the
    // settings, as the interval is 0 while cycling is off.
    EXPECT_EQ(Form1->FotoBlijfTimer.Interval(), static_cast<uint32_t>(c.expected) * 1000u)
        << c.start;
    EXPECT_EQ(Form1->pnlFotoBlijftimer.Visible(), c.panel) << c.start;
    if (c.panel) {
      EXPECT_TRUE(Form1->PanelTimer.Enabled());
      EXPECT_EQ(Form1->PanelTimer.Interval(), 5000u);
      EXPECT_TRUE(CursorVisible());
    }
    // The start value is read when a show starts, so each case needs new windows. StartShow puts
    // them in the same global pointers, so the old ones are freed first.
    FreeWindows();
  }
}

TEST_F(CommandsTest, TheUpDownArrowsChangeTheCycleTimeToo) {
  // With no [Timers] section the cycle time starts at 5, which is why one step up gives 6.
  WriteIni("[SoortOverloop]\r\nAutomatisch=1\r\n");
  StartShow();
  Activate();
  Form1->udnFotoBlijfTimer.Step(+1);
  EXPECT_EQ(Form1->Cycle.State.CycleSeconds, 6);
  EXPECT_EQ(Form1->FotoBlijfTimer.Interval(), 6000u);
  EXPECT_TRUE(Form1->pnlFotoBlijftimer.Visible());
}

TEST_F(CommandsTest, SpaceSwitchesAutomaticCyclingWithItsPanel) {
  WriteIni("[Timers]\r\nFotoBlijfTimer=0\r\n");
  StartShow();
  Activate();
  Key(VK_SPACE);  // cycle time 0: nothing
  EXPECT_FALSE(Form1->pumAutomatisch->Checked());
  EXPECT_FALSE(Form1->pnlAutomatisch.Visible());
  Key(VK_UP);
  // Calls the timer's handler directly to take down the cycle-time panel that Up opened, before
  // Space shows its own.
  Form1->PanelTimerTimer();
  Key(VK_SPACE);
  EXPECT_TRUE(Form1->pumAutomatisch->Checked());
  EXPECT_EQ(Form1->FotoBlijfTimer.Interval(), 1000u);
  EXPECT_TRUE(Form1->pnlAutomatisch.Visible());
  EXPECT_EQ(Form1->pnlAutomatisch.Caption(), "Automatic ON");
  // This panel stays for 1.5 seconds, against 5 seconds for the cycle-time panel; both share
  // PanelTimer, so the interval is set anew each time.
  EXPECT_EQ(Form1->PanelTimer.Interval(), 1500u);
  EXPECT_TRUE(Form1->PanelTimer.Enabled());
  Key(VK_SPACE);
  EXPECT_FALSE(Form1->pumAutomatisch->Checked());
  EXPECT_EQ(Form1->pnlAutomatisch.Caption(), "Automatic OFF");
  EXPECT_EQ(Form1->FotoBlijfTimer.Interval(), 0u);
  // One tick hides both panels and the cursor.
  Form1->PanelTimer.Tick();
  EXPECT_FALSE(Form1->pnlAutomatisch.Visible());
  EXPECT_FALSE(Form1->pnlFotoBlijftimer.Visible());
  EXPECT_FALSE(Form1->PanelTimer.Enabled());
  EXPECT_FALSE(CursorVisible());
}

TEST_F(CommandsTest, AutomaticPanelIsCentredOnTheScreen) {
  StartShow();
  Activate();
  // The screen is the fixed 1024 x 768 of the test main. Integer division rounds down: 869 / 2
  // gives 434 and 751 / 2 gives 375.
  EXPECT_EQ(Form1->pnlAutomatisch.Left(), (1024 - 155) / 2);
  EXPECT_EQ(Form1->pnlAutomatisch.Top(), (768 - 17) / 2);
  EXPECT_EQ(Form1->pnlAutomatisch.Width(), 155);
  EXPECT_EQ(Form1->pnlAutomatisch.Height(), 17);
}

TEST_F(CommandsTest, AnyKeyReappliesTheTimerState) {
  WriteIni("[SoortOverloop]\r\nAutomatisch=1\r\n[Timers]\r\nFotoBlijfTimer=7\r\n");
  StartShow();
  Activate();
  // Interval and menu item are put out of step by hand. Q has no command of its own, so the values
  // found afterwards come from the refresh that goes with a key press: 7 seconds, hence 7000.
  Form1->FotoBlijfTimer.SetInterval(1234);
  Form1->pumAutomatisch->SetEnabled(false);
  Key('Q');
  EXPECT_EQ(Form1->FotoBlijfTimer.Interval(), 7000u);
  EXPECT_TRUE(Form1->pumAutomatisch->Enabled());
  // The click switches cycling off, so the same refresh must now give 0 although the cycle time is
  // still 7.
  Form1->pumAutomatisch->Click();
  Form1->FotoBlijfTimer.SetInterval(1234);
  Key('Q');
  EXPECT_EQ(Form1->FotoBlijfTimer.Interval(), 0u);
}

TEST_F(CommandsTest, CycleTimePanelOpensUnderTheMouse) {
  WriteIni("[Timers]\r\nFotoBlijfTimer=9\r\n");
  StartShow();
  Form1->Show();
  Application->ProcessMessages();
  Settle();
  // The panel opens 20 pixels left of the last mouse position and level with it: (300, 200) gives
  // 280 and 200.
  Form1->DoMouseMove(0, 300, 200);
  Form1->pumFotocyclustijd->Click();
  EXPECT_TRUE(Form1->pnlFotoBlijftimer.Visible());
  EXPECT_EQ(Form1->pnlFotoBlijftimer.Left(), 280);
  EXPECT_EQ(Form1->pnlFotoBlijftimer.Top(), 200);
  EXPECT_EQ(Form1->edtFotoBlijfTimer.Text(), "9");
  EXPECT_TRUE(CursorVisible());
  // A panel already up stays where it is; a left click then leaves the
  // cursor alone.
  Form1->DoMouseMove(0, 600, 500);
  Key(VK_UP);
  EXPECT_EQ(Form1->pnlFotoBlijftimer.Left(), 280);
  Form1->DoMouseUp(TMouseButton::mbLeft, 0, 600, 500);
  EXPECT_TRUE(CursorVisible());
  Form1->PanelTimerTimer();
  // Taking the panel down also hides the cursor. It is shown again here so that the last check
  // proves the click itself hid it.
  ShowMouseCursor();
  Form1->DoMouseUp(TMouseButton::mbLeft, 0, 600, 500);
  EXPECT_FALSE(CursorVisible());
}

TEST_F(CommandsTest, MenuLayout) {
  StartShow();
  std::vector<std::string> captions;
  for (const auto& item : Form1->PopupMenu1.Items.Items()) captions.push_back(item->Caption());
  // Both the order and the "-" separators are compared, so moving an item or a separator between
  // groups fails here too.
  EXPECT_EQ(captions, (std::vector<std::string>{
                          "Automatic", "Picture cycle time ...", "-", "Random order", "-",
                          "Transformations", "-", "Fit to screen", "Mirror", "-", "First picture",
                          "Next picture", "Previous picture", "Go to picture number ...", "-",
                          "Show file name", "-", "Settings ...", "Exit"}));
  std::vector<std::string> kinds;
  for (const auto& item : Form1->pumOverloopeffect->Items()) {
    kinds.push_back(item->Caption());
    EXPECT_TRUE(item->RadioItem);
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"Random", "None", "Crumbly", "Slide Show", "Zooming",
                                             "Irish Crosses"}));
  EXPECT_EQ(Form1->pumOERandom->Caption(), "Random");
  EXPECT_EQ(Form1->pumOEIRishCross->Caption(), "Irish Crosses");
  EXPECT_EQ(Form1->PopupMenu, &Form1->PopupMenu1);
  EXPECT_TRUE(Form1->KeyPreview);
}

TEST_F(CommandsTest, TransitionItemsFormOneRadioGroup) {
  struct Case {
    // A pointer to member, because the table is filled before StartShow has created Form1.
    TMenuItem* TForm1::*item;
    TTransitionKind kind;
  };
  // Each row picks a kind other than the one before it, so each click has to change the choice.
  const std::vector<Case> cases = {
      {&TForm1::pumOECrumble, TTransitionKind::Crumbly},
      {&TForm1::pumOERandom, TTransitionKind::Random},
      {&TForm1::pumOEDiashow, TTransitionKind::SlideShow},
      {&TForm1::pumOEZooming, TTransitionKind::Zooming},
      {&TForm1::pumOEIRishCross, TTransitionKind::IrishCrosses},
      {&TForm1::pumOEFullscreen, TTransitionKind::None},
  };
  StartShow();
  Activate();
  for (const Case& c : cases) {
    HideMouseCursor();
    Form1->PopupMenu1Popup();
    (Form1->*c.item)->Click();
    EXPECT_EQ(Form1->Cycle.State.TransitionChoice, c.kind);
    // Counting the checked items shows that choosing one clears the rest of the group.
    int checked = 0;
    for (const auto& item : Form1->pumOverloopeffect->Items()) checked += item->Checked();
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE((Form1->*c.item)->Checked());
    EXPECT_FALSE(CursorVisible());
  }
}

TEST_F(CommandsTest, FitToScreenShowsThePictureAgainAtOnce) {
  MakePictures(dir_ + "/images", 3);
  WriteIni("[SoortOverloop]\r\nOverloop=crumble\r\n");
  StartShow();
  Activate();
  Form1->pumStretchToScreen->Click();
  EXPECT_TRUE(Form1->pumStretchToScreen->Checked());
  // Read before Settle: the click itself has already started the transition, and "crumble" plays
  // as effect 24.
  EXPECT_EQ(LastEffect(), 24);
  Settle();
  EXPECT_EQ(Form1->PictureNumber, 1);
  // Fitted: the 3 x 2 picture fills the screen's width.
  EXPECT_EQ(Form1->Canvas().Bitmap().Pixel(0, 384) & 0xFFFFFFu, 0x010100u);
  // Picture 1 has red 1, and its green counts the columns: the left edge shows column 1 as
  // 0x010100, the right edge column 3 as 0x010300. Row 384 is half the screen's height. The mask
  // drops the top byte, which is no part of the colour.
  EXPECT_EQ(Form1->Canvas().Bitmap().Pixel(1023, 384) & 0xFFFFFFu, 0x010300u);
}

TEST_F(CommandsTest, MirrorItemWaitsForTheNextPicture) {
  MakePictures(dir_ + "/images", 3);
  StartShow();
  Activate();
  Form1->pumSpiegelen->Click();
  EXPECT_TRUE(Form1->pumSpiegelen->Checked());
  // The item just sets its check mark. The picture on screen keeps green value 1 in its first
  // pixel; a mirrored one has 3 there.
  EXPECT_FALSE(PictureMirrored());
  Form1->pumVolgendefoto->Click();
  // Click does not settle as the Key helper does, so the transition has to be played out before
  // the picture is read.
  Settle();
  EXPECT_TRUE(PictureMirrored());
  Form1->pumSpiegelen->Click();
  Form1->pumVorigefoto->Click();
  Settle();
  EXPECT_EQ(Form1->PictureNumber, 1);
  EXPECT_FALSE(PictureMirrored());
}

TEST_F(CommandsTest, RightButtonOpensTheMenuAndACommandHidesTheCursor) {
  MakePictures(dir_ + "/images", 3);
  StartShow();
  Activate();
  HideMouseCursor();
  int popups = 0;
  bool visibleInMenu = false;
  // The hook stands in for the real menu and picks an item while the menu counts as open. The
  // cursor was hidden before, so seeing it here shows that opening the menu brought it back.
  TPopupMenu::PopupHook = [&](TPopupMenu& menu) {
    ++popups;
    visibleInMenu = CursorVisible();
    EXPECT_EQ(&menu, &Form1->PopupMenu1);
    Form1->pumVolgendefoto->Click();
  };
  Form1->DoMouseUp(TMouseButton::mbRight, 0, 10, 10);
  Settle();
  EXPECT_EQ(popups, 1);
  EXPECT_TRUE(visibleInMenu);
  EXPECT_EQ(Form1->PictureNumber, 2);
  EXPECT_FALSE(CursorVisible());
  // Other buttons open nothing.
  Form1->DoMouseUp(TMouseButton::mbMiddle, 0, 10, 10);
  Form1->DoMouseUp(TMouseButton::mbLeft, 0, 10, 10);
  EXPECT_EQ(popups, 1);
}

TEST_F(CommandsTest, GoToItemAndInsertOpenTheDialog) {
  MakePictures(dir_ + "/images", 4);
  StartShow();
  Activate();
  Key(VK_RIGHT);
  // The text is emptied first, so the "2" found afterwards must have been filled in by the command
  // from the current picture number.
  frmGaNaarFotoNummer->SetFotoNummerText("");
  Key(VK_INSERT);
  // The dialog is still up when the key press returns, and opening it does not change the picture.
  EXPECT_TRUE(frmGaNaarFotoNummer->Visible());
  EXPECT_EQ(frmGaNaarFotoNummer->FotoNummerText(), "2");
  EXPECT_EQ(Form1->PictureNumber, 2);
}

TEST_F(CommandsTest, ExitItemAndEscapeClose) {
  for (bool escape : {false, true}) {
    StartShow();
    Activate();
    if (escape)
      Key(VK_ESCAPE);
    else
      Form1->pumAfsluiten->Click();
    EXPECT_TRUE(Form1->ShowClosed());
    EXPECT_FALSE(Form1->FotoBlijfTimer.Enabled());
    // Closing also empties the picture list, stops the cycle timer and writes the settings file.
    EXPECT_EQ(Form1->Cycle.Count(), 0u);
    EXPECT_NE(ReadTextFile(ini_).find("Overloop=fullscreen"), std::string::npos);
    // Late input does nothing once closed.
    Key(VK_RIGHT);
    // Calls the handler by hand, as a tick arriving late would; it must not start the timer again.
    Form1->FotoBlijfTimerTimer();
    EXPECT_FALSE(Form1->FotoBlijfTimer.Enabled());
    FreeWindows();
  }
}

// The command saves the show's state, stops the cycle timer, runs the dialog in the middle of the
// screen, reads the file again and steps to the next picture. The order matters: the dialog works
// on the file, so unsaved values such as the 6 seconds must be there first.
TEST_F(CommandsTest, PreferencesCommand) {
  MakePictures(dir_ + "/images", 3);
  WriteIni("[SoortOverloop]\r\nAutomatisch=1\r\nOverloop=crumble\r\n");
  StartShow();
  Activate();
  Key(VK_UP);  // cycle time 6, not yet in the file
  // A mark on the background image that must still be there at the end, although the background
  // colour has changed by then.
  FotoOverloopForm->imgBackGround.Tag = 1;
  int dialogs = 0;
  g_modal = [&](TForm& form) {
    EXPECT_NE(dynamic_cast<TForm2*>(&form), nullptr);
    ++dialogs;
    // The show's state is in the file before the dialog opens.
    EXPECT_NE(ReadTextFile(ini_).find("FotoBlijfTimer=6"), std::string::npos);
    EXPECT_TRUE(CursorVisible());
    EXPECT_FALSE(Form1->FotoBlijfTimer.Enabled());
    EXPECT_EQ(form.Left(), (1024 - form.Width()) / 2);
    EXPECT_EQ(form.Top(), (768 - form.Height()) / 2);
    // What the dialog would have saved.
    WriteIni(
        "[SoortOverloop]\r\nAutomatisch=1\r\nOverloop=zooming\r\n[Timers]\r\nFotoBlijfTimer=8\r\n"
        "[Background]\r\nColor=255\r\n");
    // The new settings take effect even on Cancel, since the show goes by what the file holds and
    // not by the dialog's result.
    return mrCancel;
  };
  Form1->pumConfiguratieScherm->Click();
  EXPECT_EQ(dialogs, 1);
  EXPECT_FALSE(CursorVisible());
  EXPECT_EQ(Form1->Cycle.State.CycleSeconds, 8);
  EXPECT_EQ(Form1->Cycle.State.TransitionChoice, TTransitionKind::Zooming);
  EXPECT_TRUE(Form1->FotoBlijfTimer.Enabled());
  // It moved on one picture at once, with the new transition.
  EXPECT_EQ(Form1->PictureNumber, 2);
  // Effect 34 belongs to zooming; the old choice, crumble, would have given 24.
  EXPECT_EQ(LastEffect(), 34);
  Settle();
  // The background was built again from the new settings.
  EXPECT_EQ(Form1->BackgroundColor, 255u);
  EXPECT_EQ(FotoOverloopForm->imgBackGround.Tag, 1);
  EXPECT_EQ(FotoOverloopForm->PlainBackground, std::optional<TColor>(255u));
}

TEST_F(CommandsTest, PreferencesCommandMovesOnEvenWithCyclingOff) {
  MakePictures(dir_ + "/images", 3);
  StartShow();
  Activate();
  g_modal = [](TForm&) { return mrOk; };
  Form1->pumConfiguratieScherm->Click();
  Settle();
  EXPECT_EQ(Form1->PictureNumber, 2);
  // The timer is enabled again even though cycling is off; in that state its interval is 0, as the
  // Space key's test shows.
  EXPECT_TRUE(Form1->FotoBlijfTimer.Enabled());
}

}  // namespace

namespace {

TEST_F(CommandsTest, PreferencesCommandMovesOnAfterTheRepaintOfTheUncoveredShow) {
  MakePictures(dir_ + "/images", 3);
  StartShow();
  Activate();
  // The frames play from the real timer here: the repaint must end by itself.
  FotoOverloopForm->FotoOverloopTimer.SetInterval(50);
  g_modal = [](TForm&) {
    // The window system asks the uncovered show window to repaint.
    Form1->DoPaint();
    // Painted at once: nothing is left running to drop the change after it.
    EXPECT_FALSE(Form1->TransitionRunning);
    // The repaint happens while the dialog is still open, so a transition left running by it would
    // stand in the way of the step that follows.
    return mrCancel;
  };
  Form1->pumConfiguratieScherm->Click();
  EXPECT_EQ(Form1->PictureNumber, 2);
  // No transition is chosen, so the step uses effect 0. A repaint uses 0 as well, which is why the
  // picture number is what proves the move.
  EXPECT_EQ(LastEffect(), 0);
  // Stops the real timer again, so that from here Settle alone plays the frames.
  FotoOverloopForm->FotoOverloopTimer.SetInterval(0);
  Settle();
  EXPECT_EQ(PictureId(), 2);
}

TEST_F(CommandsTest, PreferencesCommandStopsWhenTheSettingsCannotBeWritten) {
  MakePictures(dir_ + "/images", 3);
  StartShow();
  Activate();
  // The folder does not exist, so saving fails. It is set after the start, so the show itself came
  // up with a usable file.
  IniFileName = dir_ + "/missing folder/show.ini";
  int dialogs = 0;
  g_modal = [&](TForm&) {
    ++dialogs;
    return mrCancel;
  };
  Form1->pumConfiguratieScherm->Click();
  // A failed save ends the command before the dialog: one message appears, the cycle timer runs on
  // and the picture stays.
  EXPECT_EQ(dialogs, 0);
  // An ASSERT, because the next line reads element 0 and must not run on an empty list.
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "Unable to write to " + IniFileName);
  EXPECT_TRUE(Form1->FotoBlijfTimer.Enabled());
  EXPECT_EQ(Form1->PictureNumber, 1);
}

TEST_F(CommandsTest, RepaintComposesThePictureAgainUnlessATransitionPlays) {
  MakePictures(dir_ + "/images", 3);
  // Zooming plays as effect 34 and a repaint as 0, so the last effect tells which of the two drew
  // the picture.
  WriteIni("[SoortOverloop]\r\nOverloop=zooming\r\n");
  StartShow();
  Activate();
  Form1->DoPaint();
  EXPECT_FALSE(Form1->TransitionRunning);  // a repaint needs no tick
  EXPECT_EQ(LastEffect(), 0);
  Settle();
  // Sent straight to the form, since the Key helper would play the transition to its end before
  // the repaint.
  Form1->DoKeyDown(VK_RIGHT, 0);
  ASSERT_TRUE(Form1->TransitionRunning);
  Form1->DoPaint();
  // Still 34: the repaint during the transition did not start a drawing of its own with effect 0.
  EXPECT_EQ(LastEffect(), 34);
  Settle();
}

}  // namespace
