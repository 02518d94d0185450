// The go-to dialog on its own: where it sits, and how Enter and "Go!" reach
// the show window's jump.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include "platform/ui/Forms.h"
#include "platform/ui/qt/QtSupport.h"
#include "show/GoToDialog.h"

namespace {

class GoToDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScreenSizeOverride(1024, 768);
    Application->CreateForm(frmGaNaarFotoNummer);
    frmGaNaarFotoNummer->OnGoToPictureNumber = [this] {
      ++jumps_;
      seen_ = frmGaNaarFotoNummer->FotoNummerText();
    };
  }
  void TearDown() override {
    delete frmGaNaarFotoNummer;
    frmGaNaarFotoNummer = nullptr;
  }
  // A key press as the window system delivers it: to the dialog's window.
  void Press(Qt::Key key, const QString& text = {}) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(ui_qt::WidgetOf(*frmGaNaarFotoNummer)->windowHandle(), &e);
  }
  static QToolButton* Go(const TfrmGaNaarFotoNummer& f) {
    return qobject_cast<QToolButton*>(ui_qt::WidgetOf(*f.sbtGa));
  }
  int jumps_ = 0;
  std::string seen_;
};

TEST_F(GoToDialogTest, ItSitsInTheBottomLeftCorner91PixelsWide) {
  TfrmGaNaarFotoNummer& f = *frmGaNaarFotoNummer;
  EXPECT_EQ(f.Caption(), "Fo to");
  // Before the window system has told its frame, no frame is assumed.
  EXPECT_EQ(f.Left(), 0);
  EXPECT_EQ(f.Width(), 91);
  EXPECT_EQ(f.Top() + f.Height(), 768);
  // Once it is on screen, its outer rectangle, frame and caption bar
  // included, is 91 wide and ends at the screen's bottom edge (the headless
  // platform gives top-level windows a frame of its own).
  f.Show();
  QCoreApplication::processEvents();
  const QRect outer = ui_qt::WidgetOf(f)->frameGeometry();
  EXPECT_EQ(outer.left(), 0);
  EXPECT_EQ(outer.width(), 91);
  EXPECT_EQ(outer.top() + outer.height(), 768);
  EXPECT_EQ(ui_qt::WidgetOf(f)->geometry().height(), TfrmGaNaarFotoNummer::kClientHeight);
  // Where the user then moves it, it stays.
  ui_qt::WidgetOf(f)->move(200, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(ui_qt::WidgetOf(f)->frameGeometry().topLeft(), QPoint(200, 300));
  f.Hide();
  ui_qt::WidgetOf(f)->move(0, 768 - outer.height());
  EXPECT_EQ(f.BorderStyle, TBorderStyle::bsToolWindow);
  EXPECT_TRUE(f.StayOnTop);
  EXPECT_TRUE(f.KeyPreview);
  EXPECT_EQ(ui_qt::WidgetOf(*f.medFotoNummer)->geometry(), QRect(1, 1, 51, 21));
  EXPECT_EQ(ui_qt::BoxOf(*f.medFotoNummer)->size(), QSize(51, 21)) << "the field fills it";
  ASSERT_NE(Go(f), nullptr);
  EXPECT_EQ(Go(f)->geometry(), QRect(53, 1, 30, 23));
  EXPECT_EQ(Go(f)->text().toStdString(), "Go!");
  EXPECT_EQ(Go(f)->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(f.Visible());
}

TEST_F(GoToDialogTest, GoJumpsAndLeavesTheDialogOpen) {
  TfrmGaNaarFotoNummer& f = *frmGaNaarFotoNummer;
  f.Show();
  f.SetFotoNummerText("5");
  Go(f)->click();
  f.sbtGa->Click();
  EXPECT_EQ(jumps_, 2);
  EXPECT_EQ(seen_, "5");
  EXPECT_TRUE(f.Visible());
}

TEST_F(GoToDialogTest, EnterJumpsThenHidesOtherKeysGoToTheField) {
  TfrmGaNaarFotoNummer& f = *frmGaNaarFotoNummer;
  f.Show();
  ui_qt::BoxOf(*f.medFotoNummer)->setFocus();
  Press(Qt::Key_4, "4");
  Press(Qt::Key_0, "0");
  EXPECT_EQ(f.FotoNummerText(), "40");
  EXPECT_EQ(jumps_, 0);
  EXPECT_TRUE(f.Visible());
  Press(Qt::Key_Return);
  EXPECT_EQ(jumps_, 1);
  EXPECT_EQ(seen_, "40");
  EXPECT_FALSE(f.Visible());
  EXPECT_FALSE(ui_qt::WidgetOf(f)->isVisible());

  // The next opening shows it again in the same place.
  const QRect before = ui_qt::WidgetOf(f)->frameGeometry();
  f.Show();
  QCoreApplication::processEvents();
  EXPECT_EQ(ui_qt::WidgetOf(f)->frameGeometry(), before);
  EXPECT_TRUE(f.Visible());
}

TEST_F(GoToDialogTest, EnterWithoutAShowWindowOnlyHides) {
  TfrmGaNaarFotoNummer& f = *frmGaNaarFotoNummer;
  f.OnGoToPictureNumber = nullptr;
  f.Show();
  char key = 13;
  f.FormKeyPress(key);
  EXPECT_EQ(key, 0);
  EXPECT_FALSE(f.Visible());
  key = 'x';
  f.FormKeyPress(key);
  EXPECT_EQ(key, 'x') << "other keys pass";
}

}  // namespace
