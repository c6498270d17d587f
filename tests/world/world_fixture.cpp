/*
 * Builds small airport, aircraft, leg, taxi path and plan definitions for the world tests, and
 * runs a source through the compiler, writer, loader and checker. Airports must be in the source
 * before a leg or plan is timed, because flying times come from their coordinates. A plan is built
 * leg by leg, each arrival giving the next departure. Failed expectations are recorded as
 * non-fatal GoogleTest failures, so the helpers still return a value to the test.
 */
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/angles.h"
#include "flight_model/great_circle.h"
#include "world/schedule_time.h"

namespace velmor::test {
namespace {

// The result refers into `source`, which must outlive it and hold at least one airport. An unknown
// code fails the test, and the first airport stands in so that the caller can carry on.
const world::AirportDef& find(const world::WorldSource& source, const std::string& icao) {
  for (const world::AirportDef& a : source.airports) {
    if (a.icao == icao) return a;
  }
  ADD_FAILURE() << "no airport " << icao << " in the fixture";
  return source.airports.front();
}

// Offsets a point by metres along a bearing and to the right of it, on a flat approximation that
// suits airport distances. At bearing 90, 50 m right gives north -50 and east 0, so due south.
world::TaxiPointDef local(const world::TaxiPointDef& origin, double bearingDegrees, double along,
                          double right) {
  const double b = bearingDegrees * kPi / 180.0;
  const double north = along * std::cos(b) - right * std::sin(b);
  const double east = along * std::sin(b) + right * std::cos(b);
  // A degree of longitude shrinks with the cosine of the latitude, so the east offset is divided
  // by it.
  return {origin.latitudeDegrees + north / 111320.0,
          origin.longitudeDegrees + east / (111320.0 * std::cos(origin.latitudeDegrees * kPi / 180.0))};
}

}  // namespace

world::AirportDef airport(const std::string& icao, double latitude, double longitude, int elevation) {
  world::AirportDef def;
  def.icao = icao;
  def.latitudeDegrees = latitude;
  def.longitudeDegrees = longitude;
  def.elevationMetres = elevation;
  return def;
}

world::AircraftDef aircraft(std::uint16_t id, std::uint16_t knots, const std::string& title) {
  return {id, title, knots, std::nullopt, std::nullopt};
}

world::LegDef timedLeg(const world::WorldSource& source, const std::string& from,
                       const std::string& destination, const std::string& departure,
                       std::uint32_t periodHours, std::uint16_t knots, std::uint16_t number) {
  const world::AirportDef& a = find(source, from);
  const world::AirportDef& b = find(source, destination);
  const double r = kPi / 180.0;
  // The airports hold degrees, while the distance function is given radians.
  const double nm = computeDistanceAndCourse({a.latitudeDegrees * r, a.longitudeDegrees * r},
                                             {b.latitudeDegrees * r, b.longitudeDegrees * r})
                        .distance;
  world::LegDef leg;
  std::string error;
  EXPECT_TRUE(world::parseScheduleTime(departure, periodHours, &leg.departureSeconds, &error)) << error;
  const double period = periodHours * 3600.0;
  // The margin grows with the period: about 23 s for 24 hours and 150 s for 168.
  const double margin = 2.0 * period / 8192.0 + 2.0;
  // Wrapped into the period, so an arrival may be smaller than its departure. Leaving at 23:30
  // (84600 s) on a 24-hour plan with 3600 s of cruise gives 89123 s, stored as 2723.
  leg.arrivalSeconds =
      std::fmod(leg.departureSeconds + 900.0 + std::ceil(nm * 3600.0 / knots) + margin, period);
  // Dropping the fraction costs under a second, which the margin of at least 2 s covers.
  leg.arrivalSeconds = std::floor(leg.arrivalSeconds);
  leg.destination = destination;
  leg.altitudeHundreds = 100;
  leg.taxiPathNumber = number;
  return leg;
}

std::vector<world::TaxiPathDef> runwayPaths(const world::AirportDef& airport, double bearingDegrees,
                                            double lengthMetres, std::uint16_t number,
                                            double standAlongShare) {
  const world::TaxiPointDef centre{airport.latitudeDegrees, airport.longitudeDegrees};
  // The airport's position is the runway's middle, so the threshold lies half a length back
  // against the bearing.
  const world::TaxiPointDef threshold = local(centre, bearingDegrees, -lengthMetres / 2.0, 0.0);
  auto at = [&](double along, double right) { return local(threshold, bearingDegrees, along, right); };
  // Touchdown is 300 m past the threshold. On a 3000 m runway the arrival rolls to 1800 m, turns
  // off to the right and ends at a stand 300 m from the centre line.
  world::TaxiPathDef arrival{airport.icao, 'A', number, at(300.0, 0.0), {}, std::nullopt};
  arrival.segments = {{at(0.6 * lengthMetres, 0.0), 0, 0, {}, {}},
                      {at(0.6 * lengthMetres + 80.0, 100.0), 0, 0, {}, {}},
                      {at(standAlongShare * lengthMetres, 300.0), 0, 0, {}, {}}};
  // Starts at the very point where the arrival ends, so both paths share one stand.
  world::TaxiPathDef departure{airport.icao, 'D',         number, at(standAlongShare * lengthMetres, 300.0),
                               {},           std::nullopt};
  // Back to the threshold first, then along the centre line to half the runway's length.
  departure.segments = {{at(100.0, 150.0), 0, 0, {}, {}},
                        {at(0.0, 0.0), 22, 0, {}, {}},
                        {at(0.5 * lengthMetres, 0.0), 30, 0, {}, {}}};
  return {arrival, departure};
}

world::FlightPlanDef loopPlan(const world::WorldSource& source, std::uint32_t id,
                              const std::string& registration, std::uint16_t aircraftId, std::uint16_t knots,
                              std::uint32_t periodHours, const std::string& home,
                              const std::vector<std::string>& stops, const std::string& firstDeparture,
                              int turnMinutes) {
  world::FlightPlanDef plan;
  plan.id = id;
  plan.registration = registration;
  plan.aircraftId = aircraftId;
  plan.periodHours = periodHours;
  std::string from = home;
  std::string departure = firstDeparture;
  std::vector<std::string> route = stops;
  // Home closes the loop, so there is one leg more than there are stops.
  route.push_back(home);
  for (const std::string& to : route) {
    world::LegDef leg = timedLeg(source, from, to, departure, periodHours, knots);
    plan.legs.push_back(leg);
    // Rounded up to a whole minute, so the turn is not cut short, then wrapped into the period. An
    // arrival at 2723 s with a 45-minute turn gives 5423 s, hence 5460, or 01:31.
    const double next =
        std::fmod(std::ceil((leg.arrivalSeconds + turnMinutes * 60.0) / 60.0) * 60.0, periodHours * 3600.0);
    departure = world::formatScheduleTime(next, periodHours);
    from = to;
  }
  return plan;
}

bool compile(const world::WorldSource& source, world::CompiledWorld* compiled,
             std::vector<world::Diagnostic>* diagnostics) {
  return world::compileWorld(source, compiled, diagnostics);
}

std::vector<world::Diagnostic> compileAndCheck(const world::WorldSource& source,
                                               const std::string& directory) {
  world::CompiledWorld compiled;
  std::vector<world::Diagnostic> diagnostics;
  const bool compiledOk = compile(source, &compiled, &diagnostics);
  EXPECT_TRUE(compiledOk) << describe(diagnostics);
  // The compiler's own diagnostics are returned here, as there is nothing to write. After a
  // successful compile they are dropped and the result holds just what loading and checking found.
  if (!compiledOk) return diagnostics;
  std::string error;
  EXPECT_TRUE(world::writeCompiledWorld(compiled, directory, &error)) << error;
  world::LoadedFiles files;
  std::vector<world::Diagnostic> findings;
  // Load messages and checker findings end up in the same list, load messages first.
  EXPECT_TRUE(files.load(world::trafficFileOf(directory), world::taxiPathFileOf(directory), &findings));
  for (const world::Diagnostic& d : world::checkWorld(files.checkInput())) findings.push_back(d);
  return findings;
}

std::string describe(const std::vector<world::Diagnostic>& diagnostics) {
  std::string text;
  for (const world::Diagnostic& d : diagnostics) text += world::formatDiagnostic(d) + "\n";
  return text;
}

// Counts errors alone, so a result of 0 can still come with diagnostics of other severities.
int countErrors(const std::vector<world::Diagnostic>& diagnostics) {
  int errors = 0;
  for (const world::Diagnostic& d : diagnostics) errors += d.severity == world::Severity::Error ? 1 : 0;
  return errors;
}

}  // namespace velmor::test
