// write-small-world DIR: a small busy world for comparing the two builds of
// the plug-in, written with our own file writer into DIR/database/. Three
// airports a few tens of miles apart near the equator, an airliner and a
// light aircraft type, three plans in a 1-hour period (every whole second is
// exact there) whose legs end in arrivals and start with departures at the
// user's airport KAAA, and arrival and departure taxi paths at each airport.
// The user parks at KAAA (0.5 N, 10 E), in tile column 202, row 127.
//
// Taxi path end points use a flat earth of 101.27 ft per arcsecond of
// latitude: close enough for paths a few thousand feet long.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "writer/bgl_writer.h"

namespace {

using namespace velmor::writer;

constexpr std::uint8_t kHourPeriodCode = 0;
constexpr double kFeetPerArcsecond = 101.27;
constexpr double kPi = 3.141592653589793;

struct Airport {
  const char* icao;
  double latitudeDegrees;
  double longitudeDegrees;
  std::int32_t elevationMetres;
};

constexpr Airport kAirports[] = {{"KAAA", 0.5, 10.0, 100}, {"KBBB", 0.5, 10.5, 30}, {"KCCC", 0.9, 10.2, 10}};

struct Segment {
  std::uint16_t kind;  // 22 roll-out, 30 take-off roll, 0 taxi
  double headingDegrees;
  double lengthFeet;
};

// Arcseconds, longitude as a full circle plus east, as the plug-in writes it.
struct Point {
  double latitude;
  double longitude;
};

Point offset(const Point& from, double eastFeet, double northFeet) {
  const double cosLatitude = std::cos(from.latitude / 3600.0 * kPi / 180.0);
  return {from.latitude + northFeet / kFeetPerArcsecond,
          from.longitude + eastFeet / (kFeetPerArcsecond * cosLatitude)};
}

Point centre(const Airport& airport) {
  return {airport.latitudeDegrees * 3600.0, 1296000.0 + airport.longitudeDegrees * 3600.0};
}

TaxiPathSource path(const Airport& airport, char letter, Point origin, const std::vector<Segment>& segments) {
  TaxiPathSource source{};
  source.icao = airport.icao;
  source.letter = letter;
  source.number = 1;
  source.originLatitude = origin.latitude;
  source.originLongitude = origin.longitude;
  Point at = origin;
  for (const Segment& segment : segments) {
    const double heading = segment.headingDegrees * kPi / 180.0;
    at = offset(at, segment.lengthFeet * std::sin(heading), segment.lengthFeet * std::cos(heading));
    TaxiNodeSource node{};
    node.kind = segment.kind;
    node.heading = heading;
    node.length = segment.lengthFeet;
    node.endLatitude = at.latitude;
    node.endLongitude = at.longitude;
    source.nodes.push_back(node);
  }
  return source;
}

// An east-west runway through the airport, landings and take-offs to the
// east; the stand 500 ft north and 300 ft east of the centre.
std::vector<TaxiPathSource> taxiPaths(const Airport& airport) {
  const Point middle = centre(airport);
  const Point threshold = offset(middle, -3000.0, 0.0);
  const Point stand = offset(middle, 300.0, 500.0);
  return {path(airport, 'A', threshold, {{22, 90.0, 3000.0}, {0, 0.0, 500.0}, {0, 90.0, 300.0}}),
          path(airport, 'D', stand,
               {{0, 270.0, 300.0}, {0, 180.0, 500.0}, {0, 270.0, 3000.0}, {30, 90.0, 5000.0}})};
}

LegSource leg(std::uint32_t departure, std::uint32_t arrival, const char* destination,
              std::uint16_t hundreds) {
  LegSource source{};
  source.packedDeparture = packTime(departure, kHourPeriodCode);
  source.packedArrival = packTime(arrival, kHourPeriodCode);
  source.destinationIcao = destination;
  source.altitudeHundreds = hundreds;
  source.number = 1;
  return source;
}

FlightPlanSource plan(std::uint32_t id, std::uint32_t typeId, const char* registration,
                      std::vector<LegSource> legs) {
  FlightPlanSource source{};
  source.flightPlanId = id;
  source.aircraftTypeId = typeId;
  source.registration = registration;
  source.flags = static_cast<std::uint16_t>((kHourPeriodCode << 8) | 100);
  source.legs = std::move(legs);
  return source;
}

TrafficFileSource traffic() {
  TrafficFileSource world;
  for (const Airport& a : kAirports) {
    world.airports.push_back(
        {a.icao, packLatitude(a.latitudeDegrees), packLongitude(a.longitudeDegrees), a.elevationMetres});
  }
  world.aircraft = {{0, 250, "Velmor Test Airliner", {}}, {1, 120, "Velmor Test Light", {}}};
  world.flightPlans = {
      plan(1, 0, "VT-AAA", {leg(0, 1500, "KBBB", 60), leg(1800, 3300, "KAAA", 60)}),
      plan(2, 1, "VT-BBB", {leg(600, 2100, "KCCC", 45), leg(2400, 3500, "KAAA", 45)}),
      plan(3, 0, "VT-CCC", {leg(300, 1700, "KBBB", 80), leg(2000, 3400, "KCCC", 80)}),
  };
  // Each window starts inside a leg, where the plug-in finds the current one;
  // plan 2's wraps past the end of the hour.
  TileSource userTile{};
  userTile.column = 202;
  userTile.row = 127;
  const std::uint32_t windows[][3] = {{1, 100, 3500}, {2, 700, 500}, {3, 400, 3300}};
  for (const auto& w : windows) {
    userTile.entries.push_back({w[0], packTime(w[1], kHourPeriodCode), packTime(w[2], kHourPeriodCode)});
  }
  world.tiles = {userTile};
  return world;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write-small-world DIR (writes DIR/database/traffic.bgl and taxipark.bgl)\n");
    return 2;
  }
  const std::string dir = argv[1];
  TaxiPathFileSource taxi;
  for (const Airport& airport : kAirports) {
    for (TaxiPathSource& p : taxiPaths(airport)) taxi.paths.push_back(std::move(p));
  }
  std::string error;
  if (!writeFile(dir + "/database/traffic.bgl", encodeTrafficFile(traffic()), &error) ||
      !writeFile(dir + "/database/taxipark.bgl", encodeTaxiPathFile(taxi), &error)) {
    std::fprintf(stderr, "write-small-world: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
