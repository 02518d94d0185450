// The real error box (not the recorder the other tests use): the show's
// timers keep ticking while it waits, so errors that come meanwhile must join
// the box that is up instead of opening one box inside another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/Forms.h"
#include "support_show.h"

namespace {

std::vector<QMessageBox*> OpenBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes.push_back(box);
  return boxes;
}

class ErrorBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hook_ = Application->MessageBoxHook;
    Application->MessageBoxHook = nullptr;
    ClearPendingQuit();
  }
  void TearDown() override { Application->MessageBoxHook = hook_; }
  std::function<void(const std::string&)> hook_;
};

TEST_F(ErrorBoxTest, ErrorsWhileABoxIsUpJoinItEachOnce) {
  size_t mostBoxes = 0;
  QString shownText;
  int ticks = 0;
  // Stands in for the user: watches the boxes and, after a while, presses OK
  // on whichever is on top (also when boxes nest, so the test cannot hang).
  QTimer user;
  user.setInterval(10);
  QObject::connect(&user, &QTimer::timeout, [&] {
    const std::vector<QMessageBox*> boxes = OpenBoxes();
    mostBoxes = std::max(mostBoxes, boxes.size());
    if (boxes.empty() || ++ticks < 5) return;
    auto* top = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!top) top = boxes.back();
    shownText = top->text();
    top->done(QMessageBox::Ok);
  });
  user.start();
  // Two more failures while the first box waits, one of them the same again.
  QTimer::singleShot(0, [] {
    Application->ShowMessage("JPEG error #53: /pictures/b.jpg");
    Application->ShowMessage("Bitmap image is not valid: /pictures/a.bmp");
  });
  Application->ShowMessage("Bitmap image is not valid: /pictures/a.bmp");
  user.stop();
  EXPECT_EQ(mostBoxes, 1u);
  EXPECT_EQ(shownText.toStdString(),
            "Bitmap image is not valid: /pictures/a.bmp\n\nJPEG error #53: /pictures/b.jpg");
  EXPECT_TRUE(OpenBoxes().empty());

  // Once it is closed, the next error has a box of its own again.
  ticks = 0;
  user.start();
  Application->ShowMessage("Unable to write to /x.ini");
  user.stop();
  EXPECT_EQ(shownText.toStdString(), "Unable to write to /x.ini");
}

}  // namespace
