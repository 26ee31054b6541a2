#pragma once

// The signals that stop a run the way closing the window does: the engine finishes the open
// piece with its closing lines, the lines for the inputs done are printed, and the program then
// ends by the same signal, so a calling shell sees 128+N and a script loop stops too.
namespace bw::StopSignals {

// Catches SIGINT, SIGTERM and SIGHUP (one that was ignored at start, as under nohup, stays
// ignored) and ignores SIGPIPE, so a closed standard output shows as a write error (EPIPE).
// The handlers do not restart the call they interrupt, so a wait for input ends with the first
// signal. A second stop signal ends the program at once.
void install();

// The first stop signal received so far, 0 when none.
int received();

// Ends the program by signal with its default action, as if it had never been caught.
[[noreturn]] void endBy(int signal);

} // namespace bw::StopSignals
