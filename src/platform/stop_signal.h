#pragma once
// SIGINT, SIGTERM and SIGHUP as a request to stop a command-line run the way the Stop button does:
// the handler only notes the signal, and the loops that honour Stop (rows, batches, statements of a
// script) read the note at their next check, so what was written is committed and logged. A SIGINT
// after a stop was requested ends the program at once.
namespace pelmora {

// The signal that asked the program to stop (SIGINT, SIGTERM, SIGHUP), or 0.
int StopSignal();
inline bool StopRequestedBySignal() { return StopSignal() != 0; }
// Forgets a received signal (for a process that runs again after handling it, as tests do).
void ClearStopSignal();
// The exit code of a run ended by signal sig: 128 + 2 for SIGINT, 128 + 15 for SIGTERM and SIGHUP
// (a hang-up is a request to terminate).
int StopSignalExitCode(int sig);
// "SIGINT", "SIGTERM", "SIGHUP".
const char* StopSignalName(int sig);

// Installs the handlers for its life and puts back the ones found when it ends.
class TStopSignalHandlers {
public:
  TStopSignalHandlers();
  ~TStopSignalHandlers();
  TStopSignalHandlers(const TStopSignalHandlers&) = delete;
  TStopSignalHandlers& operator=(const TStopSignalHandlers&) = delete;
};

}  // namespace pelmora
