#pragma once
// Everything a run leaves behind: what the host saw of every flight on every
// frame, the host calls by kind, and the plug-in's time per frame. Flights are
// told apart by registration, so a flight keeps one track across the
// rebuilds that destroy and recreate its object.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "observed_phase.h"
#include "world_info.h"

namespace velmor::sim {

// The model parts the plug-in shows and hides, one bit each.
constexpr const char* kKnownParts[] = {"gfront", "gleft",  "gright",  "gear_l",
                                       "gear_r", "gear_n", "object1", "object2"};
constexpr int kKnownPartCount = 8;

struct TrackSample {
  std::int64_t frame = 0;
  double elapsedSeconds = 0.0;  // simulated host time since the first frame, jumps not counted
  double clockSeconds = 0.0;    // the host clock, seconds of the day
  std::int64_t object = 0;
  double latitudeDegrees = 0.0;
  double longitudeDegrees = 0.0;  // east positive, -180 to 180
  double altitudeFeet = 0.0;
  double headingRadians = 0.0;
  double pitchRadians = 0.0;  // positive nose-down
  float speedFeetPerSecond = 0.0f;
  std::uint8_t shownParts = 0;   // bit i: kKnownParts[i] was last shown
  std::uint8_t hiddenParts = 0;  // bit i: kKnownParts[i] was last hidden
  bool positionSet = false;      // the plug-in set the object's position in this frame
  ObservedPhase phase = ObservedPhase::EnRoute;
};

struct FlightTrack {
  std::string registration;  // the object name the plug-in gave
  std::string title;         // model title
  std::vector<TrackSample> samples;
};

struct ObjectLife {
  std::int64_t id = 0;
  std::string registration;
  std::string title;
  std::int64_t createdFrame = 0;
  double createdElapsed = 0.0;
  double createdClock = 0.0;
  std::int64_t destroyedFrame = -1;  // -1: alive when the plug-in was unloaded
  double destroyedElapsed = 0.0;
  double destroyedClock = 0.0;
};

struct FrameRecord {
  std::int64_t frame = 0;
  double elapsedSeconds = 0.0;  // after the frame
  double clockSeconds = 0.0;    // after the frame
  double pluginSeconds = 0.0;   // wall time in the plug-in's frame callback
  int created = 0;
  int destroyed = 0;
  int liveObjects = 0;
};

struct UserSample {
  double elapsedSeconds;
  double latitudeDegrees;
  double longitudeDegrees;
  double altitudeFeet;
};

struct JumpRecord {
  std::int64_t frame;
  double elapsedSeconds;
  double fromClock;
  double toClock;
};

// Why a flight moved further in one frame than its own motion explains.
enum class JumpCause : std::uint8_t {
  NewObject,           // a new object for a flight already shown: a rebuild or a tile handover
  EnRouteReplacement,  // an en-route flight placed again from the clock at a rebuild
  LegAdvance,          // the climb-out's end: over the departure airport at cruise altitude
  PatternStart,        // from cruise onto the arrival pattern
  ArrivalStop,         // en route to standing over the arrival airport, the route flown
  Other,
};
constexpr int kJumpCauseCount = 6;
const char* jumpCauseName(JumpCause cause);  // "new-object", "en-route-replacement", …

// One frame in which a flight jumped. The distances are between where the
// flight was and where the plug-in put it, the frame's own motion taken off.
struct PositionJump {
  std::string registration;
  std::int64_t object;
  std::int64_t frame;
  double elapsedSeconds;
  double clockSeconds;
  JumpCause cause;
  ObservedPhase from, to;
  double horizontalFeet, verticalFeet;
  double flownSincePlacedFeet;  // distance flown since the plug-in last set its position
  double frameFlightFeet;       // what the flight's speed before carried it through the frame
  double fromLatitude, fromLongitude;
  double toLatitude, toLongitude;
};

// One flight reaching a milestone (arrival start, touchdown, …).
struct MilestoneEvent {
  std::string registration;
  std::int64_t object;
  std::int64_t frame;
  double elapsedSeconds;
  double clockSeconds;
  Milestone milestone;
  ObservedPhase from;  // the phase before (to itself when the flight was first seen)
  ObservedPhase to;
  bool firstSeen;  // the flight's first sample
  double latitudeDegrees, longitudeDegrees, altitudeFeet;
  std::string detail;  // for out-of-sight: why
};

struct RunRecord {
  std::vector<FrameRecord> frames;
  std::vector<FlightTrack> flights;
  std::vector<ObjectLife> objects;
  std::vector<UserSample> user;
  std::vector<JumpRecord> jumps;
  std::vector<std::string> pendingJumps;            // jumps whose time never came, as text
  std::map<std::string, std::int64_t> callsByKind;  // HostSetPosition -> count, whole run
  std::int64_t createRefused = 0;                   // HostCreateObject calls that got no object
  // Registrations whose flight was shown by two objects at once (the second
  // gets a track of its own, "REG~2"), with how often that began.
  std::map<std::string, std::int64_t> shownTwice;
  std::vector<std::string> messages;
  std::vector<std::string> violations;
  std::vector<int> trapsHit;
  double frameSeconds = 0.0;
  std::int64_t framesPlanned = 0;           // the scenario's; more than frames.size() when interrupted
  bool interrupted = false;                 // stopped on request before the scenario's end
  std::vector<MilestoneEvent> milestones;   // filled by analyseRun
  std::vector<PositionJump> positionJumps;  // filled by analyseRun
};

}  // namespace velmor::sim
