#pragma once
// The files a run writes into its output folder, and the summary it prints.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run_record.h"
#include "scenario.h"
#include "user_plan.h"
#include "world_info.h"

namespace velmor::sim {

struct Summary {
  std::string scenario;
  std::int64_t frames = 0;
  std::int64_t framesPlanned = 0;
  bool interrupted = false;  // the figures are of the part flown
  double frameSeconds = 0.0;
  double simulatedSeconds = 0.0;
  std::size_t flightsSeen = 0;
  // Flights seen, a flight seen on both sides of a clock jump counted once
  // for each side (the jump places every flight afresh).
  std::size_t flightsSeenEachSide = 0;
  std::int64_t objectsCreated = 0;
  std::int64_t objectsDestroyed = 0;   // during the frames
  std::int64_t destroyedAtUnload = 0;  // still alive when the plug-in was unloaded
  std::int64_t createRefused = 0;
  std::map<std::string, std::int64_t> shownTwice;  // registration -> times a second object appeared
  std::map<Milestone, std::int64_t> milestones;    // every kind, 0 when none
  std::vector<MilestoneEvent> outOfSight;          // with their causes
  std::int64_t rebuilds = 0;                       // frames in which objects were destroyed or created
  std::map<std::string, std::int64_t> hostCalls;
  double frameMedianMs = 0.0, frameWorstMs = 0.0;
  double rebuildMedianMs = 0.0, rebuildWorstMs = 0.0;
  // How each climb-out seen ended: in the leg advance (en route on the same
  // object), stopped at the end of its window, or otherwise (a new object,
  // out of view, or the run's end).
  std::int64_t climbOutsToLegAdvance = 0, climbOutsStopped = 0, climbOutsOtherwise = 0;
  std::map<JumpCause, std::int64_t> positionJumps;  // every cause, 0 when none
  // The en-route re-placement that moved a flight furthest for the distance it
  // had flown since it was last placed.
  double worstReplacementPercent = 0.0;
  double worstReplacementFeet = 0.0;
  std::int64_t replacementsLeftOffMap = 0;  // shorter than kReplacementDrawnFromFeet
  // The arrival stop furthest from where the host had the flight, against
  // what one frame of its flight carried it and the distance it flew since
  // it was placed: the host flies its heading, not the great circle, so on
  // top of the frame's flight it has drifted as far as a re-placement would
  // have moved it.
  double worstArrivalStopFeet = 0.0;
  double worstArrivalStopFrameFlightFeet = 0.0;
  double worstArrivalStopFlownSincePlacedFeet = 0.0;
  std::vector<JumpRecord> jumps;
  std::vector<std::string> pendingJumps;
  std::vector<std::string> messages;
  std::vector<std::string> violations;
  std::vector<int> trapsHit;
};

Summary summarise(const Scenario& scenario, const RunRecord& record);
// Objects created per flight seen (each side of a clock jump apart).
double objectsPerFlight(const Summary& summary);
void printSummary(std::FILE* out, const Summary& summary);
// The summary in one line, for -q: the run, what was seen, what went wrong,
// and where the outputs are (`outputs` empty when none were put in place).
void printSummaryLine(std::FILE* out, const Summary& summary, const std::string& outputs);

// Each writes one file and returns false with `error` naming it on failure.
bool writeSummaryJson(const std::filesystem::path& path, const Summary& summary, std::string* error);
bool writeTrace(const std::filesystem::path& path, const RunRecord& record, double everySeconds,
                std::string* error);
bool writeEvents(const std::filesystem::path& path, const RunRecord& record, std::string* error);
bool writeGeoJson(const std::filesystem::path& path, const RunRecord& record, const Scenario& scenario,
                  std::string* error);
bool writeKml(const std::filesystem::path& path, const RunRecord& record, const Scenario& scenario,
              std::string* error);

struct PictureContext {
  const Scenario& scenario;
  const RunRecord& record;
  const WorldInfo& world;
  const UserPlan& user;
};
bool drawMap(const std::filesystem::path& path, const PictureContext& context, std::string* error);
bool drawTimeline(const std::filesystem::path& path, const PictureContext& context, std::string* error);
// profile.png: every flight's altitude over the run, coloured by phase.
bool drawProfile(const std::filesystem::path& path, const PictureContext& context, std::string* error);
// Gives back what the font and drawing libraries keep for the process, so a
// leak checker sees only our own memory. No drawing after this.
void releaseDrawingCaches();

// A stretch of one flight's track in one phase without a jump in position:
// samples [first, last]. Stationary phases (parked, out of sight, stopped)
// are drawn as points, the others as lines.
struct TrackRun {
  ObservedPhase phase;
  std::size_t first;
  std::size_t last;
};
std::vector<TrackRun> trackRuns(const FlightTrack& flight, double frameSeconds);
bool isStationary(ObservedPhase phase);
// Indices of the samples of `run` worth drawing: its ends, every turn, and
// otherwise one every `everySeconds`.
std::vector<std::size_t> thinRun(const FlightTrack& flight, const TrackRun& run, double everySeconds);
// Text with &, <, > and " escaped and control characters shown as escapes,
// for XML and HTML.
std::string markupEscaped(const std::string& text);
// A phase's colour as "#rrggbb".
std::string hexColour(ObservedPhase phase);
// Distance in feet between two samples, flat-earth (for jump detection).
double flatDistanceFeet(const TrackSample& a, const TrackSample& b);

}  // namespace velmor::sim
