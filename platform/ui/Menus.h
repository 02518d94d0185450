// The popup menu and its items. A check mark only shows a state: the show
// sets it, and a click runs the item's handler.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMenuItem {
 public:
  explicit TMenuItem(std::string caption = {});
  ~TMenuItem();
  TMenuItem(const TMenuItem&) = delete;
  TMenuItem& operator=(const TMenuItem&) = delete;

  const std::string& Caption() const { return caption_; }
  bool Checked() const { return checked_; }
  // A radio item that becomes checked unchecks the others of its group
  // among its siblings.
  void SetChecked(bool c);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool RadioItem = false;
  int GroupIndex = 0;
  bool IsSeparator() const { return caption_ == "-"; }

  std::function<void(TMenuItem*)> OnClick;
  // As if the user chose it: runs OnClick through Guard (the platform never
  // flips a check mark itself).
  void Click();

  TMenuItem* Add(std::unique_ptr<TMenuItem> item);
  TMenuItem* AddSeparator();
  const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return items_; }
  TMenuItem* Parent() const { return parent_; }

 private:
  friend class TPopupMenu;
  std::string caption_;
  bool checked_ = false;
  bool enabled_ = true;
  TMenuItem* parent_ = nullptr;
  std::vector<std::unique_ptr<TMenuItem>> items_;
};

class TPopupMenu {
 public:
  TPopupMenu();
  ~TPopupMenu();
  TMenuItem Items;
  std::function<void()> OnPopup;
  // Runs OnPopup, then shows the menu at the screen position and returns when
  // it closes (the chosen item's handler has run by then).
  void Popup(int32_t x, int32_t y);
  // Closes an open menu (tests).
  static void CloseOpenMenus();
  // Tests replace the menu's own loop: when set, Popup runs OnPopup and then
  // this hook instead of showing the menu.
  static std::function<void(TPopupMenu&)> PopupHook;

 private:
  // The backend's menu: shown at the place, returning once it has closed and
  // the chosen item's handler has run.
  void ShowMenu(int32_t x, int32_t y);
};
