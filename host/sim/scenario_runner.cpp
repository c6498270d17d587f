/*
 * Flies one scenario from start to end: the emulated host is set up from the scenario and the user
 * plan, the plug-in is loaded into it, and each turn of the loop then makes one frame. A turn
 * first applies the clock jumps that are due, then calls the plug-in, then tallies the host's call
 * list and hands the frame to the observer. The caller's record gathers the results on the way.
 * The call list is emptied after loading, after each frame and after unloading, so no call is
 * counted twice.
 */
#include "scenario_runner.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "host_clock.h"
#include "plugin_session.h"
#include "run_observer.h"

namespace velmor::sim {
namespace {

// Seconds the clock goes forward from `from` to `to`, through midnight.
double forwardSeconds(double from, double to) {
  // fmod keeps the sign of its first argument, so a target past midnight comes out negative and
  // needs a day added: from 86390 to 10 gives -86380, then 20. Equal times give 0, not a whole
  // day.
  double d = std::fmod(to - from, host::kSecondsPerDay);
  if (d < 0.0) d += host::kSecondsPerDay;
  return d;
}

// The scenario's clock jumps, each made once the clock has reached its time.
class ClockJumps {
 public:
  // Holds a reference to the jump list, not a copy, so the list must outlive this object.
  ClockJumps(const std::vector<ClockJump>& jumps, double clock) : jumps_(jumps), lastClock_(clock) {}

  // Before frame `frame`: every jump whose time the clock has reached since
  // the last frame, in order.
  void makeDue(host::EmulatedHost& host, std::int64_t frame, double elapsedBefore, RunRecord& out) {
    double clock = host.clock();
    while (next_ < jumps_.size()) {
      const ClockJump& jump = jumps_[next_];
      // Both distances are measured from the last clock seen, so midnight needs no special case:
      // when the clock went from 86390 to 10, a jump at 5 lies 15 s ahead against 20 s passed and
      // is due. The first jump not yet due ends the search, so no later one overtakes it.
      if (forwardSeconds(lastClock_, jump.atSeconds) > forwardSeconds(lastClock_, clock)) break;
      host.setClock(jump.toSeconds);
      out.jumps.push_back({frame, elapsedBefore, clock, jump.toSeconds});
      // The window shrinks to nothing at the new time, so a further jump follows in this call only
      // if it is set for exactly that time.
      clock = lastClock_ = jump.toSeconds;
      ++next_;
    }
    lastClock_ = clock;
  }

  // The jumps the run ended before reaching.
  void listPending(RunRecord& out) const {
    for (std::size_t i = next_; i < jumps_.size(); ++i) {
      out.pendingJumps.push_back(formatClock(jumps_[i].atSeconds) + " -> " +
                                 formatClock(jumps_[i].toSeconds));
    }
  }

 private:
  const std::vector<ClockJump>& jumps_;
  double lastClock_;
  std::size_t next_ = 0;
};

void configureHost(host::EmulatedHost& host, const Scenario& scenario, const UserPlan& user) {
  host.setGeodesy(scenario.geodesy);
  host.setClock(scenario.startSeconds);
  host.setTimeRate(scenario.timeRate);
  host.setFrameRate(scenario.frameRate);
  if (user.waypoints.size() == 1) {
    host.setUserPosition(user.waypoints.front());
  } else {
    host.setUserRoute(user.waypoints, user.knots, user.loop);
  }
  if (scenario.models) {
    host.setModelCatalog(std::set<std::string>(scenario.models->begin(), scenario.models->end()));
  }
}

// Keeps the host's call list short: counted by kind, then dropped. The
// objects given a position are kept in `positioned` when asked for.
void countCalls(host::EmulatedHost& host, RunRecord& record, std::set<std::int64_t>* positioned = nullptr) {
  for (const host::HostCall& call : host.calls()) {
    ++record.callsByKind[call.name];
    // A refused creation shows as a negative object id; it still counts among the calls of its
    // kind.
    if (call.name == "HostCreateObject" && call.object < 0) ++record.createRefused;
    if (positioned && call.name == "HostSetPosition") positioned->insert(call.object);
  }
  host.clearCalls();
}

// Unloads the plug-in and keeps what the host has to say of the whole run.
void finishRun(host::EmulatedHost& host, host::PluginSession& session, RunRecord& out) {
  // Unloading comes first so that calls and violations arising from it are still picked up below.
  session.unload();
  countCalls(host, out);
  out.messages = host.messages();
  for (const host::HostViolation& violation : host.violations()) {
    out.violations.push_back("frame " + std::to_string(violation.frame) + ": " + violation.what);
  }
  out.trapsHit = host.trapsHit();
}

}  // namespace

bool runScenario(const Scenario& scenario, const UserPlan& user, const RunOptions& options, RunRecord* record,
                 std::string* error) {
  RunRecord& out = *record;
  out = RunRecord{};
  host::EmulatedHost host;
  configureHost(host, scenario, user);
  out.frameSeconds = host.frameSeconds();

  host::PluginSession session;
  std::string loadError;
  if (!session.load(options.plugin.string(), options.worldDir.string(), host, scenario.referenceNumber,
                    &loadError)) {
    if (error) *error = "cannot load the plug-in " + options.plugin.string() + ": " + loadError;
    return false;
  }
  countCalls(host, out);

  RunObserver observer;
  ClockJumps jumps(scenario.clockJumps, host.clock());
  const std::int64_t total = scenario.frameCount();
  out.framesPlanned = total;
  // Aims at about 200 progress calls: 5000 frames report every 25th. Short runs would divide to 0,
  // so the step is at least 1.
  const std::int64_t progressStep = std::max<std::int64_t>(1, total / 200);

  for (std::int64_t frame = 0; frame < total; ++frame) {
    jumps.makeDue(host, frame, static_cast<double>(frame) * out.frameSeconds, out);

    FrameRecord frameRecord;
    frameRecord.frame = frame;
    frameRecord.pluginSeconds = session.frame();
    // Counts the frame just made: with 0.5 s frames, frame 0 ends at 0.5, while the jumps before
    // it were stamped 0.
    frameRecord.elapsedSeconds = static_cast<double>(frame + 1) * out.frameSeconds;
    frameRecord.clockSeconds = host.clock();
    std::set<std::int64_t> positioned;
    countCalls(host, out, &positioned);
    observer.observe(host, frame, frameRecord, positioned, out);
    frameRecord.liveObjects = observer.liveCount();
    out.frames.push_back(frameRecord);

    if (options.progress && ((frame + 1) % progressStep == 0 || frame + 1 == total)) {
      options.progress(frame + 1, total, frameRecord.clockSeconds, frameRecord.liveObjects);
    }
    // Not asked after the last frame, since a run that has flown all its frames is not an
    // interrupted one.
    if (options.stopRequested && frame + 1 < total && options.stopRequested()) {
      out.interrupted = true;
      break;
    }
  }
  jumps.listPending(out);
  finishRun(host, session, out);
  return true;
}

}  // namespace velmor::sim
