// Menu items and the popup menu, shown through a QMenu built afresh each time
// it pops up.
#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "platform/ui/Forms.h"
#include "platform/ui/qt/QtSupport.h"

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

namespace {
QMenu* g_openMenu = nullptr;

// Builds the Qt menu afresh from the items, so the check marks shown are the
// program's and nothing else's.
void FillMenu(QMenu& menu, const TMenuItem& parent, TMenuItem*& chosen) {
  for (const auto& item : parent.Items()) {
    if (item->IsSeparator()) {
      menu.addSeparator();
      continue;
    }
    const QString caption = QString::fromStdString(item->Caption());
    if (!item->Items().empty()) {
      QMenu* sub = menu.addMenu(caption);
      sub->setEnabled(item->Enabled());
      FillMenu(*sub, *item, chosen);
      continue;
    }
    QAction* a = menu.addAction(caption);
    a->setEnabled(item->Enabled());
    if (item->Checked() || item->RadioItem) {
      a->setCheckable(true);
      a->setChecked(item->Checked());
    }
    if (item->RadioItem) {
      // An exclusive group draws the items as radio items, not check boxes.
      const QString name = QStringLiteral("radio group %1").arg(item->GroupIndex);
      auto* group = menu.findChild<QActionGroup*>(name, Qt::FindDirectChildrenOnly);
      if (!group) {
        group = new QActionGroup(&menu);
        group->setObjectName(name);
        group->setExclusive(true);
      }
      group->addAction(a);
    }
    TMenuItem* target = item.get();
    QObject::connect(a, &QAction::triggered, &menu, [&chosen, target] { chosen = target; });
  }
}
}  // namespace

TPopupMenu::TPopupMenu() = default;
TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int32_t x, int32_t y) {
  Dispatch(OnPopup);
  if (PopupHook) {
    PopupHook(*this);
    return;
  }
  QMenu menu;
  TMenuItem* chosen = nullptr;
  FillMenu(menu, Items, chosen);
  ui_qt::BelongToShow(&menu);
  g_openMenu = &menu;
  const qreal r = ui_qt::DevicePixelRatio();
  menu.exec(QPoint(qRound(x / r), qRound(y / r)));
  g_openMenu = nullptr;
  // The handler runs after the menu has gone, as a command from the menu does.
  if (chosen && chosen->Enabled()) chosen->Click();
}

void TPopupMenu::CloseOpenMenus() {
  if (g_openMenu) g_openMenu->close();
}
