// A compiled world flown by the real plug-in in the emulated host: at any
// time of the day, every flight the source puts in the user's tile is shown,
// and nothing is shown that no window of the 3 x 3 tiles holds.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "data/traffic_file.h"
#include "emulated_host.h"
#include "flight_model/tile_key.h"
#include "plugin_session.h"
#include "support/temp_directory.h"
#include "world/flight_track.h"
#include "world/tile_index.h"
#include "world_fixture.h"

namespace velmor::world {
namespace {

constexpr std::int32_t kReferenceNumber = 4242;
constexpr std::int64_t kSampleSeconds = 1111;  // more than the 900 s between rebuilds
constexpr std::int64_t kSeamSeconds = 15;      // a packed step and the window's one-second start offset

WorldSource hubWorld() {
  WorldSource s;
  // EDDF and EDFE share tile (201, 56); EDDS lies two rows south, EDFZ in the
  // next column.
  s.airports = {test::airport("EDDF", 50.0333, 8.5706), test::airport("EDFE", 49.9608, 8.6436),
                test::airport("EDFZ", 49.9686, 8.1472), test::airport("EDDS", 48.6899, 9.2220)};
  for (const AirportDef& a : s.airports) {
    for (TaxiPathDef& p : test::runwayPaths(a, 250.0, 2500.0)) s.taxiPaths.push_back(p);
  }
  s.aircraft = {test::aircraft(1, 450, "Liner"), test::aircraft(2, 110, "Light")};
  s.flightPlans = {
      test::loopPlan(s, 1, "D-AAAA", 1, 450, 24, "EDDF", {"EDDS", "EDDF", "EDDS"}, "06:10", 45),
      test::loopPlan(s, 2, "D-AAAB", 1, 450, 12, "EDDS", {"EDDF"}, "02:25", 50),
      test::loopPlan(s, 3, "D-EAAC", 2, 110, 4, "EDFE", {"EDFZ"}, "00:20", 30),
      test::loopPlan(s, 4, "D-EAAD", 2, 110, 2, "EDFZ", {"EDFE"}, "00:05", 20),
  };
  return s;
}

TEST(WorldEndToEnd, TheHostShowsEveryFlightOfTheUsersTileWhenTheSourceSays) {
  const WorldSource source = hubWorld();
  CompiledWorld compiled;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(test::compile(source, &compiled, &diagnostics)) << test::describe(diagnostics);
  test::TempDirectory directory;
  std::string error;
  ASSERT_TRUE(writeCompiledWorld(compiled, directory.path().string(), &error)) << error;

  std::map<std::uint32_t, PlanTrack> tracks;
  for (const ResolvedPlan& plan : compiled.resolved.plans) {
    std::string problem;
    ASSERT_TRUE(tracks[plan.id].build(compiled.resolved, plan, &problem)) << problem;
  }

  host::EmulatedHost host;
  host.setFrameRate(30.0);
  host.setClock(0.0);
  host.setUserPosition(host::Waypoint{50.0333, 8.5706, 400.0});
  const TileKey user = tileOfHostPosition(host.userPosition());
  host::PluginSession session;
  ASSERT_TRUE(session.load(VELMOR_PLUGIN_PATH, directory.path().string(), host, kReferenceNumber, &error))
      << error;

  int seen = 0;
  for (std::int64_t clock = 600; clock < 86400; clock += kSampleSeconds) {
    host.setClock(static_cast<double>(clock));
    for (int frame = 0; frame < 3; ++frame) session.frame();
    std::multiset<std::string> shown;
    for (const host::HostObject* object : host.liveObjects()) shown.insert(object->name);

    for (const ResolvedPlan& plan : compiled.resolved.plans) {
      const PlanTrack& track = tracks.at(plan.id);
      const std::int64_t period = track.period();
      const std::uint32_t t = static_cast<std::uint32_t>(clock % period);
      // Windows of this plan in the 3 x 3 tiles that hold the clock, and
      // whether the clock is next to a boundary of one of them.
      bool heldAround = false;
      bool nearSeam = false;
      for (const TileWindow& w : compiled.windows) {
        if (w.flightPlanId != plan.id) continue;
        if (std::abs(w.key.column - user.column) > 1 || std::abs(w.key.row - user.row) > 1) continue;
        const std::uint32_t s = decodePackedTime(w.packedStart);
        const std::uint32_t e = decodePackedTime(w.packedEnd);
        heldAround = heldAround || windowHolds(s, e, t);
        for (std::int64_t edge : {std::int64_t{s}, std::int64_t{e}}) {
          const std::int64_t d = std::llabs(edge - static_cast<std::int64_t>(t));
          nearSeam = nearSeam || std::min(d, period - d) <= kSeamSeconds;
        }
      }
      const TileKey at =
          track.tileAt(track.cycleStart() + ((clock - track.cycleStart()) % period + period) % period);
      const bool inUserTile = at.column == user.column && at.row == user.row;
      if (nearSeam) continue;
      if (inUserTile) {
        ++seen;
        EXPECT_GE(shown.count(plan.registration), 1u) << plan.registration << " at " << clock;
      }
      if (!heldAround) {
        EXPECT_EQ(shown.count(plan.registration), 0u) << plan.registration << " at " << clock;
      }
      EXPECT_LE(shown.count(plan.registration), 1u) << plan.registration << " shown twice at " << clock;
    }
  }
  EXPECT_GT(seen, 20) << "the samples should meet flights in the user's tile";
  EXPECT_TRUE(host.violations().empty());
}

}  // namespace
}  // namespace velmor::world
