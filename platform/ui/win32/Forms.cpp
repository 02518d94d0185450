// TForm on a window of its own. A form's canvas is a bitmap; drawing marks
// areas changed and those areas go to the window (StretchDIBits, one to one)
// when the handler returns, each rectangle alone. Only a repaint the system
// asks for runs OnPaint. A form holding controls is a dialog-like window on
// the system's dialog background; the dialog keys (Tab, Enter, Escape) are
// the system's, and its controls hear their notifications back from it
// (ControlsSupport.h).
#include "platform/ui/Forms.h"

#include <windows.h>
#include <windowsx.h>

#include <algorithm>

#include "platform/os/win32/WideText.h"
#include "platform/ui/win32/Win32Support.h"

using namespace ui_win32;

namespace {

constexpr wchar_t kFormClass[] = L"KorvaniForm";
HWND g_owner = nullptr;

// The bitmap's rectangle on the device context, pixel for pixel. Where the
// rows of a source rectangle are counted from in a top-down picture is not
// the same everywhere (under Wine a rectangle off the top came from the
// mirrored rows), so the rows handed over are the rectangle's own, from row 0.
void Present(HDC dc, const TBitmap& b, const TRect& r) {
  const int w = r.Right - r.Left, h = r.Bottom - r.Top;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = b.Width();
  info.bmiHeader.biHeight = -h;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  StretchDIBits(dc, r.Left, r.Top, w, h, r.Left, 0, w, h, b.Scanline(r.Top), &info, DIB_RGB_COLORS,
                SRCCOPY);
}

TRect Clipped(const TRect& r, int32_t w, int32_t h) {
  return TRect{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, w),
               std::min(r.Bottom, h)};
}

bool Empty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

DWORD StyleOf(const TForm& f) {
  if (f.HoldsControls() && f.BorderStyle != TBorderStyle::bsNone)
    return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  switch (f.BorderStyle) {
    case TBorderStyle::bsNone:
      return WS_POPUP | WS_CLIPCHILDREN;
    case TBorderStyle::bsDialog:
    case TBorderStyle::bsToolWindow:
      return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    case TBorderStyle::bsSingle:
      break;
  }
  return WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
}

DWORD ExStyleOf(const TForm& f) {
  DWORD ex = 0;
  if (f.BorderStyle == TBorderStyle::bsDialog) ex |= WS_EX_DLGMODALFRAME;
  if (f.BorderStyle == TBorderStyle::bsToolWindow) ex |= WS_EX_TOOLWINDOW;
  if (f.HoldsControls()) ex |= WS_EX_CONTROLPARENT;
  if (f.StayOnTop) ex |= WS_EX_TOPMOST;
  return ex;
}

// The window's outer rectangle for the form's place: a surface form's
// client area lies at its place, a dialog's frame.
RECT OuterRect(const TForm& f, DWORD style, DWORD ex) {
  RECT r{0, 0, f.Width(), f.Height()};
  AdjustWindowRectEx(&r, style, FALSE, ex);
  if (f.HoldsControls()) {
    OffsetRect(&r, f.Left() - r.left, f.Top() - r.top);
  } else {
    OffsetRect(&r, f.Left(), f.Top());
  }
  return r;
}

TMouseButton ButtonOf(UINT message) {
  if (message == WM_RBUTTONUP) return TMouseButton::mbRight;
  if (message == WM_MBUTTONUP) return TMouseButton::mbMiddle;
  return TMouseButton::mbLeft;
}

// The window that takes the activation is still the show's: a cover, and
// the error box while a filter is installed (a screen-saver show). The box
// is on a thread of its own, so the window (or thread) said to take the
// activation is the box's, or nobody when the box's coming moved the focus.
bool BoxTakes(DWORD thread) {
  return Application && Application->OnMessage && ErrorBoxUp() &&
         (thread == 0 || IsErrorBoxThread(thread));
}

bool StillOurs(HWND gaining) {
  if (IsCoverWindow(gaining)) return true;
  return BoxTakes(gaining ? GetWindowThreadProcessId(gaining, nullptr) : 0);
}

bool g_flushing = false;

LRESULT CALLBACK FormProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  TForm* form = FormOfWindow(w);
  if (!form) return DefWindowProcW(w, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: {
      if (form->HoldsControls()) break;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      TBitmap& b = form->CanvasBitmap();
      const TRect area =
          Clipped(TRect{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom},
                  b.Width(), b.Height());
      if (!Empty(area)) Present(dc, b, area);
      EndPaint(w, &ps);
      if (!g_flushing) form->DoPaint();
      return 0;
    }
    case WM_ERASEBKGND:
      if (form->HoldsControls()) break;
      return 1;
    case WM_MOUSEMOVE:
      form->DoMouseMove(ShiftNow(), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      form->DoMouseUp(ButtonOf(message), ShiftNow(), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_SETCURSOR:
      if (CursorBlank() && LOWORD(lParam) == HTCLIENT) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        if (!form->Active()) form->DoActivate();
      } else if (!StillOurs(reinterpret_cast<HWND>(lParam)) && form->Active()) {
        form->DoDeactivate();
      }
      break;
    case WM_ACTIVATEAPP:
      if (!Application) break;
      if (wParam)
        Application->SetActive(true);
      else if (!BoxTakes(static_cast<DWORD>(lParam)))
        Application->SetActive(false);
      break;
    case WM_CLOSE:
      // The system asks: the form decides and hides itself.
      if (form->Visible() && !form->Closed()) form->Close();
      return 0;
    case WM_SHOWWINDOW:
    case WM_MOVE:
    case WM_SIZE:
      if (form->HoldsControls()) Dispatch(form->OnWindowPlaced);
      break;
    default:
      break;
  }
  return DefWindowProcW(w, message, wParam, lParam);
}

void RegisterFormClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = FormProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
    wc.lpszClassName = kFormClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
}

// The window a secondary window belongs to: the modal form up, else the
// main form's; a form of configure mode belongs to the window named for it.
HWND OwnerFor(const TForm& f) {
  if (!Application) return nullptr;
  const TForm* main = Application->MainForm();
  if (main == &f) return g_owner;
  const HWND active = GetActiveWindow();
  if (const TForm* a = FormOfWindow(active); a && a != &f) return active;
  return main && main->Visible() ? WindowIfAny(*main) : nullptr;
}

}  // namespace

TForm* ui_win32::FormOfWindow(HWND w) {
  if (!w) return nullptr;
  wchar_t name[32];
  if (!GetClassNameW(w, name, 32) || wcscmp(name, kFormClass) != 0) return nullptr;
  auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  if (!form || !Application) return form;
  const auto& forms = Application->Forms();
  return std::find(forms.begin(), forms.end(), form) != forms.end() ? form : nullptr;
}

void ui_win32::SetOwnerWindow(HWND owner) { g_owner = owner; }
HWND ui_win32::OwnerWindow() { return g_owner; }

TForm::TForm(TFormWindow window) : window_(window) {}

TForm::~TForm() {
  const HWND w = WindowOf(widget_);
  OnWindowPlaced = nullptr;
  if (Application) {
    auto& fs = Application->forms_;
    fs.erase(std::remove(fs.begin(), fs.end(), this), fs.end());
    if (Application->mainForm_ == this) Application->mainForm_ = nullptr;
  }
  widget_ = nullptr;
  if (w && ownWidget_) DestroyWindow(w);
}

TNativeWidget* TForm::Widget() {
  if (widget_) return widget_;
  RegisterFormClass();
  const DWORD style = StyleOf(*this), ex = ExStyleOf(*this);
  const RECT r = OuterRect(*this, style, ex);
  const HWND w = CreateWindowExW(ex, kFormClass, Wide(caption_).c_str(), style, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, OwnerFor(*this), nullptr,
                                 GetModuleHandleW(nullptr), this);
  widget_ = reinterpret_cast<TNativeWidget*>(w);
  ownWidget_ = true;
  return widget_;
}

void TForm::SetWidget(TNativeWidget* native) {
  widget_ = native;
  ownWidget_ = false;
}

void TForm::SetCaption(const std::string& c) {
  caption_ = c;
  if (widget_) SetWindowTextW(WindowOf(widget_), Wide(c).c_str());
}

void TForm::SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) {
  left_ = l;
  top_ = t;
  width_ = w;
  height_ = h;
  if (!widget_) return;
  const HWND win = WindowOf(widget_);
  const RECT r = OuterRect(*this, static_cast<DWORD>(GetWindowLongPtrW(win, GWL_STYLE)),
                           static_cast<DWORD>(GetWindowLongPtrW(win, GWL_EXSTYLE)));
  SetWindowPos(win, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

TFrameWidths TForm::FrameWidths() const {
  const HWND w = WindowOf(widget_);
  if (!w) return {};
  RECT outer, client;
  GetWindowRect(w, &outer);
  GetClientRect(w, &client);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  return {origin.x - outer.left, origin.y - outer.top, outer.right - (origin.x + client.right),
          outer.bottom - (origin.y + client.bottom)};
}

void TForm::Show() {
  const HWND w = WindowOf(*this);
  const bool isMain = Application && Application->MainForm() == this;
  if (!visible_) {
    const DWORD style = StyleOf(*this), ex = ExStyleOf(*this);
    SetWindowLongPtrW(w, GWL_STYLE, static_cast<LONG_PTR>(style));
    SetWindowLongPtrW(w, GWL_EXSTYLE, static_cast<LONG_PTR>(ex));
    if (HWND owner = OwnerFor(*this); owner && owner != w)
      SetWindowLongPtrW(w, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    const RECT r = OuterRect(*this, style, ex);
    SetWindowPos(w, StayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, r.left, r.top, r.right - r.left,
                 r.bottom - r.top, SWP_FRAMECHANGED | SWP_NOACTIVATE);
  }
  // A dialog the program made itself (the show's preferences) joins the
  // forms once shown, so its window's messages and keys reach it.
  if (Application && std::find(Application->forms_.begin(), Application->forms_.end(), this) ==
                         Application->forms_.end())
    Application->forms_.push_back(this);
  visible_ = true;
  if (!IsWindowVisible(w)) Dispatch(OnShow);
  ShowWindow(w, SW_SHOW);
  SetForegroundWindow(w);
  SetActiveWindow(w);
  if (HoldsControls()) {
    // The first control of the focus order takes the focus, and shows it
    // also when a click opened the dialog (the system hides it until a key).
    if (HWND first = GetNextDlgTabItem(w, nullptr, FALSE)) SetFocus(first);
    SendMessageW(w, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  } else {
    SetFocus(w);
  }
  if (isMain && !active_) DoActivate();
}

void TForm::Hide() {
  visible_ = false;
  if (widget_) ShowWindow(WindowOf(widget_), SW_HIDE);
  QuitModalLoop();
  if (active_) DoDeactivate();
}

int TForm::RunModalLoop() {
  const HWND w = WindowOf(*this);
  const HWND before = GetActiveWindow();
  // The other windows of the program take no input while the dialog is up.
  std::vector<HWND> disabled;
  if (Application)
    for (TForm* f : Application->Forms())
      if (HWND fw = f == this ? nullptr : WindowIfAny(*f); fw && IsWindowEnabled(fw)) {
        EnableWindow(fw, FALSE);
        disabled.push_back(fw);
      }
  inModal_ = true;
  Show();
  bool running = true;
  modalLoop_ = &running;
  if (modalResult_ == mrNone && visible_)
    RunMessagesWhile([&] {
      return running && modalResult_ == mrNone && visible_ &&
             !(Application && Application->Terminated());
    });
  modalLoop_ = nullptr;
  inModal_ = false;
  // Enabled again before the dialog goes, so the activation returns to
  // the window that had it rather than to another program.
  for (HWND fw : disabled) EnableWindow(fw, TRUE);
  if (visible_) Hide();
  if (before && before != w && IsWindow(before) && IsWindowVisible(before)) SetActiveWindow(before);
  if (modalResult_ == mrNone) modalResult_ = mrCancel;
  return modalResult_;
}

void TForm::QuitModalLoop() {
  if (!modalLoop_) return;
  *static_cast<bool*>(modalLoop_) = false;
  PostMessageW(HubWindow(), WM_NULL, 0, 0);
}

void TForm::FlushSurface() {
  if (dirty_.empty()) return;
  std::vector<TRect> rects;
  rects.swap(dirty_);
  const HWND w = WindowOf(widget_);
  if (HoldsControls() || !w || !visible_ || !IsWindowVisible(w)) return;
  RECT client;
  GetClientRect(w, &client);
  const int32_t width = std::min<int32_t>(client.right, surface_.Width());
  const int32_t height = std::min<int32_t>(client.bottom, surface_.Height());
  HDC dc = GetDC(w);
  g_flushing = true;
  for (const TRect& d : rects) {
    const TRect r = Clipped(d, width, height);
    if (Empty(r)) continue;
    PixelsSent += uint64_t(r.Right - r.Left) * uint64_t(r.Bottom - r.Top);
    Present(dc, surface_, r);
  }
  g_flushing = false;
  ReleaseDC(w, dc);
}
