#include "cli/StopSignals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace bw::StopSignals {

namespace {

// Read by the cutting threads too: an atomic that needs no lock is safe in a handler.
std::atomic<int> g_received{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Only records the signal; the run looks at it between pieces. raise() and sigaction() are
// safe to call here, for the second signal.
extern "C" void onStopSignal(int signal) {
    if (g_received != 0) {
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigaction(signal, &fallback, nullptr);
        raise(signal);
        return;
    }
    g_received = signal;
}

void catchUnlessIgnored(int signal) {
    struct sigaction previous = {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN)
        return;
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Not restarted: an open or read that waits for input returns EINTR, so the first signal
    // ends the wait instead of leaving the run blocked until a second one.
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
}

} // namespace

void install() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        catchUnlessIgnored(signal);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
}

int received() {
    return g_received.load(std::memory_order_relaxed);
}

void endBy(int signal) {
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    std::_Exit(128 + signal); // not reached: the default action of these signals ends the program
}

} // namespace bw::StopSignals
