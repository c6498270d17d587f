// The whole plug-in, in-process, in the emulated host: the input makes a small
// world (airports, types, plans, tile windows and taxi paths, sane or not)
// and then drives the frames: the clock running, jumping by hours either way,
// the user teleporting across tiles, the time rate changing, and the host
// refusing some objects. After every frame the host must have seen nothing it
// would not forgive (no call on a destroyed object, no non-finite position,
// orientation or speed, no trap entry); after unload every object created
// must have been destroyed, exactly once.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "emulated_host.h"
#include "fuzz_support.h"
#include "host_interface/host_function_table.h"
#include "scheduler/traffic_manager.h"
#include "writer/bgl_writer.h"

namespace {

using velmor::fuzz::FuzzInput;
namespace writer = velmor::writer;

constexpr int kMaxFrames = 400;
const char* const kCodes[] = {"KAAA", "KBBB", "KCC", "EDDX", "K1", "LFQQ"};
constexpr int kCodeCount = 6;

struct ScenarioWorld {
  writer::TrafficFileSource traffic;
  writer::TaxiPathFileSource taxiPaths;
  double baseLatitude = 0.0, baseLongitude = 0.0;  // degrees
};

std::uint16_t packedTime(FuzzInput& in, std::uint16_t flags) {
  // Mostly times of the plan's own period; sometimes any 16 bits.
  if (in.below(4) == 0) return in.take<std::uint16_t>();
  const std::uint16_t code = static_cast<std::uint16_t>((flags >> 8) & 7);
  return static_cast<std::uint16_t>(code << 13 | (in.take<std::uint16_t>() & 0x1FFF));
}

ScenarioWorld makeWorld(FuzzInput& in) {
  ScenarioWorld world;
  // Near the poles and the 180th meridian now and then.
  switch (in.below(4)) {
    case 0:
      world.baseLatitude = in.between(-89.99, 89.99), world.baseLongitude = in.between(-180.0, 180.0);
      break;
    case 1:
      world.baseLatitude = in.between(85.0, 90.0) * (in.flag() ? 1 : -1);
      world.baseLongitude = in.between(-180.0, 180.0);
      break;
    case 2:
      world.baseLatitude = in.between(-60.0, 60.0), world.baseLongitude = in.flag() ? 179.9 : -179.9;
      break;
    default:
      world.baseLatitude = 47.0, world.baseLongitude = 8.0;
  }
  const int airportCount = 1 + static_cast<int>(in.below(kCodeCount));
  for (int a = 0; a < airportCount; ++a) {
    world.traffic.airports.push_back({kCodes[a],
                                      writer::packLatitude(world.baseLatitude + in.between(-2.0, 2.0)),
                                      writer::packLongitude(world.baseLongitude + in.between(-2.5, 2.5)),
                                      static_cast<std::int32_t>(in.take<std::int16_t>())});
  }
  const int typeCount = static_cast<int>(in.below(4));
  for (int t = 0; t < typeCount; ++t) {
    world.traffic.aircraft.push_back({static_cast<std::uint16_t>(in.below(4) == 0 ? 65535 : t),
                                      static_cast<std::uint16_t>(in.take<std::uint16_t>() % 700),
                                      t == 2 ? std::string(140, 'T') : "Model " + std::to_string(t),
                                      std::nullopt});
  }
  const int planCount = static_cast<int>(in.below(24));
  for (int p = 0; p < planCount; ++p) {
    const std::uint16_t flags =
        static_cast<std::uint16_t>(in.below(8) == 0 ? in.take<std::uint16_t>() : (6 - in.below(7) % 7) << 8);
    writer::FlightPlanSource plan{static_cast<std::uint32_t>(1 + in.below(30)),
                                  in.below(5),
                                  "F" + std::to_string(p),
                                  flags,
                                  {},
                                  std::nullopt};
    const int legCount = static_cast<int>(in.below(6));
    for (int l = 0; l < legCount; ++l) {
      plan.legs.push_back(
          {packedTime(in, flags), packedTime(in, flags),
           in.below(8) == 0 ? "ZZZZ" : kCodes[in.below(static_cast<std::uint32_t>(airportCount))],
           static_cast<std::uint16_t>(in.below(1024)), static_cast<std::uint16_t>(in.below(4)), 0});
    }
    world.traffic.flightPlans.push_back(plan);
  }
  // Tiles around the base point, the columns round 180 degrees, and a few
  // anywhere.
  const double column = (world.baseLongitude + 180.0) / 0.9375, row = (90.0 - world.baseLatitude) / 0.703125;
  const int tileCount = static_cast<int>(in.below(10));
  for (int t = 0; t < tileCount; ++t) {
    writer::TileSource tile{
        static_cast<std::uint16_t>((static_cast<int>(column) + static_cast<int>(in.below(5)) - 2 + 384) %
                                   384),
        static_cast<std::uint16_t>(static_cast<int>(row) + static_cast<int>(in.below(5)) - 2),
        {},
        std::nullopt};
    if (in.below(6) == 0) tile.column = in.take<std::uint16_t>(), tile.row = in.take<std::uint16_t>();
    const int entryCount = static_cast<int>(in.below(12));
    for (int e = 0; e < entryCount; ++e) {
      const std::uint16_t flags = 0x0600;
      tile.entries.push_back({1 + in.below(32), packedTime(in, flags), packedTime(in, flags)});
    }
    world.traffic.tiles.push_back(tile);
  }
  // Taxi paths: arrival and departure letters and others, nodes of every
  // kind that means something and of odd lengths and headings.
  const char kLetters[] = {'A', 'a', 'D', 'd', 'X'};
  const std::uint16_t kKinds[] = {0, 1, 2, 22, 30, 7};
  const int pathCount = static_cast<int>(in.below(12));
  for (int p = 0; p < pathCount; ++p) {
    // Latitudes stay on the globe: what lies beyond a pole is the file
    // fuzzers' business.
    const double latitude = std::clamp(world.baseLatitude + in.between(-2.0, 2.0), -89.99, 89.99) * 3600.0;
    const double longitude = (world.baseLongitude + in.between(-2.5, 2.5)) * 3600.0;
    writer::TaxiPathSource path{kCodes[in.below(static_cast<std::uint32_t>(airportCount))],
                                kLetters[in.below(5)],
                                static_cast<std::uint16_t>(in.below(4)),
                                latitude,
                                longitude,
                                {},
                                std::nullopt};
    const int nodeCount = static_cast<int>(in.below(6));
    for (int n = 0; n < nodeCount; ++n) {
      const double length = in.below(6) == 0 ? in.between(-1000.0, 1e7) : in.between(0.0, 4000.0);
      path.nodes.push_back({kKinds[in.below(6)], 0, in.between(-20.0, 20.0), length,
                            std::clamp(latitude + in.between(-30.0, 30.0), -323990.0, 323990.0),
                            longitude + in.between(-30.0, 30.0)});
    }
    world.taxiPaths.paths.push_back(path);
  }
  return world;
}

void checkHost(const velmor::host::EmulatedHost& host) {
  if (!host.violations().empty()) {
    velmor::fuzz::fail("host violation at frame " + std::to_string(host.violations().front().frame) + ": " +
                       host.violations().front().what);
  }
  if (!host.trapsHit().empty()) velmor::fuzz::fail("trap entry " + std::to_string(host.trapsHit().front()));
}

void runScenario(FuzzInput& in) {
  const ScenarioWorld world = makeWorld(in);
  const std::vector<std::uint8_t> trafficBytes = writer::encodeTrafficFile(world.traffic);
  const std::vector<std::uint8_t> taxiBytes = writer::encodeTaxiPathFile(world.taxiPaths);
  const velmor::fuzz::MemoryFile traffic(trafficBytes.data(), trafficBytes.size());
  const velmor::fuzz::MemoryFile taxi(taxiBytes.data(), taxiBytes.size());

  velmor::host::EmulatedHost host;
  host.setGeodesy(in.flag() ? velmor::host::GeodesyBackend::GeographicLib
                            : velmor::host::GeodesyBackend::Spherical);
  // Refuse titles, or objects at random with a generator seeded by the input.
  const std::uint32_t refusal = in.below(4);
  std::uint64_t state = in.take<std::uint32_t>() | 1u;
  if (refusal == 1) {
    host.setModelCatalog({"Model 0", "Model 1"});
  } else if (refusal == 2) {
    host.setCreateRefusal([&state](const std::string&) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      return (state >> 60) < 5;
    });
  }
  constexpr std::int32_t kReference = 77;
  host.setReferenceNumber(kReference);
  velmor::installHostTable(host.functionTable(), kReference);
  host.setClock(in.between(0.0, 86399.0));
  host.setTimeRate(1.0 + in.below(64));
  host.setFrameRate(in.flag() ? 0.5 : 20.0);
  host.setUserPosition({world.baseLatitude, world.baseLongitude, 3000.0});
  {
    velmor::TrafficManager manager(traffic.get(), taxi.get());
    const int frames = static_cast<int>(in.below(kMaxFrames));
    for (int f = 0; f < frames; ++f) {
      switch (in.below(12)) {
        case 0:  // the clock jumps by up to a day either way
          host.setClock(host.clock() + in.between(-86400.0, 86400.0));
          break;
        case 1:  // the user is moved up to three tiles away, or anywhere
          host.setUserPosition(
              in.flag() ? velmor::host::Waypoint{world.baseLatitude + in.between(-2.2, 2.2),
                                                 world.baseLongitude + in.between(-2.9, 2.9), 3000.0}
                        : velmor::host::Waypoint{in.between(-90.0, 90.0), in.between(-180.0, 180.0), 3000.0});
          break;
        case 2:
          host.setTimeRate(in.below(600));
          break;
        default:
          break;
      }
      manager.runFrame();
      host.advanceFrame();
      checkHost(host);
      host.clearCalls();
    }
  }
  checkHost(host);
  for (const velmor::host::HostObject& object : host.objects()) {
    if (!object.destroyed) velmor::fuzz::fail("object " + std::to_string(object.id) + " never destroyed");
  }
  velmor::resetHostTable();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  runScenario(in);
  return 0;
}
