// The tile index the compiler builds keeps the plug-in's window rules on
// worlds that stress them: plans that wrap the period's end, weekly plans,
// legs that stay in one tile, tiles at the grid's edges, short periods. The
// checker reads the written files back and must find no error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "data/traffic_file.h"
#include "scheduler/traffic_manager.h"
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
    EXPECT_EQ(firstSecondShownTwice(compiled), -1) << "windows of two tiles hold the plan at once";
    test::TempDirectory directory;
    const std::vector<Diagnostic> findings = test::compileAndCheck(source, directory.path().string());
    EXPECT_EQ(test::countErrors(findings), 0) << test::describe(findings);
  }
}

}  // namespace
}  // namespace velmor::world
