// What the Win32 units of the interface share: the window behind a form,
// the program's hidden window (timers, queued flushes, the session's end),
// the pointer's blanking, the monitors and the black covers of a
// screen-saver show. The controls' own is in ControlsSupport.h.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/Monitors.h"

namespace ui_win32 {

inline HWND WindowOf(TNativeWidget* w) { return reinterpret_cast<HWND>(w); }
// A form's window, made at the first call.
inline HWND WindowOf(TForm& f) { return WindowOf(f.Widget()); }
inline HWND WindowIfAny(const TForm& f) { return WindowOf(f.WidgetIfAny()); }
// The form whose window (or a child of it) this is; nullptr for none of ours.
TForm* FormOfWindow(HWND w);

// The program's hidden top-level window; made at the first call.
HWND HubWindow();
// Messages of the hidden window: a queued flush, the error box's end and
// its held messages, and the timers' ticks.
constexpr UINT kFlushMessage = WM_APP + 1;
constexpr UINT kErrorBoxClosed = WM_APP + 2;
constexpr UINT kShowHeldMessages = WM_APP + 3;
// The hidden window's timer that looks for the console's end events; the
// TTimers count from 1.
constexpr UINT_PTR kSessionPollTimer = 0x7FFF0000;

// The hidden window's timer ticks (Timer.cpp) and the session's end
// (SessionEnd.cpp).
LRESULT TimerMessage(WPARAM id);
LRESULT SessionMessage(UINT message, WPARAM wParam);

// Runs the queue while pred holds; false when the program's loop ended
// (WM_QUIT, which stays queued for the loops outside). The forms' modal
// loops run here too.
bool RunMessagesWhile(const std::function<bool()>& pred);

// The state of Shift, Ctrl and Alt now.
TShiftState ShiftNow();

// Blanks or shows the pointer over every window of the program.
void ApplyCursorVisibility(bool visible);
// Whether the pointer is blanked now (a window's WM_SETCURSOR asks).
bool CursorBlank();

// The monitors as the system lists them (EnumDisplayMonitors).
std::vector<TMonitor> DisplayMonitors();
// While a screen-saver show runs, every monitor but the show window's is
// covered by a black window whose input passes the application filter; the
// system hears that a screen saver runs.
void ScreenSaverRunning(bool running);
bool IsCoverWindow(HWND w);
// The system's monitors changed (WM_DISPLAYCHANGE).
void MonitorsChanged();
// Whether a show that keeps awake holds the display on too (not while a
// screen-saver show runs).
void HoldDisplayOn(bool hold);

// An error box is up on a thread of its own, and that thread.
bool ErrorBoxUp();
bool IsErrorBoxThread(DWORD thread);
// The box has gone: the next message opens a new one.
void ErrorBoxClosed();

// A window another program named as the owner of the preferences dialog
// ("/c:HWND"); the dialog's window belongs to it.
void SetOwnerWindow(HWND owner);
HWND OwnerWindow();

// The design's lengths on this screen: its dots per inch over 96.
double ScaleFactor();

}  // namespace ui_win32
