// A compiled world flown by the real plug-in in the emulated host: at any
// time of the day, every flight the source puts in the user's tile is shown,
// and nothing is shown that no window of the 3 x 3 tiles holds; a flight
// across the end of its period lands at its time after the wrap.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "data/traffic_file.h"
#include "emulated_host.h"
#include "flight_model/flight_constants.h"
#include "flight_model/tile_key.h"
#include "plugin_session.h"
#include "support/temp_directory.h"
#include "world/airport_board.h"
#include "world/flight_track.h"
#include "world/schedule_time.h"
#include "world/tile_index.h"
#include "world/world_files.h"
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

// Whether the 3 x 3 region around `user` holds `key`: one column either
// side round the earth (column 383 lies beside column 0), one row either side.
bool regionHolds(TileKey user, TileKey key) {
  const int columns = ((key.column - user.column) % kTileColumns + kTileColumns) % kTileColumns;
  return (columns <= 1 || columns == kTileColumns - 1) && std::abs(key.row - user.row) <= 1;
}

// Flies the compiled `source` with the user parked at the position, sampling
// the day: a flight the source puts in one of `mustShow` tiles is shown;
// nothing is shown that no window of the user's region holds, and nothing
// twice. Returns the number of flights met in those tiles.
int expectShownAsTheSourceSays(const WorldSource& source, double latitude, double longitude,
                               bool wholeRegionMustShow) {
  CompiledWorld compiled;
  std::vector<Diagnostic> diagnostics;
  EXPECT_TRUE(test::compile(source, &compiled, &diagnostics)) << test::describe(diagnostics);
  test::TempDirectory directory;
  std::string error;
  EXPECT_TRUE(writeCompiledWorld(compiled, directory.path().string(), &error)) << error;

  std::map<std::uint32_t, PlanTrack> tracks;
  for (const ResolvedPlan& plan : compiled.resolved.plans) {
    std::string problem;
    EXPECT_TRUE(tracks[plan.id].build(compiled.resolved, plan, &problem)) << problem;
  }
  // What velmor-bgl at says of the same files.
  LoadedFiles files;
  std::vector<Diagnostic> loadFindings;
  EXPECT_TRUE(files.load(trafficFileOf(directory.path().string()), taxiPathFileOf(directory.path().string()),
                         &loadFindings))
      << test::describe(loadFindings);
  const CheckInput checkInput = files.checkInput();

  host::EmulatedHost host;
  host.setFrameRate(30.0);
  host.setClock(0.0);
  host.setUserPosition(host::Waypoint{latitude, longitude, 400.0});
  const TileKey user = tileOfHostPosition(host.userPosition());
  host::PluginSession session;
  if (!session.load(VELMOR_PLUGIN_PATH, directory.path().string(), host, kReferenceNumber, &error)) {
    ADD_FAILURE() << error;
    return 0;
  }

  int seen = 0;
  for (std::int64_t clock = 600; clock < 86400; clock += kSampleSeconds) {
    host.setClock(static_cast<double>(clock));
    for (int frame = 0; frame < 3; ++frame) session.frame();
    std::multiset<std::string> shown;
    for (const host::HostObject* object : host.liveObjects()) shown.insert(object->name);
    std::set<std::string> listedByAt;
    for (const ShownFlight& f :
         flightsShownAt(checkInput, {}, latitude, longitude, static_cast<std::uint32_t>(clock)))
      listedByAt.insert(f.registration);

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
        if (!regionHolds(user, w.key)) continue;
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
      const bool mustShow =
          wholeRegionMustShow ? regionHolds(user, at) : at.column == user.column && at.row == user.row;
      if (nearSeam) continue;
      EXPECT_EQ(listedByAt.count(plan.registration) == 1, heldAround)
          << plan.registration << " listed by at at " << clock;
      if (mustShow) {
        ++seen;
        EXPECT_GE(shown.count(plan.registration), 1u) << plan.registration << " at " << clock;
      }
      if (!heldAround) {
        EXPECT_EQ(shown.count(plan.registration), 0u) << plan.registration << " at " << clock;
      }
      EXPECT_LE(shown.count(plan.registration), 1u) << plan.registration << " shown twice at " << clock;
    }
  }
  EXPECT_TRUE(host.violations().empty());
  return seen;
}

TEST(WorldEndToEnd, TheHostShowsEveryFlightOfTheUsersTileWhenTheSourceSays) {
  EXPECT_GT(expectShownAsTheSourceSays(hubWorld(), 50.0333, 8.5706, false), 20)
      << "the samples should meet flights in the user's tile";
}

// Two airports a kilometre and a half apart on either side of 180 degrees,
// one in column 383 and one in column 0, with traffic between them and to
// airports two columns east and west: whichever side the user is parked on,
// the flights of the other side are there, in the pattern too.
WorldSource dateLineWorld() {
  WorldSource s;
  s.airports = {test::airport("NZEA", -16.5, 179.995), test::airport("NZWE", -16.5, -179.99),
                test::airport("NZFW", -16.6, 179.1), test::airport("NZFE", -16.4, -179.2)};
  for (const AirportDef& a : s.airports) {
    for (TaxiPathDef& p : test::runwayPaths(a, 90.0, 2000.0)) s.taxiPaths.push_back(p);
  }
  s.aircraft = {test::aircraft(1, 180, "Light Twin"), test::aircraft(2, 110, "Light")};
  s.flightPlans = {
      test::loopPlan(s, 1, "ZK-AAA", 1, 180, 4, "NZEA", {"NZFE"}, "00:10", 25),
      test::loopPlan(s, 2, "ZK-AAB", 1, 180, 4, "NZWE", {"NZFW"}, "01:05", 20),
      test::loopPlan(s, 3, "ZK-AAC", 2, 110, 2, "NZEA", {"NZWE"}, "00:15", 25),
      test::loopPlan(s, 4, "ZK-AAD", 2, 110, 2, "NZWE", {"NZEA"}, "00:50", 30),
  };
  return s;
}

TEST(WorldEndToEnd, TheRegionGoesRoundTheEarthAt180Degrees) {
  struct Case {
    const char* side;
    double longitude;
  };
  for (const Case c : {Case{"east of 180 W", -179.99}, Case{"west of 180 E", 179.995}}) {
    SCOPED_TRACE(c.side);
    EXPECT_GT(expectShownAsTheSourceSays(dateLineWorld(), -16.5, c.longitude, true), 20)
        << "the samples should meet flights on both sides";
  }
}

// A plan whose leg from AAAA to BBBB crosses the end of the period, on a
// triangle (the next leg goes on to CCCC) or out and back: compiled with no
// error, checked with none, and flown by the plug-in, the flight lands at
// BBBB at its arrival time after the wrap, whether its next leg returns or
// not, whether it was placed before the wrap or after it, and also when it
// arrives on the period's end itself.
struct AcrossTheEndCase {
  const char* name;
  std::uint32_t periodHours;
  const char* departure;  // of the leg across the end, from AAAA
  double arrival;         // seconds in the period, after the wrap; the flight needs 1680 s
  double clockFrom;       // seconds of the day the run starts at
  bool nextLegReturns = false;
};

WorldSource acrossTheEndWorld(const AcrossTheEndCase& c) {
  WorldSource s;
  s.airports = {test::airport("AAAA", 50.0, 8.5), test::airport("BBBB", 51.3, 6.8),
                test::airport("CCCC", 48.7, 9.2)};
  for (const AirportDef& a : s.airports) {
    for (TaxiPathDef& p : test::runwayPaths(a, 250.0, 3000.0)) s.taxiPaths.push_back(p);
  }
  s.aircraft = {test::aircraft(1, 450, "Liner")};
  const bool weekly = c.periodHours == 168;
  FlightPlanDef plan;
  plan.id = 1;
  plan.registration = "D-AEND";
  plan.aircraftId = 1;
  plan.periodHours = c.periodHours;
  if (c.nextLegReturns) {
    plan.legs = {test::timedLeg(s, "BBBB", "AAAA", weekly ? "Mon 01:30" : "01:30", c.periodHours, 450)};
  } else {
    plan.legs = {test::timedLeg(s, "BBBB", "CCCC", weekly ? "Mon 01:30" : "01:30", c.periodHours, 450),
                 test::timedLeg(s, "CCCC", "AAAA", weekly ? "Mon 04:00" : "04:00", c.periodHours, 450)};
  }
  plan.legs.push_back(test::timedLeg(s, "AAAA", "BBBB", c.departure, c.periodHours, 450));
  plan.legs.back().arrivalSeconds = c.arrival;
  s.flightPlans = {plan};
  return s;
}

TEST(WorldEndToEnd, AFlightAcrossThePeriodsEndLandsAtItsTimeAfterTheWrap) {
  const AcrossTheEndCase cases[] = {
      // The clock has no day of the week: a weekly plan is seen on Monday.
      {"weekly, Sunday night to Monday", 168, "Sun 23:30", 1200.0, 0.0},
      {"weekly, arriving on the period's end", 168, "Sun 23:25", 0.0, 0.0},
      {"daily, placed before the wrap", 24, "23:20", 600.0, 85200.0},
      {"daily, arriving on the period's end, placed before it", 24, "23:25", 0.0, 85200.0},
      {"weekly, out and back", 168, "Sun 23:30", 1200.0, 0.0, true},
      {"daily, out and back, placed before the wrap", 24, "23:20", 600.0, 85200.0, true},
  };
  for (const AcrossTheEndCase& c : cases) {
    SCOPED_TRACE(c.name);
    const WorldSource source = acrossTheEndWorld(c);
    CompiledWorld compiled;
    std::vector<Diagnostic> diagnostics;
    ASSERT_TRUE(test::compile(source, &compiled, &diagnostics)) << test::describe(diagnostics);
    test::TempDirectory directory;
    const std::vector<Diagnostic> findings = test::compileAndCheck(source, directory.path().string());
    EXPECT_EQ(test::countErrors(findings), 0) << test::describe(findings);

    // The arrival as the file holds it, on the clock after the wrap.
    const double arrival =
        decodePackedTime(compiled.traffic.flightPlans[0].legs.back().packedArrival) % (c.periodHours * 3600u);
    ASSERT_LT(arrival, 3600.0) << "the leg should arrive after the wrap";
    const TaxiPathDef& landing = source.taxiPaths[2];  // BBBB's arrival path
    ASSERT_EQ(landing.airport, "BBBB");
    ASSERT_EQ(landing.letter, 'A');

    host::EmulatedHost host;
    host.setTimeRate(1.0);
    host.setFrameRate(2.0);
    host.setClock(c.clockFrom);
    host.setUserPosition(host::Waypoint{51.3, 6.8, 400.0});
    host::PluginSession session;
    std::string error;
    ASSERT_TRUE(session.load(VELMOR_PLUGIN_PATH, directory.path().string(), host, kReferenceNumber, &error))
        << error;
    // Across midnight when the run starts before it, to 60 s past the touchdown.
    const double touchdown = arrival + kTouchdownSeconds;
    const double runSeconds = std::fmod(touchdown + 60.0 - c.clockFrom + 86400.0, 86400.0);
    for (double run = 0.0; run < runSeconds; run += host.frameSeconds()) session.frame();

    // The touchdown: the plug-in puts the aircraft on the arrival path's
    // origin at ground level, 450 s after the arrival time.
    const double groundFeet = 100 * 3.280839895 - 16.5;
    // A flight that only flew through would never be put on the ground.
    const host::HostCall* landed = nullptr;
    for (const host::HostCall& call : host.calls()) {
      if (call.object < 0 || host.object(call.object)->name != "D-AEND") continue;
      if (call.name == "HostSetPosition" && std::abs(call.values[2] - (groundFeet + 10.0)) < 1.0) {
        landed = &call;
        break;
      }
    }
    ASSERT_NE(landed, nullptr) << "no touchdown at BBBB";
    EXPECT_NEAR(landed->clock, touchdown, 1.0);
    EXPECT_NEAR(landed->values[0], landing.origin.latitudeDegrees * 3600.0, 0.1);
    EXPECT_NEAR(std::remainder(landed->values[1] - landing.origin.longitudeDegrees * 3600.0, 1296000.0), 0.0,
                0.1);
    for (const host::HostViolation& violation : host.violations()) ADD_FAILURE() << violation.what;
  }
}

}  // namespace
}  // namespace velmor::world
