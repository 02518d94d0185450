// Windows has no session bus: keeping the desktop awake is the execution
// state's (KeepAwake.cpp) alone, so there is nothing to inhibit here.
#include "platform/ui/SessionInhibit.h"

void StartSessionInhibit(const std::string&) {}
void StopSessionInhibit() {}
bool SessionInhibitStuck() { return false; }
