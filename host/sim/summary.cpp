// The summary of a run: counts of what the host saw, host calls by kind and
// the plug-in's own time, as a table and as summary.json.
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "input/time_text.h"
#include "output/json_text.h"
#include "output/safe_text.h"
#include "outputs.h"
#include "position_jumps.h"

namespace velmor::sim {
namespace {

// Sorts its own copy of `values`, so the caller's list keeps its order. With an even count the
// median is the mean of the two middle values: 10, 1, 3, 2 sort to 1, 2, 3, 10, which gives a
// median of (2 + 3) / 2 = 2.5 and a worst of 10.
void medianAndWorst(std::vector<double> values, double* median, double* worst) {
  *median = 0.0;
  *worst = 0.0;
  // The indexing and back() below need at least one value, so an empty list leaves both results at
  // the zeros set above.
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  *median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
  *worst = values.back();
}

// summarise sets a zero count for the milestones named here. Milestone::None is left out, so it
// gets no row unless an event carries it. A milestone missing from this list would be absent from
// the summary of a run in which it never happened.
constexpr Milestone kMilestoneOrder[] = {
    Milestone::ArrivalStart,    Milestone::Touchdown,  Milestone::TaxiInFinished, Milestone::DepartureStart,
    Milestone::TaxiOutFinished, Milestone::LegAdvance, Milestone::OutOfSight,     Milestone::WindowEnded};

// Row labels of the printed table; summary.json takes its keys from milestoneName instead. The
// switch has no default, so a compiler that checks enum switches can point out a milestone without
// a label.
const char* milestoneLabel(Milestone milestone) {
  switch (milestone) {
    case Milestone::ArrivalStart:
      return "arrivals started";
    case Milestone::Touchdown:
      return "touchdowns";
    case Milestone::TaxiInFinished:
      return "taxi-in paths finished";
    case Milestone::DepartureStart:
      return "departures started";
    case Milestone::TaxiOutFinished:
      return "taxi-out paths finished";
    case Milestone::LegAdvance:
      return "leg advances";
    case Milestone::OutOfSight:
      return "parked out of sight";
    case Milestone::WindowEnded:
      return "windows ended (stopped)";
    case Milestone::None:
      break;
  }
  return "";
}

// Counts a flight once for each stretch between clock jumps in which it has samples. With one jump
// at frame 100, a flight sampled from frame 40 to 150 has the sides 0 and 1 and adds 2; one
// sampled from 120 on adds 1. A flight without samples adds nothing.
std::size_t flightsEachSideOfClockJumps(const RunRecord& record) {
  std::size_t count = 0;
  for (const FlightTrack& flight : record.flights) {
    std::set<std::size_t> sides;
    for (const TrackSample& sample : flight.samples) {
      std::size_t side = 0;
      // The side is the number of jumps made up to this sample. A jump in the sample's own frame
      // counts as made, so that sample already lies on the far side.
      for (const JumpRecord& jump : record.jumps) side += jump.frame <= sample.frame ? 1 : 0;
      sides.insert(side);
    }
    count += sides.size();
  }
  return count;
}

// Finds the last sample of each climb-out and sorts it by what the same object does in the very
// next frame. ClimbOut at frames 10 and 11, then EnRoute at 12, is a leg advance; if the next
// sample came at frame 14, or belonged to another object, the climb-out would count as ended
// otherwise.
void countClimbOutEnds(const RunRecord& record, Summary& summary) {
  for (const FlightTrack& flight : record.flights) {
    const auto& samples = flight.samples;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (samples[i].phase != ObservedPhase::ClimbOut) continue;
      // A change of object ends the climb-out even when the new object is climbing out too. The
      // size test comes first because it guards the reads of samples[i + 1].
      const bool last = i + 1 == samples.size() || samples[i + 1].phase != ObservedPhase::ClimbOut ||
                        samples[i + 1].object != samples[i].object;
      if (!last) continue;
      // A gap in the frames means that what followed the climb-out was not seen, so the later
      // phase is not taken as its outcome.
      const bool followed = i + 1 < samples.size() && samples[i + 1].object == samples[i].object &&
                            samples[i + 1].frame == samples[i].frame + 1;
      if (followed && samples[i + 1].phase == ObservedPhase::EnRoute) {
        ++summary.climbOutsToLegAdvance;
      } else if (followed && samples[i + 1].phase == ObservedPhase::Stopped) {
        ++summary.climbOutsStopped;
      } else {
        // Also reached when the track simply ends in the climb-out, for example at the end of the
        // run.
        ++summary.climbOutsOtherwise;
      }
    }
  }
}

}  // namespace

// Works out the figures once from the record, so that the table, the one-line form and
// summary.json report the same numbers.
Summary summarise(const Scenario& scenario, const RunRecord& record) {
  Summary summary;
  summary.scenario = scenario.name;
  summary.frames = static_cast<std::int64_t>(record.frames.size());
  summary.framesPlanned = record.framesPlanned;
  summary.interrupted = record.interrupted;
  summary.frameSeconds = record.frameSeconds;
  // The last frame carries the run's elapsed time; a record without frames has no back() to read.
  summary.simulatedSeconds = record.frames.empty() ? 0.0 : record.frames.back().elapsedSeconds;
  summary.flightsSeen = record.flights.size();
  summary.flightsSeenEachSide = flightsEachSideOfClockJumps(record);
  for (const ObjectLife& life : record.objects) {
    ++summary.objectsCreated;
    // A negative destroyedFrame marks an object that was not destroyed during the frames. It goes
    // to the unload count, so destroyed and left at unload add up to the objects created.
    if (life.destroyedFrame >= 0) {
      ++summary.objectsDestroyed;
    } else {
      ++summary.destroyedAtUnload;
    }
  }
  summary.createRefused = record.createRefused;
  summary.shownTwice = record.shownTwice;
  // Starting from zero makes a milestone that never happened show up as 0 instead of being left
  // out.
  for (const Milestone milestone : kMilestoneOrder) summary.milestones[milestone] = 0;
  for (const MilestoneEvent& event : record.milestones) {
    ++summary.milestones[event.milestone];
    if (event.milestone == Milestone::OutOfSight) summary.outOfSight.push_back(event);
  }
  std::vector<double> frameMs;
  std::vector<double> rebuildMs;
  for (const FrameRecord& frame : record.frames) {
    frameMs.push_back(frame.pluginSeconds * 1000.0);
    // Creating or destroying an object is what makes a frame a rebuild. Its time goes into both
    // lists, so the worst rebuild can never exceed the worst frame.
    if (frame.created > 0 || frame.destroyed > 0) {
      ++summary.rebuilds;
      rebuildMs.push_back(frame.pluginSeconds * 1000.0);
    }
  }
  medianAndWorst(frameMs, &summary.frameMedianMs, &summary.frameWorstMs);
  medianAndWorst(rebuildMs, &summary.rebuildMedianMs, &summary.rebuildWorstMs);
  summary.hostCalls = record.callsByKind;
  countClimbOutEnds(record, summary);
  // Needs the causes to be numbered from 0 without gaps, up to kJumpCauseCount - 1. As with the
  // milestones, causes that did not occur are still reported as 0.
  for (int cause = 0; cause < kJumpCauseCount; ++cause)
    summary.positionJumps[static_cast<JumpCause>(cause)] = 0;
  for (const PositionJump& jump : record.positionJumps) {
    ++summary.positionJumps[jump.cause];
    // The three figures are taken from the same jump, so the distances flown explain the worst
    // stop rather than some other one. Of equally long jumps the first is kept.
    if (jump.cause == JumpCause::ArrivalStop && jump.horizontalFeet > summary.worstArrivalStopFeet) {
      summary.worstArrivalStopFeet = jump.horizontalFeet;
      summary.worstArrivalStopFrameFlightFeet = jump.frameFlightFeet;
      summary.worstArrivalStopFlownSincePlacedFeet = jump.flownSincePlacedFeet;
    }
    // The rest of the loop deals with en-route replacements alone; the other causes are finished
    // here.
    if (jump.cause != JumpCause::EnRouteReplacement) continue;
    if (jump.horizontalFeet < kReplacementDrawnFromFeet) ++summary.replacementsLeftOffMap;
    // The jump's size relative to the distance flown since the object was placed: 500 ft after
    // 2000 ft flown is 25 %. With nothing flown there is nothing to divide by, and the jump counts
    // as 100 %.
    const double percent =
        jump.flownSincePlacedFeet > 0.0 ? 100.0 * jump.horizontalFeet / jump.flownSincePlacedFeet : 100.0;
    // The worst is chosen by percentage, not by length: 500 ft after 2000 ft (25 %) beats 3000 ft
    // after 60000 ft (5 %). worstReplacementFeet is therefore the length of that jump and need not
    // be the longest.
    if (percent > summary.worstReplacementPercent) {
      summary.worstReplacementPercent = percent;
      summary.worstReplacementFeet = jump.horizontalFeet;
    }
  }
  summary.jumps = record.jumps;
  summary.pendingJumps = record.pendingJumps;
  summary.messages = record.messages;
  summary.violations = record.violations;
  summary.trapsHit = record.trapsHit;
  return summary;
}

// Divides by the flights counted on each side of the clock jumps, not by flightsSeen: one flight
// seen on both sides of a jump with two objects gives 1.00, not 2.00. Without such flights the
// result is 0.
double objectsPerFlight(const Summary& s) {
  return s.flightsSeenEachSide == 0
             ? 0.0
             : static_cast<double>(s.objectsCreated) / static_cast<double>(s.flightsSeenEachSide);
}

void printSummary(std::FILE* out, const Summary& s) {
  // The plug-in's own progress lines may leave the line open.
  std::fprintf(out, "\n%s: %lld frames of %.3g s, %s of simulated time\n",
               output::printableText(s.scenario).c_str(), static_cast<long long>(s.frames), s.frameSeconds,
               input::formatDuration(s.simulatedSeconds).c_str());
  if (s.interrupted) {
    std::fprintf(out,
                 "  INTERRUPTED after %lld of %lld frames: the figures and outputs are of the part flown\n",
                 static_cast<long long>(s.frames), static_cast<long long>(s.framesPlanned));
  }
  // Shares the column widths of the table, so labels of up to 28 characters keep the numbers
  // aligned.
  const auto row = [out](const char* label, long long value) {
    std::fprintf(out, "  %-28s %10lld\n", label, value);
  };
  row("flights seen", static_cast<long long>(s.flightsSeen));
  // Without a clock jump the two counts normally agree, and the second row would say nothing new.
  if (s.flightsSeenEachSide != s.flightsSeen) {
    row("  each side of a clock jump", static_cast<long long>(s.flightsSeenEachSide));
  }
  row("objects created", s.objectsCreated);
  std::fprintf(out, "  %-28s %10.2f\n", "objects per flight seen", objectsPerFlight(s));
  row("objects destroyed", s.objectsDestroyed);
  row("objects left at unload", s.destroyedAtUnload);
  if (s.createRefused > 0) row("creations refused", s.createRefused);
  for (const auto& [milestone, count] : s.milestones) {
    row(milestoneLabel(milestone), count);
    // The details belong right under their count, so they are printed inside the loop over the
    // milestones.
    if (milestone == Milestone::OutOfSight) {
      for (const MilestoneEvent& event : s.outOfSight) {
        std::fprintf(out, "    %s %-8s %s\n", formatClock(event.clockSeconds).c_str(),
                     output::printableText(event.registration).c_str(),
                     output::printableText(event.detail).c_str());
      }
    }
  }
  // shownTwice holds a count per registration. The row gives their sum, and the registrations
  // follow on one line, separated by spaces.
  std::int64_t twice = 0;
  std::string twiceNames;
  for (const auto& [registration, count] : s.shownTwice) {
    twice += count;
    twiceNames += (twiceNames.empty() ? "" : " ") + registration;
  }
  row("flights shown twice at once", twice);
  if (twice > 0) std::fprintf(out, "    %s\n", output::printableText(twiceNames).c_str());
  row("rebuilds", s.rebuilds);
  std::fprintf(out, "  climb-outs ended: %lld in a leg advance, %lld stopped, %lld otherwise\n",
               static_cast<long long>(s.climbOutsToLegAdvance), static_cast<long long>(s.climbOutsStopped),
               static_cast<long long>(s.climbOutsOtherwise));
  std::fprintf(out, "  jumps, by cause:\n");
  for (const auto& [cause, count] : s.positionJumps) {
    // The line is left open here, because two of the causes add their worst case to it; the
    // newline after both tests closes it.
    std::fprintf(out, "    %-26s %10lld", jumpLabel(cause), static_cast<long long>(count));
    if (cause == JumpCause::EnRouteReplacement && count > 0) {
      // The 0.5 nm is written out in the text, while the count comes from
      // kReplacementDrawnFromFeet, so a change of that constant has to be carried over here.
      std::fprintf(
          out,
          "  worst %.2f %% of the distance flown since placed (%.0f ft); %lld under 0.5 nm, left off map.png",
          s.worstReplacementPercent, s.worstReplacementFeet,
          static_cast<long long>(s.replacementsLeftOffMap));
    }
    if (cause == JumpCause::ArrivalStop && count > 0) {
      std::fprintf(out, "  worst %.0f ft, with %.0f ft flown in its frame and %.0f ft since placed",
                   s.worstArrivalStopFeet, s.worstArrivalStopFrameFlightFeet,
                   s.worstArrivalStopFlownSincePlacedFeet);
    }
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "  %-28s median %8.3f ms, worst %8.3f ms\n", "plug-in time per frame", s.frameMedianMs,
               s.frameWorstMs);
  std::fprintf(out, "  %-28s median %8.3f ms, worst %8.3f ms\n", "plug-in time per rebuild",
               s.rebuildMedianMs, s.rebuildWorstMs);
  std::fprintf(out, "  host calls:\n");
  for (const auto& [name, count] : s.hostCalls) {
    std::fprintf(out, "    %-26s %10lld\n", name.c_str(), static_cast<long long>(count));
  }
  for (const JumpRecord& jump : s.jumps) {
    std::fprintf(out, "  clock jump at frame %lld: %s -> %s\n", static_cast<long long>(jump.frame),
                 formatClock(jump.fromClock).c_str(), formatClock(jump.toClock).c_str());
  }
  for (const std::string& jump : s.pendingJumps) {
    std::fprintf(out, "  clock jump %s: its time never came\n", jump.c_str());
  }
  for (const std::string& message : s.messages) {
    std::fprintf(out, "  message shown: %s\n", output::printableText(message).c_str());
  }
  for (const std::string& violation : s.violations) {
    std::fprintf(out, "  HOST RULE BROKEN: %s\n", output::printableText(violation).c_str());
  }
  for (const int trap : s.trapsHit) {
    std::fprintf(out, "  HOST RULE BROKEN: table entry %d called, which the host does not serve\n", trap);
  }
}

// The short form of printSummary: one line for a run, with the jumps of all causes added up.
void printSummaryLine(std::FILE* out, const Summary& s, const std::string& outputs) {
  std::int64_t jumps = 0;
  for (const auto& [cause, count] : s.positionJumps) jumps += count;
  // Uses find because operator[] would insert a missing milestone, which a const summary does not
  // allow; a missing one reads as 0.
  const auto milestone = [&s](Milestone m) {
    const auto found = s.milestones.find(m);
    return static_cast<long long>(found == s.milestones.end() ? 0 : found->second);
  };
  // Broken rules and calls of unserved table entries are listed apart in the table but make one
  // number here.
  const std::size_t broken = s.violations.size() + s.trapsHit.size();
  std::fprintf(out,
               "%s: %lld frames%s, %zu flights, %lld objects, %lld touchdowns, %lld jumps, %zu messages, %zu "
               "host rules broken%s%s\n",
               output::printableText(s.scenario).c_str(), static_cast<long long>(s.frames),
               s.interrupted ? " (interrupted)" : "", s.flightsSeen, static_cast<long long>(s.objectsCreated),
               milestone(Milestone::Touchdown), static_cast<long long>(jumps), s.messages.size(), broken,
               outputs.empty() ? "" : "; outputs in ", outputs.c_str());
}

// ordered_json keeps the keys in the order they are added, so the order of the statements below is
// the order in the file.
bool writeSummaryJson(const std::filesystem::path& path, const Summary& s, std::string* error) {
  nlohmann::ordered_json json;
  json["scenario"] = s.scenario;
  json["frames"] = s.frames;
  json["framesPlanned"] = s.framesPlanned;
  json["interrupted"] = s.interrupted;
  json["frameSeconds"] = s.frameSeconds;
  json["simulatedSeconds"] = s.simulatedSeconds;
  json["flightsSeen"] = s.flightsSeen;
  json["flightsSeenEachSideOfClockJumps"] = s.flightsSeenEachSide;
  json["objectsCreated"] = s.objectsCreated;
  json["objectsDestroyed"] = s.objectsDestroyed;
  json["objectsLeftAtUnload"] = s.destroyedAtUnload;
  json["creationsRefused"] = s.createRefused;
  json["objectsPerFlightSeen"] = objectsPerFlight(s);
  // ordered_json stores its members in a vector, so adding another key to `json` can invalidate
  // this reference. It has to be filled before the next key is added; the same goes for
  // outOfSight, positionJumps and jumps below.
  auto& milestones = json["milestones"];
  milestones = nlohmann::ordered_json::object();
  for (const auto& [milestone, count] : s.milestones) milestones[milestoneName(milestone)] = count;
  auto& outOfSight = json["outOfSight"];
  // Set to an array first, so that a run without such events writes [] and not null.
  outOfSight = nlohmann::ordered_json::array();
  for (const MilestoneEvent& event : s.outOfSight) {
    outOfSight.push_back({{"registration", event.registration},
                          {"clock", formatClock(event.clockSeconds)},
                          {"frame", event.frame},
                          {"cause", event.detail}});
  }
  json["shownTwice"] = s.shownTwice;
  json["rebuilds"] = s.rebuilds;
  json["climbOutsEnded"] = {{"legAdvance", s.climbOutsToLegAdvance},
                            {"stopped", s.climbOutsStopped},
                            {"otherwise", s.climbOutsOtherwise}};
  auto& positionJumps = json["jumps"];
  positionJumps = nlohmann::ordered_json::object();
  for (const auto& [cause, count] : s.positionJumps) positionJumps[jumpCauseName(cause)] = count;
  json["enRouteReplacementWorst"] = {{"percentOfDistanceFlown", s.worstReplacementPercent},
                                     {"feet", s.worstReplacementFeet}};
  json["enRouteReplacementsLeftOffMap"] = s.replacementsLeftOffMap;
  json["arrivalStopWorst"] = {{"feet", s.worstArrivalStopFeet},
                              {"flownInItsFrameFeet", s.worstArrivalStopFrameFlightFeet},
                              {"flownSincePlacedFeet", s.worstArrivalStopFlownSincePlacedFeet}};
  json["pluginFrameMs"] = {{"median", s.frameMedianMs}, {"worst", s.frameWorstMs}};
  json["pluginRebuildMs"] = {{"median", s.rebuildMedianMs}, {"worst", s.rebuildWorstMs}};
  json["hostCalls"] = s.hostCalls;
  auto& jumps = json["clockJumps"];
  jumps = nlohmann::ordered_json::array();
  for (const JumpRecord& jump : s.jumps) {
    jumps.push_back(
        {{"frame", jump.frame}, {"from", formatClock(jump.fromClock)}, {"to", formatClock(jump.toClock)}});
  }
  json["clockJumpsNotReached"] = s.pendingJumps;
  json["messages"] = s.messages;
  json["violations"] = s.violations;
  json["trapsHit"] = s.trapsHit;

  std::ofstream file(path);
  file << output::jsonText(json, 2) << "\n";
  file.close();
  // Checked after close(), because buffered text may not reach the disk before then. A file that
  // could not be opened is caught here as well, since the failed stream stays failed through the
  // writes.
  if (!file) {
    if (error) *error = path.string() + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace velmor::sim
