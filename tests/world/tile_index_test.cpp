// The tile index the compiler builds keeps the plug-in's window rules on
// worlds that stress them: plans that wrap the period's end, weekly plans,
// legs that stay in one tile, tiles at the grid's edges, short periods. The
// checker reads the written files back and must find no error.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "data/traffic_file.h"
#include "support/temp_directory.h"
#include "world/schedule_time.h"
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
       WorldSource s = withPaths({test::airport("EDFE", 49.96, 8.64), test::airport("EDFX", 49.80, 8.90)});
       s.flightPlans = {
           test::loopPlan(s, 3, "D-EONE", 2, 110, 6, "EDFE", {"EDFX", "EDFE", "EDFX"}, "00:20", 15)};
       return s;
     },
     [](const CompiledWorld& c) {
       int inHomeTile = 0;
       for (const TileWindow& w : c.windows) inHomeTile += (w.key.column == 201 && w.key.row == 56) ? 1 : 0;
       EXPECT_GE(inHomeTile, 4) << "one window per arrival in the tile";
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
    {"one_hour_circuits",
     [] {
       WorldSource s = withPaths({test::airport("EDFE", 49.96, 8.64)});
       s.flightPlans = {test::loopPlan(s, 6, "D-ECIR", 2, 110, 1, "EDFE", {}, "00:05", 2)};
       s.flightPlans[0].legs[0].arrivalSeconds = s.flightPlans[0].legs[0].departureSeconds + 1500;
       return s;
     },
     [](const CompiledWorld& c) { EXPECT_FALSE(c.windows.empty()); }},
};

TEST(TileIndex, CompiledWorldsKeepTheWindowRules) {
  for (const IndexCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const WorldSource source = c.build();
    CompiledWorld compiled;
    std::vector<Diagnostic> diagnostics;
    ASSERT_TRUE(test::compile(source, &compiled, &diagnostics)) << test::describe(diagnostics);
    c.expect(compiled);
    test::TempDirectory directory;
    const std::vector<Diagnostic> findings = test::compileAndCheck(source, directory.path().string());
    EXPECT_EQ(test::countErrors(findings), 0) << test::describe(findings);
  }
}

}  // namespace
}  // namespace velmor::world
