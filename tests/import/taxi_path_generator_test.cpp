// Generated taxi paths stand on the runway of their airport: the touchdown
// inside the runway's rectangle, the roll-out and the take-off roll along
// its heading, the stands beside it; and stands are given out so that no
// two aircraft stand on one at once.
#include "import/taxi_path_generator.h"

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <cmath>
#include <map>

#include "data/angles.h"
#include "flight_model/flight_constants.h"
#include "import_fixture.h"
#include "world/world_compiler.h"
#include "world_fixture.h"

namespace velmor::import {
namespace {

constexpr double kRunwayHalfWidthMetres = 30.0;

// Where a point lies in the runway's frame: metres along the landing
// direction from the threshold, and to the right of the centre line.
struct Frame {
  double along;
  double right;
};

Frame inRunwayFrame(const RunwayInUse& runway, const world::TaxiPointDef& point) {
  double metres = 0.0;
  double azimuth = 0.0;
  double azimuthAtEnd = 0.0;
  GeographicLib::Geodesic::WGS84().Inverse(runway.threshold.latitudeDegrees,
                                           runway.threshold.longitudeDegrees, point.latitudeDegrees,
                                           point.longitudeDegrees, metres, azimuth, azimuthAtEnd);
  const double angle = (azimuth - runway.headingDegrees) * kRadiansPerDegree;
  return {metres * std::cos(angle), metres * std::sin(angle)};
}

double headingDifferenceDegrees(double radians, double degrees) {
  const double d = std::fmod(std::fabs(radians * kDegreesPerRadian - degrees), 360.0);
  return d > 180.0 ? 360.0 - d : d;
}

bool onRunway(const RunwayInUse& runway, const world::TaxiPointDef& point) {
  const Frame f = inRunwayFrame(runway, point);
  return f.along >= -1.0 && f.along <= runway.lengthMetres + 1.0 &&
         std::fabs(f.right) <= kRunwayHalfWidthMetres;
}

TEST(TaxiPathGenerator, TheLongestRunwayLandsTowardTheWest) {
  const AirportTable airports = test::fixtureAirports();
  const struct {
    const char* icao;
    const char* runway;
    const char* landingEnd;
    double lengthMetres;  // from the (displaced) threshold
  } cases[] = {
      {"LSZH", "16/34", "34", 3700.0},
      {"LSZR", "10/28", "28", 1500.0 - 200.0},  // 656 ft displaced threshold on 28
      {"LSME", "04/22", "22", 2500.0},          // the longer 05/23 is closed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.icao);
    const std::optional<RunwayInUse> runway = runwayInUse(*airports.find(c.icao));
    ASSERT_TRUE(runway);
    EXPECT_EQ(runway->name, c.runway);
    EXPECT_EQ(runway->landingEnd, c.landingEnd);
    EXPECT_NEAR(runway->lengthMetres, c.lengthMetres, 15.0);
  }
  EXPECT_FALSE(runwayInUse(*airports.find("LSZB"))) << "its runway has no end positions";
  EXPECT_FALSE(runwayInUse(*airports.find("LSGG"))) << "no runway in the table";
}

TEST(TaxiPathGenerator, PathsStandOnTheRunwayOfTheirAirport) {
  const AirportTable airports = test::fixtureAirports();
  for (const char* icao : {"LSZH", "LSZR", "LSME"}) {
    SCOPED_TRACE(icao);
    const RunwayInUse runway = *runwayInUse(*airports.find(icao));
    const std::size_t stands = standCapacity(runway);
    EXPECT_GE(stands, 20u);
    const std::vector<world::TaxiPathDef> paths = generateTaxiPaths(icao, runway, stands);
    ASSERT_EQ(paths.size(), 2 * stands);

    // Compiled, so that headings are the ones the plug-in gets.
    world::WorldSource source;
    source.airports = {airportDefOf(*airports.find(icao))};
    source.taxiPaths = paths;
    world::CompiledWorld compiled;
    std::vector<world::Diagnostic> diagnostics;
    world::compileWorld(source, &compiled, &diagnostics);
    EXPECT_FALSE(world::hasErrors(diagnostics)) << test::describe(diagnostics);
    ASSERT_EQ(compiled.resolved.paths.size(), paths.size());

    std::map<std::uint16_t, world::TaxiPointDef> standOfArrival;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const world::TaxiPathDef& path = paths[i];
      const world::ResolvedPath& resolved = compiled.resolved.paths[i];
      SCOPED_TRACE(std::string(1, path.letter) + std::to_string(path.number));
      ASSERT_GE(path.segments.size(), 3u);
      const world::TaxiPointDef stand = path.letter == 'A' ? path.segments.back().to : path.origin;
      const Frame s = inRunwayFrame(runway, stand);
      EXPECT_GT(s.right, 150.0) << "stands lie clear of the runway, on the pattern's side";
      EXPECT_GT(s.along, 0.1 * runway.lengthMetres);
      EXPECT_LT(s.along, 0.9 * runway.lengthMetres);
      if (path.letter == 'A') {
        standOfArrival[path.number] = stand;
        // Touchdown past the threshold inside the rectangle; the roll-out
        // (the first segment) along the centre line in the landing direction.
        EXPECT_TRUE(onRunway(runway, path.origin));
        const Frame touchdown = inRunwayFrame(runway, path.origin);
        EXPECT_NEAR(touchdown.along, std::min(304.8, 0.2 * runway.lengthMetres), 1.0);
        EXPECT_TRUE(onRunway(runway, path.segments[0].to));
        EXPECT_LT(headingDifferenceDegrees(resolved.nodes[0].heading, runway.headingDegrees), 0.5);
        EXPECT_GT(inRunwayFrame(runway, path.segments[0].to).along, touchdown.along + 200.0);
        for (const world::TaxiSegmentDef& segment : path.segments) EXPECT_EQ(segment.kind, 0);
      } else {
        // Stand, taxiway, line-up at the threshold, the take-off roll along
        // the runway.
        const world::TaxiSegmentDef& roll = path.segments.back();
        const world::TaxiSegmentDef& lineUp = path.segments[path.segments.size() - 2];
        EXPECT_EQ(roll.kind, kTakeOffRollNodeKind);
        EXPECT_EQ(lineUp.kind, kFastTaxiNodeKind);
        EXPECT_TRUE(onRunway(runway, lineUp.to));
        EXPECT_NEAR(inRunwayFrame(runway, lineUp.to).along, 0.0, 1.0);
        EXPECT_TRUE(onRunway(runway, roll.to));
        EXPECT_LT(headingDifferenceDegrees(resolved.nodes.back().heading, runway.headingDegrees), 0.5);
        EXPECT_GT(inRunwayFrame(runway, roll.to).along, 0.5 * runway.lengthMetres);
        // The aircraft leaves from the stand its arrival path of the same
        // number ends at.
        ASSERT_EQ(standOfArrival.count(path.number), 1u);
        EXPECT_EQ(standOfArrival[path.number].latitudeDegrees, stand.latitudeDegrees);
        EXPECT_EQ(standOfArrival[path.number].longitudeDegrees, stand.longitudeDegrees);
      }
    }
    // No two stands closer than their spacing.
    for (std::size_t a = 0; a < stands; ++a) {
      for (std::size_t b = a + 1; b < stands; ++b) {
        double metres = 0.0;
        const world::TaxiPointDef p = standPosition(runway, a);
        const world::TaxiPointDef q = standPosition(runway, b);
        GeographicLib::Geodesic::WGS84().Inverse(p.latitudeDegrees, p.longitudeDegrees, q.latitudeDegrees,
                                                 q.longitudeDegrees, metres);
        EXPECT_GT(metres, 59.0) << a << " " << b;
      }
    }
  }
}

TEST(TaxiPathGenerator, NoTwoAircraftStandOnOneStandAtOnce) {
  // 40 light aircraft parked overnight at LSZR, whose runway has room for
  // fewer stands; one flight each to Zurich and back.
  std::string csv = "registration,type,from,to,departure\n";
  for (int i = 0; i < 40; ++i) {
    const std::string registration = "HB-C" + std::to_string(100 + i);
    const int minute = 10 + i;
    csv += registration + ",C172,LSZR,LSZH,07:" + std::to_string(minute) + "\n";
    csv +=
        registration + ",C172,LSZH,LSZR,1" + std::to_string(1 + i % 8) + ":" + std::to_string(minute) + "\n";
  }
  std::vector<world::Diagnostic> diagnostics;
  test::importTimetableText(csv, &diagnostics);
  const world::Diagnostic* shared = test::findingAt(diagnostics, "LSZR");
  ASSERT_NE(shared, nullptr) << test::describe(diagnostics);
  EXPECT_NE(
      shared->message.find("aircraft share a stand with another on the ground: the runway has room for 32"),
      std::string::npos)
      << shared->message;

  // Within the room there is, stays never overlap: an aircraft's number at
  // an airport is its stand from its arrival until its next departure.
  csv = "registration,type,from,to,departure\n";
  for (int i = 0; i < 20; ++i) {
    const std::string registration = "HB-C" + std::to_string(100 + i);
    csv +=
        registration + ",C172,LSZR,LSZH,0" + std::to_string(6 + i % 4) + ":" + std::to_string(10 + i) + "\n";
    csv += registration + ",C172,LSZH,LSZR,1" + std::to_string(i % 10) + ":" + std::to_string(10 + i) + "\n";
  }
  diagnostics.clear();
  const world::WorldSource world = test::importTimetableText(csv, &diagnostics);
  EXPECT_TRUE(diagnostics.empty()) << test::describe(diagnostics);
  world::CompiledWorld compiled;
  ASSERT_TRUE(test::compile(world, &compiled, &diagnostics)) << test::describe(diagnostics);
  struct Stay {
    std::uint32_t from, to;  // seconds of the day; to below from past midnight
    std::string registration;
  };
  std::map<std::pair<std::string, std::uint16_t>, std::vector<Stay>> stays;
  for (const world::ResolvedPlan& plan : compiled.resolved.plans) {
    for (std::size_t j = 0; j < plan.legs.size(); ++j) {
      const world::ResolvedLeg& leg = plan.legs[j];
      const world::ResolvedLeg& next = plan.legs[(j + 1) % plan.legs.size()];
      stays[{leg.destination, leg.number}].push_back({leg.arrival, next.departure, plan.registration});
    }
  }
  auto holds = [](const Stay& s, std::uint32_t t) {
    return s.from <= s.to ? s.from <= t && t < s.to : t >= s.from || t < s.to;
  };
  std::size_t standsUsed = 0;
  for (const auto& [stand, list] : stays) {
    ++standsUsed;
    EXPECT_GE(stand.second, 1u) << stand.first << " has paths";
    for (std::size_t a = 0; a < list.size(); ++a) {
      for (std::size_t b = a + 1; b < list.size(); ++b) {
        EXPECT_FALSE(holds(list[a], list[b].from) || holds(list[b], list[a].from))
            << stand.first << " stand " << stand.second << ": " << list[a].registration << " and "
            << list[b].registration;
      }
    }
  }
  EXPECT_GT(standsUsed, 20u);
}

}  // namespace
}  // namespace velmor::import
