// Before the toolkit starts: does the session bus answer? The toolkit's own
// accessibility bridge connects to it on the GUI thread and waits up to half
// a minute for a bus that hangs, so a show would open that late. A bus that
// does not answer within the time given is taken out of the environment.
#pragma once

// Asks the bus for its authentication greeting; when it stays silent for
// timeoutMs, DBUS_SESSION_BUS_ADDRESS is pointed at no bus at all, so every
// later connection fails at once. Returns false in that case. A bus that is
// absent (no address, nothing listening) is left alone: connections to it
// fail at once anyway.
bool ProbeSessionBus(int timeoutMs);
