/*
 * Turns SIGINT and SIGTERM into a flag and a byte on a socket pair, so that the event loop can
 * watch TerminationSignalSocket and call TakeTerminationSignal, while TerminationSignalCame can be
 * asked at any time. CatchTerminationSignals must run first; before it the socket is -1.
 */
#include "run/SignalHandling.h"

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t terminationRequested = 0;

// Only a flag store and a write are done here, as the handler runs inside the signal; a failed
// write is ignored, and the flag still records the signal.
void onTerminationSignal(int)
{
    terminationRequested = 1;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

void CatchTerminationSignals()
{
    // The socket pair is made once; if it cannot be made, no handler is installed and the socket
    // stays -1.
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls the signal interrupts resume rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void ReleaseTerminationSignals()
{
    if (signalPipe[0] >= 0) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
}

bool TerminationSignalCame()
{
    return terminationRequested != 0;
}

int TerminationSignalSocket()
{
    return signalPipe[0];
}

void TakeTerminationSignal()
{
    char byte = 0;
    // Each call takes one byte; with no byte waiting it waits on the socket.
    [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
}
