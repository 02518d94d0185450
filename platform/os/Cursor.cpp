// The cursor display counter behind ShowMouseCursor and HideMouseCursor.
#include "platform/os/Cursor.h"

#include <utility>

namespace {

int g_count = 0;
std::function<void(bool)>& Hook() {
  static std::function<void(bool)> hook;
  return hook;
}

}  // namespace

int ShowCursor(bool show) {
  const bool wasVisible = g_count >= 0;
  g_count += show ? 1 : -1;
  const bool visible = g_count >= 0;
  // Only a step between 0 and -1 reaches the hook; -1 to -2 stays silent.
  if (visible != wasVisible && Hook()) Hook()(visible);
  return g_count;
}

void ShowMouseCursor() {
  while (ShowCursor(true) < 0) {
  }
}

void HideMouseCursor() {
  // From 2 this takes three steps, ending at -1; an already negative count still drops by one.
  while (ShowCursor(false) >= 0) {
  }
}

bool CursorVisible() { return g_count >= 0; }

int CursorCount() { return g_count; }

// The new hook is not told the current visibility, only later flips.
void SetCursorVisibilityHook(std::function<void(bool visible)> hook) { Hook() = std::move(hook); }
