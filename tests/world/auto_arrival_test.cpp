// "arrival": "auto": the compiler gives each such leg the earliest packed
// arrival its flight allows, the checker finds such legs neither short nor
// long, and the decompiler writes "auto" back where a stored arrival is that
// value.
#include <gtest/gtest.h>

#include "data/traffic_file.h"
#include "flight_model/great_circle.h"
#include "support/temp_directory.h"
#include "world/flight_track.h"
#include "world/leg_timing.h"
#include "world/schedule_time.h"
#include "world/world_json.h"
#include "world_fixture.h"

namespace velmor::world {
namespace {

// Builds one aircraft and one plan that flies to EDFZ and back to EDFE, both legs with an
// automatic arrival. The plan repeats, so each leg starts where the other one ends; the tests use
// this to find a leg's departure airport.
WorldSource autoWorld(std::uint32_t periodHours, std::uint16_t knots, const char* firstDeparture,
                      const char* secondDeparture) {
  WorldSource s;
  // 19 nm apart.
  s.airports = {test::airport("EDFE", 49.9608, 8.6436), test::airport("EDFZ", 49.9686, 8.1472)};
  s.aircraft = {test::aircraft(1, knots)};
  FlightPlanDef plan;
  plan.id = 1;
  plan.registration = "D-AUTO";
  plan.aircraftId = 1;
  plan.periodHours = periodHours;
  for (const auto& [departure, destination] :
       {std::pair{firstDeparture, "EDFZ"}, std::pair{secondDeparture, "EDFE"}}) {
    LegDef leg;
    std::string error;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(parseScheduleTime(departure, periodHours, &leg.departureSeconds, &error)) << error;
    leg.arrivalAuto = true;
    leg.destination = destination;
    leg.altitudeHundreds = 50;
    leg.taxiPathNumber = 1;
    plan.legs.push_back(leg);
  }
  s.flightPlans = {plan};
  for (const AirportDef& a : s.airports) {
    for (TaxiPathDef& p : test::runwayPaths(a, 250.0, 2500.0)) s.taxiPaths.push_back(p);
  }
  return s;
}

struct AutoCase {
  const char* name;
  std::uint32_t periodHours;
  std::uint16_t knots;
  const char* firstDeparture;
  const char* secondDeparture;
};

TEST(AutoArrival, LegsGetTheEarliestPackedArrivalAndCheckNeitherShortNorLong) {
  // The step of a packed time is the period divided by 8192: about 0.88 s for 2 hours, 1.76 s for
  // 4, 10.5 s for a day and 74 s for a week. In the fourth case the 23:40 departure needs roughly
  // 900 s plus 600 s for 19 nm at 115 knots, so it arrives shortly after midnight, at a smaller
  // time than it left.
  const AutoCase cases[] = {
      {"two_hour_steps_under_a_second", 2, 160, "00:02", "00:50"},
      {"four_hours", 4, 115, "00:10", "01:10"},
      {"a_day_of_ten_second_steps", 24, 115, "06:00:07", "11:00"},
      {"across_the_period_end", 24, 115, "23:40", "03:00"},
      {"weekly_steps_of_74_seconds", 168, 115, "Mon 09:00:13", "Mon 14:00"},
  };
  for (const AutoCase& c : cases) {
    for (const FlightProfile profile : {FlightProfile::kWritten, FlightProfile::kFlown}) {
      SCOPED_TRACE(std::string(c.name) + (profile == FlightProfile::kFlown ? " flown" : " written"));
      WorldSource source = autoWorld(c.periodHours, c.knots, c.firstDeparture, c.secondDeparture);
      source.flightProfile = profile;
      test::TempDirectory directory;
      // This call also leaves the two files in the directory that are loaded again further down.
      // Warnings about other things are tolerated, but none may be about a leg.
      for (const Diagnostic& d : test::compileAndCheck(source, directory.path().string())) {
        EXPECT_EQ(d.where.find(" leg "), std::string::npos) << formatDiagnostic(d);
        EXPECT_EQ(d.severity, Severity::Warning) << formatDiagnostic(d);
      }

      // Compiled a second time in memory, to get at the resolved legs and their arrival times.
      CompiledWorld compiled;
      std::vector<Diagnostic> diagnostics;
      ASSERT_TRUE(test::compile(source, &compiled, &diagnostics));
      const std::uint32_t period = c.periodHours * 3600;
      const double step = period / 8192.0;
      // Knots to feet per second with 6077 ft to the nautical mile: 115 knots give about 194.
      const float speed = static_cast<float>(c.knots * 6077.0 / 3600.0);
      const ResolvedPlan& plan = compiled.resolved.plans.front();
      PlanTrack track;
      std::string problem;
      ASSERT_TRUE(track.build(compiled.resolved, plan, &problem)) << problem;
      for (std::size_t j = 0; j < plan.legs.size(); ++j) {
        const ResolvedLeg& leg = plan.legs[j];
        // With two legs, 1 - j is the other one, and its destination is where this leg starts: for
        // leg 0 that is EDFE.
        const ResolvedAirport* from = compiled.resolved.findAirport(plan.legs[1 - j].destination);
        const ResolvedAirport* to = compiled.resolved.findAirport(leg.destination);
        // Written: airport to airport; flown: the climb-out's end to the
        // pattern's start.
        const double distance = profile == FlightProfile::kFlown
                                    ? track.legs()[j].flown.distance
                                    : computeDistanceAndCourse(from->point, to->point).distance;
        const double needed = 900.0 + enRouteSeconds(distance, speed);
        // Adding the period before taking the remainder handles an arrival past the period's end.
        // Leaving at 85200 and arriving at 300 in a day gives 300 - 85200 + 86400 = 1500 s.
        const std::int64_t flown = (std::int64_t{leg.arrival} - leg.departure + period) % period;
        // The two bounds together mean "earliest": not shorter than the flight needs, and less
        // than one step plus two seconds longer. For a daily plan that is a window of about 12.5
        // s.
        EXPECT_GE(static_cast<double>(flown), needed) << "leg " << j;
        EXPECT_LT(static_cast<double>(flown), needed + step + 2.0) << "leg " << j;
      }

      // Decompiled, every arrival is "auto" again.
      LoadedFiles files;
      ASSERT_TRUE(files.load(trafficFileOf(directory.path().string()),
                             taxiPathFileOf(directory.path().string()), &diagnostics));
      const WorldSource back = decompileWorld(files, &diagnostics);
      for (const LegDef& leg : back.flightPlans.front().legs) EXPECT_TRUE(leg.arrivalAuto);
      EXPECT_NE(worldToJson(back).find("\"arrival\": \"auto\""), std::string::npos);
      EXPECT_EQ(back.flightProfile, profile);
    }
  }
}

// The counterpart of the round trip above: a time that is merely close to the automatic one must
// not be turned into "auto".
TEST(AutoArrival, AHandTimedArrivalOneStepLaterStaysATime) {
  WorldSource source = autoWorld(24, 115, "06:00", "11:00");
  CompiledWorld compiled;
  std::vector<Diagnostic> diagnostics;
  // The first compile only serves to learn the automatic arrival, which the hand-set time is then
  // measured from.
  ASSERT_TRUE(test::compile(source, &compiled, &diagnostics));
  LegDef& leg = source.flightPlans.front().legs.front();
  leg.arrivalAuto = false;
  // One daily step is about 10.5 s, so this moves the arrival by about 11.5 s. That is more than a
  // step, so it cannot pack to the same value as before.
  leg.arrivalSeconds = compiled.resolved.plans.front().legs.front().arrival + 86400.0 / 8192.0 + 1.0;
  test::TempDirectory directory;
  // Called for the files it writes; its diagnostics are not looked at here.
  test::compileAndCheck(source, directory.path().string());
  LoadedFiles files;
  ASSERT_TRUE(files.load(trafficFileOf(directory.path().string()), taxiPathFileOf(directory.path().string()),
                         &diagnostics));
  const WorldSource back = decompileWorld(files, &diagnostics);
  // Only the first leg was changed, so the second shows that the decision is made leg by leg.
  EXPECT_FALSE(back.flightPlans.front().legs[0].arrivalAuto);
  EXPECT_TRUE(back.flightPlans.front().legs[1].arrivalAuto);
}

TEST(AutoArrival, ALegWithoutAnArrivalIsAnErrorNamingIt) {
  struct Case {
    const char* name;
    std::uint32_t periodHours;
    std::uint16_t knots;
    const char* message;
  };
  // In the second case 19 nm at 20 knots take about 3420 s; with the 900 s allowance that is some
  // 4320 s, more than the 3600 s of the period, so no arrival within it could be right.
  const Case cases[] = {
      {"no_cruise_speed", 24, 0, "needs a cruise speed"},
      {"flight_longer_than_the_period", 1, 20, "takes the whole period or more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WorldSource source = autoWorld(c.periodHours, c.knots, "00:10", "00:40");
    CompiledWorld compiled;
    std::vector<Diagnostic> diagnostics;
    EXPECT_FALSE(test::compile(source, &compiled, &diagnostics));
    const std::string text = test::describe(diagnostics);
    // The message has to lead to the leg by its zero-based path in the source; the reason is
    // matched separately below.
    EXPECT_NE(text.find("flightPlans[0].legs[0].arrival: \"auto\" has no arrival"), std::string::npos)
        << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
  }
}

TEST(AutoArrival, TheSourceReadsAndWritesAuto) {
  // Only parsing and writing are tested, so one airport and one leg are enough and the world need
  // not compile.
  const std::string text =
      R"({"airports": [{"icao": "EDFE", "latitude": 49.96, "longitude": 8.64, "elevation": 118}],
    "aircraft": [{"id": 1, "title": "T", "cruiseKnots": 100}],
    "flightPlans": [{"id": 1, "registration": "D-A", "aircraft": 1, "periodHours": 24,
      "legs": [{"departure": "06:00", "arrival": "auto", "destination": "EDFE", "altitude": 3000}]}]})";
  WorldSource source;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(parseWorldJson(text, &source, &diagnostics)) << test::describe(diagnostics);
  EXPECT_TRUE(source.flightPlans[0].legs[0].arrivalAuto);
  EXPECT_NE(worldToJson(source).find("\"arrival\": \"auto\""), std::string::npos);
  WorldSource bad;
  std::string wrong = text;
  // The six characters replaced include both quotes, so the text stays well-formed JSON and is
  // rejected for the value, not for its syntax. The message must mention "auto" as an accepted
  // alternative.
  wrong.replace(wrong.find("\"auto\""), 6, "\"soon\"");
  EXPECT_FALSE(parseWorldJson(wrong, &bad, &diagnostics));
  EXPECT_NE(test::describe(diagnostics).find("(or \"auto\")"), std::string::npos);
}

}  // namespace
}  // namespace velmor::world
