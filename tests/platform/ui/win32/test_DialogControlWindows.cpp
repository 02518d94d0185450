// The dialog controls as windows of the system, driven through the real
// message loop: pages, check box and radio group keep their states, the
// drives are the system's, handlers queued from another thread run in the
// loop; Enter in the preferences dialog presses the focused button, else OK.
// Run by tests/e2e/windows.sh under its Xvfb.
#include <windows.h>
//
#include <commctrl.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "ControlWindowTests.h"
#include "platform/ui/DialogControls.h"
#include "settings/PreferencesDialog.h"
#include "settings/RunMode.h"
#include "transition/TransitionWindow.h"

using namespace win32_tests;

namespace {

TEST_F(ControlWindows, CheckBoxRadioGroupAndPagesKeepTheirState) {
  TMadeForm<TControlsForm> made;
  TForm& f = *made;
  f.SetBounds(0, 0, 400, 300);
  TPageControl pages(f);
  pages.SetBounds(0, 0, 400, 250);
  TTabSheet& first = pages.AddPage("Picture");
  TTabSheet& second = pages.AddPage("Display");
  TCheckBox box(f, &second);
  box.SetBounds(10, 10, 80, 20);
  box.SetCaption("Automatic");
  TRadioGroup group(f, &second);
  group.SetBounds(100, 10, 150, 120);
  group.SetItems({"Random", "None", "Crumbly"});
  int boxClicks = 0, groupClicks = 0;
  box.OnClick = [&] { ++boxClicks; };
  group.OnClick = [&] { ++groupClicks; };
  f.Show();

  EXPECT_EQ(pages.ActivePageIndex(), 0);
  EXPECT_TRUE(IsWindowVisible(W(first)));
  EXPECT_FALSE(IsWindowVisible(W(second)));
  // The focus enters at the tabs, then goes on to the shown page's controls.
  EXPECT_EQ(GetFocus(), W(pages));
  RECT tabs;
  EXPECT_EQ(GetWindowRgnBox(W(pages), &tabs), COMPLEXREGION) << "the pages' area is left out";
  pages.SetActivePageIndex(1);
  pages.SetActivePageIndex(7);  // outside: stays
  EXPECT_EQ(pages.ActivePageIndex(), 1);
  EXPECT_FALSE(IsWindowVisible(W(first)));
  EXPECT_TRUE(IsWindowVisible(W(second)));

  PostKey(W(pages), VK_TAB);
  Drain();
  EXPECT_EQ(GetFocus(), W(box));
  PostClick(W(box));
  Drain();
  EXPECT_TRUE(box.Checked());
  EXPECT_EQ(boxClicks, 1);
  box.SetChecked(true);  // no change, no click
  box.SetChecked(false);
  EXPECT_EQ(boxClicks, 2);

  EXPECT_EQ(group.ItemIndex(), -1) << "no item until one is chosen";
  group.SetItemIndex(1);
  EXPECT_EQ(group.ItemIndex(), 1);
  EXPECT_EQ(groupClicks, 1);
  group.SetItemIndex(5);
  EXPECT_EQ(group.ItemIndex(), -1);
  EXPECT_EQ(groupClicks, 1);
  // A click of the user on the third item.
  HWND third = GetWindow(W(group), GW_CHILD);
  for (int i = 0; i < 3; ++i) third = GetWindow(third, GW_HWNDNEXT);
  PostClick(third);
  Drain();
  EXPECT_EQ(group.ItemIndex(), 2);
  EXPECT_EQ(groupClicks, 2);
  // The arrow keys move between the items, round at the ends, ticking each.
  SetFocus(third);
  const struct {
    WPARAM key;
    int item;
  } steps[] = {{VK_DOWN, 0}, {VK_UP, 2}, {VK_UP, 1}};
  for (const auto& s : steps) {
    PostKey(GetFocus(), s.key);
    Drain();
    EXPECT_EQ(group.ItemIndex(), s.item);
  }
  EXPECT_EQ(groupClicks, 5);
  f.Hide();
}

TEST_F(ControlWindows, HandlersQueuedFromAnotherThreadRunInTheLoop) {
  TMadeForm<TControlsForm> made;
  TForm& f = *made;
  TFileNameList list(f);  // makes the queue's window on this thread
  DWORD ranOn = 0;
  std::thread([&] { QueueHandler([&] { ranOn = GetCurrentThreadId(); }); }).join();
  Drain();
  EXPECT_EQ(ranOn, GetCurrentThreadId());
}

TEST_F(ControlWindows, DriveBoxListsTheSystemsDrives) {
  TMadeForm<TControlsForm> made;
  TForm& f = *made;
  TDriveBox drives(f);
  ASSERT_FALSE(drives.Drives().empty());
  EXPECT_EQ(SendMessageW(W(drives), CB_GETCOUNT, 0, 0),
            static_cast<LRESULT>(drives.Drives().size()));
  for (const std::string& d : drives.Drives()) EXPECT_EQ(d.substr(1), ":/") << d;
}

// Enter presses the push button that has the focus, else OK: on a focused
// Cancel it cancels and writes nothing. The dialog is made as the show makes
// it, outside the application's forms.
TEST_F(ControlWindows, EnterInThePreferencesPressesTheFocusedButtonElseOk) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("korvani-keys-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(dir);
  const fs::path ini = dir / "korvani.ini";
  IniFileName = ini.string();
  FotoOverloopForm = new TFotoOverloopForm();
  const struct {
    const char* name;
    std::function<TControl&(TForm2&)> focus;
    int result;
  } cases[] = {
      {"Enter on the focused Cancel", [](TForm2& f) -> TControl& { return *f.BitBtn2; }, mrCancel},
      {"Enter on the focused OK", [](TForm2& f) -> TControl& { return *f.BitBtn1; }, mrOk},
      {"Enter in a check box", [](TForm2& f) -> TControl& { return *f.cbxAutomatisch; }, mrOk},
      {"Enter in an edit", [](TForm2& f) -> TControl& { return *f.edtPassword; }, mrOk},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    fs::remove(ini, ec);
    {
      TForm2 f;
      const TModalGuard guard(f);
      // Once the dialog is up and has given the focus its first place.
      f.OnShow = [&f, &c, loads = f.OnShow] {
        loads();
        QueueHandler([&f, &c] {
          f.PageControl->SetActivePageIndex(1);
          const HWND at = W(c.focus(f));
          SetFocus(at);
          PostKey(at, VK_RETURN);
        });
      };
      EXPECT_EQ(f.ShowModal(), c.result) << c.name;
    }
    EXPECT_EQ(fs::exists(ini), c.result == mrOk) << c.name;
  }
  delete FotoOverloopForm;
  FotoOverloopForm = nullptr;
  IniFileName.clear();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
