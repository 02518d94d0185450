// Windows has no session bus: nothing to wait for.
#include "platform/os/SessionBusProbe.h"

bool ProbeSessionBus(int) { return true; }
