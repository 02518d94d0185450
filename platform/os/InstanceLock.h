// The instance test: a running copy's show window holds a per-user lock for
// as long as the process lives, and a new start asks whether someone else
// holds it. The lock file is korvani-show.lock in $XDG_RUNTIME_DIR when that
// is a folder of the user's own that nobody else may write to, else in
// /tmp/korvani-<uid>, a folder made for the user alone (0700). A folder or
// lock file that belongs to another user is never obeyed.
#pragma once
#include <string>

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
