// The controls as windows of the system, driven through the real message
// loop as the user would (keys and clicks posted to their windows): the
// password prompt's layout and ways out, the go-to dialog's speed button
// and Enter, and the dialog controls' states. They need a display, so
// tests/e2e/windows.sh runs them under its Xvfb.
#include <gtest/gtest.h>
#include <windows.h>
//
#include <commctrl.h>

#include <functional>
#include <thread>

#include "ControlWindowTests.h"
#include "platform/ui/Forms.h"
#include "platform/ui/win32/ControlsSupport.h"
#include "show/GoToDialog.h"
#include "show/PasswordPrompt.h"

using namespace win32_tests;

namespace {

// A control's place in its parent's client area.
RECT PlaceOf(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  // A null source window means screen coordinates, and the count of 2 converts the RECT as its two
  // corner points.
  MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// RECT has no comparison of its own. This one is in the unnamed namespace, where the templates
// behind EXPECT_EQ would not find it, so the tests call it directly inside EXPECT_TRUE.
bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(ControlWindows, PasswordPromptHasItsDesignAndHidesTheText) {
  TMadeForm<TfrmPassword> made;
  TfrmPassword& f = *made;
  f.Show();
  RECT client;
  GetClientRect(WindowOf(f.Widget()), &client);
  EXPECT_EQ(client.right, ScaledPixels(233));
  EXPECT_EQ(client.bottom, ScaledPixels(93));
  // Place and size are scaled apart and then added, because with rounding the sum of two scaled
  // numbers can differ from the scaled sum. For the field the right edge is ScaledPixels(8) +
  // ScaledPixels(217), not ScaledPixels(225).
  const auto at = [](int l, int t, int w, int h) {
    return RECT{ScaledPixels(l), ScaledPixels(t), ScaledPixels(l) + ScaledPixels(w),
                ScaledPixels(t) + ScaledPixels(h)};
  };
  EXPECT_TRUE(PlaceOf(W(*f.Password)) == at(8, 27, 217, 21));
  EXPECT_TRUE(PlaceOf(W(*f.OKBtn)) == at(70, 59, 75, 25));
  EXPECT_TRUE(PlaceOf(W(*f.CancelBtn)) == at(150, 59, 75, 25));
  EXPECT_EQ(PlaceOf(W(*f.Label1)).left, ScaledPixels(8));
  EXPECT_EQ(PlaceOf(W(*f.Label1)).top, ScaledPixels(9));
  EXPECT_GT(f.Label1->Width(), 0) << "sized to its caption";
  EXPECT_EQ(ui_win32::WindowText(W(*f.Label1)), "Enter password:");
  EXPECT_EQ(SendMessageW(W(*f.Password), EM_GETPASSWORDCHAR, 0, 0), '*');
  // The mask leaves only the button's kind, so other style bits can't disturb the comparison.
  EXPECT_EQ(GetWindowLongPtrW(W(*f.OKBtn), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetFocus(), W(*f.Password)) << "the field takes the focus";
  // Typed characters reach the text, which the window keeps to itself.
  for (char c : std::string("Se7"))
    PostMessageW(W(*f.Password), WM_CHAR, static_cast<WPARAM>(c), 1);
  Drain();
  EXPECT_EQ(f.PasswordText(), "Se7");
  f.ClearPassword();
  // Asks the window itself rather than PasswordText(), so the clearing must have reached the edit
  // control.
  EXPECT_EQ(ui_win32::WindowText(W(*f.Password)), "");
  f.Hide();
}

// One form goes through all the cases, so each ShowModal must start without the result of the one
// before.
TEST_F(ControlWindows, EachWayOutOfThePasswordPromptGivesItsResult) {
  TMadeForm<TfrmPassword> made;
  TfrmPassword& f = *made;
  const struct {
    const char* name;
    std::function<void(TfrmPassword&)> act;
    int result;
  } cases[] = {
      {"Enter in the field", [](TfrmPassword& p) { PostKey(W(*p.Password), VK_RETURN); }, mrOk},
      {"Enter on the focused Cancel",
       [](TfrmPassword& p) {
         SetFocus(W(*p.CancelBtn));
         PostKey(W(*p.CancelBtn), VK_RETURN);
       },
       mrCancel},
      {"Enter on the focused OK",
       [](TfrmPassword& p) {
         SetFocus(W(*p.OKBtn));
         PostKey(W(*p.OKBtn), VK_RETURN);
       },
       mrOk},
      {"Escape in the field", [](TfrmPassword& p) { PostKey(W(*p.Password), VK_ESCAPE); },
       mrCancel},
      {"a click on OK", [](TfrmPassword& p) { PostClick(W(*p.OKBtn)); }, mrOk},
      {"a click on Cancel", [](TfrmPassword& p) { PostClick(W(*p.CancelBtn)); }, mrCancel},
      {"the title bar's close",
       [](TfrmPassword& p) { PostMessageW(WindowOf(p.Widget()), WM_CLOSE, 0, 0); }, mrCancel},
  };
  for (const auto& c : cases) {
    // Made anew in each pass, so every case has its own 5 seconds. Its result of -1 matches no
    // expected one.
    const TModalGuard guard(f);
    // ShowModal doesn't return until the dialog ends, so the input has to be queued from inside
    // it. The handler refers to this pass's `c` and is replaced in the next pass before the form
    // is shown again.
    f.OnShow = [&] { c.act(f); };
    EXPECT_EQ(f.ShowModal(), c.result) << c.name;
    EXPECT_FALSE(f.Visible()) << c.name;
  }
}

TEST_F(ControlWindows, GoToDialogKeepsTheFocusInItsFieldAndAnswersEnter) {
  TMadeForm<TfrmGaNaarFotoNummer> made;
  TfrmGaNaarFotoNummer& f = *made;
  int jumps = 0;
  f.OnGoToPictureNumber = [&] { ++jumps; };
  f.Show();
  const HWND field = W(*f.medFotoNummer);
  ASSERT_EQ(GetFocus(), field);
  f.SetFotoNummerText("7");
  // The caret must stand behind the 7 for this to give "73"; at the start of the text it would
  // give "37".
  PostMessageW(field, WM_CHAR, '3', 1);
  Drain();
  EXPECT_EQ(f.FotoNummerText(), "73") << "typing goes on after a number set by the show";
  PostClick(W(*f.sbtGa));
  Drain();
  EXPECT_EQ(jumps, 1);
  EXPECT_EQ(GetFocus(), field) << "the speed button leaves the focus where it was";
  EXPECT_TRUE(f.Visible());
  // The click raised the count to 1 and left the dialog open; Enter must raise it to 2 and also
  // close it.
  PostKey(field, VK_RETURN);
  Drain();
  EXPECT_EQ(jumps, 2);
  EXPECT_FALSE(f.Visible()) << "Enter jumps and hides the dialog";
}

TEST_F(ControlWindows, UpDownArrowsStepItsEditWithinTheRange) {
  TMadeForm<TControlsForm> made;
  TForm& f = *made;
  TEdit edit(f);
  // Declared after the edit it will point to, so it is destroyed first.
  TUpDown upDown(f);
  edit.SetBounds(10, 10, 40, 21);
  upDown.SetBounds(50, 10, 15, 21);
  upDown.Min = 0;
  upDown.Max = 99;
  upDown.Associate = &edit;
  upDown.SetArrowKeys(true);
  upDown.SetPosition(98);
  f.Show();
  const HWND arrows = W(upDown);
  RECT r;
  GetClientRect(arrows, &r);
  // Each click lands 2 pixels below the top edge, on the up arrow. From 98 the first click gives
  // 99 and the other two must change nothing.
  for (int i = 0; i < 3; ++i) {
    PostMessageW(arrows, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right / 2, 2));
    PostMessageW(arrows, WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, 2));
  }
  Drain();
  EXPECT_EQ(upDown.Position(), 99) << "held at the top";
  EXPECT_EQ(edit.Text(), "99");
  // Goes to the edit, not to the arrows: SetArrowKeys(true) is what lets the edit's own keys step
  // the number.
  PostKey(W(edit), VK_DOWN);
  Drain();
  EXPECT_EQ(upDown.Position(), 98);
  EXPECT_EQ(edit.Text(), "98");
  f.Hide();
}

TEST_F(ControlWindows, EditKnowsItsCaretAndWhetherItsTextFits) {
  TMadeForm<TControlsForm> made;
  TEdit edit(*made);
  edit.SetBounds(0, 0, ScaledPixels(60), ScaledPixels(21));
  // The long text is tried plain and masked, since the mask changes the width of what is drawn.
  const struct {
    const char* text;
    char passwordChar;
    bool fits;
  } cases[] = {
      {"", 0, true},
      {"12", 0, true},
      {"a folder name far too long for the box", 0, false},
      {"a folder name far too long for the box", '*', false},
  };
  for (const auto& c : cases) {
    edit.SetPasswordChar(c.passwordChar);
    edit.SetText(c.text);
    EXPECT_EQ(edit.TextFits(), c.fits) << c.text;
  }
  // The last case left the mask on, so these positions are checked on a masked edit. They count
  // characters: 5 is the end of "12345".
  edit.SetText("12345");
  EXPECT_EQ(edit.SelStart(), 5) << "the caret after a text set by the program";
  edit.SetSelStart(2);
  EXPECT_EQ(edit.SelStart(), 2);
}

TEST_F(ControlWindows, AFormOfControlsGivesTheFocusBackWhereItWas) {
  TMadeForm<TControlsForm> first, second;
  // Declared after the forms, so the edits are destroyed before the forms they sit on.
  TEdit a(*first), b(*first), other(*second);
  a.SetBounds(0, 0, 50, 21);
  b.SetBounds(0, 30, 50, 21);
  other.SetBounds(0, 0, 50, 21);
  (*first).Show();
  EXPECT_EQ(GetFocus(), W(a)) << "the first control at the start";
  // Moves to the second edit on purpose: the form starts on `a`, so only a return to `b` shows
  // that the place was remembered.
  SetFocus(W(b));
  (*second).Show();
  Drain();
  // Stops the test here if the focus never left, as the last check would then prove nothing.
  ASSERT_EQ(GetFocus(), W(other));
  // Activates the window without naming a control, so the form itself has to bring the focus back
  // to `b`.
  SetActiveWindow(WindowOf((*first).Widget()));
  Drain();
  EXPECT_EQ(GetFocus(), W(b)) << "back where it was";
  (*second).Hide();
  (*first).Hide();
}

}  // namespace
