// The popup menu, shown through a QMenu built afresh each time it pops up.
#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "platform/ui/Forms.h"
#include "platform/ui/qt/QtSupport.h"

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

void TPopupMenu::ShowMenu(int32_t x, int32_t y) {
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
