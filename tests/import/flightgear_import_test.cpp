// The FlightGear schedule reader on schedule files of our own: aircraft and
// flights of a traffic list, weekly and daily repeats, aircraft sharing one
// key, and files or flights it cannot take reported by line.
#include <gtest/gtest.h>

#include <set>

#include "import/flightgear_schedule.h"
#include "import_fixture.h"
#include "world/schedule_time.h"
#include "world_fixture.h"

namespace velmor::import {
namespace {

// Carries schedule files through two steps and keeps what each leaves behind: the reader fills the
// timetable and file counts, then the builder turns that timetable into a world and its own
// summary. The tests run both steps in this order, either over the fixture folder through the
// helper below or over XML put together in the test itself. They then compare routes, counts and
// findings, and two of them also pass the finished world through the compiler and checker.
struct FlightGearWorld {
  Timetable timetable;
  FlightGearReadSummary files;
  ImportSummary summary;
  world::WorldSource world;
  // Reader and builder both add to this one list, so a check on its size covers the findings of
  // both steps.
  std::vector<world::Diagnostic> diagnostics;
};

FlightGearWorld importFixture(std::optional<int> day = std::nullopt) {
  FlightGearWorld out;
  std::string error;
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in a
  // function that returns one. After a failed read the build still runs on whatever the timetable
  // holds.
  EXPECT_TRUE(readFlightGearSchedules(test::importData("flightgear"), AircraftTypeTable{}, &out.timetable,
                                      &out.files, &error, &out.diagnostics))
      << error;
  ImportOptions options;
  // An empty day leaves the choice to the importer; days count from 0 for Monday, so 1 is Tuesday.
  options.day = day;
  out.world =
      buildImportedWorld(out.timetable, test::fixtureAirports(), options, &out.summary, &out.diagnostics);
  return out;
}

// Writes a plan as one line to compare, such as "HB-JVA: 07:05>LSZR 08:15>LSZH": departure time
// and destination of each leg. The origin is not in the text.
std::string route(const world::FlightPlanDef& plan) {
  std::string text = plan.registration + ":";
  for (const world::LegDef& leg : plan.legs) {
    text += " " + world::formatScheduleTime(leg.departureSeconds, 24) + ">" + leg.destination;
  }
  return text;
}

TEST(FlightGearImport, ReadsTheTrafficListAndChainsTheFlightsOfTheDay) {
  const FlightGearWorld monday = importFixture();
  EXPECT_EQ(monday.files.files, 2u);
  EXPECT_EQ(monday.files.filesLeftOut, 1u);
  EXPECT_EQ(monday.timetable.aircraft.size(), 3u);
  EXPECT_EQ(monday.timetable.flights.size(), 7u);
  EXPECT_EQ(monday.summary.day, 0);
  // Six of the seven flights read run on this day, and the three routes below have two legs each,
  // so none of the six is left unflown.
  EXPECT_EQ(monday.summary.flightsOfDay, 6u);
  std::vector<std::string> routes;
  for (const world::FlightPlanDef& plan : monday.world.flightPlans) routes.push_back(route(plan));
  // The two turboprops of one key each take the flights that leave from
  // where they stand once their turnaround is over.
  EXPECT_EQ(routes,
            (std::vector<std::string>{"HB-JVA: 07:05>LSZR 08:15>LSZH", "HB-FVA: 06:30>LSZR 07:45>LSME",
                                      "HB-FVB: 06:40>LSME 07:55>LSZH"}));
  for (const world::FlightPlanDef& plan : monday.world.flightPlans) {
    for (const world::LegDef& leg : plan.legs) EXPECT_TRUE(leg.arrivalAuto) << plan.registration;
  }
  EXPECT_EQ(monday.world.flightPlans[0].legs[1].altitudeHundreds, 160);
  // Three aircraft but two entries: HB-FVA and HB-FVB share one, as an entry stands for a title
  // and speed and not for a single airframe.
  EXPECT_EQ(monday.world.aircraft.size(), 2u);
  EXPECT_EQ(monday.world.aircraft[0].title, "E190");
  // Without a type table, from the built-in one.
  EXPECT_EQ(monday.world.aircraft[0].cruiseKnots, 450);
  EXPECT_EQ(monday.world.aircraft[0].size, world::SizeClass::Regional);
  // 310 is none of the class speeds checked in the last test, so it shows the type's own speed
  // being used; 450 alone would not, being also the speed of jet_transport.
  EXPECT_EQ(monday.world.aircraft[1].cruiseKnots, 310);
  EXPECT_EQ(monday.world.aircraft[1].spanFeet, 93.3);

  const struct {
    const char* where;
    const char* message;
  } reported[] = {
      {"L/LSZ.xml: line 91", "repeat \"8Hr\" is neither WEEK nor 24Hr; the flight is left out"},
      {"broken.xml: line 6", "is not well-formed XML"},
  };
  for (const auto& r : reported) {
    const world::Diagnostic* d = test::findingAt(monday.diagnostics, r.where);
    // Must be fatal, since the next line dereferences the finding.
    ASSERT_NE(d, nullptr) << r.where << "\n" << test::describe(monday.diagnostics);
    EXPECT_NE(d->message.find(r.message), std::string::npos) << d->message;
  }
  // With both expected findings present, a count of two also rules out further ones.
  EXPECT_EQ(monday.diagnostics.size(), 2u) << test::describe(monday.diagnostics);

  test::TempDirectory directory;
  // Aircraft that fly two flights a day stand in one tile most of it,
  // which the checker points out; nothing else.
  for (const world::Diagnostic& d : test::compileAndCheck(monday.world, directory.path().string())) {
    EXPECT_NE(d.message.find("% of the period"), std::string::npos) << world::formatDiagnostic(d);
  }
}

TEST(FlightGearImport, AnotherDayTakesItsWeeklyFlights) {
  const FlightGearWorld tuesday = importFixture(1);
  EXPECT_EQ(tuesday.summary.flightsOfDay, 5u);
  // The finding names the line of the flight that has no return, and that flight costs a plan: two
  // remain where Monday has three.
  const world::Diagnostic* open = test::findingAt(tuesday.diagnostics, "L/LSZ.xml: line 50");
  ASSERT_NE(open, nullptr) << test::describe(tuesday.diagnostics);
  EXPECT_NE(open->message.find("no aircraft of \"LSZ/E190\" can fly it and come back"), std::string::npos)
      << open->message;
  EXPECT_EQ(tuesday.world.flightPlans.size(), 2u);
}

TEST(FlightGearImport, AnAircraftWhoseRegistrationCannotBeWrittenKeepsItsFlights) {
  // Two aircraft of one fleet, each flying out and back: the loops fly
  // with registrations made from the printable part of theirs, at most 8
  // characters, each once.
  auto aircraft = [](const std::string& registration) {
    return "<aircraft><airline>CMP</airline><required-aircraft>CMP-738</required-aircraft>"
           "<actype>B738</actype><registration>" +
           registration + "</registration></aircraft>";
  };
  // The 24Hr repeat goes with a time that names no weekday, so the flights run whichever day the
  // importer picks.
  auto flight = [](const char* from, const char* to, const char* time) {
    return std::string("<flight><required-aircraft>CMP-738</required-aircraft><departure><port>") + from +
           "</port><time>" + time + "</time></departure><arrival><port>" + to +
           "</port></arrival><repeat>24Hr</repeat></flight>";
  };
  // One registration has ten characters and the other is empty. The second loop leaves at 07:10,
  // before the first aircraft starts back at 09:00, so it takes both aircraft to fly the four
  // flights.
  const std::string schedule = "<trafficlist>" + aircraft("HP-9901CMP") + aircraft("") +
                               flight("LSZH", "LSZR", "07:00:00") + flight("LSZR", "LSZH", "09:00:00") +
                               flight("LSZH", "LSME", "07:10:00") + flight("LSME", "LSZH", "09:10:00") +
                               "</trafficlist>";
  FlightGearWorld out;
  ASSERT_TRUE(
      readFlightGearSchedule("CMP.xml", schedule, AircraftTypeTable{}, &out.timetable, &out.diagnostics));
  ImportOptions options;
  options.taxiPaths = false;
  out.world =
      buildImportedWorld(out.timetable, test::fixtureAirports(), options, &out.summary, &out.diagnostics);
  ASSERT_EQ(out.world.flightPlans.size(), 2u) << test::describe(out.diagnostics);
  // A set drops duplicates, so its size of two below proves the registrations differ.
  std::set<std::string> registrations;
  for (const world::FlightPlanDef& plan : out.world.flightPlans) {
    EXPECT_LE(plan.registration.size(), 8u);
    EXPECT_EQ(plan.legs.size(), 2u);
    registrations.insert(plan.registration);
  }
  EXPECT_EQ(registrations.size(), 2u);
  // Six characters of HP-9901CMP and the two of "-2" make exactly the eight allowed.
  EXPECT_EQ(registrations.count("HP-990-2"), 1u) << *registrations.begin();
  ASSERT_EQ(out.diagnostics.size(), 2u) << test::describe(out.diagnostics);
  for (const world::Diagnostic& d : out.diagnostics)
    EXPECT_NE(d.message.find("its loops fly with registrations made from it"), std::string::npos)
        << d.message;
  test::TempDirectory directory;
  // Only errors fail here; milder findings of the checker are accepted, unlike in the Monday test.
  for (const world::Diagnostic& d : test::compileAndCheck(out.world, directory.path().string()))
    EXPECT_NE(d.severity, world::Severity::Error) << world::formatDiagnostic(d);
}

TEST(FlightGearImport, CruiseSpeedsFollowThePerformanceClass) {
  // The last row gives no class at all and still expects a usable speed, 400.
  const struct {
    const char* performanceClass;
    std::uint16_t knots;
  } cases[] = {{"jet_transport", 450}, {"heavy_jet", 480}, {"turboprop_transport", 270}, {"ga", 120},
               {"light", 120},         {"", 400}};
  for (const auto& c : cases)
    EXPECT_EQ(cruiseKnotsOfClass(c.performanceClass), c.knots) << c.performanceClass;
}

}  // namespace
}  // namespace velmor::import
