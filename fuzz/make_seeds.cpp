// Writes the seed corpora of the fuzz targets that our own writer can make:
// small valid traffic and taxi path files of one record kind each, their
// empty forms, small world sources, scenario inputs from a seeded generator,
// and the hostile files (impossible values, sizes that lie, many entries of
// one long plan) as small as they can be. The tests replay all of them; the
// fuzzers start from them. (The compiled default world is added by the
// build.)
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "writer/bgl_writer.h"

namespace writer = velmor::writer;

namespace {

bool write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::string error;
  if (!writer::writeFile(path.string(), bytes, &error)) {
    std::fprintf(stderr, "make_seeds: %s\n", error.c_str());
    return false;
  }
  return true;
}

bool write(const std::filesystem::path& path, const std::string& text) {
  return write(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

writer::TrafficFileSource smallTraffic() {
  writer::TrafficFileSource source;
  source.airports = {{"KSEA", writer::packLatitude(47.45), writer::packLongitude(-122.31), 131},
                     {"KPDX", writer::packLatitude(45.59), writer::packLongitude(-122.6), 9}};
  source.aircraft = {{0, 450, "Corvin C-321 Narrowbody", std::nullopt}, {1, 120, "Pica P-4", std::nullopt}};
  writer::FlightPlanSource plan{1, 0, "N123AB", 0x0600, {}, std::nullopt};
  plan.legs = {{writer::packTime(25200, 6), writer::packTime(29700, 6), "KPDX", 250, 1, 0},
               {writer::packTime(32400, 6), writer::packTime(36900, 6), "KSEA", 250, 1, 0}};
  writer::FlightPlanSource weekly{2, 1, "N9WEEKLY", 0x0700, {}, std::nullopt};
  weekly.legs = {{writer::packTime(36000, 7), writer::packTime(43200, 7), "KPDX", 65, 0, 0},
                 {writer::packTime(50000, 7), writer::packTime(57000, 7), "KSEA", 65, 0, 0}};
  source.flightPlans = {plan, weekly};
  source.tiles = {{61, 60, {{1, writer::packTime(25000, 6), writer::packTime(40000, 6)}}, std::nullopt},
                  {61,
                   62,
                   {{1, writer::packTime(27000, 6), writer::packTime(34000, 6)}, {2, 0x1000, 0x1800}},
                   std::nullopt}};
  return source;
}

writer::TaxiPathFileSource smallTaxiPaths() {
  writer::TaxiPathFileSource source;
  const double lat = 47.45 * 3600, lon = -122.31 * 3600;
  source.paths = {{"KSEA",
                   'A',
                   1,
                   lat,
                   lon,
                   {{0, 0, 3.1, 3000.0, lat - 30, lon}, {2, 0, 1.5, 600.0, lat - 30, lon + 8}},
                   std::nullopt},
                  {"KSEA",
                   'D',
                   1,
                   lat,
                   lon + 8,
                   {{0, 0, 0.0, 900.0, lat + 8, lon + 8},
                    {22, 0, 3.1, 200.0, lat, lon},
                    {30, 0, 3.1, 5000.0, lat - 50, lon}},
                   std::nullopt},
                  {"KPDX", 'a', 0, lat, lon, {}, std::nullopt}};
  return source;
}

writer::TaxiPathSource onePath(double latitude, double longitude, std::vector<writer::TaxiNodeSource> nodes) {
  return {"KSEA", 'A', 1, latitude, longitude, std::move(nodes), std::nullopt};
}

// Small files of one record kind each, so that mutations start from every
// section without carrying the rest.
bool writeSmallFiles(const std::filesystem::path& root) {
  const writer::TrafficFileSource small = smallTraffic();
  writer::TrafficFileSource airports;
  airports.airports = {small.airports.front()};
  writer::TrafficFileSource aircraft;
  aircraft.aircraft = {small.aircraft.front()};
  writer::TrafficFileSource plan;
  plan.flightPlans = {small.flightPlans.front()};
  writer::TrafficFileSource tile;
  tile.tiles = {small.tiles.front()};
  bool ok = write(root / "traffic_file" / "airport.bgl", writer::encodeTrafficFile(airports));
  ok &= write(root / "traffic_file" / "aircraft.bgl", writer::encodeTrafficFile(aircraft));
  ok &= write(root / "traffic_file" / "plan.bgl", writer::encodeTrafficFile(plan));
  ok &= write(root / "traffic_file" / "tile.bgl", writer::encodeTrafficFile(tile));
  const double lat = 47.45 * 3600, lon = -122.31 * 3600;
  writer::TaxiPathFileSource node;
  node.paths = {onePath(lat, lon, {{1, 0, 3.1, 3000.0, lat - 30, lon}})};
  ok &= write(root / "taxi_path_file" / "node.bgl", writer::encodeTaxiPathFile(node));
  // The smallest world sources: one airport; one round trip with a taxi path.
  ok &= write(root / "world_source" / "airport.json",
              std::string(R"({"airports": [{"icao": "KSEA", "latitude": 47.45, "longitude": -122.31,)"
                          R"( "elevation": 131}], "aircraft": [], "flightPlans": [], "taxiPaths": []})"));
  ok &= write(
      root / "world_source" / "round_trip.json",
      std::string(
          R"({"airports": [{"icao": "KSEA", "latitude": 47.45, "longitude": -122.31, "elevation": 131},)"
          R"( {"icao": "KPDX", "latitude": 45.59, "longitude": -122.6, "elevation": 9}],)"
          R"( "aircraft": [{"id": 1, "title": "Pica P-4", "cruiseKnots": 120}],)"
          R"( "flightPlans": [{"id": 1, "registration": "N123AB", "aircraft": 1, "periodHours": 24,)"
          R"( "legs": [{"departure": "07:00", "arrival": "08:15", "destination": "KPDX",)"
          R"( "altitude": 5000, "taxiPath": 1}, {"departure": "09:00", "arrival": "10:15",)"
          R"( "destination": "KSEA", "altitude": 5000, "taxiPath": 1}]}],)"
          R"( "taxiPaths": [{"airport": "KPDX", "letter": "A", "number": 1,)"
          R"( "origin": [45.59, -122.6], "segments": [{"to": [45.58, -122.6], "kind": 0}]}]})"));
  return ok;
}

// The hostile files: every value the readers take as it comes, at a limit
// no real file reaches, and sizes and counts that announce 4 GiB in a file
// of a few hundred bytes.
bool writeHostileFiles(const std::filesystem::path& root) {
  const writer::TrafficFileSource small = smallTraffic();
  bool ok = true;
  for (const auto& [name, latitude] : {std::pair{"north", INT32_MAX}, std::pair{"south", INT32_MIN}}) {
    writer::TrafficFileSource beyond = small;
    beyond.airports.front().packedLatitude = latitude;
    ok &= write(root / "traffic_file" / (std::string("hostile_airport_latitude_2_31_") + name + ".bgl"),
                writer::encodeTrafficFile(beyond));
  }
  writer::TrafficFileSource tile = small;
  tile.tiles.front().sizeOverride = 0xFFFFFFFFu;
  ok &= write(root / "traffic_file" / "hostile_tile_announcing_4_gib.bgl", writer::encodeTrafficFile(tile));
  writer::TrafficFileSource plan = small;
  plan.flightPlans.front().sizeOverride = 0xFFFFFFFFu;
  ok &= write(root / "traffic_file" / "hostile_plan_announcing_4_gib.bgl", writer::encodeTrafficFile(plan));
  writer::TrafficFileSource counts = small;
  counts.airportCountOverride = counts.aircraftCountOverride = counts.flightPlanCountOverride =
      counts.tileCountOverride = 0xFFFFFFFFu;
  ok &= write(root / "traffic_file" / "hostile_counts_of_4_gi.bgl", writer::encodeTrafficFile(counts));
  // Texts of any bytes: a Latin-1 letter and control characters in a
  // title and a registration.
  writer::TrafficFileSource texts = small;
  texts.aircraft.front().title =
      "Cessna D\xFC"
      "bendorf \x1B[2J\x07";
  texts.flightPlans.front().registration = "S\xE9\r\n\x1B<&\x7F";
  ok &=
      write(root / "traffic_file" / "hostile_latin1_and_control_texts.bgl", writer::encodeTrafficFile(texts));
  // Many entries of one long plan: each entry asks for the plan, whose legs
  // are walked once (a hundredth of the entries and a tenth of the legs
  // that buried a rebuild).
  writer::TrafficFileSource entries = small;
  writer::FlightPlanSource& longPlan = entries.flightPlans.front();
  longPlan.legs.clear();
  for (int i = 0; i < 1000; ++i) {
    longPlan.legs.push_back({writer::packTime(static_cast<std::uint32_t>(80 * i), 6),
                             writer::packTime(static_cast<std::uint32_t>(80 * i + 60), 6),
                             i % 2 ? "KSEA" : "KPDX", 50, 1, 0});
  }
  entries.tiles.front().entries.assign(1000, {1, writer::packTime(0, 6), writer::packTime(86000, 6)});
  ok &= write(root / "traffic_file" / "hostile_entries_of_one_long_plan.bgl",
              writer::encodeTrafficFile(entries));
  // One plan of legs sharing a few times: the legs' index it needs holds a
  // segment per time, not per leg (a ten-thousandth of the legs that cost a
  // plug-in 1 GB).
  writer::TrafficFileSource overlapping = small;
  writer::FlightPlanSource& crowded = overlapping.flightPlans.front();
  crowded.legs.clear();
  for (int i = 0; i < 280; ++i) {
    crowded.legs.push_back({writer::packTime(static_cast<std::uint32_t>(600 * (i % 7)), 6),
                            writer::packTime(static_cast<std::uint32_t>(600 * (i % 7) + 5000), 6),
                            i % 2 ? "KSEA" : "KPDX", 50, 1, 0});
  }
  ok &= write(root / "traffic_file" / "hostile_one_plan_of_overlapping_legs.bgl",
              writer::encodeTrafficFile(overlapping));
  // Airports on either side of 180 degrees, their tiles in columns 383 and 0.
  writer::TrafficFileSource dateLine = small;
  dateLine.airports = {{"KSEA", writer::packLatitude(-16.5), writer::packLongitude(179.995), 10},
                       {"KPDX", writer::packLatitude(-16.5), writer::packLongitude(-179.99), 10}};
  dateLine.tiles = {{383, 151, {{1, writer::packTime(25000, 6), writer::packTime(30000, 6)}}, std::nullopt},
                    {0, 151, {{1, writer::packTime(30000, 6), writer::packTime(40000, 6)}}, std::nullopt}};
  ok &= write(root / "traffic_file" / "date_line.bgl", writer::encodeTrafficFile(dateLine));

  const double lat = 47.45 * 3600, lon = -122.31 * 3600;
  const writer::TaxiNodeSource node{1, 0, 3.1, 3000.0, lat - 30, lon};
  auto taxiFile = [&](const std::string& name, writer::TaxiPathSource path) {
    writer::TaxiPathFileSource file;
    file.paths = {std::move(path)};
    return write(root / "taxi_path_file" / ("hostile_" + name + ".bgl"), writer::encodeTaxiPathFile(file));
  };
  ok &= taxiFile("origin_1e9_arcseconds", onePath(1e9, 1e9, {node}));
  writer::TaxiNodeSource heading = node;
  heading.heading = 1e308;
  ok &= taxiFile("node_heading_1e308", onePath(lat, lon, {heading}));
  writer::TaxiNodeSource length = node;
  length.length = -1.7e308;
  ok &= taxiFile("node_length_minus_1_7e308", onePath(lat, lon, {length}));
  writer::TaxiPathSource announcing = onePath(lat, lon, {node});
  announcing.sizeOverride = 0xFFFFFFFFu;
  ok &= taxiFile("path_announcing_4_gib", announcing);
  // Zero-length nodes at one point: a placement that walked every node each
  // frame never ended (a thousandth of the nodes that did it).
  writer::TaxiNodeSource still = node;
  still.length = 0.0;
  still.endLatitude = lat;
  still.endLongitude = lon;
  ok &= taxiFile("zero_length_nodes", onePath(lat, lon, std::vector<writer::TaxiNodeSource>(250, still)));
  // Paths of many other airports before the one's own: found by airport, not
  // by a walk of them all.
  writer::TaxiPathFileSource others;
  for (int i = 0; i < 56; ++i) {
    writer::TaxiPathSource path = onePath(lat, lon, {node});
    path.icao = "X" + std::to_string(100 + i);
    path.letter = i % 2 ? 'D' : 'A';
    others.paths.push_back(path);
  }
  others.paths.push_back(onePath(lat, lon, {node}));
  ok &= write(root / "taxi_path_file" / "hostile_paths_of_other_airports.bgl",
              writer::encodeTaxiPathFile(others));
  // A path of its airport's longitude with the wrong sign, far from it.
  writer::TaxiNodeSource east = node;
  east.endLongitude = -lon;
  ok &= taxiFile("path_far_from_its_airport", onePath(lat, -lon, {east}));
  writer::TaxiPathFileSource count;
  count.paths = {onePath(lat, lon, {node})};
  count.countOverride = 0xFFFFFFFFu;
  ok &= write(root / "taxi_path_file" / "hostile_count_of_4_gi.bgl", writer::encodeTaxiPathFile(count));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  bool ok = write(root / "traffic_file" / "small.bgl", writer::encodeTrafficFile(smallTraffic()));
  ok &= write(root / "traffic_file" / "empty_sections.bgl", writer::encodeTrafficFile({}));
  ok &= write(root / "taxi_path_file" / "small.bgl", writer::encodeTaxiPathFile(smallTaxiPaths()));
  ok &= write(root / "taxi_path_file" / "empty_section.bgl", writer::encodeTaxiPathFile({}));
  ok &= writeSmallFiles(root);
  ok &= writeHostileFiles(root);
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 8; ++i) {
    std::vector<std::uint8_t> bytes(256u << (i % 4));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    ok &= write(root / "scenario" / ("random" + std::to_string(i)), bytes);
  }
  return ok ? 0 : 1;
}
