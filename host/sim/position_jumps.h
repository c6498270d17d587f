#pragma once
// Jumps: frames in which a flight (known by its registration, across its
// objects) moved further than the speed and heading the host was carrying it
// at explain. The host moves an object by its speed along its heading each
// frame; what the plug-in sets on top of that is a jump when it exceeds the
// bounds below.
#include <vector>

#include "observed_phase.h"
#include "run_record.h"

namespace velmor::sim {

// Further than this from where the host had carried the flight, once the
// frame's own motion is taken off. The plug-in lays the arrival pattern out
// by local offsets while the host flies rhumb lines on the ellipsoid, so the
// touchdown at the end of a 5 nm final lands up to about 60 ft from where the
// host had the aircraft and 10 ft above it (the model height): those stay
// below the bounds; a restart on a taxi path (tens of feet), a re-placement
// or a new object somewhere else do not.
constexpr double kJumpHorizontalFeet = 100.0;
constexpr double kJumpVerticalFeet = 20.0;

// En-route re-placements shorter than this are left off map.png (the summary
// counts them): the host's drift off the great circle since the last
// placement, a few hundred feet on most rebuilds, which at the region's scale
// would only cover the routes in marks. Half a nautical mile.
constexpr double kReplacementDrawnFromFeet = 3038.5;

// The summary's name of a cause ("leg advance") and the colour of its marks
// in the pictures, one that no phase uses.
const char* jumpLabel(JumpCause cause);
PhaseColour jumpColour(JumpCause cause);

// Every jump of every flight, in track order. Samples across a scenario's
// clock jump, or with frames missing between them, are not compared: the
// flight comes back without its past.
std::vector<PositionJump> findPositionJumps(const RunRecord& record);

}  // namespace velmor::sim
