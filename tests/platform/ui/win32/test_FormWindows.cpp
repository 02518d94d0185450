// Forms as windows of the system, driven through the real message loop:
// input passes the application filter (with the whole screen's coordinates)
// before the form's handlers (with the client's), a key a handler sets to 0
// types nothing; a form's place is its client area's, a dialog's its
// frame's; the configure mode's dialog belongs to the window named for it;
// a modal dialog holds the other windows off until its timer ends it; the
// surface reaches the window pixel for pixel. They need a display, so
// tests/e2e/windows.sh runs them under its Xvfb.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ControlWindowTests.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Timer.h"
#include "platform/ui/win32/Win32Support.h"

using namespace win32_tests;

namespace {

struct TSurfaceForm : TForm {
  TSurfaceForm() { BorderStyle = TBorderStyle::bsNone; }
};

class FormWindows : public ControlWindows {
 protected:
  void TearDown() override {
    Application->OnMessage = nullptr;
    ui_win32::SetOwnerWindow(nullptr);
  }
};

HWND FormWindow(TForm& f) { return ui_win32::WindowOf(f); }

TEST_F(FormWindows, InputPassesTheFilterThenTheForm) {
  TMadeForm<TSurfaceForm> made;
  TForm& f = *made;
  f.SetBounds(100, 50, 200, 100);
  f.Show();
  Drain();
  std::vector<std::string> seen;
  Application->OnMessage = [&](TMsg& m, bool&) {
    if (m.message == WM_KEYDOWN)
      seen.push_back("filter key " + std::to_string(m.wParam));
    else if (m.message == WM_MOUSEMOVE)
      seen.push_back("filter move " + std::to_string(m.lParam & 0xFFFF) + "," +
                     std::to_string((m.lParam >> 16) & 0xFFFF));
    else if (m.message == WM_RBUTTONUP)
      seen.push_back("filter right up");
  };
  f.OnKeyDown = [&](uint16_t& key, TShiftState) {
    seen.push_back("form key " + std::to_string(key));
    if (key == 'A') key = 0;
  };
  f.OnKeyPress = [&](char& c) { seen.push_back(std::string("form char ") + c); };
  f.OnMouseMove = [&](TShiftState, int32_t x, int32_t y) {
    seen.push_back("form move " + std::to_string(x) + "," + std::to_string(y));
  };
  f.OnMouseUp = [&](TMouseButton b, TShiftState, int32_t x, int32_t y) {
    seen.push_back(std::string(b == TMouseButton::mbRight ? "form right up " : "form up ") +
                   std::to_string(x) + "," + std::to_string(y));
  };
  const HWND w = FormWindow(f);
  PostKey(w, 'A');
  PostKey(w, VK_SPACE);
  PostMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
  PostMessageW(w, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 6));
  PostMessageW(w, WM_RBUTTONUP, 0, MAKELPARAM(5, 6));
  Drain();
  // A key's character is queued behind what was queued before it.
  const std::vector<std::string> expected{
      "filter key 65",   "form key 65",  // set to 0: no character follows
      "filter key 32",   "form key 32",       "filter move 110,70", "form move 10,20",
      "filter right up", "form right up 5,6", "form char  "};
  EXPECT_EQ(seen, expected);
}

TEST_F(FormWindows, APlaceIsTheClientAreasAndADialogsItsFrames) {
  TMadeForm<TSurfaceForm> surface;
  (*surface).SetBounds(100, 50, 200, 100);
  (*surface).Show();
  TMadeForm<TControlsForm> dialog;
  (*dialog).BorderStyle = TBorderStyle::bsDialog;
  (*dialog).SetBounds(30, 40, 160, 90);
  (*dialog).Show();
  Drain();

  POINT origin{0, 0};
  ClientToScreen(FormWindow(*surface), &origin);
  RECT client;
  GetClientRect(FormWindow(*surface), &client);
  EXPECT_EQ(origin.x, 100);
  EXPECT_EQ(origin.y, 50);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 100);

  RECT outer;
  GetWindowRect(FormWindow(*dialog), &outer);
  GetClientRect(FormWindow(*dialog), &client);
  EXPECT_EQ(outer.left, 30);
  EXPECT_EQ(outer.top, 40);
  EXPECT_EQ(client.right, 160);
  EXPECT_EQ(client.bottom, 90);
  const TFrameWidths frame = (*dialog).FrameWidths();
  EXPECT_GT(frame.Top, frame.Bottom);  // the caption
  EXPECT_EQ(frame.Left + 160 + frame.Right, outer.right - outer.left);
  EXPECT_EQ(frame.Top + 90 + frame.Bottom, outer.bottom - outer.top);
}

TEST_F(FormWindows, TheConfigureDialogBelongsToTheWindowNamedForIt) {
  const HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                     nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  ui_win32::SetOwnerWindow(owner);
  {
    TMadeForm<TControlsForm> made;  // the first form: the main one
    ASSERT_EQ(Application->MainForm(), made.form);
    (*made).SetBounds(60, 60, 120, 80);
    (*made).Show();
    Drain();
    EXPECT_EQ(GetWindow(FormWindow(*made), GW_OWNER), owner);
  }
  DestroyWindow(owner);
}

TEST_F(FormWindows, AModalDialogHoldsTheOtherWindowsOffUntilItEnds) {
  TMadeForm<TSurfaceForm> main;
  (*main).SetBounds(0, 0, 100, 100);
  (*main).Show();
  TMadeForm<TControlsForm> dialog;
  (*dialog).SetBounds(200, 200, 100, 60);
  TModalGuard guard(*dialog);
  TTimer timer;
  timer.SetInterval(30);
  bool mainHeldOff = false;
  timer.OnTimer = [&] {
    timer.SetEnabled(false);
    mainHeldOff = !IsWindowEnabled(FormWindow(*main));
    (*dialog).SetModalResult(mrOk);
  };
  timer.SetEnabled(true);
  EXPECT_EQ((*dialog).ShowModal(), mrOk);
  EXPECT_TRUE(mainHeldOff);
  EXPECT_TRUE(IsWindowEnabled(FormWindow(*main)));
  EXPECT_FALSE((*dialog).Visible());
}

TEST_F(FormWindows, TheSurfaceReachesTheWindowPixelForPixel) {
  TMadeForm<TSurfaceForm> made;
  TForm& f = *made;
  f.SetBounds(300, 300, 64, 32);
  f.Show();
  Drain();
  const TColor colours[] = {ColorOf(255, 0, 0), ColorOf(0, 255, 0), ColorOf(0, 0, 255),
                            ColorOf(12, 34, 56)};
  for (int i = 0; i < 4; ++i) {
    f.Canvas().Brush.Color = colours[i];
    f.Canvas().FillRect(TRect{i * 16, 0, i * 16 + 16, 32});
  }
  Application->FlushFrames();
  const HDC dc = GetDC(FormWindow(f));
  for (int i = 0; i < 4; ++i) {
    const COLORREF got = GetPixel(dc, i * 16 + 8, 16);
    EXPECT_EQ(got, RGB(RedOf(colours[i]), GreenOf(colours[i]), BlueOf(colours[i]))) << i;
  }
  ReleaseDC(FormWindow(f), dc);
}

}  // namespace
