// What every backend's application object shares: the forms it adopts, the
// message filter's entry, the program's activation, the error box's entry
// and the flushing of the forms' surfaces. The event loop and the box itself
// are the backend's.
#include <chrono>
#include <cstdio>

#include "platform/os/Errors.h"
#include "platform/ui/Forms.h"

TApplication* Application = nullptr;

namespace {
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void TApplication::Adopt(TForm* form) {
  forms_.push_back(form);
  if (!mainForm_) mainForm_ = form;
  Dispatch(form->OnCreate);
}

void TApplication::HandleException(const std::exception& e) {
  ShowMessage(e.what(), dynamic_cast<const EUnreadablePicture*>(&e) != nullptr);
}

void TApplication::FlushFrames() {
  for (TForm* f : forms_) f->FlushSurface();
  lastFlushMs_ = NowMs();
}

void TApplication::FlushFramesThrottled() {
  if (NowMs() - lastFlushMs_ >= 16) FlushFrames();
}

void TApplication::ShowMessage(const std::string& text, bool aboutPicture) {
  if (unattended_) {
    std::fprintf(stderr, "korvani: %s\n", text.c_str());
    return;
  }
  if (ErrorsUnattended) std::fprintf(stderr, "korvani: %s\n", text.c_str());
  if (MessageBoxHook) {
    MessageBoxHook(text);
    return;
  }
  AddToErrorBox(text, aboutPicture);
}

void TApplication::CloseModalDialogs() {
  unattended_ = true;
  // Messages held for a window that is still coming go where a box would.
  for (const std::string& line : TakeHeldMessages())
    std::fprintf(stderr, "korvani: %s\n", line.c_str());
  TPopupMenu::CloseOpenMenus();
  for (TForm* f : forms_)
    if (f->inModal_) f->SetModalResult(mrCancel);
  CloseSystemDialogs();
}

bool TApplication::FilterMessage(TMsg& msg) {
  bool handled = false;
  Dispatch(OnMessage, msg, handled);
  return handled;
}

void TApplication::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  TMsg msg{WM_ACTIVATEAPP, active ? 1u : 0u, 0};
  FilterMessage(msg);
  Dispatch(active ? OnActivate : OnDeactivate);
}
