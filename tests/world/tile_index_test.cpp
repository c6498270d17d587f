// The tile index the compiler builds keeps the plug-in's window rules on
// worlds that stress them: plans that wrap the period's end, weekly plans,
// legs that stay in one tile, tiles at the grid's edges, short periods. The
// checker reads the written files back and must find no error.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "data/traffic_file.h"
#include "scheduler/traffic_manager.h"
#include "support/temp_directory.h"
#include "world/schedule_time.h"
#include "world/world_files.h"
#include "world/world_generator.h"
#include "world/world_json.h"
#include "world_fixture.h"

namespace velmor::world {
namespace {

struct IndexCase {
  const char* name;
  std::function<WorldSource()> build;
  // Further expectations on the compiled windows.
  std::function<void(const CompiledWorld&)> expect;
};

WorldSource withPaths(std::vector<AirportDef> airports) {
  WorldSource source;
  source.airports = std::move(airports);
  for (const AirportDef& a : source.airports) {
    for (TaxiPathDef& p : test::runwayPaths(a, 250.0, 2500.0)) source.taxiPaths.push_back(p);
  }
  source.aircraft = {test::aircraft(1, 450, "Liner"), test::aircraft(2, 110, "Light")};
  return source;
}

// The first second at which the plug-in, reading windows as placement does
// (start + 1 <= t < end, a wrapped window holding its end), would find one
// plan in windows of two tiles that one user's 3 x 3 region holds; -1 when
// there is none.
std::int64_t firstSecondShownTwice(const CompiledWorld& compiled) {
  std::map<std::uint32_t, std::vector<const TileWindow*>> byPlan;
  for (const TileWindow& w : compiled.windows) byPlan[w.flightPlanId].push_back(&w);
  for (const auto& [planId, windows] : byPlan) {
    const std::uint32_t period = RepeatPeriodHours[windows.front()->packedStart >> 13] * 3600u;
    for (std::uint32_t t = 0; t <= period; ++t) {
      std::vector<TileKey> holding;
      for (const TileWindow* w : windows) {
        if (insideWindow(t, decodePackedTime(w->packedStart) + 1, decodePackedTime(w->packedEnd)))
          holding.push_back(w->key);
      }
      for (std::size_t a = 0; a < holding.size(); ++a) {
        for (std::size_t b = a + 1; b < holding.size(); ++b) {
          const bool sameTile = holding[a].column == holding[b].column && holding[a].row == holding[b].row;
          if (!sameTile && std::abs(holding[a].column - holding[b].column) <= 2 &&
              std::abs(holding[a].row - holding[b].row) <= 2)
            return t;
        }
      }
    }
  }
  return -1;
}

// The windows of a tile the aircraft never leaves, which must end each on
// the value the next one starts on: the plug-in then hands the flight on in
// the frame the first ends, with no second in neither.
std::size_t windowsSeamedIn(const CompiledWorld& compiled, std::uint16_t column, std::uint16_t row) {
  std::set<std::uint16_t> starts, ends;
  for (const TileWindow& w : compiled.windows) {
    if (w.key.column != column || w.key.row != row) continue;
    starts.insert(w.packedStart);
    ends.insert(w.packedEnd);
  }
  EXPECT_EQ(starts, ends) << "a seam with seconds in neither window";
  return starts.size();
}

std::set<std::uint16_t> columnsOf(const CompiledWorld& compiled) {
  std::set<std::uint16_t> columns;
  for (const TileWindow& w : compiled.windows) columns.insert(w.key.column);
  return columns;
}

const IndexCase kCases[] = {
    {"plan_wraps_the_period_end",
     [] {
       WorldSource s = withPaths({test::airport("AAAA", 50.0, 8.5), test::airport("BBBB", 51.3, 6.8)});
       // Out at 23:40, back after midnight; the return is en route across 00:00.
       s.flightPlans = {test::loopPlan(s, 1, "D-AWRP", 1, 450, 24, "AAAA", {"BBBB"}, "22:50", 10)};
       return s;
     },
     [](const CompiledWorld& c) {
       bool wraps = false;
       for (const TileWindow& w : c.windows)
         wraps = wraps || decodePackedTime(w.packedEnd) <= decodePackedTime(w.packedStart);
       EXPECT_TRUE(wraps) << "some window should wrap the period's end";
     }},
    {"weekly_plan",
     [] {
       WorldSource s = withPaths({test::airport("AAAA", 50.0, 8.5), test::airport("BBBB", 49.6, 6.2)});
       s.flightPlans = {
           test::loopPlan(s, 2, "D-AWEK", 1, 450, 168, "AAAA", {"BBBB", "BBBB"}, "Mon 21:00", 600)};
       return s;
     },
     [](const CompiledWorld& c) {
       for (const TileWindow& w : c.windows)
         EXPECT_EQ(w.packedStart >> 13, 7) << "weekly windows carry code 7";
     }},
    {"leg_that_stays_in_one_tile",
     [] {
       // Both fields in tile (201, 56): every arrival needs a window of its own.
       WorldSource s = withPaths({test::airport("EDFE", 49.96, 8.64), test::airport("EDFX", 50.10, 8.90)});
       s.flightPlans = {
           test::loopPlan(s, 3, "D-EONE", 2, 110, 6, "EDFE", {"EDFX", "EDFE", "EDFX"}, "00:20", 15)};
       return s;
     },
     [](const CompiledWorld& c) {
       EXPECT_GE(windowsSeamedIn(c, 201, 56), 4u) << "one window per arrival in the tile";
     }},
    {"tiles_at_the_grid_edges",
     [] {
       // Across the 180th meridian (columns 383 and 0) and next to the pole (row 0).
       WorldSource s = withPaths({test::airport("EAST", 65.0, 179.6), test::airport("WEST", 65.2, -179.4),
                                  test::airport("POLE", 89.6, 10.0)});
       s.flightPlans = {test::loopPlan(s, 4, "D-AEDG", 1, 450, 24, "EAST", {"WEST"}, "08:00", 40),
                        test::loopPlan(s, 5, "D-APOL", 2, 110, 8, "POLE", {"POLE"}, "01:00", 30)};
       return s;
     },
     [](const CompiledWorld& c) {
       const std::set<std::uint16_t> columns = columnsOf(c);
       EXPECT_TRUE(columns.count(383) && columns.count(0)) << "both sides of the meridian";
       bool rowZero = false;
       for (const TileWindow& w : c.windows) rowZero = rowZero || w.key.row == 0;
       EXPECT_TRUE(rowZero);
     }},
    {"pattern_crosses_into_the_next_row",
     [] {
       // NORT lies 0.03 degrees south of the boundary between rows 54 and 55,
       // its pattern reaches into row 54 and the aircraft arrives from the
       // south: the window of row 55 must begin before the arrival, and the
       // row the aircraft leaves in its pattern give it up there.
       WorldSource s = withPaths({test::airport("SOUT", 50.2, 7.0), test::airport("NORT", 51.298, 7.0)});
       s.taxiPaths.clear();
       for (TaxiPathDef& p : test::runwayPaths(s.airports[0], 250.0, 2500.0)) s.taxiPaths.push_back(p);
       for (TaxiPathDef& p : test::runwayPaths(s.airports[1], 90.0, 2500.0)) s.taxiPaths.push_back(p);
       s.flightPlans = {test::loopPlan(s, 7, "D-APAT", 1, 450, 24, "SOUT", {"NORT"}, "09:00", 45)};
       return s;
     },
     [](const CompiledWorld& c) {
       std::set<std::uint16_t> rows;
       for (const TileWindow& w : c.windows) rows.insert(w.key.row);
       EXPECT_TRUE(rows.count(55) && rows.count(56)) << "both fields' rows";
     }},
    {"two_hour_plan_across_columns",
     [] {
       // Packed steps under a second: crossings between columns 200 and 201.
       WorldSource s = withPaths({test::airport("EDFE", 49.96, 8.64), test::airport("EDFZ", 49.97, 8.15)});
       s.flightPlans = {test::loopPlan(s, 8, "D-ESHT", 2, 110, 2, "EDFE", {"EDFZ"}, "00:05", 10)};
       return s;
     },
     [](const CompiledWorld& c) {
       EXPECT_EQ(columnsOf(c), (std::set<std::uint16_t>{200, 201}));
     }},
    {"one_hour_circuits",
     [] {
       WorldSource s = withPaths({test::airport("EDFE", 49.96, 8.64)});
       s.flightPlans = {test::loopPlan(s, 6, "D-ECIR", 2, 110, 1, "EDFE", {}, "00:05", 2)};
       s.flightPlans[0].legs[0].arrivalSeconds = s.flightPlans[0].legs[0].departureSeconds + 1500;
       return s;
     },
     [](const CompiledWorld& c) {
       // One arrival an hour: the flight's leg is split twice.
       EXPECT_EQ(windowsSeamedIn(c, 201, 56), 2u);
     }},
};

TEST(TileIndex, CompiledWorldsKeepTheWindowRules) {
  // The cases' own expectations are of the written profile's geometry (a
  // circuit that never leaves its tile); the rules hold for both.
  for (const IndexCase& c : kCases) {
    for (const FlightProfile profile : {FlightProfile::kWritten, FlightProfile::kFlown}) {
      SCOPED_TRACE(std::string(c.name) + (profile == FlightProfile::kFlown ? " flown" : " written"));
      WorldSource source = c.build();
      source.flightProfile = profile;
      CompiledWorld compiled;
      std::vector<Diagnostic> diagnostics;
      ASSERT_TRUE(test::compile(source, &compiled, &diagnostics)) << test::describe(diagnostics);
      if (profile == FlightProfile::kWritten) c.expect(compiled);
      EXPECT_EQ(firstSecondShownTwice(compiled), -1) << "windows of two tiles hold the plan at once";
      test::TempDirectory directory;
      const std::vector<Diagnostic> findings = test::compileAndCheck(source, directory.path().string());
      EXPECT_EQ(test::countErrors(findings), 0) << test::describe(findings);
    }
  }
}

// --- crossings against the per-second follower --------------------------------

std::vector<char> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every plan's runs found from crossing to crossing equal those of following
// it second by second, and so do the compiled files, byte for byte.
void expectSameAsEverySecondIn(const WorldSource& source) {
  CompiledWorld crossings;
  CompiledWorld everySecond;
  std::vector<Diagnostic> fromCrossings;
  std::vector<Diagnostic> fromEverySecond;
  const bool compiled = compileWorld(source, &crossings, &fromCrossings);
  ASSERT_EQ(compileWorld(source, &everySecond, &fromEverySecond, {}, TrackFollowing::kEverySecond), compiled);
  EXPECT_EQ(test::describe(fromCrossings), test::describe(fromEverySecond));
  for (const ResolvedPlan& plan : crossings.resolved.plans) {
    PlanTrack track;
    std::string problem;
    if (!track.build(crossings.resolved, plan, &problem)) continue;
    const std::vector<TileRun> a = cycleRuns(track, TrackFollowing::kCrossings);
    const std::vector<TileRun> b = cycleRuns(track, TrackFollowing::kEverySecond);
    ASSERT_EQ(a.size(), b.size()) << "plan " << plan.id;
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_TRUE(a[i].key.column == b[i].key.column && a[i].key.row == b[i].key.row && a[i].in == b[i].in &&
                  a[i].out == b[i].out)
          << "plan " << plan.id << " run " << i << ": " << a[i].in << "-" << a[i].out << " against "
          << b[i].in << "-" << b[i].out;
    }
  }
  if (!compiled) return;
  test::TempDirectory one;
  test::TempDirectory two;
  std::string error;
  ASSERT_TRUE(writeCompiledWorld(crossings, one.path().string(), &error)) << error;
  ASSERT_TRUE(writeCompiledWorld(everySecond, two.path().string(), &error)) << error;
  EXPECT_TRUE(fileBytes(trafficFileOf(one.path().string())) == fileBytes(trafficFileOf(two.path().string())));
  EXPECT_TRUE(fileBytes(taxiPathFileOf(one.path().string())) ==
              fileBytes(taxiPathFileOf(two.path().string())));
}

// The same for the world flown either way.
void expectSameAsEverySecond(WorldSource source) {
  for (const FlightProfile profile : {FlightProfile::kWritten, FlightProfile::kFlown}) {
    SCOPED_TRACE(profile == FlightProfile::kFlown ? "flown" : "written");
    source.flightProfile = profile;
    expectSameAsEverySecondIn(source);
  }
}

TEST(TileIndex, CrossingsGiveWhatFollowingEverySecondGives) {
  for (const IndexCase& c : kCases) {
    SCOPED_TRACE(c.name);
    expectSameAsEverySecond(c.build());
  }
  {
    SCOPED_TRACE("awkward_plans");
    // A field on a tile corner (50.625 N 8.4375 E) and one a packed step's
    // flight from it on a two-hour loop, a weekly loop across the period's
    // end, a daily one across midnight.
    WorldSource s = withPaths({test::airport("CORN", 50.625, 8.4375), test::airport("NEAR", 50.64, 8.45),
                               test::airport("FARX", 48.0, 11.0)});
    s.flightPlans = {test::loopPlan(s, 11, "D-ECRN", 2, 110, 2, "CORN", {"NEAR"}, "00:03", 1),
                     test::loopPlan(s, 12, "D-AWKL", 1, 450, 168, "FARX", {"CORN", "NEAR"}, "Sun 22:40", 30),
                     test::loopPlan(s, 13, "D-ASPD", 1, 450, 24, "CORN", {"FARX"}, "23:30", 20)};
    expectSameAsEverySecond(s);
  }
  {
    SCOPED_TRACE("great_circles_on_the_grid_lines");
    // Two fields on one row line (50.625 N), the circle between them bowing
    // north of it; two on one column line (8.4375 E), the route running
    // along it; two on the equator, itself a row line; a leg an hour longer
    // than its flight (the aircraft waits over its destination) and an
    // aircraft without a cruise speed.
    WorldSource s = withPaths({test::airport("ROWA", 50.625, 8.0), test::airport("ROWB", 50.625, 12.0),
                               test::airport("COLA", 49.0, 8.4375), test::airport("COLB", 52.0, 8.4375),
                               test::airport("EQUA", 0.0, 10.0), test::airport("EQUB", 0.0, 13.0)});
    s.aircraft.push_back(test::aircraft(3, 0, "Balloon"));
    s.flightPlans = {test::loopPlan(s, 21, "D-AROW", 1, 450, 24, "ROWA", {"ROWB"}, "06:00", 40),
                     test::loopPlan(s, 22, "D-ACOL", 1, 450, 24, "COLA", {"COLB"}, "07:00", 40),
                     test::loopPlan(s, 23, "D-AEQU", 1, 450, 24, "EQUA", {"EQUB"}, "08:00", 40),
                     test::loopPlan(s, 24, "D-AWAI", 1, 450, 24, "ROWA", {"COLB"}, "09:00", 40),
                     test::loopPlan(s, 25, "D-EBAL", 3, 110, 24, "COLA", {"ROWA"}, "10:00", 40)};
    s.flightPlans[3].legs[0].arrivalSeconds += 3600.0;
    expectSameAsEverySecond(s);
  }
  {
    SCOPED_TRACE("default_world");
    WorldSource source;
    std::vector<Diagnostic> diagnostics;
    ASSERT_TRUE(readWorldFile(VELMOR_DEFAULT_WORLD, &source, &diagnostics)) << test::describe(diagnostics);
    expectSameAsEverySecond(source);
  }
  for (const std::uint64_t seed : {3u, 8u}) {
    SCOPED_TRACE("generated_world_" + std::to_string(seed));
    expectSameAsEverySecond(WorldGenerator(24, 30, seed).generate());
  }
}

TEST(TileIndex, OneThreadOrManyGiveTheSameIndexAndFindings) {
  const WorldSource source = WorldGenerator(40, 60, 5).generate();
  const auto compileOn = [&](std::size_t threads) {
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    CompiledWorld compiled;
    std::vector<Diagnostic> diagnostics;
    EXPECT_TRUE(compileWorld(source, &compiled, &diagnostics)) << test::describe(diagnostics);
    return std::make_pair(compiled.windows, test::describe(diagnostics));
  };
  const auto one = compileOn(1);
  const auto many = compileOn(8);
  ASSERT_EQ(one.first.size(), many.first.size());
  for (std::size_t i = 0; i < one.first.size(); ++i) {
    EXPECT_TRUE(one.first[i].flightPlanId == many.first[i].flightPlanId &&
                one.first[i].packedStart == many.first[i].packedStart &&
                one.first[i].packedEnd == many.first[i].packedEnd &&
                one.first[i].key.row == many.first[i].key.row &&
                one.first[i].key.column == many.first[i].key.column)
        << "window " << i;
  }
  EXPECT_EQ(one.second, many.second);
}

}  // namespace
}  // namespace velmor::world
