// The show window's end: the screen-saver input filter that asks for it, the
// close test with its optional exit password, the session's end, the close
// itself and the settings it writes.
#include <cstdlib>

#include "platform/os/AsciiText.h"
#include "platform/os/Cursor.h"
#include "platform/os/IniFile.h"
#include "platform/os/Runtime.h"
#include "platform/os/ScreenSaverFlags.h"
#include "platform/ui/KeepAwake.h"
#include "platform/ui/SessionEnd.h"
#include "platform/ui/SessionInhibit.h"
#include "settings/Password.h"
#include "settings/RunMode.h"
#include "settings/SettingsKeys.h"
#include "show/PasswordPrompt.h"
#include "show/PicturePreparer.h"
#include "show/ShowWindow.h"

namespace {

// The pointer may move this far from where it was at activation without
// ending a screen-saver show.
constexpr int kMouseSlack = 5;

}  // namespace

void TForm1::ScreenSaverMessage(TMsg& Msg, bool& /*Handled*/) {
  // The message is never marked handled: it still reaches its window.
  if (closeDone_) return;
  bool wake = false;
  switch (Msg.message) {
    case WM_MOUSEMOVE: {
      const auto packed = static_cast<uint32_t>(Msg.lParam);
      const int32_t x = static_cast<int32_t>(packed & 0xFFFFu);
      const int32_t y = static_cast<int32_t>((packed >> 16) & 0xFFFFu);
      if (!StartCursorKnown) {
        StartCursorPos = TPoint{x, y};
        StartCursorKnown = true;
        break;
      }
      wake = std::abs(x - StartCursorPos.X) > kMouseSlack ||
             std::abs(y - StartCursorPos.Y) > kMouseSlack;
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
      wake = true;
      break;
    default:
      break;
  }
  if (wake) Close();
}

void TForm1::FormCloseQuery(bool& CanClose) {
  CanClose = ExitAllowed;
  if (!ExitAllowed) {
    AskPassword();
    // A right password lets this very close request go through.
    CanClose = ExitAllowed;
  }
}

void TForm1::AskPassword() {
  // A wrong password brings the prompt back empty, as often as it takes; a
  // loop rather than a nested close request, so no attempt count can exhaust
  // the stack.
  for (;;) {
    RemoveMessageFilter();
    ShowMouseCursor();
    TfrmPassword* prompt = PasswordPrompt.Get();
    if (!prompt) break;
    prompt->ClearPassword();
    const int result = prompt->ShowModal();
    if (result != mrOk) break;
    const std::string typed = LowerCase(prompt->PasswordText());
    prompt->ClearPassword();
    const TPasswordCheck check = VerifyPassword(typed, WayOut);
    if (check == TPasswordCheck::Unchecked) {
      // No memory for the check: a prompt that can never succeed is worse
      // than a show without a password.
      Notify(UncheckablePasswordMessage(IniFileName));
      ShowNotices();
    }
    if (check != TPasswordCheck::NoMatch) {
      ExitAllowed = true;
      return;
    }
  }
  if (!closeDone_) {
    HideMouseCursor();
    StartCursorPos = CursorPos();
    StartCursorKnown = CursorPosKnown();
    InstallMessageFilter();
  }
}

void TForm1::EndSession() {
  if (closeDone_) return;
  // Nobody is there to answer a password prompt or a dialog: each one up is
  // cancelled, and the close goes through once they have gone.
  ExitAllowed = true;
  Application->CloseModalDialogs();
  sessionEndTimer_.SetEnabled(true);
}

void TForm1::SessionLost() {
  // The process is ending on its own (the X connection closed) while the
  // show still runs: what a close would write is written now.
  if (closeDone_ || HostedMode) return;
  closeDone_ = true;
  // The X connection is gone; the bus is the one thing left to tell.
  StopSessionInhibit();
  WriteSettings();
}

void TForm1::FormClose(TCloseAction& /*Action*/) {
  if (closeDone_) return;
  closeDone_ = true;
  StopWatchingSessionEnd();
  if (ScreenSaverMode) {
    int32_t zero = 0;
    SystemParametersInfo(SPI_SETFASTTASKSWITCH, 0, &zero, 0);
    SystemParametersInfo(SPI_SETSCREENSAVERRUNNING, 0, &zero, 0);
  }
  Cycle.ReleaseList();
  RemoveMessageFilter();
  ShowMouseCursor();
  FotoBlijfTimer.SetEnabled(false);
  KeepAwake(false);
  if (preparer_) preparer_->Want("", "");
  // A hosted show is only shown: the user's settings are left as they are.
  if (!HostedMode) WriteSettings();
}

void TForm1::WriteSettings() {
  TIniFile ini(IniFileName);
  WriteSetting(ini, kCycleSecondsKey, Cycle.State.CycleSeconds);
  WriteSetting(ini, kAutomaticKey, Cycle.State.Automatic);
  WriteSetting(ini, kMirrorKey, pumSpiegelen->Checked());
  WriteSetting(ini, kRandomOrderKey, Cycle.State.RandomOrder);
  WriteSetting(ini, kFitToScreenKey, pumStretchToScreen->Checked());
  WriteSetting(ini, kFileNameKey, pumFotonaam->Checked());
  WriteSetting(ini, kTransitionKey, std::string(KindInfo(Cycle.State.TransitionChoice).Word));
}
