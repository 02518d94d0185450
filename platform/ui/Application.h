// The application object: the event loop, the message filter that sees
// every input and activation message first, the error box, and the handler
// rule. Every event handler runs through RunHandler: with an application
// object its Guard shows an escaping EKorvani in the error box titled
// "Korvani" and goes on with the event loop.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TForm;

// A queued message as the application filter sees it, with Windows' codes.
struct TMsg {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;  // mouse moves: x in the low 16 bits, y in the next 16
};
// Windows' own headers define the codes below as macros of the same values.
#ifndef WM_ACTIVATE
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
#endif

// Virtual-key codes the show uses.
#ifndef VK_RETURN
constexpr uint16_t VK_RETURN = 13, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34,
                   VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40,
                   VK_INSERT = 45, VK_DELETE = 46;
#endif

using TShiftState = uint32_t;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4;
enum class TMouseButton { mbLeft, mbRight, mbMiddle };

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
  // The show changes pictures by itself and nobody may be there to press
  // OK: each message also goes to standard error, and the box opens without
  // waiting for an answer (nor taking the activation).
  bool ErrorsUnattended = false;
  // The show has moved on to a picture that loads: a box opened while
  // ErrorsUnattended that holds only pictures that could not be read goes.
  void CloseUnattendedErrorBox();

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
  // The backend's box: the message joins it, or opens it.
  void AddToErrorBox(const std::string& text, bool aboutPicture);
  // The backend's side of CloseModalDialogs: the messages held for a box not
  // yet open (given up), and the system's own dialogs up (cancelled).
  std::vector<std::string> TakeHeldMessages();
  void CloseSystemDialogs();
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
