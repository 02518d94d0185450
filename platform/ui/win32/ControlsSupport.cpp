// The controls' windows on Windows: their notifications, which the system
// sends to the window they sit on, handed back to each control; their fonts.
#include "platform/ui/win32/ControlsSupport.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

#include "platform/os/win32/WideText.h"
#include "platform/ui/Screen.h"

namespace ui_win32 {

namespace {
// Every control window is made and used on the one thread of the show.
std::unordered_map<HWND, TNotifyHandler>& Handlers() {
  static std::unordered_map<HWND, TNotifyHandler> handlers;
  return handlers;
}

constexpr UINT_PTR kPassOnId = 0x4B56;  // our subclass among others on a form's window
// The control of a form of controls that had the focus when it lost the activation.
constexpr const wchar_t* kLastFocus = L"KorvaniLastFocus";

LRESULT CALLBACK PassOn(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR dialog) {
  LRESULT result = 0;
  switch (msg) {
    case WM_COMMAND:
      if (lp != 0 && Notify(reinterpret_cast<HWND>(lp), HIWORD(wp), 0, result)) return result;
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lp);
      if (Notify(header->hwndFrom, header->code, lp, result)) return result;
      break;
    }
    case WM_ACTIVATE: {
      if (!dialog) break;
      // A plain window keeps the focus itself when it is activated; a form
      // of controls gives it back to the control that had it when the form
      // lost the activation, else to its first control, as a dialog does.
      if (LOWORD(wp) == WA_INACTIVE) {
        const HWND had = GetFocus();
        if (IsChild(w, had)) SetPropW(w, kLastFocus, had);
        return DefSubclassProc(w, msg, wp, lp);
      }
      result = DefSubclassProc(w, msg, wp, lp);
      const HWND focus = GetFocus();
      if (focus == w || !IsChild(w, focus)) {
        const auto had = static_cast<HWND>(GetPropW(w, kLastFocus));
        const bool back = had && IsChild(w, had) && IsWindowVisible(had) && IsWindowEnabled(had);
        if (const HWND to = back ? had : GetNextDlgTabItem(w, nullptr, FALSE)) SetFocus(to);
      }
      return result;
    }
    case WM_NCDESTROY:
      RemovePropW(w, kLastFocus);
      break;
    default:
      break;
  }
  return DefSubclassProc(w, msg, wp, lp);
}
}  // namespace

HWND ParentWindow(TForm& owner, TControl* parent) {
  const HWND on = WindowOf(parent ? parent->Widget() : owner.Widget());
  if (!parent) PassNotificationsOn(on, owner.HoldsControls());
  return on;
}

HWND MakeChild(const wchar_t* windowClass, DWORD style, DWORD exStyle, HWND parent) {
  const HWND w = CreateWindowExW(exStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0,
                                 0, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (w) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont()), FALSE);
  return w;
}

const wchar_t* OwnClass(const wchar_t* name, WNDPROC proc, UINT style) {
  WNDCLASSEXW c{};
  c.cbSize = sizeof c;
  if (!GetClassInfoExW(GetModuleHandleW(nullptr), name, &c)) {
    c.cbSize = sizeof c;
    c.style = style;
    c.lpfnWndProc = proc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
    c.lpszClassName = name;
    RegisterClassExW(&c);
  }
  return name;
}

void ListenTo(HWND control, TNotifyHandler handler) { Handlers()[control] = std::move(handler); }

void StopListening(HWND control) { Handlers().erase(control); }

void PassNotificationsOn(HWND parent, bool dialog) {
  // A surface form draws under its controls, never over them.
  const LONG_PTR style = GetWindowLongPtrW(parent, GWL_STYLE);
  if (!(style & WS_CLIPCHILDREN)) SetWindowLongPtrW(parent, GWL_STYLE, style | WS_CLIPCHILDREN);
  SetWindowSubclass(parent, PassOn, kPassOnId, dialog ? 1 : 0);
}

bool Notify(HWND control, UINT code, LPARAM detail, LRESULT& result) {
  const auto it = Handlers().find(control);
  if (it == Handlers().end() || !it->second) return false;
  // A copy runs: the handler may end the control.
  const TNotifyHandler run = it->second;
  result = run(code, detail);
  return true;
}

HFONT FontOf(const TFont& f) {
  const int32_t pixels = ScaledPixels(FontPixelHeight(f));
  using TKey = std::tuple<std::string, int32_t, bool>;
  static std::map<TKey, HFONT> fonts;
  const TKey key{f.Name, std::max(pixels, 1), f.Bold};
  if (const auto it = fonts.find(key); it != fonts.end()) return it->second;
  LOGFONTW lf{};
  lf.lfHeight = -std::get<1>(key);  // the characters' height, as a point size gives it
  lf.lfWeight = f.Bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  const std::wstring face = Wide(f.Name);
  face.copy(lf.lfFaceName, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  fonts.emplace(key, font);
  return font;
}

HFONT ControlFont() { return FontOf(TFont{}); }

SIZE TextSize(HFONT font, const std::wstring& text) {
  SIZE size{0, 0};
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  if (!text.empty()) GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  size.cy = metrics.tmHeight;
  SelectObject(dc, old);
  DeleteDC(dc);
  return size;
}

void SetToolTip(HWND control, const std::string& tip) {
  // One tip window for each control that has a tip, made with its first.
  static std::unordered_map<HWND, HWND> tips;
  HWND& window = tips[control];
  if (!window || !IsWindow(window)) {
    if (tip.empty()) return;
    INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);
    window =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0,
                        0, GetParent(control), nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  std::wstring text = Wide(tip);
  TOOLINFOW info{};
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = GetParent(control);
  info.uId = reinterpret_cast<UINT_PTR>(control);
  info.lpszText = text.data();
  SendMessageW(window, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  if (!tip.empty()) SendMessageW(window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

std::string WindowText(HWND w) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
  return Utf8(text);
}

}  // namespace ui_win32
