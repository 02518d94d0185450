// The signals a session sends when it ends (SIGTERM, SIGINT, SIGHUP) become
// bytes on a pipe, so that the event loop ends the show the ordinary way
// (settings written, lock and inhibition released) instead of the process
// dying inside whatever it was doing. The handler only writes to the pipe:
// a signal that arrives during a settings write lets the write finish.
#pragma once

// Installs the handlers once; returns the pipe's reading end (non-blocking),
// or -1 when no pipe could be made (the signals then keep their default).
// A second delivery of a signal already delivered ends the process at once,
// so that a stuck show can still be stopped from the terminal; a different
// signal (a hang-up followed by the session manager's SIGTERM) only waits
// its turn.
int InstallSessionEndSignals();

// The next signal number waiting on the pipe, or 0 when none is.
int TakeSessionEndSignal();

// A session-end signal has been delivered since the handlers went in.
bool SessionEndSignalled();

// Back to the default handlers and no pipe (tests).
void ResetSessionEndSignals();
