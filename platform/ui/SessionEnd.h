// The end of a session reaches the show as an ordinary event: SIGTERM, SIGINT
// or SIGHUP (through the self-pipe of SessionSignals) runs onSignal on the
// event loop. When the process ends by another road while the show still
// runs (the toolkit calls exit when the X connection closes), atExit runs
// from exit, so the show can still write what it must.
#pragma once
#include <functional>

void WatchSessionEnd(std::function<void()> onSignal, std::function<void()> atExit);
// Stops both (the show has closed).
void StopWatchingSessionEnd();
