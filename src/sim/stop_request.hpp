#pragma once
// A termination request (SIGTERM, SIGINT) ends a run between time steps rather than in the middle
// of one: the handler only records the signal, the run loop stops at the next step boundary with
// its outputs whole, and the entry point then ends the process by the same signal, so that a
// parent still sees a run ended by it. A second request ends the process at once.
namespace zan {

// Installs the handlers for SIGTERM and SIGINT (a run, never a --check).
void installStopHandlers();

// The signal of the first request; 0 while none arrived.
int stopSignal();

// "SIGTERM", "SIGINT" or "a signal".
const char* stopSignalName(int signal);

// Flushes the standard streams and ends the process by the recorded signal with its default
// action; returns when no request arrived.
void endByStopSignal();

}  // namespace zan
