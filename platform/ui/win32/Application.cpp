// TApplication on the Windows message queue: the loop, the filter that sees
// every input message first, the keys a form previews, the program's
// activation, the hidden window and the one error box (MessageBoxW).
//
// Input reaches the program twice, as the queue gives it: first as a TMsg
// through the application filter, then as a form event (DoKeyDown,
// DoMouseMove, ...).
// Before the system's headers, which make a macro of its function's name.
#include "platform/os/ScreenSaverFlags.h"
//
#include <windows.h>
#include <windowsx.h>

#include <atomic>
#include <cwchar>
#include <thread>

#include "platform/os/Cursor.h"
#include "platform/os/win32/WideText.h"
#include "platform/ui/ErrorMessages.h"
#include "platform/ui/Forms.h"
#include "platform/ui/win32/Win32Support.h"

using namespace ui_win32;

namespace {

// A form's window, or the window of one of its controls.
TForm* TopFormOf(HWND w) {
  for (HWND at = w; at; at = GetParent(at))
    if (TForm* f = FormOfWindow(at)) return f;
  return nullptr;
}

// The virtual-key code as the show knows it; Windows' own codes are those.
TMsg FilterMsgOf(const MSG& m) {
  TMsg msg;
  msg.message = m.message;
  msg.wParam = m.wParam;
  if (m.message == WM_MOUSEMOVE) {
    // The filter counts on the whole screen.
    POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    ClientToScreen(m.hwnd, &p);
    msg.lParam = static_cast<intptr_t>((static_cast<uint32_t>(p.x) & 0xFFFF) |
                                       ((static_cast<uint32_t>(p.y) & 0xFFFF) << 16));
  }
  return msg;
}

bool FilteredInput(UINT message) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      return true;
    default:
      return false;
  }
}

// A form sees a key before its controls when it previews keys, or when it
// has the focus itself; a key set to 0 goes no further.
bool PreviewKey(const MSG& m) {
  TForm* form = TopFormOf(m.hwnd);
  if (!form) return false;
  if (!form->KeyPreview && m.hwnd != WindowIfAny(*form)) return false;
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
    if (form->DoKeyDown(static_cast<uint16_t>(m.wParam), ShiftNow()) == 0) return true;
    // On a form of controls the dialog keys take Enter and Escape before
    // they become characters: the form sees them as key presses here.
    if (form->HoldsControls() && (m.wParam == VK_RETURN || m.wParam == VK_ESCAPE))
      return form->DoKeyPress(static_cast<char>(m.wParam)) == 0;
    return false;
  }
  if (m.message == WM_CHAR && m.wParam < 128)
    return form->DoKeyPress(static_cast<char>(m.wParam)) == 0;
  return false;
}

// One message of the queue through the filter, the preview and the
// controls' dialog keys; false at the end of the loop (WM_QUIT, which
// stays queued for any loop outside this one).
bool Dispatched(MSG& m) {
  if (m.message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(m.wParam));
    return false;
  }
  if (Application && FilteredInput(m.message)) {
    TMsg msg = FilterMsgOf(m);
    if (Application->FilterMessage(msg)) return true;
  }
  if (Application && PreviewKey(m)) return true;
  if (TForm* form = TopFormOf(m.hwnd); form && form->HoldsControls() && WindowIfAny(*form))
    if (IsDialogMessageW(WindowIfAny(*form), &m)) return true;
  TranslateMessage(&m);
  DispatchMessageW(&m);
  return true;
}

LRESULT CALLBACK HubProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace

namespace {

bool g_flushQueued = false;

LRESULT CALLBACK HubProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kShowHeldMessages:
      if (Application) Application->ShowHeldMessages();
      return 0;
    case kErrorBoxClosed:
      ErrorBoxClosed();
      return 0;
    case kFlushMessage:
      g_flushQueued = false;
      if (Application) Application->FlushFrames();
      return 0;
    case WM_TIMER:
      if (wParam == kSessionPollTimer) return SessionMessage(message, wParam);
      return TimerMessage(wParam);
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION:
      return SessionMessage(message, wParam);
    case WM_DISPLAYCHANGE:
      MonitorsChanged();
      return 0;
    default:
      return DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

HWND ui_win32::HubWindow() {
  static HWND hub = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = HubProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KorvaniHub";
    RegisterClassExW(&wc);
    // A top-level window, hidden: the session's end is told to those only.
    return CreateWindowExW(WS_EX_TOOLWINDOW, L"KorvaniHub", L"Korvani", WS_POPUP, 0, 0, 0, 0,
                           nullptr, nullptr, wc.hInstance, nullptr);
  }();
  return hub;
}

void QueueFrameFlush() {
  if (g_flushQueued) return;
  g_flushQueued = PostMessageW(HubWindow(), kFlushMessage, 0, 0) != 0;
}

TShiftState ui_win32::ShiftNow() {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  return s;
}

bool ui_win32::RunMessagesWhile(const std::function<bool()>& pred) {
  MSG m;
  while (pred()) {
    if (GetMessageW(&m, nullptr, 0, 0) <= 0) {
      PostQuitMessage(0);
      return false;
    }
    if (!Dispatched(m)) return false;
  }
  return true;
}

TApplication::TApplication() {
  // Device pixels everywhere, whatever the scale the user chose.
  SetProcessDPIAware();
  Application = this;
  HubWindow();
  SetCursorVisibilityHook(ApplyCursorVisibility);
  SetScreenSaverRunningHook(ScreenSaverRunning);
}

TApplication::~TApplication() {
  // Forms go in the reverse order of their creation; each leaves the list.
  while (!forms_.empty()) delete forms_.back();
  SetCursorVisibilityHook(nullptr);
  SetScreenSaverRunningHook(nullptr);
  ScreenSaverRunning(false);
  ApplyCursorVisibility(true);
  if (Application == this) Application = nullptr;
}

void TApplication::Run() {
  if (terminated_ || !mainForm_ || mainForm_->Closed()) return;
  running_ = true;
  active_ = true;
  mainForm_->Show();
  PostMessageW(HubWindow(), kShowHeldMessages, 0, 0);
  if (!terminated_) RunMessagesWhile([this] { return !terminated_; });
  running_ = false;
}

void TApplication::ProcessMessages() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
    if (!Dispatched(m)) break;
  FlushFrames();
}

void TApplication::Terminate() {
  terminated_ = true;
  PostMessageW(HubWindow(), WM_NULL, 0, 0);
}

namespace {

// The one error box. Timers go on ticking while it is up, so a message that
// comes meanwhile joins the box's text rather than opening a box inside it.
// An unattended box runs on a thread of its own: its window and thread are
// the only fields that thread touches; the rest are the loop's.
struct ErrorBox : TErrorBox {
  std::atomic<HWND> box{nullptr};
  std::atomic<DWORD> thread{0};
  bool up = false;
};
ErrorBox g_errorBox;

std::string BoxText() {
  std::string text;
  for (const std::string& line : g_errorBox.messages.Lines()) {
    if (!text.empty()) text += "\n\n";
    text += line;
  }
  return text;
}

// The text of a box that is up: its message is the static control 0xFFFF.
void UpdateBoxText() {
  if (g_errorBox.box) SetDlgItemTextW(g_errorBox.box, 0xFFFF, Wide(BoxText()).c_str());
}

// The box's window, found as it opens. An unattended box never takes the
// activation: a screen-saver show that lost it would end.
thread_local HHOOK g_boxHook = nullptr;
thread_local bool g_boxWithoutActivation = false;
LRESULT CALLBACK BoxCreated(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    CREATESTRUCTW* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
    // The dialog's own class (the thread has windows of the system's too).
    const bool dialog =
        create->lpszClass == MAKEINTATOM(32770) ||
        (!IS_INTRESOURCE(create->lpszClass) && std::wcscmp(create->lpszClass, L"#32770") == 0);
    if (dialog && !(create->style & WS_CHILD)) {
      if (!g_errorBox.box) g_errorBox.box = reinterpret_cast<HWND>(wParam);
      // Nor the keyboard focus of the window system beneath.
      if (g_boxWithoutActivation) create->dwExStyle |= WS_EX_NOACTIVATE;
    }
  }
  if (code == HCBT_ACTIVATE && g_boxWithoutActivation) return 1;
  return CallNextHookEx(g_boxHook, code, wParam, lParam);
}

int RunBox(HWND owner, const std::wstring& text, UINT flags, bool withoutActivation) {
  g_boxWithoutActivation = withoutActivation;
  HHOOK hook = SetWindowsHookExW(WH_CBT, BoxCreated, nullptr, GetCurrentThreadId());
  g_boxHook = hook;
  const int r = MessageBoxW(owner, text.c_str(), L"Korvani", flags);
  if (hook) UnhookWindowsHookEx(hook);
  return r;
}

bool MainWindowComing(const TApplication& app) {
  const TForm* main = app.MainForm();
  if (!main || main->Closed()) return false;
  return !main->Visible() || !WindowIfAny(*main);
}

HWND ActiveFormWindow() {
  const HWND active = GetActiveWindow();
  if (active && FormOfWindow(active)) return active;
  const TForm* main = Application ? Application->MainForm() : nullptr;
  return main && main->Visible() ? WindowIfAny(*main) : nullptr;
}

}  // namespace

void ui_win32::ErrorBoxClosed() {
  g_errorBox.up = false;
  g_errorBox.box = nullptr;
  g_errorBox.thread = 0;
  g_errorBox.messages.Clear();
}

bool ui_win32::ErrorBoxUp() { return g_errorBox.up && g_errorBox.unattended; }

bool ui_win32::IsErrorBoxThread(DWORD thread) {
  return g_errorBox.up && g_errorBox.thread != 0 && thread == g_errorBox.thread;
}

void TApplication::AddToErrorBox(const std::string& text, bool aboutPicture) {
  if (!g_errorBox.messages.Add(text, aboutPicture)) return;
  if (g_errorBox.up) {
    UpdateBoxText();
    return;
  }
  // From the loop, once what runs now is done: a window that is being shown
  // has its activation, and a screen-saver show its filter, by then.
  g_errorBox.pending = true;
  PostMessageW(HubWindow(), kShowHeldMessages, 0, 0);
}

void TApplication::ShowHeldMessages() {
  if (!g_errorBox.pending || MainWindowComing(*this)) return;
  g_errorBox.pending = false;
  if (g_errorBox.up || g_errorBox.messages.Empty()) return;
  g_errorBox.up = true;
  g_errorBox.box = nullptr;
  g_errorBox.unattended = OnMessage || ErrorsUnattended;
  const std::wstring text = Wide(BoxText());
  if (g_errorBox.unattended) {
    // A screen-saver show: input must keep reaching the filter, so the box
    // runs on a thread of its own, owned by nobody and never active, and
    // the show goes on.
    const HWND hub = HubWindow();
    std::thread([text, hub] {
      g_errorBox.thread = GetCurrentThreadId();
      RunBox(nullptr, text, MB_OK | MB_ICONERROR | MB_TOPMOST, true);
      g_errorBox.thread = 0;
      PostMessageW(hub, kErrorBoxClosed, 0, 0);
    }).detach();
    return;
  }
  g_errorBox.thread = 0;
  RunBox(ActiveFormWindow(), text, MB_OK | MB_ICONERROR | MB_TASKMODAL, false);
  ErrorBoxClosed();
}

void TApplication::CloseUnattendedErrorBox() {
  if (g_errorBox.DropUnattended(ErrorsUnattended, g_errorBox.up && g_errorBox.box)) {
    PostMessageW(g_errorBox.box, WM_COMMAND, IDOK, 0);
    g_errorBox.messages.Clear();
  }
}

std::vector<std::string> TApplication::TakeHeldMessages() {
  if (g_errorBox.up) return {};
  return g_errorBox.TakeHeld();
}

void TApplication::CloseSystemDialogs() {
  if (g_errorBox.up && g_errorBox.box) PostMessageW(g_errorBox.box, WM_COMMAND, IDOK, 0);
}
