// The popup menu as the toolkit shows it (the other tests catch it at the
// hook, before it is built): where it opens, the greyed and checked items,
// and the transition kinds drawn as one group of radio items.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <string>
#include <vector>

#include "show/ShowWindow.h"
#include "support_show.h"

namespace {

using MenuOnScreenTest = ShowTest;

struct ShownItem {
  std::string caption;
  bool enabled;
  bool checked;
};

std::vector<ShownItem> Items(const QMenu& menu) {
  std::vector<ShownItem> items;
  for (const QAction* a : menu.actions())
    items.push_back(
        {a->isSeparator() ? "-" : a->text().toStdString(), a->isEnabled(), a->isChecked()});
  return items;
}

TEST_F(MenuOnScreenTest, TheMenuAsShown) {
  MakePictures(dir_ + "/images", 2);
  WriteIni("[SoortOverloop]\r\nOverloop=zooming\r\nWillekeurigeVolgorde=1\r\nFotonaamTonen=1\r\n");
  StartShow();
  Activate();
  ClearPendingQuit();
  const int before = Form1->PictureNumber;

  QPoint at;
  std::vector<ShownItem> top, kinds;
  std::vector<const QActionGroup*> groups;
  bool exclusive = true;
  // Looks at the menu once it is up, then closes it as Escape would.
  QTimer look;
  look.setInterval(10);
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    at = menu->pos();
    top = Items(*menu);
    for (const QAction* a : menu->actions()) {
      if (!a->menu()) continue;
      kinds = Items(*a->menu());
      for (const QAction* k : a->menu()->actions()) {
        groups.push_back(k->actionGroup());
        exclusive = exclusive && k->actionGroup() && k->actionGroup()->isExclusive();
      }
    }
    menu->close();
  });
  look.start();
  Form1->DoMouseUp(TMouseButton::mbRight, 0, 40, 50);
  look.stop();

  EXPECT_EQ(at, QPoint(40, 50));
  ASSERT_EQ(top.size(), 19u);
  const struct {
    size_t index;
    const char* caption;
    bool enabled, checked;
  } expected[] = {
      {0, "Automatic", true, false},      {3, "Random order", false, true},
      {7, "Fit to screen", true, false},  {8, "Mirror", true, false},
      {11, "Next picture", true, false},  {12, "Previous picture", true, false},
      {15, "Show file name", true, true}, {18, "Exit", true, false},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(top[e.index].caption, e.caption);
    EXPECT_EQ(top[e.index].enabled, e.enabled) << e.caption;
    EXPECT_EQ(top[e.index].checked, e.checked) << e.caption;
  }
  ASSERT_EQ(kinds.size(), 6u);
  for (const ShownItem& k : kinds) EXPECT_EQ(k.checked, k.caption == "Zooming") << k.caption;
  // Radio items: all six in one exclusive group.
  EXPECT_TRUE(exclusive);
  for (const QActionGroup* g : groups) EXPECT_EQ(g, groups.front());
  // Closed without a command: nothing changed.
  EXPECT_EQ(Form1->PictureNumber, before);
  EXPECT_FALSE(Form1->TransitionRunning);
}

}  // namespace
