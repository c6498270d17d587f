// The timetable importer: rows of one registration chained into daily
// loops, rows that break a loop reported by line and left out, the day of
// the week chosen, arrivals timed by the compiler, and the world checking
// clean.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "flight_model/great_circle.h"
#include "import/timetable_csv.h"
#include "import_fixture.h"
#include "world/flight_track.h"
#include "world/leg_timing.h"
#include "world/schedule_time.h"
#include "world_fixture.h"

namespace velmor::import {
namespace {

std::string fixtureText(const std::string& name) {
  std::ifstream in(test::importData(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const world::FlightPlanDef* planOf(const world::WorldSource& world, const std::string& registration) {
  for (const world::FlightPlanDef& p : world.flightPlans) {
    if (p.registration == registration) return &p;
  }
  return nullptr;
}

std::string route(const world::FlightPlanDef& plan) {
  std::string text;
  for (const world::LegDef& leg : plan.legs) {
    text += (text.empty() ? "" : " ") + world::formatScheduleTime(leg.departureSeconds, 24) + ">" +
            leg.destination;
  }
  return text;
}

TEST(TimetableImport, RowsOfARegistrationBecomeALoopAndBadRowsAreReportedByLine) {
  std::vector<world::Diagnostic> diagnostics;
  ImportSummary summary;
  // The airports not planned: the times as the timetable gives them.
  ImportOptions asGiven;
  asGiven.taxiPaths = false;
  const world::WorldSource world =
      test::importTimetableText(fixtureText("timetable.csv"), &diagnostics, asGiven, &summary);

  const struct {
    const char* registration;
    const char* route;
  } loops[] = {
      {"HB-JVA", "07:05>LSZR 07:45>LSZH 08:20>LSME 08:55>LSZH"},
      {"HB-JVB", "07:15>LSME 07:50>LSZH"},  // "ZRH" found by its IATA code
      {"HB-FVA", "06:30>LSZR 07:20>LSZH 08:10>LSME"},
      {"HB-CPA", "07:30>LSZH 09:00>LSZR"},
  };
  ASSERT_EQ(world.flightPlans.size(), 4u);
  for (const auto& loop : loops) {
    const world::FlightPlanDef* plan = planOf(world, loop.registration);
    ASSERT_NE(plan, nullptr) << loop.registration;
    EXPECT_EQ(route(*plan), loop.route) << loop.registration;
    EXPECT_EQ(plan->periodHours, 24u);
  }
  EXPECT_EQ(world.aircraft.size(), 3u);
  EXPECT_EQ(world.airports.size(), 3u);
  EXPECT_EQ(planOf(world, "HB-JVA")->legs[0].altitudeHundreds, 150);
  EXPECT_EQ(planOf(world, "HB-CPA")->legs[0].altitudeHundreds, 45);

  const struct {
    const char* line;
    const char* message;
  } reported[] = {
      {"timetable.csv: line 3", "leaves LSZR at 07:20, before HB-JVA, flying "},
      {"timetable.csv: line 3", "timetable.csv: line 2, arrives there at 07:25:47: the flights overlap"},
      {"timetable.csv: line 9", "HB-JVB is at LSZH after "},
      {"timetable.csv: line 9", "timetable.csv: line 8, not at LSZR: a gap in its loop"},
      {"timetable.csv: line 15", "airport \"LSZX\" is not in the airport table"},
      {"timetable.csv: line 16", "departure \"25:00\" is not a time"},
  };
  for (const auto& r : reported) {
    const world::Diagnostic* d = test::findingAt(diagnostics, r.line);
    ASSERT_NE(d, nullptr) << r.line << "\n" << test::describe(diagnostics);
    EXPECT_NE(d->message.find(r.message), std::string::npos) << d->message;
    EXPECT_NE(d->message.find("left out"), std::string::npos) << d->message;
  }
  EXPECT_EQ(diagnostics.size(), 4u) << test::describe(diagnostics);
  EXPECT_EQ(summary.day, 0);
  EXPECT_TRUE(summary.busiestDay);
  EXPECT_EQ(summary.flightsLeftOut, 3u);  // the bad time never reaches the loops
}

TEST(TimetableImport, ALoopThatDoesNotCloseLosesItsLastFlightsReported) {
  const std::string csv =
      "registration,type,from,to,departure\n"
      "HB-AAA,E190,LSZH,LSZR,07:00\n"
      "HB-AAA,E190,LSZR,LSZH,08:00\n"
      "HB-AAA,E190,LSZH,LSME,09:00\n"
      "HB-BBB,E190,LSZH,LSZR,00:05\n"
      "HB-BBB,E190,LSZR,LSZH,23:55\n";
  std::vector<world::Diagnostic> diagnostics;
  const world::WorldSource world = test::importTimetableText(csv, &diagnostics);
  ASSERT_EQ(world.flightPlans.size(), 1u);
  EXPECT_EQ(route(world.flightPlans[0]), "07:00>LSZR 08:00>LSZH");
  const world::Diagnostic* open = test::findingAt(diagnostics, "line 4");
  ASSERT_NE(open, nullptr) << test::describe(diagnostics);
  EXPECT_NE(open->message.find("after it HB-AAA is at LSME and does not return to LSZH"), std::string::npos)
      << open->message;
  const world::Diagnostic* long1 = test::findingAt(diagnostics, "line 6");
  ASSERT_NE(long1, nullptr) << test::describe(diagnostics);
  EXPECT_NE(long1->message.find("the loop takes more than a day"), std::string::npos) << long1->message;
  const world::Diagnostic* long2 = test::findingAt(diagnostics, "line 5");
  ASSERT_NE(long2, nullptr) << test::describe(diagnostics);
  EXPECT_NE(long2->message.find("does not return to LSZH"), std::string::npos) << long2->message;
}

TEST(TimetableImport, DailyPlansHoldTheBusiestDayOrTheOneAsked) {
  const std::string csv =
      "registration,type,from,to,departure,days\n"
      "HB-AAA,E190,LSZH,LSZR,07:00,12345\n"
      "HB-AAA,E190,LSZR,LSZH,08:00,1.3.5..\n"
      "HB-AAA,E190,LSZR,LSZH,08:30,.2.4...\n"
      "HB-BBB,E190,LSZH,LSME,10:00,Sat\n"
      "HB-BBB,E190,LSME,LSZH,11:00,\"Sat,Sun\"\n";
  const struct {
    std::optional<int> day;
    int chosen;
    std::size_t flights;
    const char* aaa;  // HB-AAA's route, or "" for none
    bool bbb;
  } cases[] = {
      {std::nullopt, 0, 2, "07:00>LSZR 08:00>LSZH", false},  // Monday to Friday tie on 2: the first
      {1, 1, 2, "07:00>LSZR 08:30>LSZH", false},
      {5, 5, 2, "", true},
      {6, 6, 1, "", false},  // Sunday's flight alone does not close a loop
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    std::vector<world::Diagnostic> diagnostics;
    ImportOptions options;
    options.day = c.day;
    ImportSummary summary;
    const world::WorldSource world = test::importTimetableText(csv, &diagnostics, options, &summary);
    EXPECT_EQ(summary.day, c.chosen);
    EXPECT_EQ(summary.busiestDay, !c.day.has_value());
    EXPECT_EQ(summary.flightsOfDay, c.flights);
    const world::FlightPlanDef* aaa = planOf(world, "HB-AAA");
    EXPECT_EQ(aaa ? route(*aaa) : "", c.aaa);
    EXPECT_EQ(planOf(world, "HB-BBB") != nullptr, c.bbb);
  }
}

TEST(TimetableImport, ArrivalsAreLeftToTheCompilerUnlessGivenAndAnEarlyOneIsReported) {
  const std::string csv =
      "registration,type,cruise_knots,from,to,departure,arrival\n"
      "HB-AAA,E190,,LSZH,LSZR,07:00,\n"
      "HB-AAA,E190,,LSZR,LSZH,08:00,08:10\n"
      "HB-BBB,C172,,LSZH,LSZR,07:00,07:45\n"
      "HB-BBB,C172,,LSZR,LSZH,09:00,\n"
      "HB-CCC,X1,,LSZH,LSZR,07:00,\n"
      "HB-DDD,X1,200,LSZH,LSZR,07:00,\n"
      "HB-DDD,X1,210,LSZR,LSZH,09:00,\n";
  std::vector<world::Diagnostic> diagnostics;
  ImportOptions asGiven;  // the times as given, the airports not planned
  asGiven.taxiPaths = false;
  const world::WorldSource world = test::importTimetableText(csv, &diagnostics, asGiven);
  const world::FlightPlanDef* aaa = planOf(world, "HB-AAA");
  ASSERT_NE(aaa, nullptr) << test::describe(diagnostics);
  EXPECT_TRUE(aaa->legs[0].arrivalAuto);
  EXPECT_FALSE(aaa->legs[1].arrivalAuto);
  EXPECT_EQ(aaa->legs[1].arrivalSeconds, 8 * 3600 + 600);
  const world::Diagnostic* early = test::findingAt(diagnostics, "line 3");
  ASSERT_NE(early, nullptr) << test::describe(diagnostics);
  EXPECT_NE(early->message.find("arrival 08:10 is before the earliest the flight allows (08:2"),
            std::string::npos)
      << early->message;
  EXPECT_EQ(early->message.find("left out"), std::string::npos) << "kept as written";
  const world::FlightPlanDef* bbb = planOf(world, "HB-BBB");
  ASSERT_NE(bbb, nullptr);
  EXPECT_EQ(bbb->legs[0].arrivalSeconds, 7 * 3600 + 45 * 60);
  EXPECT_EQ(test::findingAt(diagnostics, "line 4"), nullptr) << test::describe(diagnostics);
  const world::Diagnostic* noSpeed = test::findingAt(diagnostics, "line 6");
  ASSERT_NE(noSpeed, nullptr);
  EXPECT_NE(noSpeed->message.find("no cruise_knots, and type \"X1\" is not in the type table"),
            std::string::npos);
  const world::Diagnostic* otherSpeed = test::findingAt(diagnostics, "line 8");
  ASSERT_NE(otherSpeed, nullptr);
  EXPECT_NE(otherSpeed->message.find("at 210 knots here but \"X1\" at 200 knots"), std::string::npos)
      << otherSpeed->message;
}

TEST(TimetableImport, AHeaderWithAnUnknownOrMissingColumnIsRefused) {
  const struct {
    const char* name;
    const char* header;
    const char* error;
  } cases[] = {
      {"misspelt", "registration,type,from,to,departure,altitdue",
       "column \"altitdue\" is not one of registration, "},
      {"no_departure", "registration,type,from,to", "has no column \"departure\""},
      {"no_aircraft", "registration,from,to,departure", "needs a column \"type\" or \"title\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDirectory directory;
    test::writeText(directory.file("t.csv"), std::string(c.header) + "\n");
    Timetable timetable;
    std::string error;
    std::vector<world::Diagnostic> diagnostics;
    EXPECT_FALSE(
        readTimetableCsv(directory.file("t.csv"), AircraftTypeTable{}, &timetable, &error, &diagnostics));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(TimetableImport, FieldsOfDaysTimesAndAltitudes) {
  const struct {
    const char* text;
    std::optional<std::uint8_t> days;
  } days[] = {{"", 0x7f},          {"daily", 0x7f},      {"1234567", 0x7f},
              {"1.3.5.7", 0x55},   {"1,2", 0x03},        {"Mon,wed SUN", 0x45},
              {"8", std::nullopt}, {"Mo", std::nullopt}, {"...", std::nullopt}};
  for (const auto& c : days) EXPECT_EQ(parseDays(c.text), c.days) << c.text;
  const struct {
    const char* text;
    std::optional<std::uint32_t> seconds;
  } times[] = {{"07:05", 25500},       {"23:59:59", 86399},     {"24:00", std::nullopt},
               {"7:05", std::nullopt}, {"07:60", std::nullopt}, {"07:05:5", std::nullopt}};
  for (const auto& c : times) EXPECT_EQ(parseTimeOfDay(c.text), c.seconds) << c.text;
  const struct {
    const char* text;
    std::optional<std::uint16_t> hundreds;
  } altitudes[] = {{"4500", 45},
                   {"FL350", 350},
                   {"fl100", 100},
                   {"4550", std::nullopt},
                   {"FL1024000", std::nullopt},
                   {"102400", std::nullopt},
                   {"-100", std::nullopt}};
  for (const auto& c : altitudes) EXPECT_EQ(parseAltitude(c.text), c.hundreds) << c.text;
}

TEST(TimetableImport, TheImportedWorldChecksCleanWithArrivalsOnThePackedGrid) {
  std::vector<world::Diagnostic> diagnostics;
  const world::WorldSource source = test::importTimetableText(fixtureText("shuttles.csv"), &diagnostics);
  EXPECT_TRUE(diagnostics.empty()) << test::describe(diagnostics);
  test::TempDirectory directory;
  const std::vector<world::Diagnostic> findings = test::compileAndCheck(source, directory.path().string());
  EXPECT_TRUE(findings.empty()) << test::describe(findings);

  // Every arrival is the first packed time at or after the departure phase
  // and the great circle at cruise speed from the climb-out's end to the
  // pattern's start (the imported world flies the flown profile).
  world::CompiledWorld compiled;
  ASSERT_TRUE(test::compile(source, &compiled, &diagnostics));
  constexpr double kStep = 86400.0 / 8192.0;
  std::size_t legs = 0;
  for (const world::ResolvedPlan& plan : compiled.resolved.plans) {
    const std::uint16_t knots = compiled.resolved.cruiseKnotsByType.at(plan.aircraftTypeId);
    world::PlanTrack track;
    std::string problem;
    ASSERT_TRUE(track.build(compiled.resolved, plan, &problem)) << problem;
    for (std::size_t j = 0; j < plan.legs.size(); ++j) {
      const world::ResolvedLeg& leg = plan.legs[j];
      const double flight = 900.0 + world::enRouteSeconds(track.legs()[j].flown.distance,
                                                          static_cast<float>(knots * 6077.0 / 3600.0));
      const double flown = static_cast<double>((leg.arrival + 86400 - leg.departure) % 86400);
      EXPECT_GE(flown, flight) << plan.registration << " leg " << j;
      EXPECT_LT(flown, flight + kStep + 1.0) << plan.registration << " leg " << j;
      ++legs;
    }
  }
  EXPECT_EQ(legs, 62u);
}

}  // namespace
}  // namespace velmor::import
