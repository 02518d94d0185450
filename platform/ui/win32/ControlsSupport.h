// What the controls and the dialogs' controls share on Windows: a control's
// window, the notifications its parent hands back to it, and the fonts.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/win32/Win32Support.h"

namespace ui_win32 {

// A control's window as the interface holds it (WindowOf turns it back).
inline TNativeWidget* NativeOf(HWND h) { return reinterpret_cast<TNativeWidget*>(h); }

// The window a control of owner sits on: its parent's (a panel or a tab
// page), else the form's, which then passes its notifications on.
HWND ParentWindow(TForm& owner, TControl* parent);
// A child window of a class (the system's or ours) on parent, visible, at
// 0,0 and empty until placed, in the controls' font. Child windows follow
// each other in the order they are made, which is the focus order.
HWND MakeChild(const wchar_t* windowClass, DWORD style, DWORD exStyle, HWND parent);

// Registers a window class of our own at its first use; gives its name.
const wchar_t* OwnClass(const wchar_t* name, WNDPROC proc, UINT style = 0);

// A window of the panels' class on parent: its colour (the dialog face
// until told otherwise), its caption centred, its controls' notifications
// passed back to them.
HWND MakePanelWindow(HWND parent, DWORD exStyle = 0);

// A control hears its own notifications (WM_COMMAND's code, or WM_NOTIFY's
// with its NMHDR in detail) from the window it sits on. The handler runs
// through the handler rule's Dispatch where it calls the program.
using TNotifyHandler = std::function<LRESULT(UINT code, LPARAM detail)>;
void ListenTo(HWND control, TNotifyHandler handler);
void StopListening(HWND control);
// The window a control sits on passes its controls' notifications back to
// them: a form's window gets this at its first control. A dialog's (a form
// holding controls) also gives the focus to its first control when it is
// activated.
void PassNotificationsOn(HWND parent, bool dialog);
// Runs the control's handler for a notification; false when it has none.
bool Notify(HWND control, UINT code, LPARAM detail, LRESULT& result);

// The font of a TFont at the screen's scale, kept for the program's life.
HFONT FontOf(const TFont& f);
// The controls' own: TFont's default face and size.
HFONT ControlFont();
// Width and height of a line of text in a font, in pixels.
SIZE TextSize(HFONT font, const std::wstring& text);

// The tip shown while the pointer rests on the control; empty for none.
void SetToolTip(HWND control, const std::string& tip);

// The window's text, in UTF-8.
std::string WindowText(HWND w);

}  // namespace ui_win32
