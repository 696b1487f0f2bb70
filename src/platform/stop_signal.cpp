#include "platform/stop_signal.h"

#include <signal.h>

#include <atomic>

namespace pelmora {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
std::atomic<int> gStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
struct sigaction gPrevious[3];

void OnStopSignal(int sig) {
  int expected = 0;
  if (gStopSignal.compare_exchange_strong(expected, sig)) return;
  if (sig == SIGINT) {
    // The second interrupt: the person wants out now, without the orderly end.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGINT, &dfl, nullptr);
    raise(SIGINT);
  }
}

}  // namespace

int StopSignal() { return gStopSignal.load(std::memory_order_relaxed); }
void ClearStopSignal() { gStopSignal = 0; }

int StopSignalExitCode(int sig) { return 128 + (sig == SIGINT ? SIGINT : SIGTERM); }

const char* StopSignalName(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

TStopSignalHandlers::TStopSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  // System calls go on after the note is taken: the loops check it between rows.
  sa.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &sa, &gPrevious[i]);
}

TStopSignalHandlers::~TStopSignalHandlers() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
}

}  // namespace pelmora
