// Every finding of the checker, each triggered by a small world broken in one
// way: a compiled good world whose records are then changed through the
// writer's sources, written, and read back with the plug-in's readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "bgl_writer.h"
#include "data/traffic_file.h"
#include "support/temp_directory.h"
#include "support/world_files.h"
#include "world/airport_board.h"
#include "world/airport_check.h"
#include "world/schedule_time.h"
#include "world_fixture.h"

namespace velmor::world {
namespace {

// AAAA (hub) and BBBB, CCCC in other tiles; plan 1 flies out and back three
// times a day, plan 2 a triangle every 12 hours whose last leg crosses the
// period's end.
WorldSource goodWorld() {
  // The cases below pick records by index, so the order of these lists matters: airports[0] is
  // AAAA, paths[0] and paths[1] are its arrival path A 1 and its departure path D 1, and
  // flightPlans[0] is plan 1. The lists are filled from the airports on, because runwayPaths takes
  // an airport and loopPlan takes s as filled so far.
  WorldSource s;
  s.airports = {test::airport("AAAA", 50.0, 8.5), test::airport("BBBB", 51.3, 6.8),
                test::airport("CCCC", 48.7, 9.2)};
  // A stand of its own for each plan at each airport.
  for (const AirportDef& a : s.airports) {
    for (TaxiPathDef& p : test::runwayPaths(a, 250.0, 3000.0)) s.taxiPaths.push_back(p);
    // This second set carries the path number 2, so each airport ends up with an arrival and a
    // departure path for both numbers.
    for (TaxiPathDef& p : test::runwayPaths(a, 250.0, 3000.0, 2, 0.42)) s.taxiPaths.push_back(p);
  }
  s.aircraft = {test::aircraft(1, 450, "Liner")};
  // The last leg leads back to the first airport without being listed: five destinations after
  // AAAA make six legs, which are three round trips, and BBBB and CCCC make the three legs of the
  // triangle.
  s.flightPlans = {test::loopPlan(s, 1, "D-AONE", 1, 450, 24, "AAAA",
                                  {"BBBB", "AAAA", "BBBB", "AAAA", "BBBB"}, "06:00", 60),
                   test::loopPlan(s, 2, "D-ATRI", 1, 450, 12, "AAAA", {"BBBB", "CCCC"}, "10:10", 20)};
  // Index 1 is plan 2, which moves to the second set of paths. Left on number 1 it would share its
  // stands with plan 1, as the last test of this file arranges on purpose.
  for (LegDef& leg : s.flightPlans[1].legs) leg.taxiPathNumber = 2;
  return s;
}

// What a case may work on. It changes the writer's sources in traffic and taxi, while resolved
// still tells the times of the good world, so a case can work out a window from a leg's departure
// and arrival in seconds instead of unpacking records.
struct Broken {
  writer::TrafficFileSource traffic;
  writer::TaxiPathFileSource taxi;
  ResolvedWorld resolved;
};

// Gives a reference into the traffic source, so that a change reaches the file written later. An
// unknown id is recorded as a failure, but the function still has to return something: it hands
// back the first plan, which needs a list that is not empty.
writer::FlightPlanSource& planOf(Broken& b, std::uint32_t id) {
  for (writer::FlightPlanSource& p : b.traffic.flightPlans) {
    if (p.flightPlanId == id) return p;
  }
  ADD_FAILURE() << "no plan " << id;
  return b.traffic.flightPlans.front();
}

// Seconds into the period as a packed time of a 24-hour plan. The cases use it for plan 1 only;
// plan 2 repeats every 12 hours, and its times are packed on another scale.
std::uint16_t packed24(std::uint32_t seconds) { return writer::packTime(seconds, 6); }

// A case passes when at least one finding has this severity and holds both text parts. Further
// findings do not matter, since one broken record can upset several rules at once.
struct FindingCase {
  const char* name;
  std::function<void(Broken&)> breakIt;
  Severity severity;
  // Compared as a part of the finding's place, not the whole of it, so a case can say "tile ("
  // without knowing which tile the compiler put first.
  const char* wherePart;
  const char* messagePart;
};

// Some expected texts follow from the data. In "Lin\xE9r" the bad byte is the fourth, counted from
// one, and the message shows it as the two UTF-8 bytes C3 A9. Node latitudes are in seconds of
// arc, so adding 10.5 * 60 moves a path's end 10.5 minutes of latitude north, about 10.5 nm and
// just past the limit of 10.0. The period code sits above the low eight bits of the flags, hence 9
// << 8.
const FindingCase kCases[] = {
    {"unknown_airport", [](Broken& b) { planOf(b, 1).legs[0].destinationIcao = "EGLX"; }, Severity::Error,
     "flight plan 1 (D-AONE) leg 0", "unknown airport \"EGLX\""},
    {"unknown_aircraft_type", [](Broken& b) { planOf(b, 1).aircraftTypeId = 99; }, Severity::Error,
     "flight plan 1", "aircraft type 99 is not in the file"},
    {"unknown_plan_in_tile", [](Broken& b) { b.traffic.tiles[0].entries[0].flightPlanId = 777; },
     Severity::Error, "entry 0 (plan 777)", "unknown flight plan 777"},
    {"duplicate_airport", [](Broken& b) { b.traffic.airports.push_back(b.traffic.airports[0]); },
     Severity::Warning, "airport AAAA", "more than once"},
    {"duplicate_aircraft", [](Broken& b) { b.traffic.aircraft.push_back(b.traffic.aircraft[0]); },
     Severity::Warning, "aircraft type 1", "only the first is used"},
    {"duplicate_plan", [](Broken& b) { b.traffic.flightPlans.push_back(b.traffic.flightPlans[0]); },
     Severity::Warning, "flight plan 1", "only the first is used"},
    {"duplicate_tile", [](Broken& b) { b.traffic.tiles.push_back(b.traffic.tiles[0]); }, Severity::Warning,
     "tile (", "uses only the first"},
    {"period_code_without_period", [](Broken& b) { planOf(b, 1).flags = 9 << 8; }, Severity::Error,
     "flight plan 1", "period code 9 has no repeat period"},
    {"legs_not_a_closed_loop",
     [](Broken& b) {
       // The return leaves before the outbound leg has arrived.
       planOf(b, 1).legs[1].packedDeparture = planOf(b, 1).legs[0].packedDeparture + 1;
     },
     Severity::Error, "flight plan 1", "do not form a closed loop"},
    {"leg_too_short",
     [](Broken& b) {
       // Only the arrival moves, and it moves earlier, so the legs keep their order and the loop
       // stays closed; what no longer fits is the distance to BBBB. A packed step of a 24-hour
       // plan is about 10.5 s, and 120 of them make the 21 minutes.
       writer::LegSource& leg = planOf(b, 1).legs[0];
       leg.packedArrival = static_cast<std::uint16_t>(leg.packedDeparture + 120);  // about 21 minutes
     },
     Severity::Warning, "flight plan 1 (D-AONE) leg 0", "nm out and jumps that far"},
    {"no_arrival_path_for_the_number", [](Broken& b) { planOf(b, 1).legs[0].number = 5; }, Severity::Warning,
     "flight plan 1 (D-AONE) leg 0", "no arrival path 5 at BBBB"},
    {"no_departure_path_for_the_number",
     [](Broken& b) {
       // Both departure paths at BBBB get the number 9, so neither 1 nor 2 is left there. The
       // finding is expected at leg 0, the leg that arrives at BBBB, although the path it misses
       // is the one for leaving again.
       for (writer::TaxiPathSource& p : b.taxi.paths) {
         if (p.icao == "BBBB" && p.letter == 'D') p.number = 9;
       }
     },
     Severity::Warning, "leg 0", "no departure path 1 at BBBB"},
    {"path_without_nodes", [](Broken& b) { b.taxi.paths[0].nodes.clear(); }, Severity::Error,
     "taxi path AAAA A 1", "has no nodes"},
    {"kind_1_on_an_arrival_path", [](Broken& b) { b.taxi.paths[0].nodes[1].kind = 1; }, Severity::Warning,
     "taxi path AAAA A 1 node 1", "kind 1"},
    {"path_with_longitudes_of_the_wrong_sign",
     [](Broken& b) {
       // Origin and nodes are mirrored together, so the path keeps its place relative to its own
       // origin and only its distance from the airport is wrong. From 8.5 east to 8.5 west are 17
       // degrees, at 50 north about 17 * 60 * cos(50) = 656 nm along the parallel, and slightly
       // less, the expected 654.8, by the shortest way.
       writer::TaxiPathSource& path = b.taxi.paths[0];
       path.originLongitude = -path.originLongitude;
       for (writer::TaxiNodeSource& n : path.nodes) n.endLongitude = -n.endLongitude;
     },
     Severity::Error, "taxi path AAAA A 1", "its origin 654.8 nm (1212.9 km) from airport AAAA"},
    {"path_node_at_0_0",
     [](Broken& b) {
       // The last of the path's three nodes, which the message counts from 0 as node 2. From 50.0
       // north, 8.5 east to 0, 0 the arc is acos(cos(50) * cos(8.5)), about 50.53 degrees or
       // 3031.6 nm.
       b.taxi.paths[1].nodes.back().endLatitude = 0.0;
       b.taxi.paths[1].nodes.back().endLongitude = 0.0;
     },
     Severity::Error, "taxi path AAAA D 1", "node 2 ends 3031.6 nm"},
    {"path_just_past_the_reach", [](Broken& b) { b.taxi.paths[0].nodes.back().endLatitude += 10.5 * 60.0; },
     Severity::Error, "taxi path AAAA A 1", "no airport's paths reach past 10.0 nm"},
    {"title_not_utf8", [](Broken& b) { b.traffic.aircraft[0].title = "Lin\xE9r"; }, Severity::Warning,
     "aircraft type 1", "title \"Lin\xC3\xA9r\" is not valid UTF-8 (byte 4 is 0xE9)"},
    {"title_with_a_control_character", [](Broken& b) { b.traffic.aircraft[0].title = "Lin\x1B[2Jer"; },
     Severity::Warning, "aircraft type 1", "holds a control character (\\x1B)"},
    {"title_the_host_gets_cut", [](Broken& b) { b.traffic.aircraft[0].title = std::string(102, 'L'); },
     Severity::Warning, "aircraft type 1", "102 bytes; the plug-in hands the host only the first 100"},
    {"registration_with_a_control_character", [](Broken& b) { planOf(b, 1).registration = "D-\nONE"; },
     Severity::Warning, "flight plan 1", "registration \"D-\\nONE\" holds a control character"},
    {"window_starts_on_the_ground",
     [](Broken& b) {
       // 03:00: plan 1 stands at AAAA.
       b.traffic.tiles[0].entries.push_back({1, packed24(3 * 3600), packed24(3 * 3600 + 600)});
     },
     Severity::Error, "(plan 1)", "no leg is in flight"},
    {"window_end_equals_start",
     [](Broken& b) {
       // An existing entry is changed rather than a new one added, so the plan and the start stay
       // good and the window's length is the only thing broken.
       writer::TileEntrySource& e = b.traffic.tiles[0].entries[0];
       e.packedEnd = e.packedStart;
     },
     Severity::Error, "window", "end equals its start"},
    {"window_with_two_arrivals",
     [](Broken& b) {
       // The window opens 20 minutes into leg 0, with the aircraft in flight, since a start on the
       // ground is an error of its own. It closes 20 minutes after leg 1 has arrived, so the
       // arrivals of legs 0 and 1 both fall inside.
       const ResolvedPlan& plan = *b.resolved.findPlan(1);
       b.traffic.tiles[0].entries.push_back(
           {1, packed24(plan.legs[0].departure + 1200), packed24(plan.legs[1].arrival + 1200)});
     },
     Severity::Error, "(plan 1)", "holds 2 arrivals"},
    {"overlapping_windows",
     [](Broken& b) { b.traffic.tiles[0].entries.push_back(b.traffic.tiles[0].entries[0]); }, Severity::Error,
     "tile (", "overlaps entry"},
    {"flight_in_no_window", [](Broken& b) { b.traffic.tiles.clear(); }, Severity::Error, "flight plan 1",
     "in none of its windows"},
    {"windows_of_two_tiles_overlap_at_a_crossing",
     [](Broken& b) {
       // The window of the tile the aircraft leaves runs three packed steps
       // into the window of the tile it enters.
       for (writer::TileSource& left : b.traffic.tiles) {
         // Looks for a handover of plan 1: an entry that ends in one tile at the very packed time
         // at which an entry in another tile starts. Moving that end by three steps, about 32 s,
         // makes both tiles hold the aircraft for that time.
         for (writer::TileEntrySource& e : left.entries) {
           for (const writer::TileSource& entered : b.traffic.tiles) {
             // Comparing addresses works because both loops run over the same vector by reference.
             // The same tile is left out, as an overlap within one tile is a different finding
             // with its own case above.
             if (&entered == &left) continue;
             for (const writer::TileEntrySource& f : entered.entries) {
               if (e.flightPlanId == 1 && f.flightPlanId == 1 && f.packedStart == e.packedEnd) {
                 e.packedEnd = static_cast<std::uint16_t>(e.packedEnd + 3);
                 // One overlap is enough. Going on would move further handovers and break the
                 // world in more than one place.
                 return;
               }
             }
           }
         }
       }
       // Reached only when no handover was found. Without this failure the case would merely
       // report a missing finding, although nothing had been broken.
       ADD_FAILURE() << "no crossing of plan 1 between two tiles";
     },
     Severity::Error, "flight plan 1 (D-AONE)", "both hold"},
    {"window_ends_inside_a_departure",
     [](Broken& b) {
       // From the outbound flight to 300 s into the return's departure phase at BBBB.
       const ResolvedPlan& plan = *b.resolved.findPlan(1);
       b.traffic.tiles[0].entries.push_back(
           {1, packed24(plan.legs[0].departure + 1200), packed24(plan.legs[1].departure + 300)});
     },
     Severity::Warning, "(plan 1) window", "ends inside the departure of leg 1 at BBBB"},
    {"window_ends_inside_a_pattern",
     [](Broken& b) {
       // The end lies 200 s after leg 0's arrival time, when the aircraft is still flying its
       // pattern at BBBB. The window of two arrivals above uses 1200 s instead.
       const ResolvedPlan& plan = *b.resolved.findPlan(1);
       b.traffic.tiles[0].entries.push_back(
           {1, packed24(plan.legs[0].departure + 1200), packed24(plan.legs[0].arrival + 200)});
     },
     Severity::Warning, "(plan 1) window", "ends inside the pattern of leg 0 at BBBB"},
    {"window_over_most_of_the_period",
     [](Broken& b) {
       // The end is earlier in the day than the start, so the window runs on across the period's
       // end. It lasts 86400 - 1000 - 3000 = 82400 s, about 95% of the period, and leaves out only
       // the stretch around leg 1's departure.
       const ResolvedPlan& plan = *b.resolved.findPlan(1);
       b.traffic.tiles[0].entries.push_back(
           {1, packed24(plan.legs[1].departure + 1000), packed24(plan.legs[1].departure - 3000)});
     },
     Severity::Warning, "(plan 1)", "% of the period"},
};

// The good world is compiled once and each case breaks a copy of the result. The breaking happens
// after the compiler, on the records, because the compiler itself would turn down or never produce
// many of these worlds.
TEST(WorldCheck, EachFindingIsTriggeredByAWorldBrokenThatWay) {
  const WorldSource source = goodWorld();
  CompiledWorld compiled;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(test::compile(source, &compiled, &diagnostics)) << test::describe(diagnostics);
  {
    // The unbroken world is clean.
    test::TempDirectory directory;
    // Warnings count here as well as errors. Only because the good world gives no finding at all
    // can a finding in a case below be put down to its change.
    const std::vector<Diagnostic> findings = test::compileAndCheck(source, directory.path().string());
    EXPECT_TRUE(findings.empty()) << test::describe(findings);
  }
  for (const FindingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that no change carries over to the next one and the cases can
    // stand in any order.
    Broken broken{compiled.traffic, compiled.taxiPaths, compiled.resolved};
    c.breakIt(broken);
    test::TempDirectory directory;
    test::writeWorld(directory.path(), broken.traffic, broken.taxi.paths);
    LoadedFiles files;
    std::vector<Diagnostic> findings;
    // The result of load is left unchecked on purpose of the table: some broken records may be
    // reported while reading and others by checkWorld, so the findings of both steps go into one
    // list and a case need not say which step finds it.
    files.load(trafficFileOf(directory.path().string()), taxiPathFileOf(directory.path().string()),
               &findings);
    for (const Diagnostic& d : checkWorld(files.checkInput())) findings.push_back(d);
    bool found = false;
    for (const Diagnostic& d : findings) {
      found = found || (d.severity == c.severity && d.where.find(c.wherePart) != std::string::npos &&
                        d.message.find(c.messagePart) != std::string::npos);
    }
    EXPECT_TRUE(found) << test::describe(findings);
  }
}

// Column 383 and column 0 lie side by side at 180 degrees: windows of one
// plan in both that hold the same seconds show it twice, as anywhere else.
TEST(WorldCheck, WindowsBothHoldingAcross180DegreesAreAnError) {
  // The airports are 0.6 degrees of longitude apart with the 180th meridian between them, so every
  // leg of the plan passes from one end of the column numbers to the other.
  WorldSource s;
  s.airports = {test::airport("NZEA", -16.5, 179.9), test::airport("NZWE", -16.5, -179.5)};
  for (const AirportDef& a : s.airports) {
    for (TaxiPathDef& p : test::runwayPaths(a, 90.0, 2000.0)) s.taxiPaths.push_back(p);
  }
  s.aircraft = {test::aircraft(1, 180, "Light Twin")};
  s.flightPlans = {test::loopPlan(s, 1, "ZK-AAA", 1, 180, 4, "NZEA", {"NZWE"}, "00:10", 25)};
  {
    test::TempDirectory directory;
    const std::vector<Diagnostic> findings = test::compileAndCheck(s, directory.path().string());
    // Only errors are ruled out here, so warnings about this small world do not disturb the test.
    // What matters is that no "both hold" error exists before the window is changed.
    EXPECT_EQ(test::countErrors(findings), 0) << test::describe(findings);
  }
  CompiledWorld compiled;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(test::compile(s, &compiled, &diagnostics)) << test::describe(diagnostics);
  // The window of column 383 runs three packed steps into the one of column 0.
  bool broken = false;
  for (writer::TileSource& east : compiled.traffic.tiles) {
    for (const writer::TileSource& west : compiled.traffic.tiles) {
      if (east.column != 383 || west.column != 0) continue;
      for (writer::TileEntrySource& e : east.entries) {
        for (const writer::TileEntrySource& f : west.entries) {
          // Takes the first handover from column 383 to column 0 and leaves any others alone. A
          // packed step is shorter in a shorter period, so three steps of this 4-hour plan overlap
          // for less time than three of a 24-hour plan.
          if (!broken && f.packedStart == e.packedEnd) {
            e.packedEnd = static_cast<std::uint16_t>(e.packedEnd + 3);
            broken = true;
          }
        }
      }
    }
  }
  // Stops here if nothing was changed, because the search for "both hold" below would then fail
  // for a reason that has nothing to do with the checker.
  ASSERT_TRUE(broken) << "no crossing from column 383 to column 0";
  test::TempDirectory directory;
  test::writeWorld(directory.path(), compiled.traffic, compiled.taxiPaths.paths);
  LoadedFiles files;
  std::vector<Diagnostic> findings;
  files.load(trafficFileOf(directory.path().string()), taxiPathFileOf(directory.path().string()), &findings);
  for (const Diagnostic& d : checkWorld(files.checkInput())) findings.push_back(d);
  bool found = false;
  for (const Diagnostic& d : findings) {
    found = found || (d.severity == Severity::Error && d.message.find("both hold") != std::string::npos);
  }
  EXPECT_TRUE(found) << test::describe(findings);
}

TEST(WorldCheck, MissingFilesAreErrorsAndNoDiagnosticFileIsLeft) {
  test::TempDirectory directory;
  // Puts the working directory inside the temporary one, so a file written under a bare name would
  // land where the last line looks for it. The guard is declared after the directory and therefore
  // destroyed before it.
  test::WorkingDirectoryGuard inside(directory.path());
  LoadedFiles files;
  std::vector<Diagnostic> findings;
  EXPECT_FALSE(files.load("nowhere/traffic.bgl", "nowhere/taxipark.bgl", &findings));
  // Two errors mean that load went on to the second file after the first could not be opened. The
  // check is fatal because the next line reads findings[0].
  ASSERT_EQ(test::countErrors(findings), 2) << test::describe(findings);
  EXPECT_NE(findings[0].message.find("cannot be opened"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(directory.path() / "__DDEBUG_TP.txt"));
}

TEST(WorldCheck, AFileCutShortIsAnError) {
  const WorldSource source = goodWorld();
  CompiledWorld compiled;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(test::compile(source, &compiled, &diagnostics));
  test::TempDirectory directory;
  std::vector<std::uint8_t> bytes = writer::encodeTrafficFile(compiled.traffic);
  // Three bytes off the end leave the last record without its tail. The taxi path file stays
  // whole, so the first finding must be about the traffic file.
  bytes.resize(bytes.size() - 3);
  test::writeBytes(trafficFileOf(directory.path().string()), bytes);
  test::writeBytes(taxiPathFileOf(directory.path().string()), writer::encodeTaxiPathFile(compiled.taxiPaths));
  LoadedFiles files;
  std::vector<Diagnostic> findings;
  EXPECT_FALSE(files.load(trafficFileOf(directory.path().string()), taxiPathFileOf(directory.path().string()),
                          &findings));
  ASSERT_FALSE(findings.empty());
  EXPECT_NE(findings[0].message.find("ends inside a record"), std::string::npos);
}

}  // namespace
}  // namespace velmor::world

namespace velmor::world {
namespace {

// Values the plug-in refuses at read time are errors of the check, each
// naming its record.
TEST(WorldCheck, ValuesThePlugInRefusesAreErrorsNamingTheRecord) {
  // Here load itself has to return false, unlike in the table of findings, where its result does
  // not matter. The broken numbers are extreme but finite as doubles: 1e308 and -1.7e308 are still
  // inside the range, which ends near 1.8e308.
  const WorldSource source = goodWorld();
  CompiledWorld compiled;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(test::compile(source, &compiled, &diagnostics));
  const struct {
    const char* value;
    std::function<void(CompiledWorld&)> breakIt;
    const char* names;
  } cases[] = {
      {"airport latitude", [](CompiledWorld& w) { w.traffic.airports[0].packedLatitude = INT32_MIN; },
       "airport"},
      {"node heading", [](CompiledWorld& w) { w.taxiPaths.paths[0].nodes[0].heading = 1e308; }, "heading"},
      {"node length", [](CompiledWorld& w) { w.taxiPaths.paths[0].nodes[0].length = -1.7e308; }, "length"},
      {"taxi origin", [](CompiledWorld& w) { w.taxiPaths.paths[0].originLatitude = 1e9; }, "origin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    CompiledWorld broken = compiled;
    c.breakIt(broken);
    test::TempDirectory directory;
    test::writeBytes(trafficFileOf(directory.path().string()), writer::encodeTrafficFile(broken.traffic));
    test::writeBytes(taxiPathFileOf(directory.path().string()), writer::encodeTaxiPathFile(broken.taxiPaths));
    LoadedFiles files;
    std::vector<Diagnostic> findings;
    EXPECT_FALSE(files.load(trafficFileOf(directory.path().string()),
                            taxiPathFileOf(directory.path().string()), &findings));
    bool named = false;
    for (const Diagnostic& d : findings) {
      // One message must hold both the name and "refuses". An error that only mentions the
      // heading, or a refusal of some other value, does not pass.
      named |= d.severity == Severity::Error && d.message.find(c.names) != std::string::npos &&
               d.message.find("refuses") != std::string::npos;
    }
    EXPECT_TRUE(named) << test::describe(findings);
  }
}

TEST(WorldCheck, AnAircraftStandingInOneTileMostOfTheDayIsNoFinding) {
  // One round trip a day to the next column: the aircraft stands at EDFE
  // for some 23 hours, and that tile's window spans them.
  WorldSource s;
  s.airports = {test::airport("EDFE", 49.9608, 8.6436), test::airport("EDFZ", 49.9686, 8.1472)};
  for (const AirportDef& a : s.airports) {
    for (TaxiPathDef& p : test::runwayPaths(a, 250.0, 2500.0)) s.taxiPaths.push_back(p);
  }
  s.aircraft = {test::aircraft(1, 110, "Light")};
  // The plan makes two short legs from 06:00 on and then rests until the next day. In the table of
  // findings a window of about 95% of the period brings a warning; here the length comes from
  // standing still, and the check below accepts no finding, not even a warning.
  s.flightPlans = {test::loopPlan(s, 1, "D-EDAY", 1, 110, 24, "EDFE", {"EDFZ"}, "06:00", 20)};
  test::TempDirectory directory;
  const std::vector<Diagnostic> findings = test::compileAndCheck(s, directory.path().string());
  EXPECT_TRUE(findings.empty()) << test::describe(findings);
}

// The airport rules on a hand-written world: both plans given one stand at
// each airport, so that one aircraft reaches it while the other stands there;
// check names the leg, and board marks its line.
TEST(WorldCheck, AStandHeldByTwoIsFoundAndMarkedOnTheBoard) {
  WorldSource source = goodWorld();
  // Takes back the number 2 that goodWorld gives plan 2, so both plans use the stand of path 1
  // wherever they meet.
  for (LegDef& leg : source.flightPlans[1].legs) leg.taxiPathNumber = 1;
  CompiledWorld compiled;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(test::compile(source, &compiled, &diagnostics)) << test::describe(diagnostics);
  // Works on the resolved schedule straight from the compiler, so this test writes no files and
  // does not call checkWorld.
  const std::vector<AirportFinding> findings = findAirportConflicts(compiled.resolved);
  // Both plans also visit BBBB, so the list may hold findings for other airports. The one wanted
  // is at AAAA, since the board below is built for that airport.
  const auto shared = std::find_if(findings.begin(), findings.end(), [](const AirportFinding& f) {
    return f.kind == AirportFindingKind::StandShared && f.icao == "AAAA";
  });
  ASSERT_NE(shared, findings.end());
  EXPECT_NE(shared->message.find("stands there"), std::string::npos) << shared->message;
  const Diagnostic d = diagnosticOf(*shared);
  EXPECT_NE(d.where.find("(" + shared->registration + ") leg " + std::to_string(shared->leg)),
            std::string::npos)
      << d.where;
  // The times are seconds: 0 to 86399 takes in the whole day, so the arrival is on the board
  // whenever it falls.
  const AirportBoard board = airportBoard(compiled.resolved, {}, "AAAA", 0.0, 86399.0);
  bool marked = false;
  for (const BoardArrival& a : board.arrivals) {
    // The mark must equal the finding's message word for word and stand at an arrival of the same
    // registration, which ties the board to the check.
    for (const std::string& mark : a.marks)
      marked = marked || (a.registration == shared->registration && mark == shared->message);
  }
  EXPECT_TRUE(marked) << "the board marks " << shared->registration << "'s arrival";
}

}  // namespace
}  // namespace velmor::world
