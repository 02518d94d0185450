// The mouse cursor's display counter: the cursor shows while the counter is
// at least 0. The UI layer sets the hook to blank or restore the pointer
// when the visibility flips; the counter itself knows nothing of windows.
#pragma once
#include <functional>

// Adds 1 (show) or takes 1 (hide) from the counter; returns the new count.
int ShowCursor(bool show);
// Show or hide whatever the counter was; both may be called any number of times.
void ShowMouseCursor();
void HideMouseCursor();
bool CursorVisible();
int CursorCount();
// Called with the new visibility each time it changes; empty for none.
void SetCursorVisibilityHook(std::function<void(bool visible)> hook);
