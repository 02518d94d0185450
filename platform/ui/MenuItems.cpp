// Menu items and what every popup menu shares: the items' state and the
// radio rule; each backend shows the menu itself (TPopupMenu::Popup).
#include "platform/ui/Application.h"
#include "platform/ui/Menus.h"

TMenuItem::TMenuItem(std::string caption) : caption_(std::move(caption)) {}
TMenuItem::~TMenuItem() = default;

void TMenuItem::SetChecked(bool c) {
  checked_ = c;
  if (c && RadioItem && parent_) {
    for (auto& sib : parent_->items_)
      if (sib.get() != this && sib->RadioItem && sib->GroupIndex == GroupIndex)
        sib->checked_ = false;
  }
}

void TMenuItem::SetEnabled(bool e) { enabled_ = e; }

void TMenuItem::Click() { Dispatch(OnClick, this); }

TMenuItem* TMenuItem::Add(std::unique_ptr<TMenuItem> item) {
  item->parent_ = this;
  items_.push_back(std::move(item));
  return items_.back().get();
}

TMenuItem* TMenuItem::AddSeparator() { return Add(std::make_unique<TMenuItem>("-")); }

std::function<void(TPopupMenu&)> TPopupMenu::PopupHook;

TPopupMenu::TPopupMenu() = default;
TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int32_t x, int32_t y) {
  Dispatch(OnPopup);
  if (PopupHook) {
    PopupHook(*this);
    return;
  }
  ShowMenu(x, y);
}
