// The application, forms, menus and small controls the show is built of,
// backed by Qt Widgets. Every event handler runs through RunHandler: with an
// application object its Guard shows an escaping EKorvani in the error box
// titled "Korvani" and goes on with the event loop.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Graphics.h"

class QLineEdit;
class QWidget;
class TForm;
class TPopupMenu;

// A queued message as the application filter sees it, with Windows' codes.
struct TMsg {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;  // mouse moves: x in the low 16 bits, y in the next 16
};
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_NCACTIVATE = 0x0086;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;

// Virtual-key codes the show uses.
constexpr uint16_t VK_RETURN = 13, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34,
                   VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40,
                   VK_INSERT = 45, VK_DELETE = 46;

using TShiftState = uint32_t;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4;
enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TBorderStyle { bsNone, bsSingle, bsDialog, bsToolWindow };

constexpr int mrNone = 0, mrOk = 1, mrCancel = 2;

class TApplication {
 public:
  TApplication();
  ~TApplication();

  // Creates the form, runs its OnCreate through Guard and makes the first
  // form created the main window. ref is set before OnCreate runs.
  template <class T>
  T* CreateForm(T*& ref) {
    ref = new T();
    Adopt(ref);
    return ref;
  }
  void Run();
  void ProcessMessages();
  void Terminate();
  bool Terminated() const { return terminated_; }
  TForm* MainForm() const { return mainForm_; }

  // Sees every input and activation message before it is dispatched.
  std::function<void(TMsg&, bool&)> OnMessage;
  std::function<void()> OnActivate;
  std::function<void()> OnDeactivate;

  // Answers every dialog, menu and error box that is up with Cancel: the
  // session is ending and nobody is there to answer them. No box opens after
  // that: a message goes to standard error instead.
  void CloseModalDialogs();

  void HandleException(const std::exception& e);
  // The error box titled "Korvani". There is one at a time: a message that
  // comes while it is up joins it (each once; past the first few, a count).
  // A message given before the main window is on screen is held until it
  // is, so no box waits inside the window's creation. While a message filter
  // is installed (a screen-saver show) the box neither takes the activation
  // nor blocks input, so the filter goes on seeing every key and move.
  void ShowMessage(const std::string& text, bool aboutPicture = false);
  // Shows the messages held while the main window was coming, once it is on
  // screen (the platform calls it when that window is exposed).
  void ShowHeldMessages();
  // Tests and tools replace the error box: the hook gets the message text.
  std::function<void(const std::string&)> MessageBoxHook;

  // Runs a handler; an exception is reported and swallowed.
  template <class F>
  void Guard(F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      HandleException(e);
    }
  }
  // Brings changed surface areas of every form to the screen now.
  void FlushFrames();
  // During blocking work: flush at most every 16 ms.
  void FlushFramesThrottled();

  // The filter entry; the platform calls it for each queued message.
  bool FilterMessage(TMsg& msg);
  void SetActive(bool active);
  bool Active() const { return active_; }

  std::vector<TForm*>& Forms() { return forms_; }

 private:
  friend class TForm;
  void Adopt(TForm* form);
  std::vector<TForm*> forms_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  bool active_ = false;
  bool running_ = false;
  bool unattended_ = false;
  int64_t lastFlushMs_ = 0;
};

extern TApplication* Application;

// A dialog made at its first use rather than with the show: its controls
// read the whole font database, which a show that never opens it does
// without. Get() gives nullptr while the dialog is not offered (a show in
// another program's window has none).
template <class T>
class TDialogOnDemand {
 public:
  explicit TDialogOnDemand(T*& form) : form_(form) {}
  void SetOffered(bool offered) { offered_ = offered; }
  T* Get() {
    if (!form_ && offered_ && Application) Application->CreateForm(form_);
    return form_;
  }

 private:
  T*& form_;
  bool offered_ = false;
};

// Runs an event handler: through Application->Guard while there is an
// application object, directly (an error goes to the caller) without one.
// Every handler of the stand-ins runs here, so each behaves the same either way.
template <class F>
void RunHandler(F&& f) {
  if (Application)
    Application->Guard(std::forward<F>(f));
  else
    f();
}

// RunHandler for a handler property: nothing when it is empty. A copy runs,
// so a handler may replace itself.
template <class Signature, class... Args>
void Dispatch(const std::function<Signature>& handler, Args&&... args) {
  if (!handler) return;
  const std::function<Signature> run = handler;
  RunHandler([&] { run(std::forward<Args>(args)...); });
}

// Every place and size of a form or control, the screen metrics, the
// pointer's position and the mouse messages are in device pixels, so that
// what the show computes from them (a panel centred on the screen, a dialog
// in its corner) holds at every scale factor.
//
// Screen size in device pixels of the primary monitor (GetSystemMetrics).
int32_t ScreenWidthPixels();
int32_t ScreenHeightPixels();
// Where the primary monitor begins on the whole screen: a show window or
// dialog placed "on the screen" is placed on this monitor.
int32_t ScreenLeftPixels();
int32_t ScreenTopPixels();
// A length of the design (the pixel sizes of the dialogs and panels, meant
// at scale 1) in device pixels at the screen's scale factor.
int32_t ScaledPixels(int32_t designPixels);
// Fixes the screen size for tests and tools (0, 0 returns to the real one).
void SetScreenSizeOverride(int32_t w, int32_t h);
// The mouse cursor's position in screen pixels (GetCursorPos).
TPoint CursorPos();

class TControl {
 public:
  virtual ~TControl();
  int32_t Left() const { return left_; }
  int32_t Top() const { return top_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  void SetBounds(int32_t l, int32_t t, int32_t w, int32_t h);
  void SetLeft(int32_t l) { SetBounds(l, top_, width_, height_); }
  void SetTop(int32_t t) { SetBounds(left_, t, width_, height_); }
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible and its form is showing.
  bool Showing() const;
  QWidget* Widget() const { return widget_; }

 protected:
  TControl(TForm& owner, QWidget* widget);
  TForm& owner_;
  QWidget* widget_;
  int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
};

// The panel's font and the edit's text box are made when the control is
// first on screen: a face name turned into a font, or text laid out in an
// edit box, reads the whole font database, which a show whose panels stay
// hidden never needs.
class TPanel : public TControl {
 public:
  explicit TPanel(TForm& owner);
  void SetCaption(const std::string& c);
  const std::string& Caption() const { return caption_; }
  void SetColor(TColor c);
  void SetFont(const TFont& f);

 private:
  void ApplyFont();
  std::string caption_;
  TFont font_;
};

class TEdit : public TControl {
 public:
  TEdit(TForm& owner, TPanel* parent = nullptr);
  const std::string& Text() const { return text_; }
  // Runs OnChange when the text differs.
  void SetText(const std::string& t);
  void SetReadOnly(bool r);
  void SetMaxLength(int n);
  std::function<void()> OnChange;
  // The text box, once the edit has been on screen; nullptr before.
  QLineEdit* Box() const { return box_; }

 private:
  void MakeBox();
  std::string text_;
  bool readOnly_ = false;
  int maxLength_ = 32767;
  QLineEdit* box_ = nullptr;
};

// The number rule of both up-down controls (this one and the dialogs'
// TUpDownButtons): positions within Min..Max, and a step past an end stays
// there or, with Wrap, goes round to the other end.
struct TUpDownRange {
  int16_t Min = 0, Max = 100;
  bool Wrap = false;
  int16_t Clamped(int32_t p) const {
    return static_cast<int16_t>(std::clamp<int32_t>(p, Min, Max));
  }
  int16_t Stepped(int16_t position, int delta) const {
    int32_t next = position + delta;
    if (next > Max) next = Wrap ? Min : Max;
    if (next < Min) next = Wrap ? Max : Min;
    return static_cast<int16_t>(next);
  }
};

class TUpDown : public TControl, public TUpDownRange {
 public:
  TUpDown(TForm& owner, TPanel* parent = nullptr);
  TEdit* Associate = nullptr;
  int16_t Position() const { return position_; }
  // Clamps, then shows the number in the associated edit.
  void SetPosition(int16_t p);
  // One arrow click: +1 or -1 within Min..Max.
  void Step(int delta);
  // Reads the number the associated edit shows.
  void SyncFromAssociate();

 private:
  int16_t position_ = 0;
};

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
};

class TForm : public TCanvasOwner {
 public:
  TForm();
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& c);
  int32_t Left() const { return left_; }
  int32_t Top() const { return top_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  void SetBounds(int32_t l, int32_t t, int32_t w, int32_t h);
  // Keeps the size and centres the form on the primary monitor (div
  // truncating toward zero, as every centring of the show does).
  void CentreOnScreen();
  TBorderStyle BorderStyle = TBorderStyle::bsSingle;
  TColor Color = clBlack;
  bool KeyPreview = false;
  bool StayOnTop = false;
  TPopupMenu* PopupMenu = nullptr;

  // Showing the main form also activates it, so its first activation does not
  // depend on a window manager handing out the focus.
  void Show();
  void Hide();
  bool Visible() const { return visible_; }
  // The form holds the activation (set by DoActivate, cleared by DoDeactivate).
  bool Active() const { return active_; }
  // Runs a nested loop until ModalResult is set or the form closes; returns it.
  int ShowModal();
  int ModalResult() const { return modalResult_; }
  // Ends a running ShowModal with this result (buttons call it).
  void SetModalResult(int r);
  // Tests close modal dialogs through this hook: when set, ShowModal calls it
  // instead of running a loop and returns what it returns.
  static std::function<int(TForm&)> ModalHook;
  // Asks OnCloseQuery, then runs OnClose; closing the main form ends the loop.
  void Close();
  bool Closed() const { return closed_; }

  // The surface: a bitmap of the form's size that frames are drawn into.
  TCanvas& Canvas() { return canvas_; }
  TBitmap& CanvasBitmap() override;
  void CanvasChanged(const TRect& area) override;
  // Sends the changed area to the window (called by TApplication::FlushFrames).
  void FlushSurface();

  std::function<void()> OnCreate;
  std::function<void()> OnActivate;
  std::function<void()> OnDeactivate;
  std::function<void()> OnPaint;
  std::function<void(TCloseAction&)> OnClose;
  std::function<void(bool&)> OnCloseQuery;
  std::function<void(uint16_t&, TShiftState)> OnKeyDown;
  std::function<void(char&)> OnKeyPress;
  std::function<void(TShiftState, int32_t, int32_t)> OnMouseMove;
  std::function<void(TMouseButton, TShiftState, int32_t, int32_t)> OnMouseUp;

  // The platform's entry points (also used by tests to simulate input).
  // Each returns the key as the handler left it (0: swallowed).
  uint16_t DoKeyDown(uint16_t key, TShiftState shift);
  char DoKeyPress(char key);
  void DoMouseMove(TShiftState shift, int32_t x, int32_t y);
  void DoMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void DoActivate();
  void DoDeactivate();
  void DoPaint();

  QWidget* Widget();  // created on first use
  QWidget* WidgetIfAny() const { return widget_; }

 protected:
  // A form whose window is a Qt widget of its own (dialog units) hands it in.
  void SetWidget(QWidget* w);

 private:
  friend class TApplication;
  std::string caption_;
  int32_t left_ = 0, top_ = 0, width_ = 320, height_ = 240;
  bool visible_ = false;
  bool closed_ = false;
  bool active_ = false;
  bool inModal_ = false;
  bool closing_ = false;
  void* modalLoop_ = nullptr;
  int modalResult_ = mrNone;
  QWidget* widget_ = nullptr;
  bool ownWidget_ = false;
  TBitmap surface_;
  TRect dirty_{};
  TCanvas canvas_{*this};
};
