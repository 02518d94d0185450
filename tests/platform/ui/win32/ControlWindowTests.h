// What the tests of the controls' windows share: the window of a control,
// keys and clicks posted as the user's, the queue run until it is empty, a
// guard that ends a modal loop which would otherwise wait for ever, and the
// application's forms.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/ui/Forms.h"
#include "platform/ui/win32/ControlsSupport.h"

namespace win32_tests {

using ui_win32::WindowOf;

inline HWND W(const TControl& c) { return WindowOf(c.Widget()); }

// Ends the form's modal loop after 5 s, so a key that goes astray fails the
// test instead of hanging it.
class TModalGuard {
 public:
  explicit TModalGuard(TForm& f) {
    guarded_ = &f;
    timer_ = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) {
      if (guarded_) guarded_->SetModalResult(-1);
    });
  }
  ~TModalGuard() {
    KillTimer(nullptr, timer_);
    guarded_ = nullptr;
  }

 private:
  static inline TForm* guarded_ = nullptr;
  UINT_PTR timer_;
};

struct TControlsForm : TForm {
  TControlsForm() : TForm(TFormWindow::Controls) {}
};

// A form of the application, as the program makes them, freed at the end.
template <class T>
struct TMadeForm {
  T* form = nullptr;
  TMadeForm() { Application->CreateForm(form); }
  ~TMadeForm() { delete form; }
  T& operator*() { return *form; }
};

inline void PostKey(HWND w, WPARAM key) {
  PostMessageW(w, WM_KEYDOWN, key, 1);
  PostMessageW(w, WM_KEYUP, key, 0xC0000001);
}

inline void PostClick(HWND w) {
  RECT r;
  GetClientRect(w, &r);
  const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  PostMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(w, WM_LBUTTONUP, 0, at);
}

// Runs the queue until it is empty (and what that posts, too).
inline void Drain() {
  for (int i = 0; i < 3; ++i) Application->ProcessMessages();
}

class ControlWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Application) new TApplication;
  }
  void SetUp() override { SetScreenSizeOverride(1024, 768); }
};

}  // namespace win32_tests
