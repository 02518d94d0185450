// The forms the show is built of: a window with a drawing surface, its
// handlers, and the modal loop of the dialogs. This header also brings the
// application, the controls, the menus and the screen metrics, which every
// form's unit uses.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Screen.h"

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TBorderStyle { bsNone, bsSingle, bsDialog, bsToolWindow };

constexpr int mrNone = 0, mrOk = 1, mrCancel = 2;

// What a form's window holds: the surface the form draws its frames on, or
// the window system's own controls on a dialog's background.
enum class TFormWindow { Surface, Controls };

// How far the window system's frame (caption bar included) reaches past the
// client area on each side, in device pixels.
struct TFrameWidths {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TFrameWidths&) const = default;
};

class TForm : public TCanvasOwner {
 public:
  explicit TForm(TFormWindow window = TFormWindow::Surface);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& c);
  int32_t Left() const { return left_; }
  int32_t Top() const { return top_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Places the window's outer top-left corner and sizes its client area. A
  // dialog border (bsDialog) holding controls keeps that size: the user
  // cannot change it.
  void SetBounds(int32_t l, int32_t t, int32_t w, int32_t h);
  // The frame as far as the window system has told it; none before.
  TFrameWidths FrameWidths() const;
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
  // Sends the changed areas to the window (called by TApplication::FlushFrames):
  // the rectangles that were written, as one region, not their bounding box.
  void FlushSurface();
  // Pixels every form's flushes have sent to the window system so far.
  static inline uint64_t PixelsSent = 0;
  // A backend that keeps a form's surface in memory of its own (shared with
  // the display) gives storage for w x h pixels here; an empty bitmap, or no
  // function, and the surface is ordinary memory.
  static inline TBitmap (*SurfaceStorage)(const TForm& form, int32_t w, int32_t h) = nullptr;
  // The surface as it stands, made or not.
  const TBitmap& SurfaceIfAny() const { return surface_; }

  std::function<void()> OnCreate;
  // Runs each time the form comes on screen, before it is first drawn.
  std::function<void()> OnShow;
  std::function<void()> OnActivate;
  std::function<void()> OnDeactivate;
  std::function<void()> OnPaint;
  std::function<void(TCloseAction&)> OnClose;
  std::function<void(bool&)> OnCloseQuery;
  std::function<void(uint16_t&, TShiftState)> OnKeyDown;
  std::function<void(char&)> OnKeyPress;
  std::function<void(TShiftState, int32_t, int32_t)> OnMouseMove;
  std::function<void(TMouseButton, TShiftState, int32_t, int32_t)> OnMouseUp;
  // Runs when the window system shows, moves or resizes a window holding
  // controls: its frame may have changed.
  std::function<void()> OnWindowPlaced;

  // The platform's entry points (also used by tests to simulate input).
  // Each returns the key as the handler left it (0: swallowed).
  uint16_t DoKeyDown(uint16_t key, TShiftState shift);
  char DoKeyPress(char key);
  void DoMouseMove(TShiftState shift, int32_t x, int32_t y);
  void DoMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void DoActivate();
  void DoDeactivate();
  void DoPaint();

  TNativeWidget* Widget();  // created on first use
  TNativeWidget* WidgetIfAny() const { return widget_; }
  bool HoldsControls() const { return window_ == TFormWindow::Controls; }

 protected:
  // A form whose window the backend made apart hands it in.
  void SetWidget(TNativeWidget* w);

 private:
  friend class TApplication;
  // The backend's modal loop of ShowModal, and its end (nothing when none
  // runs).
  int RunModalLoop();
  void QuitModalLoop();
  TFormWindow window_;
  std::string caption_;
  int32_t left_ = 0, top_ = 0, width_ = 320, height_ = 240;
  bool visible_ = false;
  bool closed_ = false;
  bool active_ = false;
  bool inModal_ = false;
  bool closing_ = false;
  void* modalLoop_ = nullptr;
  int modalResult_ = mrNone;
  TNativeWidget* widget_ = nullptr;
  bool ownWidget_ = false;
  TBitmap surface_;
  std::vector<TRect> dirty_;  // written since the last flush
  TCanvas canvas_{*this};
};
