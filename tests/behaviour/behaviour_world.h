#pragma once
// The small world the per-frame update and the end-to-end tests fly in: two
// airports half a degree apart near the equator, one aircraft type, and the
// taxi paths of the arrival airport, with times in a 1-hour period (period
// code 0), where every whole second is exactly representable.
#include <cmath>
#include <string>
#include <vector>

#include "emulated_host.h"
#include "scheduler/scheduler_world.h"
#include "writer/bgl_writer.h"

namespace velmor::test {

constexpr std::uint8_t kHourCode = 0;
constexpr std::uint32_t kHourSeconds = 3600;

// The arrival airport KAAA at 0.5 N, 10 E, elevation 100 m; the other, KBBB,
// at 0.5 N, 10.5 E. The user parks at KAAA, in tile column 202, row 127.
constexpr double kAirportLatitude = 0.5;
constexpr double kAirportLongitude = 10.0;
constexpr std::int32_t kAirportElevationMetres = 100;
// The elevation the plug-in works with: metres in feet, less 16.5 ft.
constexpr float kAirportBaseFeet = static_cast<float>(100 * 3.280839895 - 16.5);
constexpr std::uint16_t kUserColumn = 202;
constexpr std::uint16_t kUserRow = 127;

struct TaxiNode {
  std::uint16_t kind;
  double headingDegrees;
  double lengthFeet;
};

// The taxi paths' origins (touchdown point, taxi-out start) near KAAA, in
// host units, longitude as a full circle plus east.
inline HostPosition taxiOrigin(char letter) {
  const double east = letter == 'D' || letter == 'd' ? 10.004 : 10.0;
  return HostPosition{0.5 * 3600.0, 1296000.0 + east * 3600.0, 0.0};
}

// A path record whose node end points lie `length` feet along each heading,
// placed by the host's own offsets.
inline writer::TaxiPathSource taxiPath(const std::string& icao, char letter, std::uint16_t number,
                                       const std::vector<TaxiNode>& nodes, const host::EmulatedHost& host) {
  writer::TaxiPathSource path{};
  path.icao = icao;
  path.letter = letter;
  path.number = number;
  HostPosition at = taxiOrigin(letter);
  path.originLatitude = at.latitude;
  path.originLongitude = at.longitude;
  for (const TaxiNode& node : nodes) {
    const double heading = node.headingDegrees * 3.141592653589793 / 180.0;
    at = host.offsetPosition(
        at, HostVector{node.lengthFeet * std::sin(heading), 0.0, node.lengthFeet * std::cos(heading)});
    writer::TaxiNodeSource source{};
    source.kind = node.kind;
    source.heading = heading;
    source.length = node.lengthFeet;
    source.endLatitude = at.latitude;
    source.endLongitude = at.longitude;
    path.nodes.push_back(source);
  }
  return path;
}

// One 250-knot aircraft type, the two airports, and plan 1 with `legs` in the
// user's tile from `entryStart` to `entryEnd` (seconds of the hour).
inline writer::TrafficFileSource behaviourWorld(std::vector<writer::LegSource> legs, std::uint32_t entryStart,
                                                std::uint32_t entryEnd) {
  writer::TrafficFileSource world;
  world.airports = {airport("KAAA", kAirportLatitude, kAirportLongitude, kAirportElevationMetres),
                    airport("KBBB", kAirportLatitude, kAirportLongitude + 0.5, 30),
                    airport("KCCC", kAirportLatitude + 0.4, kAirportLongitude + 0.2, 10)};
  world.aircraft = {aircraft(0, 250, "Test Airliner")};
  world.flightPlans = {plan(1, 0, "VT-TST", std::move(legs), kHourCode)};
  world.tiles = {tile(kUserColumn, kUserRow, {entry(1, entryStart, entryEnd, kHourCode)})};
  return world;
}

inline writer::LegSource hourLeg(std::uint32_t departure, std::uint32_t arrival,
                                 const std::string& destination, std::uint16_t number) {
  return leg(departure, arrival, destination, 50, number, kHourCode);
}

}  // namespace velmor::test
