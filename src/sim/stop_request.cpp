#include "sim/stop_request.hpp"

#include <signal.h>

#include <csignal>
#include <cstdio>

namespace zan {

namespace {

volatile std::sig_atomic_t requested = 0;

extern "C" void recordStop(int signal) {
    if (requested != 0) {
        // A second request: the default action, now.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    requested = signal;
}

}  // namespace

void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = recordStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT}) sigaction(signal, &action, nullptr);
}

int stopSignal() {
    return requested;
}

const char* stopSignalName(int signal) {
    if (signal == SIGTERM) return "SIGTERM";
    if (signal == SIGINT) return "SIGINT";
    return "a signal";
}

void endByStopSignal() {
    const int signal = requested;
    if (signal == 0) return;
    std::fflush(stdout);
    std::fflush(stderr);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    ::raise(signal);
}

}  // namespace zan
