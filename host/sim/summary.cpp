// The summary of a run: counts of what the host saw, host calls by kind and
// the plug-in's own time, as a table and as summary.json.
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "input/time_text.h"
#include "outputs.h"

namespace velmor::sim {
namespace {

void medianAndWorst(std::vector<double> values, double* median, double* worst) {
  *median = 0.0;
  *worst = 0.0;
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  *median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
  *worst = values.back();
}

constexpr Milestone kMilestoneOrder[] = {
    Milestone::ArrivalStart,    Milestone::Touchdown,  Milestone::TaxiInFinished, Milestone::DepartureStart,
    Milestone::TaxiOutFinished, Milestone::LegAdvance, Milestone::OutOfSight,     Milestone::WindowEnded};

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

}  // namespace

Summary summarise(const Scenario& scenario, const RunRecord& record) {
  Summary summary;
  summary.scenario = scenario.name;
  summary.frames = static_cast<std::int64_t>(record.frames.size());
  summary.framesPlanned = record.framesPlanned;
  summary.interrupted = record.interrupted;
  summary.frameSeconds = record.frameSeconds;
  summary.simulatedSeconds = record.frames.empty() ? 0.0 : record.frames.back().elapsedSeconds;
  summary.flightsSeen = record.flights.size();
  for (const ObjectLife& life : record.objects) {
    ++summary.objectsCreated;
    if (life.destroyedFrame >= 0) {
      ++summary.objectsDestroyed;
    } else {
      ++summary.destroyedAtUnload;
    }
  }
  summary.createRefused = record.createRefused;
  summary.shownTwice = record.shownTwice;
  for (const Milestone milestone : kMilestoneOrder) summary.milestones[milestone] = 0;
  for (const MilestoneEvent& event : record.milestones) {
    ++summary.milestones[event.milestone];
    if (event.milestone == Milestone::OutOfSight) summary.outOfSight.push_back(event);
  }
  std::vector<double> frameMs;
  std::vector<double> rebuildMs;
  for (const FrameRecord& frame : record.frames) {
    frameMs.push_back(frame.pluginSeconds * 1000.0);
    if (frame.created > 0 || frame.destroyed > 0) {
      ++summary.rebuilds;
      rebuildMs.push_back(frame.pluginSeconds * 1000.0);
    }
  }
  medianAndWorst(frameMs, &summary.frameMedianMs, &summary.frameWorstMs);
  medianAndWorst(rebuildMs, &summary.rebuildMedianMs, &summary.rebuildWorstMs);
  summary.hostCalls = record.callsByKind;
  summary.jumps = record.jumps;
  summary.pendingJumps = record.pendingJumps;
  summary.messages = record.messages;
  summary.violations = record.violations;
  summary.trapsHit = record.trapsHit;
  return summary;
}

void printSummary(std::FILE* out, const Summary& s) {
  // The plug-in's own progress lines may leave the line open.
  std::fprintf(out, "\n%s: %lld frames of %.3g s, %s of simulated time\n", s.scenario.c_str(),
               static_cast<long long>(s.frames), s.frameSeconds,
               input::formatDuration(s.simulatedSeconds).c_str());
  if (s.interrupted) {
    std::fprintf(out,
                 "  INTERRUPTED after %lld of %lld frames: the figures and outputs are of the part flown\n",
                 static_cast<long long>(s.frames), static_cast<long long>(s.framesPlanned));
  }
  const auto row = [out](const char* label, long long value) {
    std::fprintf(out, "  %-28s %10lld\n", label, value);
  };
  row("flights seen", static_cast<long long>(s.flightsSeen));
  row("objects created", s.objectsCreated);
  row("objects destroyed", s.objectsDestroyed);
  row("objects left at unload", s.destroyedAtUnload);
  if (s.createRefused > 0) row("creations refused", s.createRefused);
  for (const auto& [milestone, count] : s.milestones) {
    row(milestoneLabel(milestone), count);
    if (milestone == Milestone::OutOfSight) {
      for (const MilestoneEvent& event : s.outOfSight) {
        std::fprintf(out, "    %s %-8s %s\n", formatClock(event.clockSeconds).c_str(),
                     event.registration.c_str(), event.detail.c_str());
      }
    }
  }
  std::int64_t twice = 0;
  std::string twiceNames;
  for (const auto& [registration, count] : s.shownTwice) {
    twice += count;
    twiceNames += (twiceNames.empty() ? "" : " ") + registration;
  }
  row("flights shown twice at once", twice);
  if (twice > 0) std::fprintf(out, "    %s\n", twiceNames.c_str());
  row("rebuilds", s.rebuilds);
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
    std::fprintf(out, "  message shown: %s\n", message.c_str());
  }
  for (const std::string& violation : s.violations) {
    std::fprintf(out, "  HOST RULE BROKEN: %s\n", violation.c_str());
  }
  for (const int trap : s.trapsHit) {
    std::fprintf(out, "  HOST RULE BROKEN: table entry %d called, which the host does not serve\n", trap);
  }
}

bool writeSummaryJson(const std::filesystem::path& path, const Summary& s, std::string* error) {
  nlohmann::ordered_json json;
  json["scenario"] = s.scenario;
  json["frames"] = s.frames;
  json["framesPlanned"] = s.framesPlanned;
  json["interrupted"] = s.interrupted;
  json["frameSeconds"] = s.frameSeconds;
  json["simulatedSeconds"] = s.simulatedSeconds;
  json["flightsSeen"] = s.flightsSeen;
  json["objectsCreated"] = s.objectsCreated;
  json["objectsDestroyed"] = s.objectsDestroyed;
  json["objectsLeftAtUnload"] = s.destroyedAtUnload;
  json["creationsRefused"] = s.createRefused;
  auto& milestones = json["milestones"];
  milestones = nlohmann::ordered_json::object();
  for (const auto& [milestone, count] : s.milestones) milestones[milestoneName(milestone)] = count;
  auto& outOfSight = json["outOfSight"];
  outOfSight = nlohmann::ordered_json::array();
  for (const MilestoneEvent& event : s.outOfSight) {
    outOfSight.push_back({{"registration", event.registration},
                          {"clock", formatClock(event.clockSeconds)},
                          {"frame", event.frame},
                          {"cause", event.detail}});
  }
  json["shownTwice"] = s.shownTwice;
  json["rebuilds"] = s.rebuilds;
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
  file << json.dump(2) << "\n";
  file.close();
  if (!file) {
    if (error) *error = path.string() + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace velmor::sim
