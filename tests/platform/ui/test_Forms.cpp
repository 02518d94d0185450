// The application and form behaviours the show relies on: creation order and
// main window, close query and close, modal results, menus' radio groups and
// enabled state, the up-down, timers, the message filter and activation, and
// that only a system repaint runs OnPaint.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Timer.h"
#include "platform/ui/qt/QtSupport.h"

namespace {

// Routes the application's message boxes into a list while it lives. The hook captures this
// object, so the destructor has to unhook it. It sets the hook to null instead of restoring an
// earlier one, so two recorders must not overlap.
struct Recorder {
  std::vector<std::string> messages;
  Recorder() {
    Application->MessageBoxHook = [this](const std::string& m) { messages.push_back(m); };
  }
  ~Recorder() { Application->MessageBoxHook = nullptr; }
};

TEST(Forms, FirstFormCreatedIsTheMainWindowAndOnCreateErrorsAreReported) {
  Recorder rec;
  struct Failing : TForm {
    Failing() {
      // Set in the constructor because CreateForm makes the object itself and has already run
      // OnCreate when it returns.
      OnCreate = [] { throw EKorvani("broken picture"); };
    }
  };
  // The application outlives each test, so an earlier form may already be the main one; the check
  // below holds only when there was none.
  TForm* saved = Application->MainForm();
  Failing* f = nullptr;
  Application->CreateForm(f);
  // The error in OnCreate goes to the message box and the caller still gets its form.
  ASSERT_NE(f, nullptr);
  if (!saved) {
    EXPECT_EQ(Application->MainForm(), f);
  }
  EXPECT_EQ(rec.messages, std::vector<std::string>{"broken picture"});
  delete f;
  EXPECT_EQ(Application->MainForm() == f, false);
}

TEST(Forms, CloseQueryCanRefuseAndCloseRunsOnce) {
  TForm f;
  int queries = 0, closes = 0;
  bool allow = false;
  // The answer goes back through the reference, and allow is captured by reference so that the
  // test can change it between two closes.
  f.OnCloseQuery = [&](bool& can) {
    ++queries;
    can = allow;
  };
  f.OnClose = [&](TCloseAction&) { ++closes; };
  f.Show();
  f.Close();
  EXPECT_EQ(queries, 1);
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(f.Visible());
  allow = true;
  f.Close();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(f.Visible());
}

// Without an application object the same handlers run in the same order; an
// error then reaches the caller instead of the error box.
TEST(Forms, HandlersRunTheSameWithoutAnApplicationObject) {
  // Puts the global back however the test is left. It is declared outside the inner block, so the
  // form is also destroyed while Application is still null.
  struct Restore {
    TApplication* app = Application;
    ~Restore() { Application = app; }
  } restore;
  Application = nullptr;
  {
    TForm f;
    std::vector<std::string> seen;
    bool allow = false;
    f.OnCloseQuery = [&](bool& can) {
      seen.push_back("query");
      can = allow;
    };
    f.OnClose = [&](TCloseAction&) { seen.push_back("close"); };
    f.OnKeyDown = [&](uint16_t& key, TShiftState) {
      seen.push_back("key");
      // A handler takes a key by zeroing it; DoKeyDown returns what is left, hence the 0 expected
      // below.
      key = 0;
    };
    f.Show();
    f.Close();
    EXPECT_TRUE(f.Visible());
    allow = true;
    f.Close();
    EXPECT_FALSE(f.Visible());
    EXPECT_EQ(f.DoKeyDown(VK_SPACE, 0), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"query", "query", "close", "key"}));
    f.OnPaint = [] { throw EKorvani("broken picture"); };
    EXPECT_THROW(f.DoPaint(), EKorvani);
  }
}

TEST(Forms, ShowModalEndsWithTheResultAButtonSets) {
  TForm dlg;
  // ShowModal does not return until the dialog ends, so the button's action is queued first; the
  // zero timer fires once events are being processed.
  QTimer::singleShot(0, [&] { dlg.SetModalResult(mrOk); });
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_FALSE(dlg.Visible());

  // Closing without a result counts as cancel, and the mrOk of the first run must not carry over
  // to the second.
  QTimer::singleShot(0, [&] { dlg.Close(); });
  EXPECT_EQ(dlg.ShowModal(), mrCancel);

  // The hook answers in place of a user: nothing is queued here to end the dialog. It is static
  // and so shared by every form, which is why it is reset afterwards.
  TForm::ModalHook = [](TForm& form) {
    form.SetModalResult(mrOk);
    return mrOk;
  };
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  TForm::ModalHook = nullptr;
}

TEST(Forms, RadioItemsOfOneGroupExcludeEachOtherAndClickNeverFlips) {
  TMenuItem root;
  // The root owns the items; the returned pointers are good only as long as it lives.
  auto make = [&](const char* c, int group) {
    auto* i = root.Add(std::make_unique<TMenuItem>(c));
    i->RadioItem = true;
    i->GroupIndex = group;
    return i;
  };
  TMenuItem* a = make("A", 1);
  TMenuItem* b = make("B", 1);
  TMenuItem* c = make("C", 2);
  // C is checked first, so that checking A and B afterwards would clear it if groups were ignored.
  c->SetChecked(true);
  a->SetChecked(true);
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(c->Checked());

  int clicks = 0;
  a->OnClick = [&](TMenuItem*) { ++clicks; };
  // Click only runs the handler; a handler that wants the item checked has to call SetChecked
  // itself.
  a->Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(a->Checked());
}

TEST(Forms, UpDownClampsWithoutWrapAndDrivesItsEdit) {
  TForm f;
  TEdit edit(f);
  TUpDown ud(f);
  ud.Min = 0;
  ud.Max = 99;
  ud.Associate = &edit;
  int changes = 0;
  edit.OnChange = [&] { ++changes; };
  ud.SetPosition(98);
  EXPECT_EQ(edit.Text(), "98");
  ud.Step(+1);
  ud.Step(+1);
  EXPECT_EQ(ud.Position(), 99);
  EXPECT_EQ(changes, 2);  // 98, 99; the step past the top changes nothing
  ud.SetPosition(0);
  // At Min a step down stays at 0 and does not come round to 99.
  ud.Step(-1);
  EXPECT_EQ(ud.Position(), 0);
  EXPECT_EQ(edit.Text(), "0");
}

// The panel's font and the edit's text box come when they are first on
// screen (they read the font database), with everything set before.
TEST(Forms, PanelFontAndEditBoxAreMadeWhenFirstShownWithWhatWasSetBefore) {
  TForm f;
  TPanel panel(f);
  TEdit edit(f, &panel);
  panel.Hide();
  TFont font;
  font.Name = "Courier New";
  font.Bold = true;
  font.Height = 16;
  panel.SetFont(font);
  edit.SetReadOnly(true);
  edit.SetMaxLength(2);
  edit.SetText("42");
  f.Show();
  EXPECT_EQ(ui_qt::BoxOf(edit), nullptr);
  EXPECT_NE(ui_qt::WidgetOf(panel)->font().pixelSize(), 16);

  panel.Show();
  ASSERT_NE(ui_qt::BoxOf(edit), nullptr);
  EXPECT_EQ(ui_qt::WidgetOf(panel)->font().pixelSize(), 16);
  EXPECT_TRUE(ui_qt::WidgetOf(panel)->font().bold());
  EXPECT_EQ(ui_qt::BoxOf(edit)->text().toStdString(), "42");
  EXPECT_TRUE(ui_qt::BoxOf(edit)->isReadOnly());
  EXPECT_EQ(ui_qt::BoxOf(edit)->maxLength(), 2);

  // Once made, the box follows the edit and the edit hears the box.
  edit.SetText("7");
  EXPECT_EQ(ui_qt::BoxOf(edit)->text().toStdString(), "7");
  int changes = 0;
  edit.OnChange = [&] { ++changes; };
  edit.SetReadOnly(false);
  ui_qt::BoxOf(edit)->setFocus();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
  QCoreApplication::sendEvent(ui_qt::BoxOf(edit), &key);
  EXPECT_EQ(edit.Text(), "73");
  EXPECT_EQ(changes, 1);
  // A font set while the panel is up applies at once.
  font.Height = 20;
  panel.SetFont(font);
  EXPECT_EQ(ui_qt::WidgetOf(panel)->font().pixelSize(), 20);
}

TEST(Forms, TimerWithIntervalZeroNeverTicksAndTickErrorsAreReported) {
  Recorder rec;
  TTimer t;
  int ticks = 0;
  t.OnTimer = [&] {
    ++ticks;
    throw EKorvani("Unable to write to /x.ini");
  };
  // A Qt timer of interval 0 would fire whenever events are processed, so zero has to be treated
  // as off.
  t.SetInterval(0);
  t.SetEnabled(true);
  QApplication::processEvents();
  EXPECT_EQ(ticks, 0);
  // Tick runs the handler directly, whatever the interval, and reports its error instead of
  // letting it out. The count is raised before the throw, so it reads 1.
  t.Tick();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(rec.messages, std::vector<std::string>{"Unable to write to /x.ini"});
}

TEST(Forms, ActivationChangesReachTheFilterBeforeTheHandlers) {
  std::vector<std::string> seen;
  Application->OnMessage = [&](TMsg& m, bool&) {
    if (m.message == WM_ACTIVATEAPP) seen.push_back(m.wParam ? "msg-on" : "msg-off");
  };
  Application->OnDeactivate = [&] { seen.push_back("deactivate"); };
  Application->OnActivate = [&] { seen.push_back("activate"); };
  // The starting state is not fixed, so the test switches away from it and back, and the expected
  // order depends on it.
  const bool was = Application->Active();
  Application->SetActive(!was);
  Application->SetActive(!was);  // no change, nothing heard
  Application->SetActive(was);
  // The handlers refer to the local list, so they must be gone before it is.
  Application->OnMessage = nullptr;
  Application->OnActivate = nullptr;
  Application->OnDeactivate = nullptr;
  if (was)
    EXPECT_EQ(seen, (std::vector<std::string>{"msg-off", "deactivate", "msg-on", "activate"}));
  else
    EXPECT_EQ(seen, (std::vector<std::string>{"msg-on", "activate", "msg-off", "deactivate"}));
}

TEST(Forms, KeysReachTheFilterWithTheirWindowsCodes) {
  // F10 and Alt combinations are system keys, as on the platform the show
  // comes from; every other key is an ordinary key press.
  TForm f;
  f.SetBounds(0, 0, 64, 48);
  f.Show();
  QApplication::processEvents();
  std::vector<TMsg> seen;
  Application->OnMessage = [&](TMsg& m, bool&) { seen.push_back(m); };
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    uint32_t message;
    uintptr_t code;
  } cases[] = {
      {Qt::Key_F10, Qt::NoModifier, WM_SYSKEYDOWN, 0x79},
      {Qt::Key_F10, Qt::ShiftModifier, WM_SYSKEYDOWN, 0x79},
      {Qt::Key_X, Qt::AltModifier, WM_SYSKEYDOWN, 'X'},
      {Qt::Key_F9, Qt::NoModifier, WM_KEYDOWN, 0x78},
      {Qt::Key_F11, Qt::NoModifier, WM_KEYDOWN, 0x7A},
      {Qt::Key_X, Qt::NoModifier, WM_KEYDOWN, 'X'},
  };
  for (const auto& c : cases) {
    seen.clear();
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    QCoreApplication::sendEvent(ui_qt::WidgetOf(f)->windowHandle(), &press);
    ASSERT_EQ(seen.size(), 1u) << c.key;
    EXPECT_EQ(seen[0].message, c.message) << c.key;
    EXPECT_EQ(seen[0].wParam, c.code) << c.key;
  }
  Application->OnMessage = nullptr;
  f.Hide();
}

TEST(Forms, OwnFramesDoNotRunOnPaintButASystemRepaintDoes) {
  TForm f;
  f.SetBounds(0, 0, 64, 48);
  int paints = 0;
  f.OnPaint = [&] { ++paints; };
  f.Show();
  QApplication::processEvents();
  paints = 0;
  f.Canvas().Brush.Color = clRed;
  f.Canvas().FillRect(TRect{0, 0, 10, 10});
  Application->FlushFrames();
  QApplication::processEvents();
  EXPECT_EQ(paints, 0);
  EXPECT_EQ(f.CanvasBitmap().Pixel(5, 5), ColorToPixel(clRed));
  ui_qt::WidgetOf(f)->update();
  QApplication::processEvents();
  EXPECT_EQ(paints, 1);
  f.Hide();
}

// A frame reaches the window as the rectangles it wrote, one region: after
// every flush the window shows what a present of the whole surface would,
// and the pixels sent are those of the rectangles, not of their bounding box.
TEST(Forms, FlushesSendTheWrittenRegionAndTheWindowMatchesTheSurface) {
  constexpr int32_t W = 160, H = 120;
  TForm f;
  f.SetBounds(0, 0, W, H);
  f.Show();
  QApplication::processEvents();
  f.FlushSurface();
  QWidget* w = ui_qt::WidgetOf(f);
  const struct {
    TColor colour;
    std::vector<TRect> rects;
  } kFrames[] = {
      {0x0000FF, {{0, 0, 10, H}, {150, 0, W, H}}},                         // two edges apart
      {0x00FF00, {{70, 0, 90, H}, {0, 50, W, 70}}},                        // a cross: they overlap
      {0xFF0000, {{20, 20, 30, 30}}},                                      // one box
      {0x00FFFF, {{-5, -5, 8, 8}, {155, 115, 170, 130}}},                  // cut by the edges
      {0xFF00FF, {{40, 40, 60, 60}, {40, 40, 60, 60}, {45, 45, 50, 50}}},  // the same again
      {0x808080, {{10, 0, 11, H}, {30, 0, 31, H}, {50, 0, 51, H}}},        // thin strips
  };
  for (const auto& frame : kFrames) {
    SCOPED_TRACE(frame.colour);
    std::vector<bool> covered(size_t{W} * H, false);
    for (const TRect& r : frame.rects)
      for (int32_t y = std::max(r.Top, 0); y < std::min(r.Bottom, H); ++y)
        for (int32_t x = std::max(r.Left, 0); x < std::min(r.Right, W); ++x)
          covered[size_t(y) * W + size_t(x)] = true;
    const uint64_t area = static_cast<uint64_t>(std::count(covered.begin(), covered.end(), true));
    const uint64_t before = TForm::PixelsSent;
    f.Canvas().Brush.Color = frame.colour;
    for (const TRect& r : frame.rects) f.Canvas().FillRect(r);
    f.FlushSurface();
    QApplication::processEvents();
    EXPECT_EQ(TForm::PixelsSent - before, area);
    const QImage shown =
        w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);
    int wrong = 0;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x)
        wrong += (shown.pixel(x, y) & 0xFFFFFFu) != (f.CanvasBitmap().Pixel(x, y) & 0xFFFFFFu);
    EXPECT_EQ(wrong, 0);
  }
  f.Hide();
}

}  // namespace
