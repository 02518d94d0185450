// The exit-password prompt on its own: its layout, the masked field, and the
// results of OK, Cancel, Enter, Escape and the title bar's close.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "platform/ui/Forms.h"
#include "platform/ui/qt/QtSupport.h"
#include "show/PasswordPrompt.h"
#include "support_show.h"

namespace {

// Each test gets a fresh frmPassword, reached through that global pointer, on a screen fixed at
// 1024 x 768. Run puts a handler in g_modal that shows the form and lets the test's action answer
// it, so ShowModal comes back without a person at the keyboard. Button and Press reach the Qt
// widgets behind the form's controls.
class PasswordPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the form is created, so that the real screen cannot decide its place; the layout
    // test computes with the same two numbers.
    SetScreenSizeOverride(1024, 768);
    Application->CreateForm(frmPassword);
  }
  void TearDown() override {
    // The handler Run left here refers to that call's action, which no longer exists, so it must
    // not be called again.
    g_modal = nullptr;
    delete frmPassword;
    frmPassword = nullptr;
  }
  // Shows the prompt modally; the action answers it as a user would.
  int Run(const std::function<void(TfrmPassword&)>& action) {
    // No event loop runs in this handler: the action must have set the result by the time it
    // returns, because ModalResult is read straight after.
    g_modal = [&](TForm& form) {
      form.Show();
      action(static_cast<TfrmPassword&>(form));
      return form.ModalResult();
    };
    return frmPassword->ShowModal();
  }
  static QPushButton* Button(const TButton& b) {
    return qobject_cast<QPushButton*>(ui_qt::WidgetOf(b));
  }
  // sendEvent delivers at once, so whatever the key does has happened when Press returns.
  static void Press(QWidget* w, Qt::Key key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }
};

TEST_F(PasswordPromptTest, LayoutIsFixedAndCentred) {
  TfrmPassword& f = *frmPassword;
  EXPECT_EQ(f.Caption(), "Password Dialog");
  EXPECT_EQ(ui_qt::WidgetOf(f)->size(), QSize(233, 93));
  // The integer division drops the halves: 791 / 2 gives 395, and 675 / 2 for the top gives 337.
  EXPECT_EQ(f.Left(), (1024 - 233) / 2);
  EXPECT_EQ(f.Top(), (768 - 93) / 2);
  EXPECT_EQ(f.BorderStyle, TBorderStyle::bsDialog);
  EXPECT_TRUE(f.StayOnTop);
  const auto* label = qobject_cast<QLabel*>(ui_qt::WidgetOf(*f.Label1));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text().toStdString(), "Enter password:");
  EXPECT_EQ(label->pos(), QPoint(8, 9));
  EXPECT_EQ(ui_qt::WidgetOf(*f.Password)->geometry(), QRect(8, 27, 217, 21));
  EXPECT_EQ(ui_qt::BoxOf(*f.Password)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Button(*f.OKBtn)->geometry(), QRect(70, 59, 75, 25));
  EXPECT_EQ(Button(*f.OKBtn)->text().toStdString(), "OK");
  EXPECT_TRUE(Button(*f.OKBtn)->isDefault());
  EXPECT_EQ(Button(*f.CancelBtn)->geometry(), QRect(150, 59, 75, 25));
  EXPECT_EQ(Button(*f.CancelBtn)->text().toStdString(), "Cancel");
  EXPECT_FALSE(Button(*f.CancelBtn)->isDefault());
}

TEST_F(PasswordPromptTest, EachWayOutGivesItsResult) {
  const struct {
    const char* name;
    std::function<void(TfrmPassword&)> action;
    int result;
  } cases[] = {
      {"OK", [](TfrmPassword& f) { Button(*f.OKBtn)->click(); }, mrOk},
      {"Cancel", [](TfrmPassword& f) { Button(*f.CancelBtn)->click(); }, mrCancel},
      {"Enter in the field",
       [](TfrmPassword& f) { Press(ui_qt::BoxOf(*f.Password), Qt::Key_Return); }, mrOk},
      {"Enter on the focused Cancel",
       [](TfrmPassword& f) {
         // The focus matters here: the same key sent to the password field gives mrOk.
         Button(*f.CancelBtn)->setFocus();
         Press(Button(*f.CancelBtn), Qt::Key_Return);
       },
       mrCancel},
      {"Escape", [](TfrmPassword& f) { Press(ui_qt::BoxOf(*f.Password), Qt::Key_Escape); },
       mrCancel},
      {"title bar close", [](TfrmPassword& f) { ui_qt::WidgetOf(f)->close(); }, mrCancel},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.action), c.result) << c.name;
    EXPECT_EQ(frmPassword->ModalResult(), c.result) << c.name;
    // One form serves all the cases, so it is hidden again before the next Run shows it.
    frmPassword->Hide();
  }
}

TEST_F(PasswordPromptTest, TheTypedTextIsHandedOverAndCleared) {
  TfrmPassword& f = *frmPassword;
  Run([](TfrmPassword& p) {
    p.Password->SetText("Open Sesame");
    p.OKBtn->Click();
  });
  // Read after the dialog has been answered: the text stays available until ClearPassword.
  EXPECT_EQ(f.PasswordText(), "Open Sesame");
  EXPECT_EQ(ui_qt::BoxOf(*f.Password)->displayText().toStdString().find("Open"), std::string::npos)
      << "never shown";
  f.ClearPassword();
  EXPECT_EQ(f.PasswordText(), "");
}

}  // namespace
