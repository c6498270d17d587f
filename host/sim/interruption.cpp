#include "interruption.h"

#include <csignal>

namespace velmor::sim {
namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void onStopSignal(int signal) {
  caught = signal;
  // The next one takes the default action: a run that does not stop can
  // still be ended.
  std::signal(signal, SIG_DFL);
}

}  // namespace

void catchStopSignals() {
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
}

bool stopRequested() { return caught != 0; }

int stopSignal() { return caught; }

}  // namespace velmor::sim
