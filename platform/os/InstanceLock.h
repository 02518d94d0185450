// The instance test: a running copy's show window holds a per-user lock for
// as long as the process lives, and a new start asks whether someone else
// holds it. The lock file is $XDG_RUNTIME_DIR/korvani-show.lock, or
// /tmp/korvani-show-<uid>.lock without a runtime folder.
#pragma once
#include <string>

// The lock file's path, worked out afresh from the environment at each call.
std::string ShowLockPath();
// Takes the lock without waiting; true when this process now holds it
// (also when it held it already). The lock ends with the process.
bool AcquireShowLock();
// Gives the lock up early; a no-op when it is not held.
void ReleaseShowLock();
// Another process holds the lock. Never takes it for longer than the test.
bool ShowLockHeldByOther();
