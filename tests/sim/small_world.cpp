/*
 * Builds the traffic and taxi path sources of a two-airport world in memory and hands them to
 * writeWorld, which puts them on disk. Times go through at(), which packs them for the same
 * 24-hour period that the flight plans carry in their flags, so the two must stay in step.
 * taxiPath() turns headings and lengths into node positions. The arrival path ends on the stand
 * where the departure path starts, so moving one of these points means moving the other.
 */
#include "small_world.h"

#include <array>
#include <cmath>
#include <vector>

#include "data/angles.h"
#include "support/world_files.h"

namespace velmor::test {
namespace {

constexpr double kFeetPerDegreeLatitude = 364567.2;
constexpr std::uint8_t kDaily = 6;  // period code of 24 hours

std::uint16_t at(int hours, int minutes) {
  // 07:02 is 7 * 3600 + 2 * 60 = 25320 seconds after midnight before packing.
  return writer::packTime(static_cast<std::uint32_t>(hours * 3600 + minutes * 60), kDaily);
}

// A taxi path from `originDegrees`, one straight node per (kind, heading
// degrees, length feet); end points by flat offsets, good enough at this size.
writer::TaxiPathSource taxiPath(char letter, std::uint16_t number, double latitude, double longitude,
                                const std::vector<std::array<double, 3>>& nodes) {
  writer::TaxiPathSource path;
  path.icao = kHubIcao;
  path.letter = letter;
  path.number = number;
  path.originLatitude = latitude * 3600.0;
  path.originLongitude = longitude * 3600.0;
  for (const auto& [kind, headingDegrees, feet] : nodes) {
    const double heading = headingDegrees * kPi / 180.0;
    // A node is the end of its segment, so the position carries on from node to node. Latitude
    // moves first, and the longitude step uses the cosine at the new latitude.
    latitude += feet * std::cos(heading) / kFeetPerDegreeLatitude;
    longitude += feet * std::sin(heading) / (kFeetPerDegreeLatitude * std::cos(latitude * kPi / 180.0));
    path.nodes.push_back(
        {static_cast<std::uint16_t>(kind), 0, heading, feet, latitude * 3600.0, longitude * 3600.0});
  }
  return path;
}

}  // namespace

void writeSmallWorld(const std::filesystem::path& dir, const SmallWorldTexts& texts) {
  writer::TrafficFileSource traffic;
  const double westLongitude = kHubLongitude - 0.5 / std::cos(kHubLatitude * kPi / 180.0);
  traffic.airports = {
      {kHubIcao, writer::packLatitude(kHubLatitude), writer::packLongitude(kHubLongitude), 400},
      {"VWST", writer::packLatitude(kHubLatitude), writer::packLongitude(westLongitude), 300}};
  traffic.aircraft = {{0, 250, texts.title, std::nullopt}};
  const std::uint16_t dailyFlags = kDaily << 8;
  // West to the hub: 15 minutes at the gate, 7 minutes en route, then the
  // 07:02 pattern; back west at 07:15.
  traffic.flightPlans.push_back(
      {1,
       0,
       texts.firstRegistration,
       dailyFlags,
       {{at(6, 40), at(7, 2), kHubIcao, 60, 1, 0}, {at(7, 15), at(7, 45), "VWST", 60, 1, 0}},
       std::nullopt});
  traffic.flightPlans.push_back(
      {2,
       0,
       "SIM002",
       dailyFlags,
       {{at(6, 44), at(7, 6), kHubIcao, 70, 9, 0}, {at(7, 25), at(7, 55), "VWST", 70, 9, 0}},
       std::nullopt});
  // The hub gives (8.5 + 180) / 0.9375 = 201.07, so column 201, and (90 - 47.5) / 0.703125 =
  // 60.44, so row 60, counted from the north.
  const auto column = static_cast<std::uint16_t>(std::floor((kHubLongitude + 180.0) / 0.9375));
  const auto row = static_cast<std::uint16_t>(std::floor((90.0 - kHubLatitude) / 0.703125));
  traffic.tiles.push_back(
      {column, row, {{1, at(6, 41), at(7, 39)}, {2, at(6, 45), at(7, 39)}}, std::nullopt});

  // Runway 27: touchdown east of the hub, roll-out west, then to the stand.
  const double touchdownLongitude =
      kHubLongitude + 3000.0 / (kFeetPerDegreeLatitude * std::cos(kHubLatitude * kPi / 180.0));
  const double standLatitude = kHubLatitude + 1200.0 / kFeetPerDegreeLatitude;
  std::vector<writer::TaxiPathSource> paths;
  // Path A ends 600 + 600 = 1200 feet north of the hub, which is standLatitude, the origin of path
  // D.
  paths.push_back(
      taxiPath('A', 1, kHubLatitude, touchdownLongitude, {{0, 270, 3000}, {0, 0, 600}, {0, 0, 600}}));
  paths.push_back(taxiPath('D', 1, standLatitude, kHubLongitude,
                           {{0, 180, 600}, {22, 180, 600}, {0, 90, 300}, {30, 270, 4500}}));
  writeWorld(dir, traffic, paths);
}

}  // namespace velmor::test
