#pragma once
// Ctrl-C (SIGINT) and SIGTERM ask a run to stop after the frame it is in, so
// that the part flown is written out; a second signal ends the program at
// once, as usual.
namespace velmor::sim {

// Installs the handlers; from then on stopRequested() tells whether a stop
// was asked for.
void catchStopSignals();
bool stopRequested();
int stopSignal();  // the signal that asked, 0 when none

}  // namespace velmor::sim
