// The instance test: a running copy's show window holds a lock per user and
// display for as long as the process lives, and a new start asks whether
// someone else holds it; a show of the same user on another display (a
// second seat, a remote session) does not count. The lock file is
// korvani-show-<display>.lock (korvani-show.lock with no display) in
// $XDG_RUNTIME_DIR when that is a folder of the user's own that nobody else
// may write to, else in /tmp/korvani-<uid>, a folder made for the user alone
// (0700). A folder or lock file that belongs to another user is never obeyed.
#pragma once
#include <string>

// The display a show started now would appear on, by name: under Wayland
// the compositor's socket (WAYLAND_DISPLAY, the bare name when it lies in
// $XDG_RUNTIME_DIR), unless QT_QPA_PLATFORM asks for X; else the X display
// (DISPLAY, without its screen number, "unix:N" as ":N"). An XWayland
// client of a Wayland session so shares the session's lock. Empty with
// neither. Worked out afresh from the environment at each call.
std::string ShowLockDisplay();
// What a copy that finds a show running on its display says before it ends.
inline std::string ShowRunningMessage() {
  const std::string display = ShowLockDisplay();
  return "korvani: a show is already running" +
         (display.empty() ? std::string() : " on display " + display);
}
// The lock file's path, worked out afresh from the environment at each call.
std::string ShowLockPath();
// Takes the lock without waiting; true when this process now holds it
// (also when it held it already). The lock ends with the process. False
// when another copy holds it, or when the lock cannot be used safely; then
// ShowLockProblem() says why.
bool AcquireShowLock();
// Why the last AcquireShowLock could not use the lock at all (a folder of
// another user, one that cannot be made); empty when it worked or another
// copy holds it.
const std::string& ShowLockProblem();
// Gives the lock up early; a no-op when it is not held.
void ReleaseShowLock();
// Another process of this user holds the lock. Never takes it for longer
// than the test, and creates nothing.
bool ShowLockHeldByOther();
// The folder in which the per-user lock folder is made when there is no
// runtime folder ("/tmp"; tests give a folder of their own).
void SetShowLockFallbackBase(const std::string& folder);
