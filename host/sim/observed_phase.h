#pragma once
// The phase of a flight as the host sees it. The host knows nothing of the
// plug-in's state; it sees speed, pitch, altitude and where positions are
// set, and the plug-in's sequences leave a distinct mark on each:
//   pattern      168.80556 ft/s, pitch 0.0984 (downwind, base) or 0.0821 (final)
//   roll-out     40 ft/s, pitch 0, right after the pattern
//   taxi-in      20 ft/s
//   taxi-out     15 ft/s, or 40 ft/s on a fast segment
//   take-off     168.80556 ft/s at pitch 0 after taxiing
//   climb-out    168.80556 ft/s, pitch negative (nose up)
//   out of sight 50050 ft and speed 0 (no taxi path)
//   standing     speed 0 in the air right over an airport: a flight that has
//                flown its route before its pattern starts (or is created
//                there, when a rebuild finds it so)
//   stopped      speed 0 in the air elsewhere: the flight's window is over
// Anything else that moves is en route at the aircraft's cruise speed.
#include <cstdint>
#include <string>
#include <vector>

namespace velmor::sim {

enum class ObservedPhase : std::uint8_t {
  EnRoute,
  Downwind,
  Base,
  Final,
  RollOut,
  TaxiIn,
  Parked,  // standing on the ground
  TaxiOut,
  TakeOffRoll,
  ClimbOut,
  OutOfSight,
  Stopped,   // speed 0 in the air: the flight's window is over
  Standing,  // speed 0 in the air over an airport, waiting for its pattern
};
constexpr int kPhaseCount = 13;

const char* phaseName(ObservedPhase phase);  // "en-route", "downwind", …
bool phaseFromName(const std::string& name, ObservedPhase* phase);

struct PhaseColour {
  double red, green, blue;  // 0 to 1
};
PhaseColour phaseColour(ObservedPhase phase);

bool isPattern(ObservedPhase phase);          // downwind, base, final
bool isArrivalGround(ObservedPhase phase);    // roll-out, taxi-in
bool isDepartureGround(ObservedPhase phase);  // taxi-out, take-off roll

// What one frame shows of a flight, for the classification.
struct PhaseInput {
  double altitudeFeet;
  double headingRadians;
  double pitchRadians;  // positive nose-down
  float speedFeetPerSecond;
  bool newObject = false;    // the first frame of an object made at a rebuild
  bool overAirport = false;  // in the air, within a few feet of an airport's point horizontally
};

// The phase of every sample of one flight's track, in time order. Context
// settles what one frame cannot: 40 ft/s after a landing is a roll-out, before
// a take-off a taxi-out; a pattern leg is downwind or base by its heading
// against the final's.
std::vector<ObservedPhase> classifyTrack(const std::vector<PhaseInput>& samples);

// Milestones read from two consecutive phases of one flight (`before` is
// absent for the first sample of a flight).
enum class Milestone : std::uint8_t {
  None,
  ArrivalStart,
  Touchdown,
  TaxiInFinished,
  DepartureStart,
  TaxiOutFinished,
  LegAdvance,
  OutOfSight,
  WindowEnded,
};
const char* milestoneName(Milestone milestone);  // "arrival-start", …
// Every milestone passed between the flight's phase `before` and `after`, in
// the order they happen (an arrival that finds no taxi path starts and goes
// out of sight in one frame). `before` is the last phase other than stopped
// (a stop is where a window ended, and the flight goes on from where it was),
// absent when the flight is first seen; `remade` tells that `after` is the
// first frame of an object made anew at a rebuild.
std::vector<Milestone> milestonesBetween(const ObservedPhase* before, ObservedPhase after, bool remade);

struct TrackMilestone {
  std::size_t sample;  // index into the track
  Milestone milestone;
};
// The milestones of one track, in order, from its phases (classifyTrack) and
// its samples.
std::vector<TrackMilestone> trackMilestones(const std::vector<PhaseInput>& samples,
                                            const std::vector<ObservedPhase>& phases);

}  // namespace velmor::sim
