#include "scenario_runner.h"

#include <GeographicLib/Geodesic.hpp>
#include <cmath>
#include <map>
#include <set>

#include "plugin_session.h"
#include "position_jumps.h"

namespace velmor::sim {
namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kMetresPerNm = 1852.0;

// Seconds the clock goes forward from `from` to `to`, through midnight.
double forwardSeconds(double from, double to) {
  double d = std::fmod(to - from, kSecondsPerDay);
  if (d < 0.0) d += kSecondsPerDay;
  return d;
}

host::Waypoint offset(const host::Waypoint& from, double azimuthDegrees, double metres) {
  host::Waypoint to = from;
  GeographicLib::Geodesic::WGS84().Direct(from.latitudeDegrees, from.longitudeDegrees, azimuthDegrees, metres,
                                          to.latitudeDegrees, to.longitudeDegrees);
  return to;
}

// A left-hand circuit: along the runway, crosswind, downwind, base.
std::vector<host::Waypoint> circuitWaypoints(const WorldAirport& airport, const UserRoute& route) {
  const host::Waypoint centre{airport.latitudeDegrees, airport.longitudeDegrees,
                              airport.elevationFeet + route.heightFeet};
  const double heading = route.runwayHeadingDegrees;
  const double halfLength = route.lengthNm * kMetresPerNm / 2.0;
  const double width = route.widthNm * kMetresPerNm;
  const host::Waypoint upwind = offset(centre, heading, halfLength);
  const host::Waypoint crosswind = offset(upwind, heading - 90.0, width);
  const host::Waypoint downwind = offset(crosswind, heading + 180.0, 2.0 * halfLength);
  const host::Waypoint base = offset(downwind, heading + 90.0, width);
  return {base, upwind, crosswind, downwind};
}

double longitudeDegrees(double arcseconds) { return std::remainder(arcseconds / 3600.0, 360.0); }

std::uint8_t partBits(const host::HostObject& object, bool visible) {
  std::uint8_t bits = 0;
  for (int i = 0; i < kKnownPartCount; ++i) {
    const auto found = object.parts.find(kKnownParts[i]);
    if (found != object.parts.end() && found->second == visible) bits |= 1u << i;
  }
  return bits;
}

// Keeps the host's call list short: counted by kind, then dropped. The
// objects given a position are kept in `positioned` when asked for.
void countCalls(host::EmulatedHost& host, RunRecord& record, std::set<std::int64_t>* positioned = nullptr) {
  for (const host::HostCall& call : host.calls()) {
    ++record.callsByKind[call.name];
    if (call.name == "HostCreateObject" && call.object < 0) ++record.createRefused;
    if (positioned && call.name == "HostSetPosition") positioned->insert(call.object);
  }
  host.clearCalls();
}

}  // namespace

std::optional<UserPlan> planUserRoute(const Scenario& scenario, const WorldInfo& world, std::string* error) {
  const UserRoute& route = scenario.route;
  const WorldAirport* airport = nullptr;
  if (!route.airport.empty()) {
    airport = world.airport(route.airport);
    if (!airport) {
      if (error) {
        *error = scenario.file.string() + ": route.airport: \"" + route.airport +
                 "\" is not an airport of the world's traffic file";
      }
      return std::nullopt;
    }
  }
  UserPlan plan;
  switch (route.kind) {
    case RouteKind::Parked:
      if (airport) {
        const double altitude = route.position ? route.position->altitudeFeet : airport->elevationFeet;
        plan.waypoints.push_back({airport->latitudeDegrees, airport->longitudeDegrees, altitude});
      } else {
        plan.waypoints.push_back({route.position->latitudeDegrees, route.position->longitudeDegrees,
                                  route.position->altitudeFeet});
      }
      break;
    case RouteKind::Circuit:
      plan.waypoints = circuitWaypoints(*airport, route);
      plan.knots = route.knots;
      plan.loop = true;
      break;
    case RouteKind::Waypoints:
      for (const ScenarioPoint& point : route.waypoints) {
        plan.waypoints.push_back({point.latitudeDegrees, point.longitudeDegrees, point.altitudeFeet});
      }
      plan.knots = route.knots;
      plan.loop = route.loop;
      break;
  }
  return plan;
}

bool runScenario(const Scenario& scenario, const UserPlan& user, const RunOptions& options, RunRecord* record,
                 std::string* error) {
  RunRecord& out = *record;
  out = RunRecord{};
  host::EmulatedHost host;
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
  out.frameSeconds = host.frameSeconds();

  host::PluginSession session;
  std::string loadError;
  if (!session.load(options.plugin.string(), options.worldDir.string(), host, scenario.referenceNumber,
                    &loadError)) {
    if (error) *error = "cannot load the plug-in " + options.plugin.string() + ": " + loadError;
    return false;
  }
  countCalls(host, out);

  std::map<std::int64_t, std::size_t> lifeOf;          // object id -> index in out.objects
  std::map<std::int64_t, std::size_t> flightOf;        // object id -> index in out.flights
  std::map<std::size_t, std::int64_t> objectOfFlight;  // flight -> its latest object
  std::map<std::string, std::vector<std::size_t>> flightsByRegistration;
  std::set<std::int64_t> live;
  std::size_t objectsSeen = 0;

  const std::int64_t total = scenario.frameCount();
  out.framesPlanned = total;
  const std::int64_t progressStep = std::max<std::int64_t>(1, total / 200);
  double lastClock = host.clock();
  std::size_t nextJump = 0;

  for (std::int64_t frame = 0; frame < total; ++frame) {
    const double elapsedBefore = static_cast<double>(frame) * out.frameSeconds;
    double clock = host.clock();
    while (nextJump < scenario.clockJumps.size()) {
      const ClockJump& jump = scenario.clockJumps[nextJump];
      if (forwardSeconds(lastClock, jump.atSeconds) > forwardSeconds(lastClock, clock)) break;
      host.setClock(jump.toSeconds);
      out.jumps.push_back({frame, elapsedBefore, clock, jump.toSeconds});
      clock = lastClock = jump.toSeconds;
      ++nextJump;
    }
    lastClock = clock;

    FrameRecord frameRecord;
    frameRecord.frame = frame;
    frameRecord.pluginSeconds = session.frame();
    frameRecord.elapsedSeconds = static_cast<double>(frame + 1) * out.frameSeconds;
    frameRecord.clockSeconds = host.clock();

    std::set<std::int64_t> positioned;
    countCalls(host, out, &positioned);

    // Objects created this frame.
    const auto& objects = host.objects();
    for (; objectsSeen < objects.size(); ++objectsSeen) {
      const host::HostObject& object = objects[objectsSeen];
      ObjectLife life;
      life.id = object.id;
      life.title = object.title;
      life.createdFrame = frame;
      life.createdElapsed = frameRecord.elapsedSeconds;
      life.createdClock = frameRecord.clockSeconds;
      lifeOf[object.id] = out.objects.size();
      out.objects.push_back(life);
      live.insert(object.id);
      ++frameRecord.created;
    }
    // Objects destroyed this frame.
    for (auto it = live.begin(); it != live.end();) {
      const host::HostObject* object = host.object(*it);
      if (object && !object->destroyed) {
        ++it;
        continue;
      }
      ObjectLife& life = out.objects[lifeOf[*it]];
      life.destroyedFrame = frame;
      life.destroyedElapsed = frameRecord.elapsedSeconds;
      life.destroyedClock = frameRecord.clockSeconds;
      ++frameRecord.destroyed;
      it = live.erase(it);
    }

    // What the host shows of every live object.
    for (const std::int64_t id : live) {
      const host::HostObject& object = *host.object(id);
      const std::string registration = object.name.empty() ? "#" + std::to_string(id) : object.name;
      out.objects[lifeOf[id]].registration = registration;
      auto known = flightOf.find(id);
      if (known == flightOf.end()) {
        // The flight of this registration, unless another object of the same
        // name is already live (a registration used by two plans).
        std::size_t chosen = out.flights.size();
        bool nameTaken = false;  // another object of this name is live
        for (const std::size_t candidate : flightsByRegistration[registration]) {
          const FlightTrack& track = out.flights[candidate];
          const bool busy = !track.samples.empty() && track.samples.back().frame == frame;
          const auto owner = objectOfFlight.find(candidate);
          const bool ownerLive = owner != objectOfFlight.end() && live.count(owner->second) != 0;
          if (!busy && !ownerLive) {
            chosen = candidate;
            break;
          }
          nameTaken = true;
        }
        if (nameTaken) ++out.shownTwice[registration];
        if (chosen == out.flights.size()) {
          FlightTrack track;
          const std::size_t twins = flightsByRegistration[registration].size();
          track.registration = twins == 0 ? registration : registration + "~" + std::to_string(twins + 1);
          track.title = object.title;
          out.flights.push_back(track);
          flightsByRegistration[registration].push_back(chosen);
        }
        known = flightOf.emplace(id, chosen).first;
        objectOfFlight[chosen] = id;
      }
      TrackSample sample;
      sample.frame = frame;
      sample.elapsedSeconds = frameRecord.elapsedSeconds;
      sample.clockSeconds = frameRecord.clockSeconds;
      sample.object = id;
      sample.latitudeDegrees = object.position.latitude / 3600.0;
      sample.longitudeDegrees = longitudeDegrees(object.position.longitude);
      sample.altitudeFeet = object.position.altitude;
      sample.headingRadians = object.orientation.heading;
      sample.pitchRadians = object.orientation.pitch;
      sample.speedFeetPerSecond = object.speed;
      sample.shownParts = partBits(object, true);
      sample.hiddenParts = partBits(object, false);
      sample.positionSet = positioned.count(id) != 0;
      out.flights[known->second].samples.push_back(sample);
    }
    frameRecord.liveObjects = static_cast<int>(live.size());
    out.frames.push_back(frameRecord);

    const HostPosition userPosition = host.userPosition();
    out.user.push_back({frameRecord.elapsedSeconds, userPosition.latitude / 3600.0,
                        longitudeDegrees(userPosition.longitude), userPosition.altitude});

    if (options.progress && ((frame + 1) % progressStep == 0 || frame + 1 == total)) {
      options.progress(frame + 1, total, frameRecord.clockSeconds, frameRecord.liveObjects);
    }
    if (options.stopRequested && frame + 1 < total && options.stopRequested()) {
      out.interrupted = true;
      break;
    }
  }
  for (; nextJump < scenario.clockJumps.size(); ++nextJump) {
    out.pendingJumps.push_back(formatClock(scenario.clockJumps[nextJump].atSeconds) + " -> " +
                               formatClock(scenario.clockJumps[nextJump].toSeconds));
  }

  session.unload();
  countCalls(host, out);
  out.messages = host.messages();
  for (const host::HostViolation& violation : host.violations()) {
    out.violations.push_back("frame " + std::to_string(violation.frame) + ": " + violation.what);
  }
  out.trapsHit = host.trapsHit();
  return true;
}

void analyseRun(RunRecord& record, const WorldInfo& world) {
  // A flight absent for more than this long comes back without its past.
  const double gapSeconds = 1.5 * record.frameSeconds + 1e-9;
  for (FlightTrack& flight : record.flights) {
    auto& samples = flight.samples;
    std::size_t visitStart = 0;
    for (std::size_t i = 1; i <= samples.size(); ++i) {
      const bool visitEnds =
          i == samples.size() || samples[i].elapsedSeconds - samples[i - 1].elapsedSeconds > gapSeconds;
      if (!visitEnds) continue;
      std::vector<PhaseInput> inputs;
      for (std::size_t k = visitStart; k < i; ++k) {
        const bool newObject = k == visitStart || samples[k].object != samples[k - 1].object;
        inputs.push_back({samples[k].altitudeFeet, samples[k].headingRadians, samples[k].pitchRadians,
                          samples[k].speedFeetPerSecond, newObject});
      }
      const std::vector<ObservedPhase> phases = classifyTrack(inputs);
      for (std::size_t k = visitStart; k < i; ++k) samples[k].phase = phases[k - visitStart];
      for (const TrackMilestone& found : trackMilestones(inputs, phases)) {
        const std::size_t k = visitStart + found.sample;
        const TrackSample& sample = samples[k];
        const bool first = k == visitStart;
        MilestoneEvent event{flight.registration,
                             sample.object,
                             sample.frame,
                             sample.elapsedSeconds,
                             sample.clockSeconds,
                             found.milestone,
                             first ? sample.phase : samples[k - 1].phase,
                             sample.phase,
                             first,
                             sample.latitudeDegrees,
                             sample.longitudeDegrees,
                             sample.altitudeFeet,
                             {}};
        if (found.milestone == Milestone::OutOfSight) {
          const auto cause = explainOutOfSight(world, flight.registration, sample.clockSeconds);
          event.detail = cause ? cause.value().explanation : "no taxi path (leg not found)";
        }
        record.milestones.push_back(event);
      }
      visitStart = i;
    }
  }
  record.positionJumps = findPositionJumps(record);
}

}  // namespace velmor::sim
