// What every backend's session-end watch does alike: holding the handlers,
// draining the recorded signals, and the exit handler run at most once.
#include "platform/ui/SessionEndHandlers.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "platform/os/SessionSignals.h"
#include "platform/ui/Application.h"

namespace {
std::function<void()> g_onSignal;
std::function<void()> g_atExit;
}  // namespace

void HoldSessionEndHandlers(std::function<void()> onSignal, std::function<void()> atExit) {
  g_onSignal = std::move(onSignal);
  g_atExit = std::move(atExit);
}

void DropSessionEndHandlers() {
  g_onSignal = nullptr;
  g_atExit = nullptr;
}

void RunSessionEndSignal() { Dispatch(g_onSignal); }

void RunSessionEndSignalsTaken() {
  bool any = false;
  while (TakeSessionEndSignal() != 0) any = true;
  if (any) RunSessionEndSignal();
}

bool RunSessionExitHandler() {
  auto f = std::move(g_atExit);
  g_atExit = nullptr;
  if (!f) return false;
  try {
    f();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvani: %s\n", e.what());
  } catch (...) {
  }
  return true;
}
