#pragma once

// SIGINT and SIGTERM end an unattended run with its status. The handler only notes the signal
// and writes a byte to a socket, which the run's event loop watches.

// Installs the handler (once; later calls change nothing). A signal that comes before anybody
// watches the socket is kept.
void CatchTerminationSignals();
// Gives SIGINT and SIGTERM back their default action, when the handler was installed.
void ReleaseTerminationSignals();
// True once SIGINT or SIGTERM has come (after CatchTerminationSignals()).
bool TerminationSignalCame();
// The end of the socket to watch for a signal; -1 when the handler could not be installed.
int TerminationSignalSocket();
// Takes one signal's byte from the socket.
void TakeTerminationSignal();
