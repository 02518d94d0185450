// The show's two session-end handlers, held for the window system's watch
// (SessionEnd.cpp of each backend), which knows when each one is due.
#pragma once
#include <functional>

// Holds both until DropSessionEndHandlers; a later call replaces them.
void HoldSessionEndHandlers(std::function<void()> onSignal, std::function<void()> atExit);
void DropSessionEndHandlers();
// Runs onSignal through the dispatcher.
void RunSessionEndSignal();
// Takes every end signal recorded since the last look; runs onSignal once if
// any came.
void RunSessionEndSignalsTaken();
// Runs atExit once, when it is held; later calls do nothing. The display may
// be gone, so an error goes to standard error. True when it ran.
bool RunSessionExitHandler();
