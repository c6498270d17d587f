// Writes the seed corpora of the fuzz targets that our own writer can make:
// small valid traffic and taxi path files, their empty forms, and scenario
// inputs from a seeded generator. (The compiled default world and the world
// sources are added by the build.)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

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
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 8; ++i) {
    std::vector<std::uint8_t> bytes(256u << (i % 4));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    ok &= write(root / "scenario" / ("random" + std::to_string(i)), bytes);
  }
  return ok ? 0 : 1;
}
