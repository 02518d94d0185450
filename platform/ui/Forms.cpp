// What every backend's forms share: the closing rule, the modal result, the
// surface bitmap and its changed areas, and the handlers' entry points. The
// window, its modal loop and the flush to the screen are the backend's.
#include "platform/ui/Forms.h"

#include <algorithm>

#include "platform/os/ScopeExit.h"
#include "platform/ui/FrameFlush.h"

namespace {

// Ties a form's state and bitmap to its Qt window. Drawing reaches CanvasChanged, which grows one
// dirty rectangle and queues a flush; FlushSurface repaints that part while a flag keeps
// paintEvent from running OnPaint. Mouse events are scaled to device pixels and go to the Do
// methods, which run the handlers through Dispatch. Show, Hide, ShowModal and Close share the
// visible, active and modal state, and a nested loop is ended through modalLoop_.
TRect UnionRect(const TRect& a, const TRect& b) {
  // An empty rectangle adds nothing: a cleared dirty area joined with {10, 10, 20, 20} gives just
  // that, not {0, 0, 20, 20}.
  if (a.Right <= a.Left || a.Bottom <= a.Top) return b;
  if (b.Right <= b.Left || b.Bottom <= b.Top) return a;
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}

// More rectangles than this between two flushes (the blocks of a crumble
// under a slow flush) are sent as their bounding box: a region of thousands
// costs more to build than the pixels it saves.
constexpr size_t kMaxDirtyRects = 1024;

}  // namespace

std::function<int(TForm&)> TForm::ModalHook;

void TForm::CentreOnScreen() {
  // On a monitor that begins at 1920 and is 1280 wide, a form 500 wide gets left 1920 + 390 =
  // 2310.
  SetBounds(ScreenLeftPixels() + (ScreenWidthPixels() - width_) / 2,
            ScreenTopPixels() + (ScreenHeightPixels() - height_) / 2, width_, height_);
}

int TForm::ShowModal() {
  modalResult_ = mrNone;
  if (ModalHook) {
    int r;
    {
      inModal_ = true;
      const TScopeExit leave([this] { inModal_ = false; });
      r = ModalHook(*this);
    }
    if (modalResult_ == mrNone) modalResult_ = r;
    return r;
  }
  return RunModalLoop();
}

void TForm::SetModalResult(int r) {
  modalResult_ = r;
  if (r != mrNone) QuitModalLoop();
}

void TForm::Close() {
  if (closed_ || closing_) return;
  closing_ = true;
  bool canClose = true;
  Dispatch(OnCloseQuery, canClose);
  closing_ = false;
  if (!canClose || closed_) return;
  TCloseAction action = TCloseAction::caHide;
  Dispatch(OnClose, action);
  if (action == TCloseAction::caNone) return;
  if (inModal_) {
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    QuitModalLoop();
  }
  const bool isMain = Application && Application->MainForm() == this;
  if (isMain) closed_ = true;
  Hide();
  if (isMain) Application->Terminate();
}

TBitmap& TForm::CanvasBitmap() {
  if (surface_.Width() != width_ || surface_.Height() != height_) {
    const int32_t w = std::max(width_, 0), h = std::max(height_, 0);
    if (SurfaceStorage && surface_.Capacity() < size_t(w) * size_t(h))
      if (TBitmap own = SurfaceStorage(*this, w, h); own.Capacity() > 0) surface_ = std::move(own);
    surface_.SetSize(w, h, ColorToPixel(Color));
  }
  return surface_;
}

void TForm::CanvasChanged(const TRect& area) {
  if (area.Right <= area.Left || area.Bottom <= area.Top) return;
  if (dirty_.size() < kMaxDirtyRects) {
    dirty_.push_back(area);
  } else {
    TRect box = area;
    for (const TRect& d : dirty_) box = UnionRect(box, d);
    dirty_.assign(1, box);
  }
  QueueFrameFlush();
}

uint16_t TForm::DoKeyDown(uint16_t key, TShiftState shift) {
  // The handler gets this local key by reference, so its change is what the caller gets back.
  Dispatch(OnKeyDown, key, shift);
  return key;
}

char TForm::DoKeyPress(char key) {
  Dispatch(OnKeyPress, key);
  return key;
}

void TForm::DoMouseMove(TShiftState shift, int32_t x, int32_t y) {
  Dispatch(OnMouseMove, shift, x, y);
}

void TForm::DoMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  Dispatch(OnMouseUp, button, shift, x, y);
}

void TForm::DoActivate() {
  // Set before the handler runs, so a Show called from it does not activate the form again.
  active_ = true;
  Dispatch(OnActivate);
}

void TForm::DoDeactivate() {
  // Cleared first, so a handler that hides the form does not run OnDeactivate a second time.
  active_ = false;
  Dispatch(OnDeactivate);
}

void TForm::DoPaint() { Dispatch(OnPaint); }
