// The real error box (not the recorder the other tests use): the show's
// timers keep ticking while it waits, so errors that come meanwhile must join
// the box that is up instead of opening one box inside another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/qt/QtSupport.h"
#include "show/PasswordPrompt.h"
#include "show/ShowWindow.h"
#include "support/PhotoTools.h"
#include "support_show.h"
#include "transition/TransitionWindow.h"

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

TEST_F(ErrorBoxTest, ManyErrorsKeepTheFirstFewAndACountAndTheBoxOnScreen) {
  // A folder of broken pictures under a 1 s cycle: hundreds of messages
  // with long names while one box waits.
  const std::string folder = "/pictures/" + std::string(300, 'x') + "/";
  QString shownText;
  QRect frame;
  QTimer user;
  user.setInterval(10);
  QObject::connect(&user, &QTimer::timeout, [&] {
    const std::vector<QMessageBox*> boxes = OpenBoxes();
    if (boxes.empty()) return;
    shownText = boxes.front()->text();
    frame = boxes.front()->frameGeometry();
    boxes.front()->done(QMessageBox::Ok);
  });
  QTimer::singleShot(0, [&] {
    for (int i = 2; i <= 584; ++i)
      Application->ShowMessage("JPEG error #53: " + folder + std::to_string(i) + ".jpg", true);
    Application->ShowMessage("Unable to write to /x.ini");
    Application->ShowMessage("JPEG error #53: " + folder + "7.jpg", true);  // again: counted once
    user.start();
  });
  Application->ShowMessage("JPEG error #53: " + folder + "1.jpg", true);
  user.stop();
  const QStringList parts = shownText.split(QStringLiteral("\n\n"));
  ASSERT_EQ(parts.size(), 6) << shownText.toStdString();
  EXPECT_TRUE(parts[0].startsWith(QStringLiteral("JPEG error #53: /pictures/")))
      << parts[0].toStdString();
  EXPECT_TRUE(parts[4].endsWith(QStringLiteral("/5.jpg"))) << parts[4].toStdString();
  EXPECT_EQ(parts[5].toStdString(), "and 579 more pictures could not be read, and 1 more message");
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(screen.contains(frame)) << "box at " << frame.x() << "," << frame.y() << " "
                                      << frame.width() << " x " << frame.height();
  // Closed, it forgets them: the next error starts a box of its own.
  user.start();
  Application->ShowMessage("Unable to write to /y.ini");
  user.stop();
  EXPECT_EQ(shownText.toStdString(), "Unable to write to /y.ini");
}

// The real box in a screen-saver show whose first picture cannot be decoded.
class SaverErrorBoxTest : public ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    hook_ = Application->MessageBoxHook;
    Application->MessageBoxHook = nullptr;
    ClearPendingQuit();
  }
  void TearDown() override {
    for (QMessageBox* box : OpenBoxes()) box->done(QMessageBox::Ok);
    QCoreApplication::processEvents();
    Application->MessageBoxHook = hook_;
    ShowTest::TearDown();
    ClearPendingQuit();
  }
  std::function<void(const std::string&)> hook_;
};

TEST_F(SaverErrorBoxTest, TheShowComesFirstAndItsRulesHoldWhileTheBoxIsUp) {
  MakePictures(dir_ + "/images", 2);
  WriteTextFile(dir_ + "/images/p01.bmp", "BM not a picture");
  WriteTextFile(dir_ + "/korvani.ini", "[Configuration]\r\nWayOut=secret\r\n");
  // Stands in for a user who presses OK on a box that comes while the
  // windows are made (so that a box waiting there cannot hang the test).
  bool boxDuringCreation = false;
  QTimer user;
  user.setInterval(10);
  QObject::connect(&user, &QTimer::timeout, [&] {
    for (QMessageBox* box : OpenBoxes()) {
      boxDuringCreation = true;
      box->done(QMessageBox::Ok);
    }
  });
  user.start();
  StartShow(true);
  user.stop();
  EXPECT_FALSE(boxDuringCreation) << "a box waited inside the show window's creation";
  EXPECT_TRUE(OpenBoxes().empty());

  // The program entry's loop shows the main window; the box follows it.
  Form1->Show();
  for (int i = 0; i < 20 && OpenBoxes().empty(); ++i) QCoreApplication::processEvents();
  const std::vector<QMessageBox*> boxes = OpenBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->text().toStdString(),
            "Bitmap image is not valid: " + dir_ + "/images/p01.bmp");
  EXPECT_FALSE(boxes[0]->isModal());
  EXPECT_TRUE(boxes[0]->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(Form1->Active());
  EXPECT_TRUE(Application->OnMessage) << "the screen-saver filter is not installed";

  // A key wakes the show, with the box still up: the password is asked.
  int prompts = 0;
  g_modal = [&](TForm& form) {
    if (&form == frmPassword) ++prompts;
    return mrCancel;
  };
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QCoreApplication::sendEvent(ui_qt::WidgetOf(*Form1)->windowHandle(), &press);
  EXPECT_EQ(prompts, 1);
  EXPECT_FALSE(Form1->ShowClosed());
  EXPECT_TRUE(Application->OnMessage) << "the filter is back after Cancel";
  EXPECT_EQ(OpenBoxes().size(), 1u);
  // A move of 6 pixels asks again.
  TMsg move{WM_MOUSEMOVE, 0,
            static_cast<intptr_t>((Form1->StartCursorPos.X + 6) & 0xFFFF) |
                (static_cast<intptr_t>(Form1->StartCursorPos.Y & 0xFFFF) << 16)};
  Application->FilterMessage(move);
  EXPECT_EQ(prompts, 2);
  Form1->Hide();
}

// A show that changes pictures by itself goes on under a box that needs no
// answer, says it on standard error too, and takes the box away once it has
// moved on to a picture that loads; a show stepped by hand keeps the box
// that waits for OK.
TEST_F(SaverErrorBoxTest, AnUnattendedShowsBoxGoesWhenAPictureLoads) {
  MakePictures(dir_ + "/images", 3);
  WriteTextFile(dir_ + "/images/p02.bmp", "BM not a picture");
  const std::string message = "Bitmap image is not valid: " + dir_ + "/images/p02.bmp";
  WriteIni("[SoortOverloop]\r\nAutomatisch=1\r\n[Timers]\r\nFotoBlijfTimer=1\r\n");
  StartShow();
  Form1->Show();
  Activate();
  EXPECT_TRUE(Application->ErrorsUnattended);

  ::testing::internal::CaptureStderr();
  Form1->FotoBlijfTimer.Tick();  // picture 2 fails
  Settle();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(message), std::string::npos) << said;
  for (int i = 0; i < 20 && OpenBoxes().empty(); ++i) QCoreApplication::processEvents();
  Settle();  // the repaint the box's coming may have asked for
  std::vector<QMessageBox*> boxes = OpenBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->text().toStdString(), message);
  EXPECT_FALSE(boxes[0]->isModal());
  EXPECT_TRUE(Form1->FotoBlijfTimer.Enabled()) << "the show waits for the box";

  Form1->FotoBlijfTimer.Tick();  // picture 3 loads
  Settle();
  EXPECT_EQ(PictureId(), 3);
  QCoreApplication::processEvents();
  Settle();
  EXPECT_TRUE(OpenBoxes().empty());

  // By hand: the box that waits for OK (recorded here), nothing on stderr.
  Form1->pumAutomatischClick(Form1->pumAutomatisch);
  EXPECT_FALSE(Application->ErrorsUnattended);
  std::vector<std::string> recorded;
  Application->MessageBoxHook = [&](const std::string& text) { recorded.push_back(text); };
  ::testing::internal::CaptureStderr();
  Key(VK_LEFT);
  Key(VK_LEFT);  // back to picture 2
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(recorded, std::vector<std::string>{message});
  Application->MessageBoxHook = nullptr;
  Form1->Hide();
}

// A first picture whose data fails after a good header: the background
// comes on screen, not a white area of the size the header gave.
TEST_F(ShowTest, AFirstPictureThatFailsShowsTheBackground) {
  photo::TempDir tmp;
  const std::string good = tmp / "a.jpg";
  ASSERT_TRUE(photo::Sh("convert -size 64x48 gradient:red-blue -interlace JPEG '" + good + "'"));
  std::vector<uint8_t> bytes = photo::ReadAll(good);
  // The second scan names a component the frame does not have.
  const std::string text(bytes.begin(), bytes.end());
  const size_t second = text.find("\xFF\xDA", text.find("\xFF\xDA") + 2);
  ASSERT_NE(second, std::string::npos);
  bytes[second + 5] = 0x77;
  std::filesystem::create_directories(dir_ + "/images");
  WriteTextFile(dir_ + "/images/p01.jpg", std::string(bytes.begin(), bytes.end()));
  WriteIni("[SoortOverloop]\r\nFotoPassendMaken=1\r\n[Background]\r\nColor=255\r\n");
  StartShow();
  Activate();
  Form1->FormPaint();  // the window is exposed: it shows what it holds
  Settle();
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].rfind("JPEG error #", 0), 0u) << g_messages[0];
  const TBitmap& screen = Form1->Canvas().Bitmap();
  EXPECT_EQ(PixelToColor(screen.Pixel(screen.Width() / 2, screen.Height() / 2)), TColor{255})
      << "the middle of the screen is not the red background";
}

}  // namespace
