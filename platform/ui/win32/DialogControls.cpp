// The dialog controls as windows of the system: a tab control whose pages
// are windows of their own, check boxes and radio buttons, a drop-down list
// of the drives, list boxes for the folders and the files, an image view of
// our own class, and the system's colour and file-open dialogs.
#include <windows.h>
//
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/os/win32/WideText.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/win32/ControlsSupport.h"

using namespace ui_win32;

namespace {

// A path as Windows shows it to the user: with "\\" between its parts.
std::wstring AsTheSystemWritesIt(const std::string& path) {
  // Only this wide copy gets the backslashes; paths are kept, compared and handed back with "/".
  std::wstring wide = Wide(path);
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  return wide;
}

// Registers the window classes of the common controls named by the ICC_ flags. The tab control's
// class must be there before a window of it can be made, so MakeTabControl calls this first.
void CommonControls(DWORD which) {
  INITCOMMONCONTROLSEX init{sizeof init, which};
  InitCommonControlsEx(&init);
}

HWND Parent(TForm& owner, TControl* parent) { return ParentWindow(owner, parent); }

}  // namespace

// ---------------------------------------------------------------- pages

namespace {
// The system tells subclasses of a window apart by procedure and id together; removing or
// replacing one takes the same pair.
constexpr UINT_PTR kPagesId = 0x4B57;

// The pages are windows beside the tab control, made right after it, so
// that the focus goes from its tabs on to the shown page's controls. The tab
// control leaves its display area out of its window, and the pages lie
// there, each time it is placed or sized.
void PlacePages(HWND tabs, const TPageControl& pages) {
  RECT outer;
  GetClientRect(tabs, &outer);
  RECT area = outer;
  // With FALSE the call turns the control's whole rectangle into the display area that the tabs
  // leave free.
  TabCtrl_AdjustRect(tabs, FALSE, &area);
  const HRGN shape = CreateRectRgn(0, 0, outer.right, outer.bottom);
  const HRGN hole = CreateRectRgn(area.left, area.top, area.right, area.bottom);
  // What stays is the tabs and the rim. With a control of 300 by 200 and a display area from (4,
  // 24) to (296, 196), the 292 by 172 pixels inside stop being part of the tab control, so it
  // neither paints over the page there nor takes its clicks.
  CombineRgn(shape, shape, hole, RGN_DIFF);
  DeleteObject(hole);
  SetWindowRgn(tabs, shape, TRUE);  // the window owns the region from here on
  // The pages are siblings of the tab control, so their places count from the common parent's
  // client area. The 2 says that the rectangle is passed as two points.
  MapWindowPoints(tabs, GetParent(tabs), reinterpret_cast<POINT*>(&area), 2);
  // Hidden pages are placed too, so that changing the page later needs no layout, only showing and
  // hiding.
  for (int i = 0; i < pages.PageCount(); ++i)
    SetWindowPos(WindowOf(pages.Pages(i).Widget()), nullptr, area.left, area.top,
                 area.right - area.left, area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The tab control handles the message first, so PlacePages measures it at its new size. PlacePages
// sets the window region, which brings this message again; without the test of the flags that
// would start another layout each time. The last argument is the TPageControl given to
// SetWindowSubclass.
LRESULT CALLBACK PagesProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR control) {
  const LRESULT result = DefSubclassProc(w, msg, wp, lp);
  // Only a change of place or size: setting the region itself comes here too.
  constexpr UINT kUnplaced = SWP_NOSIZE | SWP_NOMOVE;
  if (msg == WM_WINDOWPOSCHANGED &&
      (reinterpret_cast<const WINDOWPOS*>(lp)->flags & kUnplaced) != kUnplaced)
    PlacePages(w, *reinterpret_cast<const TPageControl*>(control));
  return result;
}

HWND MakeTabControl(TForm& owner, TControl* parent) {
  CommonControls(ICC_TAB_CLASSES);
  return MakeChild(WC_TABCONTROLW, WS_TABSTOP | WS_CLIPSIBLINGS, 0, Parent(owner, parent));
}

// The active page shows, the others hide.
void ShowActivePage(const TPageControl& c) {
  // With no tab selected this is -1, which matches no page, and all of them hide. SW_SHOWNA shows
  // a page without activating it, so the focus can stay on the tabs.
  const int active = c.ActivePageIndex();
  for (int i = 0; i < c.PageCount(); ++i)
    ShowWindow(WindowOf(c.Pages(i).Widget()), i == active ? SW_SHOWNA : SW_HIDE);
}
}  // namespace

TPageControl::TPageControl(TForm& owner, TControl* parent)
    : TControl(owner, NativeOf(MakeTabControl(owner, parent))) {
  // The subclass and the listener below both keep the bare address of this object, so it must stay
  // where it is for as long as they can be called.
  SetWindowSubclass(WindowOf(widget_), PagesProc, kPagesId, reinterpret_cast<DWORD_PTR>(this));
  ListenTo(WindowOf(widget_), [this](UINT code, LPARAM) -> LRESULT {
    // This comes when the user changes the tab. TCM_SETCURSEL does not send it, which is why
    // SetActivePageIndex shows the page itself.
    if (code == TCN_SELCHANGE) ShowActivePage(*this);
    return 0;
  });
}

TPageControl::~TPageControl() = default;

TTabSheet& TPageControl::AddPage(const std::string& caption) {
  const HWND tabs = WindowOf(widget_);
  // The new tab goes behind the existing ones, so a tab and its page share one index;
  // ShowActivePage relies on that.
  const int index = PageCount();
  std::wstring text = Wide(caption);
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text.data();
  SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  // The page gets the tab control's parent, not the tab control, as PlacePages expects.
  // WS_EX_CONTROLPARENT lets the Tab key go into the page's controls.
  const HWND page = MakePanelWindow(GetParent(tabs), WS_EX_CONTROLPARENT);
  pages_.emplace_back(new TTabSheet(owner_, *this, NativeOf(page), index, caption));
  // Both calls reach the page through pages_, so it has to be in there first. Until then it has no
  // place, and it may not be the active one.
  PlacePages(tabs, *this);
  ShowActivePage(*this);
  return *pages_.back();
}

int TPageControl::ActivePageIndex() const {
  return static_cast<int>(SendMessageW(WindowOf(widget_), TCM_GETCURSEL, 0, 0));
}

// An index out of range changes nothing: the shown page stays.
void TPageControl::SetActivePageIndex(int index) {
  if (index < 0 || index >= PageCount()) return;
  SendMessageW(WindowOf(widget_), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  ShowActivePage(*this);
}

// ---------------------------------------------------------------- check box

TCheckBox::TCheckBox(TForm& owner, TControl* parent)
    : TButtonControl(owner, NativeOf(MakeChild(L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0,
                                               Parent(owner, parent)))) {}

bool TCheckBox::Checked() const {
  return SendMessageW(WindowOf(widget_), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked) {
  if (checked == Checked()) return;
  SendMessageW(WindowOf(widget_), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  // BM_SETCHECK sends no click notification, so the handler is run from here. Setting the state
  // the box already has returns above and runs nothing.
  Dispatch(OnClick);
}

// ---------------------------------------------------------------- radio group

namespace {
// The group's window holds its frame (a group box) and then its items.
std::vector<HWND> RadioItems(HWND group) {
  // A button's kind is a number in the low bits of its style, not a flag of its own:
  // BS_RADIOBUTTON is 4 and BS_GROUPBOX is 7. Testing for the bit alone would let the frame
  // through (7 & 4 is 4), hence the mask and the comparison. The position in the result is the
  // item's index.
  std::vector<HWND> items;
  for (HWND c = GetWindow(group, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if ((GetWindowLongPtrW(c, GWL_STYLE) & BS_TYPEMASK) == BS_RADIOBUTTON) items.push_back(c);
  return items;
}

// Only the ticked item, or the first while none is, is a tab stop: Tab
// enters the group there.
void Tick(HWND group, int index) {
  // The buttons are not of the automatic kind, so ticking one does not clear the others; this loop
  // sets them all. With three items, index 1 ticks the second and makes it the one tab stop, while
  // -1 clears all three and makes the first the tab stop. No handler runs from here.
  const std::vector<HWND> items = RadioItems(group);
  for (size_t i = 0; i < items.size(); ++i) {
    const bool on = static_cast<int>(i) == index;
    SendMessageW(items[i], BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    const bool stop =
        on || (index < 0 && i == 0) || (index >= static_cast<int>(items.size()) && i == 0);
    LONG_PTR style = GetWindowLongPtrW(items[i], GWL_STYLE);
    style = stop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    SetWindowLongPtrW(items[i], GWL_STYLE, style);
  }
}

void PlaceItems(HWND group) {
  RECT r;
  GetClientRect(group, &r);
  const HWND frame = GetWindow(group, GW_CHILD);
  if (frame) MoveWindow(frame, 0, 0, r.right, r.bottom, TRUE);
  const std::vector<HWND> items = RadioItems(group);
  // Without items there is nothing to place, and the division below would be by zero.
  if (items.empty()) return;
  // The items share the height inside the frame, as a column.
  const int top = ScaledPixels(16), left = ScaledPixels(8);
  const int inner = std::max<int>(r.bottom - top - ScaledPixels(6), 1);
  // Where ScaledPixels changes nothing, a group 102 high has 102 - 16 - 6 = 80 pixels inside; four
  // items get 20 each and start at 16, 36, 56 and 76. In a higher group the steps grow, but an
  // item stays at most 20 high.
  const int each = inner / static_cast<int>(items.size());
  for (size_t i = 0; i < items.size(); ++i)
    MoveWindow(items[i], left, top + static_cast<int>(i) * each, r.right - left - ScaledPixels(4),
               std::min(each, ScaledPixels(20)), TRUE);
}

constexpr UINT_PTR kItemKeysId = 0x4B5B;
// The arrow keys on an item move to the next or the previous one, round
// at the ends, and tick it, as a click would.
LRESULT CALLBACK ItemKeysProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR group) {
  const bool arrow = wp == VK_UP || wp == VK_DOWN || wp == VK_LEFT || wp == VK_RIGHT;
  // Without this answer the system's dialog keys would use up the arrows before they came here as
  // WM_KEYDOWN.
  if (msg == WM_GETDLGCODE) return DefSubclassProc(w, msg, wp, lp) | DLGC_WANTARROWS;
  if (msg != WM_KEYDOWN || !arrow) return DefSubclassProc(w, msg, wp, lp);
  const std::vector<HWND> items = RadioItems(GetParent(w));
  const auto at = std::find(items.begin(), items.end(), w);
  if (at == items.end()) return 0;
  const int n = static_cast<int>(items.size());
  // Going back is a step of n - 1, so the sum never turns negative. With three items, Up on item 0
  // gives (0 + 2) % 3 = 2, and Down on item 2 gives (2 + 1) % 3 = 0.
  const int step = wp == VK_UP || wp == VK_LEFT ? n - 1 : 1;
  const int next = (static_cast<int>(at - items.begin()) + step) % n;
  SetFocus(items[static_cast<size_t>(next)]);
  auto* g = reinterpret_cast<TRadioGroup*>(group);
  RunHandler([&] { g->ClickItem(next); });
  return 0;
}

constexpr UINT_PTR kGroupId = 0x4B58;
LRESULT CALLBACK GroupProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  if (msg == WM_SIZE) PlaceItems(w);
  return DefSubclassProc(w, msg, wp, lp);
}

HWND MakeGroup(TForm& owner, TControl* parent) {
  const HWND group = MakePanelWindow(Parent(owner, parent), WS_EX_CONTROLPARENT);
  // The frame has to be made before any item: SetCaption and PlaceItems take the group's first
  // child for it.
  MakeChild(L"BUTTON", BS_GROUPBOX, 0, group);
  SetWindowSubclass(group, GroupProc, kGroupId, 0);
  return group;
}
}  // namespace

TRadioGroup::TRadioGroup(TForm& owner, TControl* parent)
    : TControl(owner, NativeOf(MakeGroup(owner, parent))) {}

void TRadioGroup::SetCaption(const std::string& c) {
  caption_ = c;
  SetWindowTextW(GetWindow(WindowOf(widget_), GW_CHILD), Wide(c).c_str());
}

void TRadioGroup::SetItems(const std::vector<std::string>& items) {
  const HWND group = WindowOf(widget_);
  // RadioItems returns a list of its own, so the windows can be destroyed while the loop goes
  // through it.
  for (HWND old : RadioItems(group)) {
    // The listener goes before the window does, since the system may give the same handle to a
    // later window.
    StopListening(old);
    DestroyWindow(old);
  }
  items_ = items;
  for (size_t i = 0; i < items.size(); ++i) {
    // WS_GROUP on the first item marks where the group begins for the system's dialog keys.
    const HWND item = MakeChild(L"BUTTON", BS_RADIOBUTTON | (i == 0 ? WS_GROUP : 0), 0, group);
    SetWindowTextW(item, Wide(items[i]).c_str());
    const int index = static_cast<int>(i);
    SetWindowSubclass(item, ItemKeysProc, kItemKeysId, reinterpret_cast<DWORD_PTR>(this));
    ListenTo(item, [this, index](UINT code, LPARAM) -> LRESULT {
      if (code == BN_CLICKED) ClickItem(index);
      return 0;
    });
  }
  // New items start with none ticked and without a call of OnClick.
  Tick(group, -1);
  // Adding children does not size the group, so no WM_SIZE would come to place them.
  PlaceItems(group);
}

// The ticks in the windows are the only record of the choice; -1 means that none is ticked.
int TRadioGroup::ItemIndex() const {
  const std::vector<HWND> items = RadioItems(WindowOf(widget_));
  for (size_t i = 0; i < items.size(); ++i)
    if (SendMessageW(items[i], BM_GETCHECK, 0, 0) == BST_CHECKED) return static_cast<int>(i);
  return -1;
}

void TRadioGroup::SetItemIndex(int index) {
  const bool item = index >= 0 && index < static_cast<int>(items_.size());
  // Asked before Tick changes the answer. With item 1 of three ticked, setting 1 again runs
  // nothing, setting 2 runs OnClick, and setting -1 or 7 clears the ticks silently.
  const bool changes = ItemIndex() != (item ? index : -1);
  Tick(WindowOf(widget_), item ? index : -1);
  if (item && changes) Dispatch(OnClick);
}

// Unlike SetItemIndex, this runs OnClick even when the item was ticked already.
void TRadioGroup::ClickItem(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  Tick(WindowOf(widget_), index);
  Dispatch(OnClick);
}

// ---------------------------------------------------------------- drives

namespace {
std::vector<std::string> SystemDrives() {
  std::vector<std::string> drives;
  wchar_t buffer[512] = {};
  const DWORD n = GetLogicalDriveStringsW(511, buffer);
  // The buffer holds the roots one after another, each ended by a null, and an empty one ends the
  // list. "C:\" has three characters, so the next root starts four further on.
  for (const wchar_t* d = buffer; d < buffer + n && *d; d += wcslen(d) + 1) {
    const UINT kind = GetDriveTypeW(d);
    if (kind == DRIVE_NO_ROOT_DIR || kind == DRIVE_UNKNOWN) continue;
    // Written with "/", as the program writes every path.
    std::string drive = Utf8(std::wstring(d));
    for (char& c : drive)
      if (c == '\\') c = '/';
    drives.push_back(drive);
  }
  return drives;
}
}  // namespace

TDriveBox::TDriveBox(TForm& owner, TControl* parent)
    : TControl(owner, NativeOf(MakeChild(L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0,
                                         Parent(owner, parent)))),
      drives_(SystemDrives()) {
  // The list is made without sorting, so a line's index in it is also the index in drives_.
  for (const std::string& d : drives_)
    SendMessageW(WindowOf(widget_), CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(AsTheSystemWritesIt(d).c_str()));
  ListenTo(WindowOf(widget_), [this](UINT code, LPARAM) -> LRESULT {
    if (code == CBN_SELCHANGE) Dispatch(OnChange);
    return 0;
  });
}

std::string TDriveBox::Drive() const {
  if (drives_.empty()) return std::string();
  // With no line selected this is -1, and the first drive is given instead.
  const LRESULT i = SendMessageW(WindowOf(widget_), CB_GETCURSEL, 0, 0);
  return drives_[i >= 0 && i < static_cast<LRESULT>(drives_.size()) ? static_cast<size_t>(i) : 0];
}

void TDriveBox::SetDrive(const std::string& path) {
  const std::string drive = DriveOfPath(path, drives_);
  const auto at = std::find(drives_.begin(), drives_.end(), drive);
  if (at == drives_.end()) return;
  const LRESULT before = SendMessageW(WindowOf(widget_), CB_GETCURSEL, 0, 0);
  const LRESULT index = at - drives_.begin();
  SendMessageW(WindowOf(widget_), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // CB_SETCURSEL sends no notification, so the handler is run from here. Nothing is selected at
  // first, so the first successful call runs it even for the first drive, which Drive gave
  // already.
  if (before != index) Dispatch(OnChange);
}

// ---------------------------------------------------------------- lists

namespace {
HWND MakeList(TForm& owner, TControl* parent) {
  // LBS_NOTIFY makes the list report clicks and double clicks. There is no LBS_SORT, so the lines
  // keep the order they are added in and their indexes match the caller's.
  return MakeChild(L"LISTBOX", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                   WS_EX_CLIENTEDGE, Parent(owner, parent));
}

void FillList(HWND list, const std::vector<std::wstring>& lines) {
  // Drawing is off while the lines change, so the list is not painted again for each one;
  // afterwards it has to be invalidated to show them.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const std::wstring& l : lines)
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l.c_str()));
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

int ListIndex(HWND list) { return static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)); }

constexpr UINT_PTR kFolderKeysId = 0x4B59;
// Enter on a line other than the shown folder's opens it; on that line it is
// the form's (its default button).
LRESULT CALLBACK FolderKeysProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR list) {
  auto* folders = reinterpret_cast<TFolderList*>(list);
  const auto opens = [folders] {
    const int line = folders->ItemIndex();
    return line >= 0 && line < static_cast<int>(folders->Lines().size()) &&
           folders->Lines()[static_cast<size_t>(line)].Path != folders->Directory();
  };
  // The system asks with the key's message in lp, or with null for a general question. Claiming
  // just an Enter that opens a folder leaves the other Enters to the default button.
  if (msg == WM_GETDLGCODE && lp) {
    const auto* m = reinterpret_cast<const MSG*>(lp);
    if (m->message == WM_KEYDOWN && m->wParam == VK_RETURN && opens())
      return DLGC_WANTMESSAGE | DefSubclassProc(w, msg, wp, lp);
  }
  if (msg == WM_KEYDOWN && wp == VK_RETURN && opens()) {
    const int line = folders->ItemIndex();
    RunHandler([&] { folders->OpenLine(line); });
    return 0;
  }
  // The Enter handled above can come again as a character, which the list would take for typing to
  // search its lines by.
  if (msg == WM_CHAR && wp == '\r') return 0;
  return DefSubclassProc(w, msg, wp, lp);
}
}  // namespace

TFolderList::TFolderList(TForm& owner, TControl* parent)
    : TControl(owner, NativeOf(MakeList(owner, parent))) {
  SetWindowSubclass(WindowOf(widget_), FolderKeysProc, kFolderKeysId,
                    reinterpret_cast<DWORD_PTR>(this));
  ListenTo(WindowOf(widget_), [this](UINT code, LPARAM) -> LRESULT {
    if (code == LBN_DBLCLK) {
      // The line is read before the handler runs, since opening a folder may fill the list anew.
      const int line = ListIndex(WindowOf(widget_));
      RunHandler([&] { OpenLine(line); });
    } else if (code == LBN_SELCHANGE) {
      Dispatch(OnClick);
    }
    return 0;
  });
}

int TFolderList::ItemIndex() const { return ListIndex(WindowOf(widget_)); }

// A line of -1 clears the selection. LB_SETCURSEL sends no notification, so OnClick does not run.
void TFolderList::SetItemIndex(int line) {
  SendMessageW(WindowOf(widget_), LB_SETCURSEL, static_cast<WPARAM>(line), 0);
}

void TFolderList::ShowLines() {
  std::vector<std::wstring> shown;
  // The last line marked Open gets the cursor; with none marked, nothing is selected.
  int cursor = -1;
  for (size_t i = 0; i < lines_.size(); ++i) {
    // Two blanks a level, as an outline.
    shown.push_back(std::wstring(static_cast<size_t>(lines_[i].Depth) * 2, L' ') +
                    AsTheSystemWritesIt(lines_[i].Name));
    if (lines_[i].Open) cursor = static_cast<int>(i);
  }
  FillList(WindowOf(widget_), shown);
  // Must follow FillList, which empties the list and with it the selection.
  SetItemIndex(cursor);
}

TFileNameList::TFileNameList(TForm& owner, TControl* parent)
    : TControl(owner, NativeOf(MakeList(owner, parent))) {
  // A window's messages go to the thread that made it, so this decides where the queued handlers
  // run. The null handler itself is not queued.
  QueueHandler(nullptr);  // the queue's window is made here, on the dialog's thread
}

int TFileNameList::ItemIndex() const { return ListIndex(WindowOf(widget_)); }

void TFileNameList::SetItemIndex(int line) {
  SendMessageW(WindowOf(widget_), LB_SETCURSEL, static_cast<WPARAM>(line), 0);
}

void TFileNameList::ShowNames() {
  std::vector<std::wstring> shown;
  shown.reserve(names_.size());
  for (const std::string& n : names_) shown.push_back(Wide(n));
  FillList(WindowOf(widget_), shown);
}

// ---------------------------------------------------------------- image view

namespace {
LRESULT CALLBACK ImageViewProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  // Each view keeps its bitmap in its window's user data, from WM_NCCREATE to WM_NCDESTROY;
  // messages outside that time find null.
  auto* shown = reinterpret_cast<TBitmap*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new TBitmap));
      break;
    case WM_NCDESTROY:
      delete shown;
      SetWindowLongPtrW(w, GWLP_USERDATA, 0);
      break;
    case WM_ERASEBKGND:
      // Reports the background as done: WM_PAINT fills the whole client area itself, and erasing
      // first would flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(w, &ps);
      RECT r;
      GetClientRect(w, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      if (shown && !shown->Empty()) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = shown->Width();
        info.bmiHeader.biHeight = -shown->Height();  // rows top down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // Drawn one to one from the top left corner; what is larger than the window is cut off.
        SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(shown->Width()),
                          static_cast<DWORD>(shown->Height()), 0, 0, 0,
                          static_cast<UINT>(shown->Height()), shown->Bits(), &info, DIB_RGB_COLORS);
      }
      EndPaint(w, &ps);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

const wchar_t* ImageViewClass() { return OwnClass(L"KorvaniImageView", ImageViewProc); }
}  // namespace

TImageView::TImageView(TForm& owner, TControl* parent)
    : TControl(owner, NativeOf(MakeChild(ImageViewClass(), 0, 0, Parent(owner, parent)))) {}

void TImageView::ShowBitmap(const TBitmap& b) {
  auto* shown = reinterpret_cast<TBitmap*>(GetWindowLongPtrW(WindowOf(widget_), GWLP_USERDATA));
  if (!shown) return;
  *shown = b;
  InvalidateRect(WindowOf(widget_), nullptr, FALSE);
}

// ---------------------------------------------------------------- pickers

bool TColorDialog::Execute() {
  // Static, so the user's own colours are still there the next time the dialog opens.
  static COLORREF custom[16] = {};
  CHOOSECOLORW c{};
  c.lStructSize = sizeof c;
  c.hwndOwner = WindowOf(owner_.Widget());
  c.rgbResult = Color;
  c.lpCustColors = custom;
  c.Flags = CC_RGBINIT | CC_FULLOPEN;
  // When the user cancels, Color keeps its old value.
  if (!ChooseColorW(&c)) return false;
  Color = c.rgbResult & 0xFFFFFFu;
  return true;
}

bool TOpenPictureDialog::Execute() {
  // The filter's pairs, each part ended by a null, the whole by two.
  std::wstring filter = Wide(Filter);
  for (wchar_t& ch : filter)
    if (ch == L'|') ch = L'\0';
  // A filter of "Pictures|*.bmp" is now "Pictures", a null, "*.bmp" and two nulls.
  filter.append(2, L'\0');
  const std::wstring initial = AsTheSystemWritesIt(InitialDir);
  // Long enough for an extended Windows path. Its first character being null, the dialog opens
  // with no name filled in.
  std::wstring name(32768, L'\0');
  OPENFILENAMEW o{};
  o.lStructSize = sizeof o;
  o.hwndOwner = WindowOf(owner_.Widget());
  o.lpstrFilter = filter.c_str();
  o.nFilterIndex = 1;
  o.lpstrFile = name.data();
  o.nMaxFile = static_cast<DWORD>(name.size());
  o.lpstrInitialDir = initial.empty() ? nullptr : initial.c_str();
  o.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&o)) return false;
  // The string is still 32768 long, so the name is measured up to its first null.
  FileName = Utf8(name.c_str(), wcslen(name.c_str()));
  for (char& c : FileName)
    if (c == '\\') c = '/';
  return true;
}

// ---------------------------------------------------------------- the queue

namespace {
constexpr UINT kQueuedMessage = WM_APP + 0x4B;
std::mutex g_queueMutex;
std::deque<std::function<void()>> g_queue;
HWND g_queueWindow = nullptr;

LRESULT CALLBACK QueueProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != kQueuedMessage) return DefWindowProcW(w, msg, wp, lp);
  // One message empties the whole queue, so the messages of handlers already run find nothing to
  // do.
  for (;;) {
    std::function<void()> next;
    {
      // Held only while a handler is taken out. QueueHandler takes the same mutex, so a handler
      // that queues another would block itself if it ran under the lock.
      const std::lock_guard<std::mutex> hold(g_queueMutex);
      if (g_queue.empty()) break;
      next = std::move(g_queue.front());
      g_queue.pop_front();
    }
    if (next) RunHandler(next);
  }
  return 0;
}
}  // namespace

// The handlers wait in a queue of our own; a message to a hidden window of
// the dialog's thread wakes it, inside a modal loop as well.
void QueueHandler(std::function<void()> handler) {
  {
    const std::lock_guard<std::mutex> hold(g_queueMutex);
    if (!g_queueWindow)
      g_queueWindow = CreateWindowExW(0, OwnClass(L"KorvaniQueue", QueueProc), L"", 0, 0, 0, 0, 0,
                                      HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!handler) return;
    g_queue.push_back(std::move(handler));
  }
  // Posted after the handler is in the queue, so the wake-up finds it, and the caller does not
  // wait for it to run.
  PostMessageW(g_queueWindow, kQueuedMessage, 0, 0);
}
