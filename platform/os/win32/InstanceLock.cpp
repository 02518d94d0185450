// The running-copy lock on Windows: a named mutex in the session's own name
// space, so each signed-in user (and each remote session) has one of its
// own, and the system drops it when the holding process ends. A folder given
// for the tests makes a name of its own.
#include "platform/os/InstanceLock.h"

#include <functional>

#include "platform/os/win32/WideText.h"

namespace {

std::string g_base;
std::string g_problem;
HANDLE g_held = nullptr;

std::string MutexName() {
  std::string name = "Local\\Korvani-show";
  if (!g_base.empty()) name += "-" + std::to_string(std::hash<std::string>()(g_base));
  return name;
}

}  // namespace

// The session's own name space already stands for its desktop: one lock a
// session, whatever its monitors.
std::string ShowLockDisplay() { return std::string(); }

std::string ShowLockPath() { return MutexName(); }

void SetShowLockFallbackBase(const std::string& folder) { g_base = folder; }

const std::string& ShowLockProblem() { return g_problem; }

bool AcquireShowLock() {
  g_problem.clear();
  if (g_held) return true;
  const HANDLE h = CreateMutexW(nullptr, FALSE, Wide(MutexName()).c_str());
  if (!h) {
    g_problem = "cannot make the lock " + MutexName() + ": " + SystemMessage(GetLastError());
    return false;
  }
  const DWORD got = WaitForSingleObject(h, 0);
  if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) {
    CloseHandle(h);
    return false;
  }
  g_held = h;
  return true;
}

void ReleaseShowLock() {
  if (!g_held) return;
  ReleaseMutex(g_held);
  CloseHandle(g_held);
  g_held = nullptr;
}

bool ShowLockHeldByOther() {
  if (g_held) return false;
  const HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, Wide(MutexName()).c_str());
  if (!h) return false;  // nobody holds it or ever made it
  const DWORD got = WaitForSingleObject(h, 0);
  const bool held = got == WAIT_TIMEOUT;
  if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) ReleaseMutex(h);
  CloseHandle(h);
  return held;
}
