// SIGINT and SIGTERM on the sandbox are the user closing the setup: the
// engine's waits and its main loop ask for them (Process::CloseRequested)
// and end the run as a cancel would, with the teardown and the support
// folder's removal.
#ifndef QUILLMARK_SANDBOX_CLOSE_SIGNALS_H
#define QUILLMARK_SANDBOX_CLOSE_SIGNALS_H

namespace qm::platform::sandbox {

// Catches SIGINT and SIGTERM for the process. The handler only records the
// signal; a second one ends the process at once, as it would end a program
// that does not catch it (the handler is reset when it runs). Called by the
// program's machine only: a test process keeps its own handlers.
void CatchCloseSignals();

// The signal caught, 0 for none.
int CaughtCloseSignal();

// The exit code of a run closed by a signal: 128 plus the signal's number,
// what a shell reports for a program ended by it (130 for SIGINT, 143 for
// SIGTERM).
int ClosedBySignalExitCode(int signal);

}  // namespace qm::platform::sandbox

#endif
