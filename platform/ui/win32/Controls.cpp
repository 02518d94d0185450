// The small controls on a form as windows of the system: the panel and the
// speed button are window classes of our own (a panel paints its colour
// and caption; a speed button never takes the focus), the label, edit,
// up-down and push button the system's.
#include <windows.h>
//
#include <commctrl.h>

#include "platform/os/win32/WideText.h"
#include "platform/ui/win32/ControlsSupport.h"

using namespace ui_win32;

namespace {

// What a panel or speed button paints with, kept in its window.
struct TLook {
  COLORREF Back = GetSysColor(COLOR_BTNFACE);
  COLORREF Text = GetSysColor(COLOR_BTNTEXT);
  HFONT Font = nullptr;
  bool Captured = false;  // a speed button's press, while the mouse button is down
  bool Down = false;      // ... and the pointer over it
  bool Fitted = false;    // a label kept at its size
};

TLook& LookOf(HWND w) { return *reinterpret_cast<TLook*>(GetWindowLongPtrW(w, GWLP_USERDATA)); }

// Messages the classes of our own answer alike; paint draws the client area.
bool CommonMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result,
                   void (*paint)(HWND, HDC)) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(w, &ps);
      paint(w, dc);
      EndPaint(w, &ps);
      result = 0;
      return true;
    }
    case WM_NCCREATE:
      SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new TLook));
      result = DefWindowProcW(w, msg, wp, lp);
      return true;
    case WM_NCDESTROY:
      delete &LookOf(w);
      SetWindowLongPtrW(w, GWLP_USERDATA, 0);
      return false;
    case WM_SETFONT:
      LookOf(w).Font = reinterpret_cast<HFONT>(wp);
      if (LOWORD(lp)) InvalidateRect(w, nullptr, TRUE);
      result = 0;
      return true;
    case WM_GETFONT:
      result = reinterpret_cast<LRESULT>(LookOf(w).Font);
      return true;
    case WM_SETTEXT:
      result = DefWindowProcW(w, msg, wp, lp);
      InvalidateRect(w, nullptr, TRUE);
      return true;
    case WM_ERASEBKGND:
      result = 1;  // WM_PAINT covers it all
      return true;
    default:
      return false;
  }
}

void DrawCaption(HWND w, HDC dc, const RECT& r, COLORREF color) {
  const TLook& look = LookOf(w);
  const std::wstring caption = Wide(WindowText(w));
  const HGDIOBJ old = SelectObject(dc, look.Font ? look.Font : ControlFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  RECT box = r;
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &box,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

// A panel: its colour, its caption centred; its controls' notifications go
// back to them, as a form's do.
void PaintPanel(HWND w, HDC dc) {
  RECT r;
  GetClientRect(w, &r);
  const HBRUSH brush = CreateSolidBrush(LookOf(w).Back);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  DrawCaption(w, dc, r, LookOf(w).Text);
}

LRESULT CALLBACK PanelProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (CommonMessage(w, msg, wp, lp, result, PaintPanel)) return result;
  switch (msg) {
    case WM_COMMAND:
      if (lp != 0 && Notify(reinterpret_cast<HWND>(lp), HIWORD(wp), 0, result)) return result;
      break;
    case WM_NOTIFY:
      if (Notify(reinterpret_cast<const NMHDR*>(lp)->hwndFrom,
                 reinterpret_cast<const NMHDR*>(lp)->code, lp, result))
        return result;
      break;
    default:
      break;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

// A speed button: pressed by the mouse alone, it leaves the focus where it
// is, so typing goes on in the field beside it.
void PaintSpeedButton(HWND w, HDC dc) {
  RECT r;
  GetClientRect(w, &r);
  const bool down = LookOf(w).Down;
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
  if (down) OffsetRect(&r, 1, 1);
  DrawCaption(w, dc, r, GetSysColor(IsWindowEnabled(w) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
}

LRESULT CALLBACK SpeedButtonProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (CommonMessage(w, msg, wp, lp, result, PaintSpeedButton)) return result;
  TLook& look = LookOf(w);
  const auto over = [w](LPARAM at) {
    RECT r;
    GetClientRect(w, &r);
    const POINT p{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    return PtInRect(&r, p) != FALSE;
  };
  const auto setDown = [w, &look](bool down) {
    if (down == look.Down) return;
    look.Down = down;
    InvalidateRect(w, nullptr, FALSE);
  };
  switch (msg) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetCapture(w);
      look.Captured = true;
      setDown(true);
      return 0;
    case WM_MOUSEMOVE:
      if (look.Captured) setDown(over(lp));
      return 0;
    case WM_LBUTTONUP: {
      const bool click = look.Captured && over(lp);
      look.Captured = false;
      setDown(false);
      ReleaseCapture();
      if (click) Notify(w, BN_CLICKED, 0, result);
      return 0;
    }
    case WM_CAPTURECHANGED:
      look.Captured = false;
      setDown(false);
      return 0;
    default:
      return DefWindowProcW(w, msg, wp, lp);
  }
}

// A label: its caption on the dialog face, in one line at its top left
// while it sizes itself; kept at a size, wrapped at word ends, centred top
// to bottom, and in a smaller size of the font where even that would not
// fit.
void PaintLabel(HWND w, HDC dc) {
  const TLook& look = LookOf(w);
  RECT r;
  GetClientRect(w, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  const std::wstring caption = Wide(WindowText(w));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  if (!look.Fitted) {
    const HGDIOBJ old = SelectObject(dc, look.Font ? look.Font : ControlFont());
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &r,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    return;
  }
  constexpr UINT kWrapped = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;
  const TFont base;
  RECT need{};
  HGDIOBJ old = nullptr;
  for (int pixels = FontPixelHeight(base);; --pixels) {
    TFont f = base;
    f.Height = pixels;
    const HGDIOBJ was = SelectObject(dc, FontOf(f));
    if (!old) old = was;
    need = RECT{0, 0, r.right, 0};
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &need, kWrapped | DT_CALCRECT);
    if ((need.right <= r.right && need.bottom <= r.bottom) || pixels <= 8) break;
  }
  RECT box{0, (r.bottom - need.bottom) / 2, r.right, (r.bottom - need.bottom) / 2 + need.bottom};
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &box, kWrapped);
  SelectObject(dc, old);
}

LRESULT CALLBACK LabelProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (CommonMessage(w, msg, wp, lp, result, PaintLabel)) return result;
  switch (msg) {
    case WM_SIZE:
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_NCHITTEST:
      return HTTRANSPARENT;  // clicks go to what is under it, as on any label
    default:
      return DefWindowProcW(w, msg, wp, lp);
  }
}

const wchar_t* PanelClass() { return OwnClass(L"KorvaniPanel", PanelProc, 0); }
const wchar_t* LabelClass() { return OwnClass(L"KorvaniLabel", LabelProc, 0); }
const wchar_t* SpeedButtonClass() {
  return OwnClass(L"KorvaniSpeedButton", SpeedButtonProc, CS_DBLCLKS);
}

// The window of a control on owner (or on its panel).
HWND MakeControl(TForm& owner, TControl* parent, const wchar_t* windowClass, DWORD style,
                 DWORD exStyle = 0) {
  return MakeChild(windowClass, style, exStyle, ParentWindow(owner, parent));
}

void CommonControls(DWORD which) {
  INITCOMMONCONTROLSEX init{sizeof init, which};
  InitCommonControlsEx(&init);
}

}  // namespace

HWND ui_win32::MakePanelWindow(HWND parent, DWORD exStyle) {
  return MakeChild(PanelClass(), 0, exStyle, parent);
}

TControl::TControl(TForm& owner, TNativeWidget* widget) : owner_(owner), widget_(widget) {}

TControl::~TControl() {
  const HWND w = WindowOf(widget_);
  StopListening(w);
  if (w && IsWindow(w)) DestroyWindow(w);
}

void TControl::SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) {
  left_ = l;
  top_ = t;
  width_ = w;
  height_ = h;
  if (widget_) SetWindowPos(WindowOf(widget_), nullptr, l, t, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::SetVisible(bool v) {
  visible_ = v;
  if (widget_) ShowWindow(WindowOf(widget_), v ? SW_SHOWNA : SW_HIDE);
}

TPanel::TPanel(TForm& owner)
    : TControl(owner, NativeOf(MakeControl(owner, nullptr, PanelClass(), 0))) {}

void TPanel::SetCaption(const std::string& c) {
  caption_ = c;
  SetWindowTextW(WindowOf(widget_), Wide(c).c_str());
}

void TPanel::SetColor(TColor c) {
  LookOf(WindowOf(widget_)).Back = c;
  InvalidateRect(WindowOf(widget_), nullptr, FALSE);
}

void TPanel::SetFont(const TFont& f) {
  font_ = f;
  ApplyFont();
}

void TPanel::ApplyFont() {
  LookOf(WindowOf(widget_)).Text = font_.Color;
  SendMessageW(WindowOf(widget_), WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(font_)), TRUE);
}

TEdit::TEdit(TForm& owner, TControl* parent)
    : TControl(owner, NativeOf(MakeControl(owner, parent, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL,
                                           WS_EX_CLIENTEDGE))) {
  MakeBox();
}

void TEdit::MakeBox() {
  // The edit's window is its text box.
  box_ = widget_;
  SendMessageW(WindowOf(box_), EM_SETLIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
  ListenTo(WindowOf(box_), [this](UINT code, LPARAM) -> LRESULT {
    if (code != EN_CHANGE) return 0;
    // Text set by the program is already held; only typing is news.
    std::string now = WindowText(WindowOf(box_));
    if (now == text_) return 0;
    text_ = std::move(now);
    Dispatch(OnChange);
    return 0;
  });
}

void TEdit::SetText(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  const std::wstring wide = Wide(t);
  SetWindowTextW(WindowOf(box_), wide.c_str());
  // Typing goes on after the text, as after the user's own.
  SendMessageW(WindowOf(box_), EM_SETSEL, wide.size(), static_cast<LPARAM>(wide.size()));
  Dispatch(OnChange);
}

void TEdit::SetReadOnly(bool r) {
  readOnly_ = r;
  SendMessageW(WindowOf(box_), EM_SETREADONLY, r, 0);
}

void TEdit::SetMaxLength(int n) {
  maxLength_ = n;
  SendMessageW(WindowOf(box_), EM_SETLIMITTEXT, static_cast<WPARAM>(n), 0);
}

void TEdit::SetPasswordChar(char c) {
  passwordChar_ = c;
  SendMessageW(WindowOf(box_), EM_SETPASSWORDCHAR,
               static_cast<WPARAM>(static_cast<unsigned char>(c)), 0);
  InvalidateRect(WindowOf(box_), nullptr, TRUE);
}

int TEdit::SelStart() const {
  DWORD start = 0;
  SendMessageW(WindowOf(box_), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  return static_cast<int>(start);
}

void TEdit::SetSelStart(int position) {
  SendMessageW(WindowOf(box_), EM_SETSEL, static_cast<WPARAM>(position), position);
}

void TEdit::SetHint(const std::string& h) {
  hint_ = h;
  SetToolTip(WindowOf(box_), h);
}

bool TEdit::TextFits() const {
  const HWND box = WindowOf(box_);
  std::wstring shown = Wide(text_);
  if (passwordChar_) shown.assign(shown.size(), static_cast<wchar_t>(passwordChar_));
  RECT r;
  GetClientRect(box, &r);
  const DWORD margins = static_cast<DWORD>(SendMessageW(box, EM_GETMARGINS, 0, 0));
  const auto font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
  const LONG room = r.right - LOWORD(margins) - HIWORD(margins) - 1;
  return TextSize(font ? font : ControlFont(), shown).cx <= room;
}

namespace {
HWND MakeUpDown(TForm& owner, TControl* parent) {
  CommonControls(ICC_UPDOWN_CLASS);
  const HWND w = MakeControl(owner, parent, UPDOWN_CLASSW, 0);
  // Up counts up; the position itself is the control's, not the window's.
  SendMessageW(w, UDM_SETRANGE32, 0, 100);
  return w;
}
}  // namespace

TUpDown::TUpDown(TForm& owner, TControl* parent)
    : TControl(owner, NativeOf(MakeUpDown(owner, parent))) {
  ListenTo(WindowOf(widget_), [this](UINT code, LPARAM detail) -> LRESULT {
    if (code != UDN_DELTAPOS) return 0;
    const int delta = reinterpret_cast<const NMUPDOWN*>(detail)->iDelta;
    RunHandler([&] { Step(delta > 0 ? +1 : -1); });
    return 1;  // the window's own position stays as it is
  });
}

namespace {
constexpr UINT_PTR kArrowKeysId = 0x4B5A;
// Up and Down in the associated edit step the up-down's number.
LRESULT CALLBACK ArrowKeysProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR upDown) {
  if (msg == WM_KEYDOWN && (wp == VK_UP || wp == VK_DOWN)) {
    auto* u = reinterpret_cast<TUpDown*>(upDown);
    RunHandler([&] { u->Step(wp == VK_UP ? +1 : -1); });
    return 0;
  }
  return DefSubclassProc(w, msg, wp, lp);
}
}  // namespace

void TUpDown::SetArrowKeys(bool on) {
  if (!Associate) return;
  const HWND box = WindowOf(Associate->Box());
  if (on)
    SetWindowSubclass(box, ArrowKeysProc, kArrowKeysId, reinterpret_cast<DWORD_PTR>(this));
  else
    RemoveWindowSubclass(box, ArrowKeysProc, kArrowKeysId);
}

// The system's arrows repeat while held down in any case.
void TUpDown::SetAutoRepeat(bool) {}

TLabel::TLabel(TForm& owner, TControl* parent)
    : TControl(owner, NativeOf(MakeControl(owner, parent, LabelClass(), 0))) {}

void TLabel::SetCaption(const std::string& c) {
  caption_ = c;
  const std::wstring text = Wide(c);
  SetWindowTextW(WindowOf(widget_), text.c_str());
  if (!autoSize_) return;
  const SIZE size = TextSize(ControlFont(), text);
  SetBounds(left_, top_, size.cx, size.cy);
}

void TLabel::SetAutoSize(bool a) {
  autoSize_ = a;
  LookOf(WindowOf(widget_)).Fitted = !a;
  if (a) SetCaption(caption_);
  InvalidateRect(WindowOf(widget_), nullptr, FALSE);
}

TButtonControl::TButtonControl(TForm& owner, TNativeWidget* widget) : TControl(owner, widget) {
  ListenTo(WindowOf(widget_), [this](UINT code, LPARAM) -> LRESULT {
    if (code == BN_CLICKED) Dispatch(OnClick);
    return 0;
  });
}

void TButtonControl::SetCaption(const std::string& c) {
  caption_ = c;
  SetWindowTextW(WindowOf(widget_), Wide(c).c_str());
}

void TButtonControl::Click() { Dispatch(OnClick); }

namespace {
constexpr UINT_PTR kFocusedEnterId = 0x454E;
// Enter on a focused push button presses it, as in a dialog of the system; a
// form of controls is none, and its dialog keys would press the default one.
LRESULT CALLBACK FocusedEnterProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  if (msg == WM_GETDLGCODE && lp) {
    const auto* m = reinterpret_cast<const MSG*>(lp);
    if (m->message == WM_KEYDOWN && m->wParam == VK_RETURN)
      return DLGC_WANTMESSAGE | DefSubclassProc(w, msg, wp, lp);
  }
  if (msg == WM_KEYDOWN && wp == VK_RETURN) {
    SendMessageW(w, BM_CLICK, 0, 0);
    return 0;
  }
  if (msg == WM_CHAR && wp == '\r') return 0;
  return DefSubclassProc(w, msg, wp, lp);
}
}  // namespace

TButton::TButton(TForm& owner, TControl* parent)
    : TButtonControl(owner,
                     NativeOf(MakeControl(owner, parent, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON))) {
  SetWindowSubclass(WindowOf(widget_), FocusedEnterProc, kFocusedEnterId, 0);
}

namespace {
// The dialog keys find the buttons by the system's numbers: Enter presses
// the one numbered IDOK, Escape the one numbered IDCANCEL.
void Number(HWND button, int id, bool on) {
  const LONG_PTR now = GetWindowLongPtrW(button, GWLP_ID);
  if (on)
    SetWindowLongPtrW(button, GWLP_ID, id);
  else if (now == id)
    SetWindowLongPtrW(button, GWLP_ID, 0);
}
}  // namespace

void TButton::SetDefault(bool d) {
  const HWND w = WindowOf(widget_);
  Number(w, IDOK, d);
  SendMessageW(w, BM_SETSTYLE, d ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::SetCancel(bool c) { Number(WindowOf(widget_), IDCANCEL, c); }

TSpeedButton::TSpeedButton(TForm& owner)
    : TButtonControl(owner, NativeOf(MakeControl(owner, nullptr, SpeedButtonClass(), 0))) {}
