#pragma once
// A small world for velmor-sim runs, written with the file writer: a hub
// with one arrival and one departure taxi path, a second airport 30 nm west,
// and two daily flights that arrive at the hub shortly after 07:00. The first
// ("SIM001", leg number 1) lands, taxis in, taxis out at 07:15 and climbs
// away; the second ("SIM002", leg number 9) finds no taxi path and is parked
// out of sight.
#include <filesystem>
#include <string>

namespace velmor::test {

constexpr double kHubLatitude = 47.5;  // degrees
constexpr double kHubLongitude = 8.5;  // degrees
constexpr const char* kHubIcao = "VHUB";

// The texts of the world, replaceable to try what the outputs make of
// them.
struct SmallWorldTexts {
  std::string title = "Sim Test Jet";
  std::string firstRegistration = "SIM001";
};

void writeSmallWorld(const std::filesystem::path& dir, const SmallWorldTexts& texts = {});

// The scenario of the small world the run tests share, for a world written
// into "world" beside it: parked at the hub from 07:01 to 07:33, one second
// of clock per frame (both arrivals, SIM001's stand time, departure and leg
// advance, and two periodic rebuilds).
constexpr const char* kParkedAtHubScenario = R"({
  "name": "small world at the hub",
  "world": "world",
  "start": "07:01",
  "duration": "00:32",
  "timeRate": 10,
  "frameRate": 10,
  "route": {"type": "parked", "airport": "VHUB"}
})";

}  // namespace velmor::test
