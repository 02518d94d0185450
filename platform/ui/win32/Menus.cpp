// The popup menu on TrackPopupMenu, built afresh each time it pops up, so
// the check marks shown are the program's and nothing else's.
#include <windows.h>

#include <vector>

#include "platform/os/win32/WideText.h"
#include "platform/ui/Forms.h"
#include "platform/ui/win32/Win32Support.h"

namespace {

bool g_menuOpen = false;

// Item ids are places in `items`, from 1.
HMENU BuildMenu(const TMenuItem& parent, std::vector<TMenuItem*>& items) {
  HMENU menu = CreatePopupMenu();
  for (const auto& item : parent.Items()) {
    if (item->IsSeparator()) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const std::wstring caption = Wide(item->Caption());
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_STATE | MIIM_FTYPE | MIIM_ID;
    info.fType = MFT_STRING | (item->RadioItem ? MFT_RADIOCHECK : 0);
    info.fState = (item->Checked() ? MFS_CHECKED : 0) | (item->Enabled() ? 0 : MFS_DISABLED);
    info.dwTypeData = const_cast<wchar_t*>(caption.c_str());
    if (!item->Items().empty()) {
      info.fMask |= MIIM_SUBMENU;
      info.hSubMenu = BuildMenu(*item, items);
    } else {
      items.push_back(item.get());
      info.wID = static_cast<UINT>(items.size());
    }
    InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info);
  }
  return menu;
}

HWND MenuOwner() {
  const HWND active = GetActiveWindow();
  if (ui_win32::FormOfWindow(active)) return active;
  const TForm* main = Application ? Application->MainForm() : nullptr;
  return main ? ui_win32::WindowIfAny(*main) : ui_win32::HubWindow();
}

}  // namespace

void TPopupMenu::ShowMenu(int32_t x, int32_t y) {
  std::vector<TMenuItem*> items;
  HMENU menu = BuildMenu(Items, items);
  const HWND owner = MenuOwner();
  // The owner must be in front, or the menu would not close on a click
  // elsewhere.
  SetForegroundWindow(owner);
  g_menuOpen = true;
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, x, y, 0,
                     owner, nullptr));
  g_menuOpen = false;
  DestroyMenu(menu);
  PostMessageW(owner, WM_NULL, 0, 0);
  // The handler runs after the menu has gone, as a command from the menu does.
  if (chosen >= 1 && chosen <= items.size() && items[chosen - 1]->Enabled())
    items[chosen - 1]->Click();
}

void TPopupMenu::CloseOpenMenus() {
  if (g_menuOpen) EndMenu();
}
