// The timetable importer: rows of one registration, or of one operator's
// aircraft of a type, chained into daily loops after their turnarounds;
// rows no loop takes reported by line and counted by reason; the day of the
// week chosen, arrivals timed by the compiler, and the world checking clean.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "flight_model/great_circle.h"
#include "import/daily_loops.h"
#include "import/timetable_csv.h"
#include "import_fixture.h"
#include "world/flight_track.h"
#include "world/leg_timing.h"
#include "world/schedule_time.h"
#include "world/world_compiler.h"
#include "world_fixture.h"

namespace velmor::import {
namespace {

// Read in binary mode so the text, line ends included, reaches importTimetableText() unchanged and
// reported line numbers match the fixture file.
std::string fixtureText(const std::string& name) {
  std::ifstream in(test::importData(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The pointer leads into `world`, so it is valid only while that world lives and its plans stay
// unchanged. Null means that no flight of the registration was kept.
const world::FlightPlanDef* planOf(const world::WorldSource& world, const std::string& registration) {
  for (const world::FlightPlanDef& p : world.flightPlans) {
    if (p.registration == registration) return &p;
  }
  return nullptr;
}

// Legs as "07:05>LSZR 07:45>LSZH", in plan order. The origin of the first leg is the destination
// of the last, so the text describes the whole loop.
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
      {"HB-JVA", "07:05>LSZR 08:30>LSZH 09:40>LSME 10:50>LSZH"},
      {"HB-JVB", "07:15>LSME 08:30>LSZH"},  // "ZRH" found by its IATA code
      {"HB-FVA", "06:30>LSZR 07:50>LSZH 09:10>LSME"},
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
      // Before HB-JVA is free at LSZR again; line 4 takes the aircraft.
      {"timetable.csv: line 3", "no aircraft of \"HB-JVA\" can fly it and come back"},
      {"timetable.csv: line 9",
       "no aircraft of \"HB-JVB\" can fly it and come back: none is left free at LSZR"},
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
  EXPECT_EQ(summary.flightsLeftOutBy[static_cast<int>(LeftOutReason::UnknownAirport)], 1u);
  EXPECT_EQ(summary.flightsLeftOutBy[static_cast<int>(LeftOutReason::NoReturn)], 2u);
  EXPECT_EQ(summary.registrationsMade, 0u);
}

TEST(TimetableImport, FlightsNoDailyLoopTakesAreLeftOutAndCountedByReason) {
  // HB-AAA's last flight does not return; HB-BBB's day takes more than a
  // day; HB-CCC closes its loop over midnight: back at 00:3x, out at 06:00.
  const std::string csv =
      "registration,type,from,to,departure\n"
      "HB-AAA,E190,LSZH,LSZR,07:00\n"
      "HB-AAA,E190,LSZR,LSZH,08:30\n"
      "HB-AAA,E190,LSZH,LSME,10:00\n"
      "HB-BBB,E190,LSZH,LSZR,00:05\n"
      "HB-BBB,E190,LSZR,LSZH,23:55\n"
      "HB-CCC,E190,LSZH,LSZR,06:00\n"
      "HB-CCC,E190,LSZR,LSZH,23:30\n"
      "HB-DDD,E190,LSZH,LSXX,06:00\n";
  std::vector<world::Diagnostic> diagnostics;
  ImportSummary summary;
  const world::WorldSource world = test::importTimetableText(csv, &diagnostics, {}, &summary);
  ASSERT_EQ(world.flightPlans.size(), 2u) << test::describe(diagnostics);
  EXPECT_EQ(route(*planOf(world, "HB-AAA")), "07:00>LSZR 08:30>LSZH");
  EXPECT_EQ(route(*planOf(world, "HB-CCC")), "06:00>LSZR 23:30>LSZH");
  const struct {
    const char* line;
    const char* message;
  } reported[] = {
      {"line 4", "no aircraft of \"HB-AAA\" can fly it and come back"},
      {"line 5",
       "no daily loop of \"HB-BBB\" takes it: with the flights that bring its aircraft back to LSZH it "
       "would need more than a day"},
      {"line 6", "no daily loop of \"HB-BBB\" takes it"},
      {"line 9", "airport \"LSXX\" is not in the airport table"},
  };
  for (const auto& r : reported) {
    const world::Diagnostic* d = test::findingAt(diagnostics, r.line);
    ASSERT_NE(d, nullptr) << r.line << "\n" << test::describe(diagnostics);
    EXPECT_NE(d->message.find(r.message), std::string::npos) << d->message;
  }
  EXPECT_EQ(summary.flightsLeftOut, 4u);
  const struct {
    LeftOutReason reason;
    std::size_t flights;
  } counts[] = {{LeftOutReason::UnknownAirport, 1}, {LeftOutReason::TooLong, 0},
                {LeftOutReason::NoAircraft, 0},     {LeftOutReason::NoReturn, 1},
                {LeftOutReason::LongRotation, 2},   {LeftOutReason::LoopsTaken, 0}};
  for (const auto& c : counts)
    EXPECT_EQ(summary.flightsLeftOutBy[static_cast<int>(c.reason)], c.flights) << leftOutReasonName(c.reason);
}

TEST(TimetableImport, AnOperatorsAircraftOfOneTypeCloseLoopsAcrossTheirRegistrations) {
  // Neither registration's flights close a loop; chained across them, at
  // LSZR and LSME after the turnarounds, they make one: it keeps the
  // registration with most of its flights. Without the operator nothing
  // closes; another operator's aircraft of the type are not taken.
  const std::string flights =
      "HB-AAA,E190,LSZH,LSZR,07:00\n"
      "HB-BBB,E190,LSZR,LSME,09:00\n"
      "HB-AAA,E190,LSME,LSZH,11:00\n";
  const struct {
    const char* name;
    const char* csv;
    std::size_t plans;
    const char* route;
  } cases[] = {
      {"one operator", "operator,registration,type,from,to,departure\n", 1,
       "07:00>LSZR 09:00>LSME 11:00>LSZH"},
      {"no operator", "registration,type,from,to,departure\n", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string csv = c.csv;
    std::istringstream rows(flights);
    for (std::string row; std::getline(rows, row);)
      csv += (std::string(c.csv).rfind("operator", 0) == 0 ? "VLM," : "") + row + "\n";
    std::vector<world::Diagnostic> diagnostics;
    ImportSummary summary;
    const world::WorldSource world = test::importTimetableText(csv, &diagnostics, {}, &summary);
    ASSERT_EQ(world.flightPlans.size(), c.plans) << test::describe(diagnostics);
    if (c.plans == 0) continue;
    EXPECT_EQ(world.flightPlans[0].registration, "HB-AAA");
    EXPECT_EQ(route(world.flightPlans[0]), c.route);
    EXPECT_TRUE(diagnostics.empty()) << test::describe(diagnostics);
  }
  // Two operators: the middle flight belongs to another fleet.
  const std::string mixed =
      "operator,registration,type,from,to,departure\n"
      "VLM,HB-AAA,E190,LSZH,LSZR,07:00\n"
      "OTH,HB-BBB,E190,LSZR,LSME,09:00\n"
      "VLM,HB-AAA,E190,LSME,LSZH,11:00\n";
  std::vector<world::Diagnostic> diagnostics;
  EXPECT_TRUE(test::importTimetableText(mixed, &diagnostics).flightPlans.empty());
  // The type as the built-in table resolves it makes the fleet: "320" and
  // "a320-214" are the A320's codes, chained with it; the A321, of the
  // same speed and size, is another type. The fixture's type table times
  // its "E190" at 430 knots, the built-in one the "E90" at 450: fleets
  // apart, as their flights are timed apart.
  const struct {
    const char* first;
    const char* middle;
    std::size_t plans;
  } spellings[] = {{"A320", "320", 1}, {"A320", "a320-214", 1}, {"A320", "A321", 0}, {"E190", "E90", 0}};
  for (const auto& c : spellings) {
    SCOPED_TRACE(c.middle);
    const std::string first = c.first;
    const std::string csv = "operator,registration,type,from,to,departure\nVLM,HB-AAA," + first +
                            ",LSZH,LSZR,07:00\nVLM,HB-BBB," + c.middle + ",LSZR,LSME,09:00\nVLM,HB-AAA," +
                            first + ",LSME,LSZH,11:00\n";
    std::vector<world::Diagnostic> found;
    const world::WorldSource world = test::importTimetableText(csv, &found);
    ASSERT_EQ(world.flightPlans.size(), c.plans) << test::describe(found);
    if (c.plans == 0) continue;
    EXPECT_EQ(route(world.flightPlans[0]), "07:00>LSZR 09:00>LSME 11:00>LSZH");
    EXPECT_TRUE(found.empty()) << test::describe(found);
  }
}

TEST(TimetableImport, LoopsBeyondTheTimetablesAircraftGetRegistrationsOfTheirOwn) {
  // Two departures from LSZH close together: one aircraft cannot fly both,
  // so the second loop gets a registration made from HB-AAA's.
  const std::string csv =
      "operator,registration,type,from,to,departure\n"
      "VLM,HB-AAA,E190,LSZH,LSZR,07:00\n"
      "VLM,HB-AAA,E190,LSZR,LSZH,08:30\n"
      "VLM,HB-AAA,E190,LSZH,LSME,07:10\n"
      "VLM,HB-AAA,E190,LSME,LSZH,08:40\n";
  std::vector<world::Diagnostic> diagnostics;
  ImportSummary summary;
  const world::WorldSource world = test::importTimetableText(csv, &diagnostics, {}, &summary);
  ASSERT_EQ(world.flightPlans.size(), 2u) << test::describe(diagnostics);
  EXPECT_TRUE(diagnostics.empty()) << test::describe(diagnostics);
  EXPECT_EQ(summary.registrationsMade, 1u);
  EXPECT_EQ(world.flightPlans[0].registration, "HB-AAA");
  EXPECT_EQ(world.flightPlans[1].registration, "HB-AAA-2");
  EXPECT_EQ(route(world.flightPlans[0]).size() + route(world.flightPlans[1]).size(),
            std::string("07:00>LSZR 08:30>LSZH").size() * 2);
}

TEST(TimetableImport, DailyPlansHoldTheBusiestDayOrTheOneAsked) {
  const std::string csv =
      "registration,type,from,to,departure,days\n"
      "HB-AAA,E190,LSZH,LSZR,07:00,12345\n"
      "HB-AAA,E190,LSZR,LSZH,08:30,1.3.5..\n"
      "HB-AAA,E190,LSZR,LSZH,09:00,.2.4...\n"
      "HB-BBB,E190,LSZH,LSME,10:00,Sat\n"
      "HB-BBB,E190,LSME,LSZH,11:30,\"Sat,Sun\"\n";
  const struct {
    std::optional<int> day;
    int chosen;
    std::size_t flights;
    const char* aaa;  // HB-AAA's route, or "" for none
    bool bbb;
  } cases[] = {
      {std::nullopt, 0, 2, "07:00>LSZR 08:30>LSZH", false},  // Monday to Friday tie on 2: the first
      {1, 1, 2, "07:00>LSZR 09:00>LSZH", false},
      {5, 5, 2, "", true},
      // Sunday's flight closes a loop only with Saturday's, which brings its
      // aircraft back.
      {6, 6, 1, "", true},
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

TEST(TimetableImport, FlightsOfOtherDaysBringBackAircraftTheDaysOwnDoNot) {
  // Saturday: HB-AAA out to LSZR and on to LSME; only Sunday's and
  // Monday's flights bring it back (the first taken, once). HB-BBB: two
  // Saturday departures from LSZH and one flight back; Sunday's 09:30 is
  // the day's 09:00 on another day, so it never flies, while Monday's
  // 15:00 is a flight of its own.
  const std::string rows =
      "operator,registration,type,from,to,departure,days\n"
      "VLM,HB-AAA,E190,LSZH,LSZR,07:00,Sat\n"
      "VLM,HB-AAA,E190,LSZR,LSME,10:00,Sat\n"
      "VLM,HB-AAA,E190,LSME,LSZH,12:00,Sun\n"
      "VLM,HB-AAA,E190,LSME,LSZH,12:20,Mon\n"
      "OTH,HB-BBB,E190,LSZH,LSZR,07:00,Sat\n"
      "OTH,HB-BBB,E190,LSZH,LSZR,07:05,Sat\n"
      "OTH,HB-BBB,E190,LSZR,LSZH,09:00,Sat\n"
      "OTH,HB-BBB,E190,LSZR,LSZH,09:30,Sun\n";
  const std::string monday = "OTH,HB-BBB,E190,LSZR,LSZH,15:00,Mon\n";
  const struct {
    const char* name;
    std::string csv;
    bool otherDays;
    std::size_t plans;
    std::size_t flightsOfOtherDays;
    std::size_t leftOut;
  } cases[] = {
      {"Sunday brings HB-AAA back", rows, true, 2, 1, 1},
      {"and Monday the second HB-BBB", rows + monday, true, 3, 2, 0},
      {"the day's own flights only", rows + monday, false, 1, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<world::Diagnostic> diagnostics;
    ImportOptions options;
    options.day = 5;
    options.otherDays = c.otherDays;
    options.taxiPaths = false;
    ImportSummary summary;
    const world::WorldSource world = test::importTimetableText(c.csv, &diagnostics, options, &summary);
    ASSERT_EQ(world.flightPlans.size(), c.plans) << test::describe(diagnostics);
    EXPECT_EQ(summary.otherDays, c.flightsOfOtherDays);
    EXPECT_EQ(summary.otherDaysWritten, c.flightsOfOtherDays);
    EXPECT_EQ(summary.dayFlightsWritten, 5u - c.leftOut);
    EXPECT_EQ(summary.flightsOfDay, 5u);
    EXPECT_EQ(summary.flightsLeftOut, c.leftOut) << test::describe(diagnostics);
    EXPECT_EQ(diagnostics.size(), c.leftOut) << test::describe(diagnostics);
    const world::FlightPlanDef* aaa = planOf(world, "HB-AAA");
    EXPECT_EQ(aaa ? route(*aaa) : "", c.otherDays ? "07:00>LSZR 10:00>LSME 12:00>LSZH" : "");
    // HB-BBB's way back: whichever departure it follows.
    std::multiset<std::string> back;
    for (const world::FlightPlanDef& plan : world.flightPlans) {
      if (&plan == aaa) continue;
      ASSERT_EQ(plan.legs.size(), 2u);
      back.insert(route(plan).substr(route(plan).find(' ') + 1));
    }
    const std::multiset<std::string> expected = c.plans == 3
                                                    ? std::multiset<std::string>{"09:00>LSZH", "15:00>LSZH"}
                                                    : std::multiset<std::string>{"09:00>LSZH"};
    EXPECT_EQ(back, expected);
  }
}

TEST(TimetableImport, ArrivalsAreLeftToTheCompilerUnlessGivenAndAnEarlyOneIsReported) {
  const std::string csv =
      "registration,type,cruise_knots,from,to,departure,arrival\n"
      "HB-AAA,E190,,LSZH,LSZR,07:00,\n"
      "HB-AAA,E190,,LSZR,LSZH,08:30,08:40\n"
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
  EXPECT_EQ(aaa->legs[1].arrivalSeconds, 8 * 3600 + 2400);
  const world::Diagnostic* early = test::findingAt(diagnostics, "line 3");
  ASSERT_NE(early, nullptr) << test::describe(diagnostics);
  EXPECT_NE(early->message.find("arrival 08:40 is before the earliest the flight allows (08:5"),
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
    // The file has a header and no rows, so the refusal can come from the header alone.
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
  // 07:05 is 7 * 3600 + 5 * 60 = 25,500 seconds. Each part needs two digits, and the last time of
  // a day is 23:59:59, so 24:00 is refused instead of becoming the next midnight.
  const struct {
    const char* text;
    std::optional<std::uint32_t> seconds;
  } times[] = {{"07:05", 25500},       {"23:59:59", 86399},     {"24:00", std::nullopt},
               {"7:05", std::nullopt}, {"07:60", std::nullopt}, {"07:05:5", std::nullopt}};
  for (const auto& c : times) EXPECT_EQ(parseTimeOfDay(c.text), c.seconds) << c.text;
  // Plain numbers are feet and must be whole hundreds: 4500 gives 45, and 4550 is refused rather
  // than rounded. An FL number is already in hundreds. Values too large to hold are refused too,
  // not cut down.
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
  EXPECT_EQ(legs, 48u);
}

}  // namespace
}  // namespace velmor::import

namespace velmor::import {
namespace {

// A fleet of one operator flying many flights at random between eight
// airports: every flight of the day ends in exactly one loop or is left out,
// and every loop keeps the rules: each leg leaves where the one before
// arrived, once its aircraft is free again, and the last brings it back in
// time for the first the next day.
TEST(DailyLoops, EveryFlightIsInOneLoopOrLeftOutAndEveryLoopKeepsTheRules) {
  constexpr int kAirports = 8;
  std::map<std::string, world::ResolvedAirport> resolved;
  for (int i = 0; i < kAirports; ++i) {
    const std::string code = "QA" + std::to_string(i);
    world::AirportDef airport;
    airport.icao = code;
    airport.latitudeDegrees = 46.0 + (i % 4) * 0.8;
    airport.longitudeDegrees = 7.0 + (i / 4) * 1.2;
    resolved.emplace(code, world::resolveAirport(airport));
  }
  const AirportResolver resolver = [&](const std::string& code, std::string*) { return &resolved.at(code); };
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    Timetable timetable;
    timetable.files.push_back("t.csv");
    for (int a = 0; a < 6; ++a) {
      ScheduledAircraft aircraft;
      aircraft.chainKey = aircraft.registration = "HB-A" + std::to_string(a);
      aircraft.operatorCode = "VLM";
      aircraft.typeCode = "E190";
      aircraft.title = "E190";
      aircraft.cruiseKnots = 450;
      timetable.aircraft.push_back(aircraft);
    }
    for (std::uint32_t i = 0; i < 300; ++i) {
      ScheduledFlight flight;
      flight.line = i + 2;
      flight.chainKey = "HB-A" + std::to_string(random() % 6);
      const std::uint32_t from = random() % kAirports;
      flight.from = "QA" + std::to_string(from);
      flight.to = "QA" + std::to_string((from + 1 + random() % (kAirports - 1)) % kAirports);
      flight.departureSeconds = static_cast<std::uint32_t>(random() % kSecondsPerDay);
      timetable.flights.push_back(flight);
    }
    std::vector<world::Diagnostic> diagnostics;
    const DailyLoops loops = buildDailyLoops(timetable, resolver, std::nullopt, &diagnostics);
    std::set<const ScheduledFlight*> flown;
    std::size_t legs = 0;
    for (const DailyLoop& loop : loops.loops) {
      ASSERT_FALSE(loop.legs.empty());
      for (std::size_t k = 0; k < loop.legs.size(); ++k) {
        const LoopLeg& leg = loop.legs[k];
        EXPECT_TRUE(flown.insert(leg.flight).second) << "a flight in two loops";
        ++legs;
        if (k + 1 < loop.legs.size()) {
          const LoopLeg& next = loop.legs[k + 1];
          EXPECT_EQ(next.from, leg.to) << loop.registration;
          EXPECT_GE(std::int64_t{next.departure}, leg.ready) << loop.registration << " leg " << k;
        }
      }
      EXPECT_EQ(loop.legs.front().from, loop.legs.back().to) << loop.registration;
      EXPECT_LE(loop.legs.back().ready, std::int64_t{loop.legs.front().departure} + kSecondsPerDay)
          << loop.registration;
    }
    EXPECT_EQ(legs + loops.leftOut, loops.flightsOfDay);
    EXPECT_GT(legs, loops.flightsOfDay / 2) << "most of the flights are kept";
    std::size_t byReason = 0;
    for (const std::size_t n : loops.leftOutBy) byReason += n;
    EXPECT_EQ(byReason, loops.leftOut);
  }
}

}  // namespace
}  // namespace velmor::import
