// The airport planner on the fixture's three Swiss airports: the runways it
// puts in use, the ground it lays out (exits within a minute, stands apart
// by their spans, taxilanes clear of parked aircraft), stands given out over
// the day and across midnight, and timetables that break each slot rule,
// mended and reported, compiled into worlds the airport check finds clean.
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "airport/airport_layout.h"
#include "airport/airport_rules.h"
#include "airport/climb_out_separation.h"
#include "airport/runway_configuration.h"
#include "airport/stand_plan.h"
#include "flight_model/ground_walk.h"
#include "import_fixture.h"
#include "planning/planned_airports.h"
#include "world/airport_check.h"
#include "world/flight_track.h"
#include "world/stand_assignment.h"
#include "world/world_compiler.h"
#include "world/world_json.h"
#include "world_fixture.h"

namespace velmor::import {
namespace {

std::vector<airport::RunwaySurface> surfacesAt(const char* icao) {
  const AirportTable airports = test::fixtureAirports();
  std::vector<airport::RunwaySurface> out;
  for (const Runway& r : airports.find(icao)->runways) {
    out.push_back(
        {{r.low.ident, r.low.latitudeDegrees, r.low.longitudeDegrees, r.low.displacedThresholdFeet},
         {r.high.ident, r.high.latitudeDegrees, r.high.longitudeDegrees, r.high.displacedThresholdFeet}});
  }
  return out;
}

TEST(AirportPlanning, RunwaysInUseFollowTheWind) {
  const struct {
    const char* icao;
    std::optional<double> wind;
    std::vector<std::string> landing, takeOff;  // ends
  } cases[] = {
      // Zurich: the longest runway toward the west is 34, and 32 lies within 30 degrees of it.
      {"LSZH", std::nullopt, {"34"}, {"32"}},
      {"LSZH", 160.0, {"16"}, {"14"}},
      // Only 28 lies within 30 degrees of a westerly: one runway in mixed use.
      {"LSZH", 280.0, {"28"}, {"28"}},
      {"LSZR", std::nullopt, {"28"}, {"28"}},
      {"LSZR", 90.0, {"10"}, {"10"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.icao) + " wind " + (c.wind ? std::to_string(*c.wind) : "none"));
    const std::optional<airport::RunwayConfiguration> config =
        airport::configureRunways(surfacesAt(c.icao), c.wind);
    ASSERT_TRUE(config);
    std::vector<std::string> landing, takeOff;
    for (const std::size_t i : config->landing()) landing.push_back(config->runways[i].direction.landingEnd);
    for (const std::size_t i : config->takeOff()) takeOff.push_back(config->runways[i].direction.landingEnd);
    EXPECT_EQ(landing, c.landing);
    EXPECT_EQ(takeOff, c.takeOff);
  }
  EXPECT_FALSE(airport::configureRunways(surfacesAt("LSZB"), std::nullopt))
      << "its runway has no end positions";
  std::string problem;
  const auto byHand = airport::configuredByHand(surfacesAt("LSZH"), {"28", "34"}, {"32"}, &problem);
  ASSERT_TRUE(byHand) << problem;
  EXPECT_EQ(byHand->landing().size(), 2u);
  EXPECT_FALSE(airport::configuredByHand(surfacesAt("LSZH"), {"27"}, {"32"}, &problem));
  EXPECT_NE(problem.find("\"27\""), std::string::npos) << problem;
}

// Metres east and north of `origin`, flat over an airport.
struct Local {
  double east, north;
};
Local local(const world::TaxiPointDef& origin, const world::TaxiPointDef& p) {
  return {(p.longitudeDegrees - origin.longitudeDegrees) * 111320.0 *
              std::cos(origin.latitudeDegrees * kPi / 180.0),
          (p.latitudeDegrees - origin.latitudeDegrees) * 110574.0};
}
double distanceToSegment(Local p, Local a, Local b) {
  const double dx = b.east - a.east, dy = b.north - a.north;
  const double length2 = dx * dx + dy * dy;
  const double t = length2 > 0.0
                       ? std::clamp(((p.east - a.east) * dx + (p.north - a.north) * dy) / length2, 0.0, 1.0)
                       : 0.0;
  return std::hypot(p.east - a.east - t * dx, p.north - a.north - t * dy);
}

TEST(AirportPlanning, TheGroundClearsTheRunwayWithinAMinuteAndNoAircraftTaxisThroughAParkedOne) {
  const airport::RunwayConfiguration config = *airport::configureRunways(surfacesAt("LSZH"), std::nullopt);
  const std::vector<airport::StandsBySize> stands = {{3, 4, 12, 5}};  // light, regional, narrowbody, widebody
  const airport::AirportLayout layout = airport::layOutAirport("LSZH", config, stands);
  ASSERT_EQ(layout.stands.size(), 24u);
  ASSERT_EQ(layout.paths.size(), 48u);
  world::WorldSource source;
  source.airports = {test::airport("LSZH", 47.458056, 8.548056, 432)};
  source.taxiPaths = layout.paths;
  world::CompiledWorld compiled;
  std::vector<world::Diagnostic> diagnostics;
  ASSERT_TRUE(world::compileWorld(source, &compiled, &diagnostics)) << test::describe(diagnostics);

  const airport::RunwayDirection& landing = config.runways[config.landing().front()].direction;
  const airport::RunwayDirection& takeOff = config.runways[config.takeOff().front()].direction;
  const world::TaxiPointDef origin = landing.threshold;
  for (const world::ResolvedPath& path : compiled.resolved.paths) {
    SCOPED_TRACE(std::string(1, path.letter) + std::to_string(path.number));
    if (path.letter == 'A' || path.letter == 'a') {
      // At the plug-in's speeds, with its half second a segment: off the
      // runway (45 m from its centre line) within 60 s of touchdown.
      double t = 0.0;
      double clearAfter = -1.0;
      for (std::uint32_t k = 0; k < path.nodes.size() && clearAfter < 0.0; ++k) {
        t += path.nodes[k].length / arrivalNodeSpeed(k, path.nodes[k].kind) + 0.5;
        const airport::RunwayFrame f = airport::inRunwayFrame(
            landing, {path.nodes[k].endLatitude / 3600.0, path.nodes[k].endLongitude / 3600.0});
        if (std::fabs(f.right) >= 45.0) clearAfter = t;
      }
      EXPECT_GT(clearAfter, 20.0);
      EXPECT_LE(clearAfter, 60.0);
    } else {
      // Every departure of a lane reaches the take-off roll together.
      double t = 0.0;
      for (std::uint32_t k = 0; k < path.nodes.size() && path.nodes[k].kind != kTakeOffRollNodeKind; ++k)
        t += path.nodes[k].length / departureNodeSpeed(k, path.nodes[k].kind) + 0.5;
      const airport::LaneTimes& lane = layout.laneTimes.front();
      EXPECT_LE(t, lane.takeOffRoll + 1.0);
      EXPECT_GE(t, lane.takeOffRoll - lane.takeOffRollSpread - 1.0);
      const world::TaxiPointDef end{path.nodes.back().endLatitude / 3600.0,
                                    path.nodes.back().endLongitude / 3600.0};
      EXPECT_LT(std::fabs(airport::inRunwayFrame(takeOff, end).right), 1.0) << "the roll runs along 32";
    }
  }
  // Parked aircraft never overlap, and no path passes through another stand.
  for (const airport::LaidOutStand& a : layout.stands) {
    const double halfSpan = world::typicalSpanFeet(a.size) * 0.3048 / 2.0;
    for (const airport::LaidOutStand& b : layout.stands) {
      if (a.number == b.number) continue;
      const double apart = std::hypot(local(origin, a.position).east - local(origin, b.position).east,
                                      local(origin, a.position).north - local(origin, b.position).north);
      EXPECT_GE(apart, halfSpan + world::typicalSpanFeet(b.size) * 0.3048 / 2.0)
          << "stands " << a.number << " and " << b.number;
    }
    for (const world::TaxiPathDef& path : layout.paths) {
      if (path.number == a.number) continue;
      world::TaxiPointDef from = path.origin;
      for (const world::TaxiSegmentDef& s : path.segments) {
        EXPECT_GT(distanceToSegment(local(origin, a.position), local(origin, from), local(origin, s.to)),
                  halfSpan)
            << path.letter << path.number << " passes through stand " << a.number;
        from = s.to;
      }
    }
  }
}

// A departure path's taxi as the plug-in drives it (its speeds and the half
// second it adds to each segment), in local metres, up to the take-off roll.
struct TaxiLeg {
  double start, seconds, metresPerSecond;
  Local from, to;
};
std::vector<TaxiLeg> taxiOf(const world::TaxiPointDef& origin, const world::TaxiPathDef& path) {
  std::vector<TaxiLeg> out;
  const world::ResolvedPath resolved = world::resolvePath(path);
  double start = 0.0;
  world::TaxiPointDef from = path.origin;
  for (std::uint32_t k = 0; k < resolved.nodes.size(); ++k) {
    const world::ResolvedNode& node = resolved.nodes[k];
    if (node.kind == kTakeOffRollNodeKind) break;
    const double v = departureNodeSpeed(k, node.kind);
    out.push_back({start, node.length / v + kSegmentMarginSeconds, v * 0.3048, local(origin, from),
                   local(origin, path.segments[k].to)});
    start += out.back().seconds;
    from = path.segments[k].to;
  }
  return out;
}
// Where it is `t` seconds after the departure, while it taxis off its own
// stand (past its first segment): on the ground others drive too.
std::optional<Local> sharedTaxiAt(const std::vector<TaxiLeg>& taxi, double t) {
  for (std::size_t k = 1; k < taxi.size(); ++k) {
    const TaxiLeg& l = taxi[k];
    if (t < l.start || t >= l.start + l.seconds) continue;
    const double metres = std::hypot(l.to.east - l.from.east, l.to.north - l.from.north);
    const double share = metres > 0.0 ? std::min(1.0, (t - l.start) * l.metresPerSecond / metres) : 1.0;
    return Local{l.from.east + share * (l.to.east - l.from.east),
                 l.from.north + share * (l.to.north - l.from.north)};
  }
  return std::nullopt;
}

TEST(AirportPlanning, DeparturesAMinuteApartAtTheRollNeverMeetOnTheTaxiways) {
  // A busy Zurich: the nearest stands would have to drive minutes of their
  // taxi slowly to reach the roll with the farthest, on taxilanes and a
  // taxiway the others drive fast, and would be caught up there. Cut into
  // bands, as the planner lays it out, no departure is slowed by more than
  // the most, and two departures whose rolls are a take-off spacing apart
  // stay apart from stand to roll, whichever stands they leave from.
  const airport::RunwayConfiguration config = *airport::configureRunways(surfacesAt("LSZH"), std::nullopt);
  const airport::StandsBySize total = {4, 12, 48, 8};
  const auto layOut = [&](std::size_t bands) {
    const std::vector<airport::Lane> lanes = airport::lanesOf(config, bands);
    std::vector<airport::StandsBySize> stands(lanes.size());
    for (std::size_t size = 0; size < airport::kSizeClasses; ++size) {
      for (std::size_t k = 0; k < total[size]; ++k) ++stands[k % lanes.size()][size];
    }
    return airport::layOutAirport("LSZH", config, stands);
  };
  const airport::AirportLayout oneBand = layOut(1);
  ASSERT_GT(oneBand.mostSlowingSeconds, 2.0 * airport::kMostTaxiSlowingSeconds) << "the fixture needs bands";
  airport::AirportLayout layout = oneBand;
  for (int round = 0; round < 4 && airport::bandsWanted(layout) > layout.bands; ++round)
    layout = layOut(airport::bandsWanted(layout));
  ASSERT_GT(layout.bands, 1u);
  EXPECT_LE(layout.mostSlowingSeconds, airport::kMostTaxiSlowingSeconds);
  // The compiler finds the bands' lanes, numbered as the planner numbers them.
  world::WorldSource source;
  source.taxiPaths = layout.paths;
  const world::SourceStands compiled = world::standsOfSource(source).at("LSZH");
  ASSERT_EQ(compiled.lanes, layout.lanes.size());
  ASSERT_EQ(compiled.stands.size(), layout.stands.size());
  for (std::size_t i = 0; i < layout.stands.size(); ++i)
    EXPECT_EQ(compiled.stands[i].lane, layout.stands[i].lane) << "stand " << layout.stands[i].number;

  // The closest two departures to one runway come on the ground they
  // share, in metres, over every pair of stands.
  const auto closest = [&](const airport::AirportLayout& l) {
    const world::TaxiPointDef origin = config.runways.front().direction.threshold;
    std::map<std::uint16_t, std::size_t> laneOf;
    for (const airport::LaidOutStand& s : l.stands) laneOf[s.number] = s.lane;
    struct Departure {
      std::size_t lane;
      std::vector<TaxiLeg> taxi;
    };
    std::vector<Departure> departures;
    for (const world::TaxiPathDef& p : l.paths) {
      if (p.letter == 'D' || p.letter == 'd') departures.push_back({laneOf[p.number], taxiOf(origin, p)});
    }
    double least = 1e9;
    for (const Departure& a : departures) {
      const airport::LaneTimes& ta = l.laneTimes[a.lane];
      for (const Departure& b : departures) {
        const airport::LaneTimes& tb = l.laneTimes[b.lane];
        if (&a == &b || l.lanes[a.lane].takeOff != l.lanes[b.lane].takeOff) continue;
        // b leaves so that its roll starts a take-off spacing after a's, as
        // the slots have it, by the lanes' times the planner plans with.
        const double bLeaves = ta.takeOffRoll + airport::kTakeOffSpacingSeconds - tb.takeOffRoll;
        for (double t = 0.0; t < ta.takeOffRoll + 1.0; t += 1.0) {
          const std::optional<Local> pa = sharedTaxiAt(a.taxi, t), pb = sharedTaxiAt(b.taxi, t - bLeaves);
          if (pa && pb) least = std::min(least, std::hypot(pa->east - pb->east, pa->north - pb->north));
        }
      }
    }
    return least;
  };
  EXPECT_LT(closest(oneBand), 30.0) << "in one band the nearest stands' departures are caught up with";
  EXPECT_GT(closest(layout), 100.0);
}

TEST(AirportPlanning, StandsHoldOneAircraftAtATimeAcrossMidnight) {
  constexpr double h = 3600.0;
  // Overnight stays run past midnight; the plan needs as many stands as the
  // most on the ground at once, and gives no two overlapping stays one.
  const std::vector<airport::StandStay> stays = {
      airport::stayOf(22 * h, 30 * h, 86400.0),       // 22:00 to 06:00 the next day
      airport::stayOf(5 * h, 7 * h, 86400.0),         // overlaps the first in the morning
      airport::stayOf(23 * h, 23.5 * h, 86400.0),     // within the first
      airport::stayOf(7 * h, 21.9 * h, 86400.0),      // fits after the second, before the first
      airport::stayOf(6.5 * h, 6.6 * h, 86400.0),     // in the second
      airport::stayOf(0.5 * h, 1.0 * h, 3.0 * 3600),  // every three hours: 00:30, 03:30, ...
  };
  const airport::StandPlan plan = airport::planStands(stays, 0);
  EXPECT_EQ(plan.shared, 0u);
  EXPECT_LE(plan.coloursNeeded, airport::mostAtOnce(stays) + 1);
  for (std::size_t a = 0; a < stays.size(); ++a) {
    for (std::size_t b = a + 1; b < stays.size(); ++b) {
      if (airport::staysOverlap(stays[a], stays[b])) {
        EXPECT_NE(plan.standOfStay[a], plan.standOfStay[b]) << a << " " << b;
      }
    }
  }
  // Two stands for them all: some share, and say so.
  EXPECT_GT(airport::planStands(stays, 2).shared, 0u);

  // The compiler's "auto" stands for aircraft that stay overnight at LSZR.
  std::string csv = "registration,type,from,to,departure\n";
  for (int i = 0; i < 6; ++i) {
    const std::string registration = "HB-C" + std::to_string(100 + i);
    csv += registration + ",C172,LSZR,LSZH,0" + std::to_string(6 + i % 3) + ":1" + std::to_string(i) + "\n";
    csv += registration + ",C172,LSZH,LSZR,2" + std::to_string(i % 3) + ":3" + std::to_string(i) + "\n";
  }
  std::vector<world::Diagnostic> diagnostics;
  const world::WorldSource world = test::importTimetableText(csv, &diagnostics);
  for (const world::FlightPlanDef& p : world.flightPlans) {
    for (const world::LegDef& l : p.legs) EXPECT_TRUE(l.taxiPathAuto);
  }
  world::CompiledWorld compiled;
  ASSERT_TRUE(test::compile(world, &compiled, &diagnostics)) << test::describe(diagnostics);
  std::map<std::uint16_t, int> atLszr;
  for (const world::ResolvedPlan& p : compiled.resolved.plans) {
    for (const world::ResolvedLeg& l : p.legs) {
      if (l.destination == "LSZR") ++atLszr[l.number];
    }
  }
  EXPECT_EQ(atLszr.size(), 6u) << "six aircraft overnight, six stands";
  EXPECT_TRUE(world::findAirportConflicts(compiled.resolved).empty());
}

TEST(AirportPlanning, ATimetableThatBreaksARuleIsMendedAndReported) {
  // Fixture flights between Zurich (34 lands, 32 takes off), Altenrhein
  // and Emmen; each case breaks one rule.
  const struct {
    const char* name;
    const char* csv;
    airport::SlotRule rule;
  } cases[] = {
      {"two leave one airport in the same second",
       "HB-JVA,E190,LSZR,LSZH,07:00,,daily,FL150\nHB-JVA,E190,LSZH,LSZR,12:00,,daily,FL150\n"
       "HB-JVB,E190,LSZR,LSME,07:00,,daily,FL150\nHB-JVB,E190,LSME,LSZR,12:30,,daily,FL150\n",
       airport::SlotRule::StandLeaving},
      {"two start their pattern in the same second",
       "HB-JVA,E190,LSZR,LSZH,07:00,07:30,daily,FL150\nHB-JVA,E190,LSZH,LSZR,12:00,,daily,FL150\n"
       "HB-JVB,E190,LSME,LSZH,07:05,07:30,daily,FL150\nHB-JVB,E190,LSZH,LSME,12:30,,daily,FL150\n",
       airport::SlotRule::PatternStart},
      {"two touch down 30 s apart",
       "HB-JVA,E190,LSZR,LSZH,07:00,07:30,daily,FL150\nHB-JVA,E190,LSZH,LSZR,12:00,,daily,FL150\n"
       "HB-JVB,E190,LSME,LSZH,07:05,07:30:30,daily,FL150\nHB-JVB,E190,LSZH,LSME,12:30,,daily,FL150\n",
       airport::SlotRule::LandingSpacing},
      {"two take off 20 s apart",
       "HB-JVA,E190,LSZR,LSZH,07:00,,daily,FL150\nHB-JVA,E190,LSZH,LSZR,12:00,,daily,FL150\n"
       "HB-JVB,E190,LSZR,LSME,07:00:20,,daily,FL150\nHB-JVB,E190,LSME,LSZR,12:30,,daily,FL150\n",
       airport::SlotRule::TakeOffSpacing},
      // Both leave before midnight and start their rolls, 20 s apart,
      // after it.
      {"two take off 20 s apart across midnight",
       "HB-JVA,E190,LSZR,LSZH,23:58:30,,daily,FL150\nHB-JVA,E190,LSZH,LSZR,12:00,,daily,FL150\n"
       "HB-JVB,E190,LSZR,LSME,23:58:50,,daily,FL150\nHB-JVB,E190,LSME,LSZR,12:30,,daily,FL150\n",
       airport::SlotRule::TakeOffSpacing},
      {"take-offs from a runway a landing uses",
       "HB-JVA,E190,LSZH,LSZR,07:00,07:30,daily,FL150\nHB-JVA,E190,LSZR,LSZH,12:00,,daily,FL150\n"
       "HB-CPA,C172,LSZR,LSME,07:24,,daily,\nHB-CPA,C172,LSME,LSZR,13:00,,daily,\n"
       "HB-CPB,C172,LSZR,LSME,07:27,,daily,\nHB-CPB,C172,LSME,LSZR,13:10,,daily,\n"
       "HB-CPC,C172,LSZR,LSME,07:30,,daily,\nHB-CPC,C172,LSME,LSZR,13:20,,daily,\n"
       "HB-CPD,C172,LSZR,LSME,07:33,,daily,\nHB-CPD,C172,LSME,LSZR,13:30,,daily,\n"
       "HB-CPE,C172,LSZR,LSME,07:36,,daily,\nHB-CPE,C172,LSME,LSZR,13:40,,daily,\n",
       airport::SlotRule::TakeOffInLanding},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<world::Diagnostic> diagnostics;
    ImportSummary summary;
    const world::WorldSource world = test::importTimetableText(
        std::string("registration,type,from,to,departure,arrival,days,altitude\n") + c.csv, &diagnostics, {},
        &summary);
    const airport::SlotReport& report = summary.planned.slots;
    EXPECT_GE(report.byRule[static_cast<std::size_t>(c.rule)], 1u);
    ASSERT_FALSE(summary.planned.moves.empty());
    EXPECT_NE(summary.planned.moves.front().find(" -> "), std::string::npos) << summary.planned.moves.front();
    EXPECT_FALSE(summary.planned.worst.empty());
    for (const airport::SlotMove& m : report.moves) EXPECT_GT(m.to, m.from);
    world::CompiledWorld compiled;
    ASSERT_TRUE(test::compile(world, &compiled, &diagnostics)) << test::describe(diagnostics);
    for (const world::AirportFinding& f : world::findAirportConflicts(compiled.resolved))
      ADD_FAILURE() << f.icao << " " << f.registration << ": " << f.message;
    // Planned again, the world stays as it is: its laid-out paths are now
    // its airports' own, and its times keep the rules by them.
    world::WorldSource again = world;
    planning::AirportPlanSummary replanned;
    std::vector<world::Diagnostic> replanning;
    planning::planAirports(&again, {}, &replanned, &replanning);
    EXPECT_TRUE(replanned.moves.empty()) << replanned.moves.front();
    EXPECT_TRUE(replanning.empty()) << test::describe(replanning);
    EXPECT_EQ(world::worldToJson(again), world::worldToJson(world));
  }
}

// Legs to and from airports with taxi paths of their own are timed by
// those paths, as the compiler times them: here a departure path with a
// long taxi at home makes the flight land later, and the turnaround after
// it is then too short by a minute, which the planner moves.
TEST(AirportPlanning, HandWrittenPathsTimeTheLegsThatUseThem) {
  world::WorldSource world;
  world.airports = {test::airport("HOME", 47.0, 8.0), test::airport("AWAY", 47.5, 8.6)};
  world.aircraft = {test::aircraft(0, 250)};
  for (const world::AirportDef& a : world.airports) {
    for (world::TaxiPathDef& p : test::runwayPaths(a, 270.0, 2500.0)) {
      if (a.icao == "HOME" && p.letter == 'D') {
        // A kilometre out from the stand and back, at 15 ft/s: some 440 s.
        const world::TaxiPointDef out{p.origin.latitudeDegrees + 0.009, p.origin.longitudeDegrees};
        p.segments.insert(p.segments.begin(), {{out, 0, 0, {}, {}}, {p.origin, 0, 0, {}, {}}});
      }
      world.taxiPaths.push_back(p);
    }
  }
  world::FlightPlanDef plan = test::loopPlan(world, 1, "HB-OWN", 0, 250, 24, "HOME", {"AWAY"}, "08:00", 180);
  for (world::LegDef& l : plan.legs) l.arrivalAuto = true;
  plan.legs.back().taxiPathAuto = true;  // home's stand given by the compiler
  world.flightPlans = {plan};
  // The turnaround at AWAY as the compiler times the flight there.
  world::CompiledWorld compiled;
  std::vector<world::Diagnostic> diagnostics;
  ASSERT_TRUE(test::compile(world, &compiled, &diagnostics)) << test::describe(diagnostics);
  const double ready = compiled.resolved.plans.front().legs.front().arrival + kTouchdownTime +
                       world::minimumTurnaroundSeconds(world::SizeClass::Regional);
  world.flightPlans.front().legs.back().departureSeconds = ready - 60.0;
  planning::AirportPlanSummary summary;
  diagnostics.clear();
  planning::planAirports(&world, {}, &summary, &diagnostics);
  EXPECT_EQ(summary.airportsWithPaths, 0u) << "both keep their own paths";
  ASSERT_EQ(summary.slots.moves.size(), 1u) << test::describe(diagnostics);
  EXPECT_EQ(summary.slots.moves.front().rule, airport::SlotRule::Turnaround);
  EXPECT_GE(world.flightPlans.front().legs.back().departureSeconds, ready - 1.0);
  EXPECT_LT(world.flightPlans.front().legs.back().departureSeconds, ready + 60.0);
}

// Twelve aircraft asking for one departure second: the search jumps past
// each slot taken rather than trying every step, and must still give each
// the least move that fits, so the day packs without a gap a slot fits in.
TEST(AirportPlanning, ACrowdAskingForOneSecondIsPackedWithoutGaps) {
  std::string csv = "registration,type,from,to,departure,arrival,days,altitude\n";
  for (int i = 0; i < 12; ++i) {
    const std::string reg = "HB-JV" + std::string(1, static_cast<char>('A' + i));
    csv += reg + ",E190,LSZR,LSZH,07:00,,daily,FL150\n" + reg + ",E190,LSZH,LSZR,15:00,,daily,FL150\n";
  }
  std::vector<world::Diagnostic> diagnostics;
  ImportSummary summary;
  const world::WorldSource world = test::importTimetableText(csv, &diagnostics, {}, &summary);
  ASSERT_EQ(world.flightPlans.size(), 12u);
  std::vector<double> departures, returns;
  for (const world::FlightPlanDef& plan : world.flightPlans) {
    departures.push_back(plan.legs[0].departureSeconds);
    returns.push_back(plan.legs[1].departureSeconds);
  }
  for (std::vector<double>* times : {&departures, &returns}) {
    std::sort(times->begin(), times->end());
    // The landings at the far end space them: every gap is what that asks
    // for (the runway time, the margin and the slots' buffer), give or take
    // a step of the file's grid, and none leaves room for another.
    std::vector<double> gaps;
    for (std::size_t i = 1; i < times->size(); ++i) gaps.push_back((*times)[i] - (*times)[i - 1]);
    const auto [least, most] = std::minmax_element(gaps.begin(), gaps.end());
    EXPECT_GT(*least, airport::kLandingMarginSeconds);
    // (The fixture's generated exits clear the runway within 50 s; the
    // buffer and the grid's step are 11 s and 10.55 s.)
    EXPECT_LE(*most, 50.0 + airport::kLandingMarginSeconds + 11.0 + 10.55) << "least " << *least << " s";
  }
  EXPECT_EQ(summary.planned.slots.moves.size(), 22u);
  world::CompiledWorld compiled;
  ASSERT_TRUE(test::compile(world, &compiled, &diagnostics)) << test::describe(diagnostics);
  for (const world::AirportFinding& f : world::findAirportConflicts(compiled.resolved))
    ADD_FAILURE() << f.icao << " " << f.registration << ": " << f.message;
}

// The importers chain no departure before its aircraft's turnaround is
// over, so a turnaround too short comes from a world written by hand: here
// an imported day whose second and third departures are then moved
// earlier. The second comes back too soon; the third then leaves too soon
// after it, the fourth has time enough.
TEST(AirportPlanning, ADelayIsCarriedThroughTheAircraftsDay) {
  std::vector<world::Diagnostic> diagnostics;
  ImportOptions unplanned;
  unplanned.taxiPaths = false;
  world::WorldSource world = test::importTimetableText(
      "registration,type,from,to,departure,arrival,days,altitude\n"
      "HB-JVA,E190,LSZH,LSZR,07:00,,daily,FL150\n"
      "HB-JVA,E190,LSZR,LSZH,08:15,,daily,FL150\n"
      "HB-JVA,E190,LSZH,LSZR,09:30,,daily,FL150\n"
      "HB-JVA,E190,LSZR,LSZH,11:00,,daily,FL150\n",
      &diagnostics, unplanned);
  ASSERT_EQ(world.flightPlans.size(), 1u);
  ASSERT_EQ(world.flightPlans.front().legs.size(), 4u);
  world.flightPlans.front().legs[1].departureSeconds = 7.5 * 3600.0;
  world.flightPlans.front().legs[2].departureSeconds = 8.25 * 3600.0;
  planning::AirportPlanSummary planned;
  planning::planAirports(&world, {}, &planned, &diagnostics);
  const std::vector<world::LegDef>& legs = world.flightPlans.front().legs;
  ASSERT_EQ(legs.size(), 4u);
  EXPECT_EQ(legs[0].departureSeconds, 7 * 3600.0);
  EXPECT_GT(legs[1].departureSeconds, 7.5 * 3600.0);
  EXPECT_GT(legs[2].departureSeconds, legs[1].departureSeconds + 25 * 60.0) << "after its own turnaround";
  EXPECT_EQ(legs[3].departureSeconds, 11 * 3600.0);
  EXPECT_EQ(planned.slots.moves.size(), 2u);
  EXPECT_GE(planned.slots.byRule[static_cast<std::size_t>(airport::SlotRule::Turnaround)], 1u);
  ASSERT_FALSE(planned.moves.empty());
  EXPECT_NE(planned.moves.front().find(" -> "), std::string::npos) << planned.moves.front();
  world::CompiledWorld compiled;
  ASSERT_TRUE(test::compile(world, &compiled, &diagnostics)) << test::describe(diagnostics);
  for (const world::AirportFinding& f : world::findAirportConflicts(compiled.resolved))
    ADD_FAILURE() << f.icao << " " << f.registration << ": " << f.message;
}

TEST(AirportPlanning, TheImportersChainNoDepartureBeforeItsTurnaroundIsOver) {
  // The timetable's second flight would leave before HB-JVA is free again
  // at Altenrhein: the import gives it no place in HB-JVA's day, so nothing
  // is left for the planner's turnarounds to mend.
  std::vector<world::Diagnostic> diagnostics;
  ImportSummary summary;
  const world::WorldSource world = test::importTimetableText(
      "registration,type,from,to,departure,arrival,days,altitude\n"
      "HB-JVA,E190,LSZH,LSZR,07:00,,daily,FL150\n"
      "HB-JVA,E190,LSZR,LSZH,07:30,,daily,FL150\n"
      "HB-JVA,E190,LSZH,LSZR,08:15,,daily,FL150\n"
      "HB-JVA,E190,LSZR,LSZH,11:00,,daily,FL150\n",
      &diagnostics, {}, &summary);
  EXPECT_EQ(summary.planned.slots.byRule[static_cast<std::size_t>(airport::SlotRule::Turnaround)], 0u);
  const world::FlightPlanDef* own = nullptr;
  for (const world::FlightPlanDef& plan : world.flightPlans) {
    if (plan.registration == "HB-JVA") own = &plan;
  }
  ASSERT_NE(own, nullptr) << test::describe(diagnostics);
  for (const world::LegDef& leg : own->legs) EXPECT_NE(leg.departureSeconds, 7.5 * 3600.0);
}

}  // namespace
}  // namespace velmor::import

namespace velmor::import {
namespace {

TEST(AirportPlanning, AConfigurationSetByHandIsKeptAndHandWrittenPathsToo) {
  // Zurich's runways in the world source, landing set by hand on 28; Altenrhein
  // with a hand-written ground of its own.
  std::vector<world::Diagnostic> diagnostics;
  world::WorldSource world = test::importTimetableText(
      "registration,type,from,to,departure\nHB-JVA,E190,LSZH,LSZR,07:00\nHB-JVA,E190,LSZR,LSZH,09:00\n",
      &diagnostics);
  world::AirportDef* zurich = nullptr;
  for (world::AirportDef& a : world.airports) {
    if (a.icao == "LSZH") zurich = &a;
  }
  ASSERT_NE(zurich, nullptr);
  ASSERT_EQ(zurich->runways.size(), 3u) << "the importer writes the runways";
  zurich->landingRunways = {"28"};
  zurich->takeOffRunways = {"28"};
  // Through the file and back, as a person edits it.
  std::vector<world::Diagnostic> read;
  world::WorldSource edited;
  ASSERT_TRUE(world::parseWorldJson(world::worldToJson(world), &edited, &read)) << test::describe(read);
  ASSERT_EQ(edited.airports.front().landingRunways, std::vector<std::string>{"28"});
  edited.taxiPaths.erase(std::remove_if(edited.taxiPaths.begin(), edited.taxiPaths.end(),
                                        [](const world::TaxiPathDef& p) { return p.airport != "LSZR"; }),
                         edited.taxiPaths.end());
  const std::vector<world::TaxiPathDef> handWritten = edited.taxiPaths;
  for (world::FlightPlanDef& p : edited.flightPlans) {
    for (world::LegDef& l : p.legs) {
      if (l.destination == "LSZR") {
        l.taxiPathAuto = false;
        l.taxiPathNumber = handWritten.front().number;
      }
    }
  }
  planning::AirportPlanSummary summary;
  diagnostics.clear();
  planning::planAirports(&edited, {}, &summary, &diagnostics);
  EXPECT_TRUE(diagnostics.empty()) << test::describe(diagnostics);
  const std::vector<airport::RunwaySurface> surfaces = surfacesAt("LSZH");
  std::string problem;
  const airport::RunwayDirection runway28 =
      airport::configuredByHand(surfaces, {"28"}, {"28"}, &problem)->runways.front().direction;
  std::size_t lszh = 0, lszr = 0;
  for (const world::TaxiPathDef& p : edited.taxiPaths) {
    if (p.airport == "LSZR") {
      ++lszr;
      continue;
    }
    ++lszh;
    if (p.letter != 'A' && p.letter != 'a') continue;
    EXPECT_LT(std::fabs(airport::inRunwayFrame(runway28, p.origin).right), 1.0) << "touches down on 28";
  }
  EXPECT_GT(lszh, 0u);
  EXPECT_EQ(lszr, handWritten.size()) << "Altenrhein keeps its own paths";
  for (const world::FlightPlanDef& p : edited.flightPlans) {
    for (const world::LegDef& l : p.legs) EXPECT_EQ(l.taxiPathAuto, l.destination == "LSZH");
  }
}

}  // namespace
}  // namespace velmor::import

namespace velmor::import {
namespace {

TEST(AirportPlanning, ClimbOutsFromParallelsThatTurnTowardEachOtherAreKeptApart) {
  // The tracks alone: off the east runway toward the west and off the
  // west one toward the east, the two cross a mile south of the field.
  const double hubLatitude = test::kParallelsLatitude * kRadiansPerDegree;
  const GeoPoint hub{hubLatitude, -97.03 * kRadiansPerDegree};
  const GeoPoint west{hubLatitude, -99.0 * kRadiansPerDegree};
  const GeoPoint east{hubLatitude, -95.0 * kRadiansPerDegree};
  const auto liftOff = [](double longitude) {
    return HostPosition{test::kParallelsLatitude * 3600.0, (360.0 + longitude) * 3600.0, 0.0};
  };
  const struct {
    const char* name;
    bool flown;
    GeoPoint eastTarget, westTarget;
    double secondsApart;
    bool meet;
  } cases[] = {
      {"lifting off together, turning toward each other", true, west, east, 0.0, true},
      {"6 s apart, turning toward each other", true, west, east, 6.0, true},
      {"90 s apart, turning toward each other", true, west, east, 90.0, false},
      {"together, turning away from each other", true, east, west, 0.0, false},
      {"together, straight ahead (the written profile)", false, west, east, 0.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const airport::AirTrack fromEast(airport::climbOutOf(liftOff(test::kEastRunwayLongitude), kPi, 'D', 590.0,
                                                         c.flown, c.eastTarget, 30000.0, 450.0),
                                     hub, &world::offsetOnEllipsoid);
    const airport::AirTrack fromWest(airport::climbOutOf(liftOff(test::kWestRunwayLongitude), kPi, 'D', 590.0,
                                                         c.flown, c.westTarget, 30000.0, 450.0),
                                     hub, &world::offsetOnEllipsoid);
    double when = 0.0;
    EXPECT_EQ(airport::tracksMeet(fromEast, 1000.0, fromWest, 1000.0 + c.secondsApart,
                                  airport::kClimbOutSeparationFeet, airport::kClimbOutSeparationVerticalFeet,
                                  &when),
              c.meet);
    if (c.meet) {
      EXPECT_GT(when, 1000.0 + 60.0) << "after the straight climb-out, in the turn";
    }
  }

  // A climb-out straight south along a downwind flown south (landing north
  // 2.5 nm to its west), one climbing and one descending through the same
  // height at the same place when both begin together; a minute apart they
  // never meet.
  const double patternEast = 2.5 * 6076.12 / (101.27 * std::cos(hubLatitude));  // arcseconds
  const HostPosition touchdown = liftOff(test::kWestRunwayLongitude);
  HostPosition alongside = touchdown;
  alongside.longitude += patternEast;
  for (const bool flown : {false, true}) {
    const airport::AirTrack pattern(airport::PatternStart{touchdown, 0.0, 590.0f, flown}, hub,
                                    &world::offsetOnEllipsoid);
    const airport::AirTrack climbing(
        airport::climbOutOf(alongside, kPi, 'D', 590.0, false, west, 30000.0, 450.0), hub,
        &world::offsetOnEllipsoid);
    double when = 0.0;
    EXPECT_TRUE(airport::tracksMeet(climbing, 1000.0, pattern, 1000.0, airport::kClimbOutSeparationFeet,
                                    airport::kClimbOutSeparationVerticalFeet, &when))
        << flown;
    EXPECT_NEAR(when, 1000.0 + 140.0, 10.0) << "where 7,000 ft down at 1,000 ft a minute meets 2,000 up";
    EXPECT_FALSE(airport::tracksMeet(climbing, 1000.0, pattern, 1060.0, airport::kClimbOutSeparationFeet,
                                     airport::kClimbOutSeparationVerticalFeet, &when))
        << flown;
  }

  // Through the planner: the second take-off, a grid step after the first,
  // is moved until their climb-outs keep apart; compiled, the world checks
  // clean. Both leaving at once, the check finds the pair.
  std::uint32_t id = 1;
  world::WorldSource world = test::parallelsWorld();
  world.flightPlans.push_back(test::dayFromParallels("N1", "XWES", 12 * 3600.0, 0, &id));
  world.flightPlans.push_back(test::dayFromParallels("N2", "XEAS", 12 * 3600.0 + 86400.0 / 8192.0, 1, &id));
  std::vector<world::Diagnostic> diagnostics;
  planning::AirportPlanSummary planned;
  planning::planAirports(&world, {}, &planned, &diagnostics);
  EXPECT_EQ(planned.slots.byRule[static_cast<std::size_t>(airport::SlotRule::ClimbOut)], 1u)
      << test::describe(diagnostics);
  ASSERT_EQ(planned.slots.moves.size(), 1u);
  EXPECT_EQ(planned.slots.moves.front().plan, 1u);
  EXPECT_NE(planned.moves.front().find("(climb-out separation)"), std::string::npos) << planned.moves.front();
  world::CompiledWorld compiled;
  ASSERT_TRUE(test::compile(world, &compiled, &diagnostics)) << test::describe(diagnostics);
  for (const world::AirportFinding& f : world::findAirportConflicts(compiled.resolved))
    ADD_FAILURE() << f.icao << " " << f.registration << ": " << f.message;

  // Both leaving at noon, as a timetable without the planner may have them.
  for (world::FlightPlanDef& p : world.flightPlans) p.legs.front().departureSeconds = 12 * 3600.0;
  ASSERT_TRUE(test::compile(world, &compiled, &diagnostics)) << test::describe(diagnostics);
  std::size_t close = 0;
  for (const world::AirportFinding& f : world::findAirportConflicts(compiled.resolved)) {
    if (f.kind != world::AirportFindingKind::ClimbOutsClose) continue;
    ++close;
    EXPECT_EQ(f.icao, "XPAR");
    EXPECT_NE(f.message.find("closer than 500 ft and 300 ft"), std::string::npos) << f.message;
  }
  EXPECT_EQ(close, 1u);
}

}  // namespace
}  // namespace velmor::import
