// Leaving the show: the screen-saver input filter and its 5-pixel rule, the
// screen-saver flags, the exit-password prompt (answered through the modal
// hook), activation and the cursor, and the settings written at close.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "platform/os/Cursor.h"
#include "platform/os/ScopeExit.h"
#include "platform/os/ScreenSaverFlags.h"
#include "settings/Password.h"
#include "settings/RunMode.h"
#include "show/GoToDialog.h"
#include "show/PasswordPrompt.h"
#include "show/ShowWindow.h"
#include "support_show.h"
#include "transition/TransitionWindow.h"

namespace {

using LeavingTest = ShowTest;

// Packs a position as a mouse message carries it: x in the low 16 bits of lParam, y in the high
// 16. For (506, 400) that is 400 << 16 | 506, or 0x019001FA.
TMsg MouseAt(int32_t x, int32_t y) {
  TMsg m;
  m.message = WM_MOUSEMOVE;
  // The masks keep each coordinate in its own half: the sign bits of a negative x would otherwise
  // spread over y.
  m.lParam = static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFF) |
                                   ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
  return m;
}

// For messages where the code alone decides; no position is filled in.
TMsg Message(uint32_t code) {
  TMsg m;
  m.message = code;
  return m;
}

// Feeds one message through the application filter; false when it was
// marked handled (the filter never does that).
bool Deliver(TMsg msg) { return !Application->FilterMessage(msg); }

// Starts the show in screen-saver mode over three pictures, with a chosen WayOut value in the
// settings file. The tests then feed messages through the application filter and look at whether
// the show closed, whether it asked for a password and what the file holds afterwards.
class ScreenSaverTest : public ShowTest {
 protected:
  // The settings file has to be there before StartShow. With the default empty wayOut there is no
  // password, so the first input that counts closes the show without a prompt.
  void StartScreenSaver(const std::string& wayOut = "") {
    MakePictures(dir_ + "/images", 3);
    WriteTextFile(dir_ + "/korvani.ini", "[Configuration]\r\nWayOut=" + wayOut + "\r\n");
    StartShow(true);
    ClearSystemParametersLog();
    Activate();
    // Must follow Activate(): becoming active takes the start position from the real cursor, which
    // would overwrite a value set earlier. The mouse tests measure from this fixed point.
    Form1->StartCursorPos = TPoint{500, 400};
  }
  // Reads the file anew at each call, so after a close it shows what the close wrote.
  std::string Settings() const { return ReadTextFile(dir_ + "/korvani.ini"); }
};

TEST_F(ScreenSaverTest, MouseMovementRule) {
  struct Case {
    int32_t x, y;
    bool closes;
  };
  // Each axis is judged on its own: (505, 395) is 5 off on both, about 7 in a straight line, and
  // still does not close, while 6 off on one axis does.
  const std::vector<Case> cases = {
      {500, 400, false}, {505, 400, false}, {495, 405, false}, {505, 395, false},
      {506, 400, true},  {494, 400, true},  {500, 406, true},  {500, 394, true},
  };
  for (const Case& c : cases) {
    StartScreenSaver();
    EXPECT_TRUE(Deliver(MouseAt(c.x, c.y)));
    EXPECT_EQ(Form1->ShowClosed(), c.closes) << c.x << "," << c.y;
    // A show that has closed cannot serve the next case, so each case gets new windows.
    FreeWindows();
  }
}

TEST_F(ScreenSaverTest, AnUnknownStartIsTakenFromThePointersFirstReport) {
  // The window system could not say where the pointer was: its first report,
  // however far away, is where it is, and the rule counts from there.
  StartScreenSaver();
  Form1->StartCursorKnown = false;
  Deliver(MouseAt(100, 700));
  EXPECT_FALSE(Form1->ShowClosed());
  Deliver(MouseAt(105, 695));
  EXPECT_FALSE(Form1->ShowClosed());
  Deliver(MouseAt(106, 700));
  EXPECT_TRUE(Form1->ShowClosed());
}

TEST_F(ScreenSaverTest, MessagesThatEndTheShow) {
  struct Case {
    uint32_t code;
    bool closes;
  };
  // Presses and activation changes end the show, button releases do not, and neither does
  // WM_SYSKEYDOWN.
  const std::vector<Case> cases = {
      {WM_KEYDOWN, true},    {WM_LBUTTONDOWN, true}, {WM_MBUTTONDOWN, true}, {WM_RBUTTONDOWN, true},
      {WM_ACTIVATE, true},   {WM_ACTIVATEAPP, true}, {WM_NCACTIVATE, true},  {WM_SYSKEYDOWN, false},
      {WM_LBUTTONUP, false}, {WM_RBUTTONUP, false},  {WM_MBUTTONUP, false},
  };
  for (const Case& c : cases) {
    StartScreenSaver();
    EXPECT_TRUE(Deliver(Message(c.code)));
    EXPECT_EQ(Form1->ShowClosed(), c.closes) << c.code;
    if (c.closes) {
      // The file started with WayOut alone, so this line can only come from the settings written
      // at close; 5 is the default cycle time.
      EXPECT_NE(Settings().find("FotoBlijfTimer=5"), std::string::npos) << c.code;
    }
    FreeWindows();
  }
}

TEST_F(ScreenSaverTest, FlagsAreSetAtActivationAndClearedOnceAtClose) {
  MakePictures(dir_ + "/images", 1);
  StartShow(true);
  ClearSystemParametersLog();
  EXPECT_FALSE(Application->OnMessage);
  Activate();
  EXPECT_TRUE(Application->OnMessage);
  EXPECT_TRUE(ScreenSaverRunningFlag());
  EXPECT_FALSE(CursorVisible());
  Deliver(Message(WM_KEYDOWN));
  // The key has already closed the show. Closing again, and then calling the close handler
  // directly, must not clear the flags a second time.
  Form1->Close();
  TCloseAction action = TCloseAction::caHide;
  Form1->FormClose(action);
  std::vector<std::pair<uint32_t, uint32_t>> calls;
  for (const auto& c : SystemParametersLog()) calls.emplace_back(c.action, c.param);
  // The whole log is compared, order included: two calls at activation and two at close. A
  // repeated clearing would make it longer and fail.
  EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{SPI_SETFASTTASKSWITCH, 1},
                                                               {SPI_SETSCREENSAVERRUNNING, 1},
                                                               {SPI_SETFASTTASKSWITCH, 0},
                                                               {SPI_SETSCREENSAVERRUNNING, 0}}));
  EXPECT_FALSE(ScreenSaverRunningFlag());
  EXPECT_FALSE(Application->OnMessage);
  EXPECT_TRUE(CursorVisible());
}

TEST_F(ScreenSaverTest, TheWakingKeyStopsAtTheClose) {
  StartScreenSaver();
  // The filter closes on the key, then the key reaches the window.
  Deliver(Message(WM_KEYDOWN));
  // In an open show this key would step to picture 2.
  Key(VK_RIGHT);
  EXPECT_EQ(Form1->PictureNumber, 1);
}

TEST_F(ScreenSaverTest, PasswordPromptFlow) {
  StartScreenSaver(HashPassword("Secret"));
  EXPECT_FALSE(Form1->ExitAllowed);
  std::vector<std::string> answers = {"wrong", "sEcReT"};
  size_t asked = 0;
  g_modal = [&](TForm& form) {
    EXPECT_EQ(&form, frmPassword);
    // The field comes up empty, the cursor shows and the filter is off.
    EXPECT_EQ(frmPassword->PasswordText(), "");
    EXPECT_TRUE(CursorVisible());
    EXPECT_FALSE(Application->OnMessage);
    frmPassword->Password->SetText(answers[asked]);
    ++asked;
    return mrOk;
  };
  Deliver(MouseAt(0, 0));
  EXPECT_EQ(asked, 2u);
  EXPECT_TRUE(Form1->ShowClosed());
  EXPECT_NE(Settings().find("Overloop=fullscreen"), std::string::npos);
  // The password never reaches the file in the clear.
  EXPECT_EQ(Settings().find("Secret"), std::string::npos);
}

// As the program starts: the go-to dialog and the password prompt are
// offered, not made, and each is made at its first use; a show that offers
// none (one in another program's window) opens none.
TEST_F(ScreenSaverTest, TheDialogsAreMadeAtTheirFirstUse) {
  const TScopeExit withdraw([] {
    GoToDialog.SetOffered(false);
    PasswordPrompt.SetOffered(false);
  });
  auto dropDialogs = [] {
    delete frmPassword;
    frmPassword = nullptr;
    delete frmGaNaarFotoNummer;
    frmGaNaarFotoNummer = nullptr;
  };
  StartScreenSaver(HashPassword("Secret"));
  dropDialogs();
  Form1->pumGaNaarFotoNummer->Click();
  EXPECT_EQ(frmGaNaarFotoNummer, nullptr);
  FreeWindows();

  GoToDialog.SetOffered(true);
  PasswordPrompt.SetOffered(true);
  StartScreenSaver(HashPassword("Secret"));
  dropDialogs();
  Key(VK_RIGHT);
  Form1->pumGaNaarFotoNummer->Click();
  ASSERT_NE(frmGaNaarFotoNummer, nullptr);
  EXPECT_TRUE(frmGaNaarFotoNummer->Visible());
  EXPECT_EQ(frmGaNaarFotoNummer->FotoNummerText(), "2");
  EXPECT_EQ(frmPassword, nullptr);
  int prompts = 0;
  g_modal = [&](TForm& form) {
    EXPECT_EQ(&form, frmPassword);
    ++prompts;
    frmPassword->Password->SetText("secret");
    return mrOk;
  };
  Deliver(MouseAt(0, 0));
  EXPECT_EQ(prompts, 1);
  EXPECT_TRUE(Form1->ShowClosed());
}

TEST_F(ScreenSaverTest, OldPlainPasswordIgnoresCase) {
  StartScreenSaver("Open Sesame");
  g_modal = [&](TForm&) {
    frmPassword->Password->SetText("OPEN sesame");
    return mrOk;
  };
  Deliver(Message(WM_LBUTTONDOWN));
  EXPECT_TRUE(Form1->ShowClosed());
}

// A stored value no password can be checked against (here a hash of another
// kind) counts as no password: the show ends at the first input instead of
// asking for ever, and the user hears of it once, naming the settings file.
TEST_F(ScreenSaverTest, AValueThatCannotBeCheckedCountsAsNoPassword) {
  const std::string foreign = "$2y$10$abcdefghijklmnopqrstuuQ8xZ7Xx1hC9hS8g1Y2WqfGmQZk9tW6e";
  MakePictures(dir_ + "/images", 3);
  WriteTextFile(dir_ + "/korvani.ini", "[Configuration]\r\nWayOut=" + foreign + "\r\n");
  StartShow(true);
  EXPECT_TRUE(g_messages.empty());
  Activate();
  EXPECT_TRUE(Form1->ExitAllowed);
  EXPECT_EQ(g_messages,
            std::vector<std::string>{UncheckablePasswordMessage(dir_ + "/korvani.ini")});
  // A second activation must not repeat the message; the count is still 1 at the end.
  Form1->DoActivate();
  int asked = 0;
  // Cancel would keep the show open, so a prompt here would fail the close check as well as the
  // count.
  g_modal = [&](TForm&) {
    ++asked;
    return mrCancel;
  };
  Deliver(Message(WM_KEYDOWN));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(Form1->ShowClosed());
  EXPECT_EQ(g_messages.size(), 1u);
  EXPECT_NE(Settings().find("WayOut=" + foreign), std::string::npos);
}

TEST_F(ScreenSaverTest, CancelReturnsToTheShowAndCountsFromTheNewPosition) {
  StartScreenSaver(HashPassword("x"));
  int asked = 0;
  g_modal = [&](TForm&) {
    ++asked;
    return mrCancel;
  };
  Deliver(MouseAt(900, 100));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(Form1->ShowClosed());
  EXPECT_FALSE(CursorVisible());
  EXPECT_TRUE(Application->OnMessage);
  // After a cancel the start position is taken anew from the cursor, not from the message's (900,
  // 100).
  EXPECT_EQ(Form1->StartCursorPos, CursorPos());
  // The key that woke the show still acts as a command after a cancel.
  Deliver(Message(WM_KEYDOWN));
  EXPECT_EQ(asked, 2);
  Key(VK_RIGHT);
  EXPECT_EQ(Form1->PictureNumber, 2);
  // From the new position 5 pixels do not count, 6 do.
  const TPoint p = Form1->StartCursorPos;
  Deliver(MouseAt(p.X + 5, p.Y));
  EXPECT_EQ(asked, 2);
  Deliver(MouseAt(p.X + 6, p.Y));
  EXPECT_EQ(asked, 3);
}

TEST_F(LeavingTest, NormalModeNeverAsks) {
  // The same kind of password that a screen-saver show asks for; in normal mode it has no effect
  // on leaving.
  WriteIni("[Configuration]\r\nWayOut=secret\r\n");
  StartShow();
  Activate();
  EXPECT_FALSE(Application->OnMessage);
  int asked = 0;
  g_modal = [&](TForm&) {
    ++asked;
    return mrCancel;
  };
  Key(VK_ESCAPE);
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(Form1->ShowClosed());
}

TEST_F(LeavingTest, ActivationShowsAndHidesTheCursor) {
  StartShow();
  Activate();
  Application->SetActive(true);
  EXPECT_FALSE(CursorVisible());
  Application->SetActive(false);
  EXPECT_TRUE(CursorVisible());
  Application->SetActive(true);
  EXPECT_FALSE(CursorVisible());
  Application->SetActive(false);
}

TEST_F(LeavingTest, SettingsWrittenAtClose) {
  MakePictures(dir_ + "/images", 3);
  WriteIni("[SoortOverloop]\r\nOverloop=sequential\r\nAutomatisch=1\r\n");
  StartShow();
  Activate();
  // Two presses add a second each to the default of 5, which gives the FotoBlijfTimer=7 expected
  // below.
  Key(VK_UP);
  Key(VK_UP);
  Form1->pumSpiegelen->Click();
  Form1->pumWillekeurigevolgorde->Click();
  Form1->pumFotonaam->Click();
  Settle();
  Form1->pumStretchToScreen->Click();
  Settle();
  Form1->Close();
  const std::string text = ReadTextFile(ini_);
  for (const char* line :
       {"FotoBlijfTimer=7", "Automatisch=1", "Spiegelen=1", "WillekeurigeVolgorde=1",
        "FotoPassendMaken=1", "FotonaamTonen=1", "Overloop=sequential"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(LeavingTest, UnwritableSettingsStillEndTheShow) {
  StartShow();
  Activate();
  // Changed after the start, so reading is not affected and just the write at close fails, as the
  // folder does not exist.
  IniFileName = dir_ + "/no such folder/x.ini";
  Form1->Close();
  EXPECT_TRUE(Form1->ShowClosed());
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "Unable to write to " + IniFileName);
}

}  // namespace

namespace {

TEST_F(ScreenSaverTest, APasswordSetDuringTheShowIsAskedOnlyFromTheNextStart) {
  StartScreenSaver();
  // Plays the part of the configuration screen: while it is up, the settings file gets a password.
  g_modal = [&](TForm& form) {
    EXPECT_EQ(frmPassword == &form, false);
    WriteTextFile(dir_ + "/korvani.ini",
                  "[Configuration]\r\nWayOut=" + HashPassword("new") + "\r\n");
    return mrOk;
  };
  Form1->pumConfiguratieScherm->Click();
  Settle();
  // The new value has been read back into the running show, yet ExitAllowed keeps what was decided
  // at the start, when there was no password.
  EXPECT_FALSE(Form1->WayOut.empty());
  EXPECT_TRUE(Form1->ExitAllowed);
  int asked = 0;
  g_modal = [&](TForm&) {
    ++asked;
    return mrCancel;
  };
  Form1->StartCursorPos = CursorPos();
  Deliver(Message(WM_KEYDOWN));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(Form1->ShowClosed());
}

}  // namespace

namespace {

TEST_F(ScreenSaverTest, LosingActivationDropsTheFilterUntilTheShowIsActiveAgain) {
  StartScreenSaver();
  Form1->DoDeactivate();
  EXPECT_FALSE(Application->OnMessage);
  EXPECT_TRUE(CursorVisible());
  // Meanwhile input does not end the show.
  Deliver(Message(WM_KEYDOWN));
  EXPECT_FALSE(Form1->ShowClosed());
  // Coming back must not itself count as input that ends the show. It puts the filter back, hides
  // the cursor and measures from where the cursor is now; the same key message that did nothing
  // before then closes the show.
  Application->SetActive(true);
  EXPECT_FALSE(Form1->ShowClosed());
  EXPECT_TRUE(Application->OnMessage);
  EXPECT_FALSE(CursorVisible());
  EXPECT_EQ(Form1->StartCursorPos, CursorPos());
  Deliver(Message(WM_KEYDOWN));
  EXPECT_TRUE(Form1->ShowClosed());
}

}  // namespace
