// The compiler on sources: errors name the JSON path of the offending item,
// and a compiled world decompiles into a source that compiles to the same
// records.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_directory.h"
#include "world/world_json.h"
#include "world_fixture.h"

namespace velmor::world {
namespace {

// A base for the error cases, which swap one piece of this text. The pieces are matched character
// for character, so a change of spacing or numbers here breaks them. The legs form a loop: leg 0
// starts at EDFE because the last leg ends there. FL045 and 4500 are the two ways to write the
// same altitude.
constexpr const char* kValidWorld = R"({
  "airports": [
    {"icao": "EDFE", "latitude": 49.9608, "longitude": 8.6436, "elevation": 118},
    {"icao": "EDFZ", "latitude": 49.9686, "longitude": 8.1472, "elevation": 233}
  ],
  "aircraft": [{"id": 6, "title": "Cessna 172 Skyhawk", "cruiseKnots": 115}],
  "flightPlans": [
    {"id": 2001, "registration": "D-EVAB", "aircraft": 6, "periodHours": 4,
     "legs": [
       {"departure": "00:10", "arrival": "00:36:30", "destination": "EDFZ", "altitude": 4500, "taxiPath": 1},
       {"departure": "01:10", "arrival": "01:36:30", "destination": "EDFE", "altitude": "FL045", "taxiPath": 1}]}
  ],
  "taxiPaths": [
    {"airport": "EDFZ", "letter": "a", "number": 1, "origin": [49.969085, 8.154120],
     "segments": [{"to": [49.968826, 8.148770], "kind": 0}, {"to": [49.970050, 8.148490], "kind": 0}]}
  ]
})";

// Changes the first match only, so a case has to quote enough text to hit the right place:
// "destination": "EDFE" occurs first in leg 1, which is why that case expects legs[1].
std::string replaced(const std::string& from, const std::string& to) {
  std::string text = kValidWorld;
  const std::size_t at = text.find(from);
  // A piece that is not found fails the test without ending it, since the fatal checks need a
  // function that returns void. The test of at below is still needed: replace would throw for
  // npos.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Shared by the tests for errors and for warnings; the severity is fixed in each test's loop. The
// place must match in full, the message only in part.
struct SourceErrorCase {
  const char* name;
  std::string text;
  const char* where;
  const char* messagePart;
};

TEST(WorldCompile, SourceErrorsNameTheJsonPathOfTheItem) {
  // Lengths count bytes, not letters: "D-" and four umlauts of two bytes each make 10, and 99
  // letters C with one umlaut make 101, one more than the host gets. The text of the broken JSON
  // has 14 characters, so its error is at column 15, just past the end. 400 nines and 1e400 both
  // lie beyond the largest double, about 1.8e308.
  const SourceErrorCase cases[] = {
      {"unknown_destination", replaced("\"destination\": \"EDFE\"", "\"destination\": \"EGLX\""),
       "flightPlans[0].legs[1].destination", "unknown airport \"EGLX\""},
      {"unknown_aircraft", replaced("\"aircraft\": 6,", "\"aircraft\": 7,"), "flightPlans[0].aircraft",
       "unknown aircraft 7"},
      {"time_outside_period", replaced("\"00:36:30\"", "\"04:36:30\""), "flightPlans[0].legs[0].arrival",
       "not inside the plan's period of 4 hours"},
      {"bad_period", replaced("\"periodHours\": 4", "\"periodHours\": 5"), "flightPlans[0].periodHours",
       "must be 1, 2, 4, 6, 8, 12, 24 or 168"},
      {"weekly_without_day", replaced("\"periodHours\": 4", "\"periodHours\": 168"),
       "flightPlans[0].legs[0].departure", "needs a day"},
      {"missing_registration", replaced("\"registration\": \"D-EVAB\", ", ""), "flightPlans[0].registration",
       "missing"},
      {"long_registration", replaced("\"D-EVAB\"", "\"D-EVABCDE\""), "flightPlans[0].registration", "1 to 8"},
      {"bad_flight_level", replaced("\"FL045\"", "\"FL04x\""), "flightPlans[0].legs[1].altitude",
       "neither feet nor a flight level"},
      {"flight_level_beyond_a_double", replaced("\"FL045\"", "\"FL" + std::string(400, '9') + "\""),
       "flightPlans[0].legs[1].altitude", "is outside 0 to 102300 ft"},
      {"odd_altitude", replaced("4500", "4550"), "flightPlans[0].legs[0].altitude",
       "whole number of hundreds"},
      {"bad_letter", replaced("\"letter\": \"a\"", "\"letter\": \"X\""), "taxiPaths[0].letter",
       "must be \"A\""},
      {"bad_point", replaced("\"origin\": [49.969085, 8.154120]", "\"origin\": [49.9]"),
       "taxiPaths[0].origin", "must be a point"},
      {"no_segments",
       replaced("\"segments\": [{\"to\": [49.968826, 8.148770], \"kind\": 0}, {\"to\": [49.970050, "
                "8.148490], \"kind\": 0}]",
                "\"segments\": []"),
       "taxiPaths[0].segments", "at least one segment"},
      {"latitude_off_earth", replaced("49.9608", "99.9608"), "airports[0].latitude", "from -90 to 90"},
      {"airport_code_too_long", replaced("\"EDFZ\", \"latitude\"", "\"EDFZZ\", \"latitude\""),
       "airports[1].icao", "is not a code"},
      {"not_json", "{\"airports\": [", "(file): line 1, column 15", "not valid JSON"},
      {"number_beyond_a_double", replaced("49.9608", "1e400"), "(file): airports[0].latitude",
       "too large for a double"},
      {"key_given_twice", replaced("\"elevation\": 118", "\"elevation\": 118, \"elevation\": 119"),
       "(file): airports[0].elevation", "given twice"},
      {"nul_in_registration", replaced("\"D-EVAB\"", "\"D-\\u0000AB\""),
       "(file): flightPlans[0].registration", "\\u0000"},
      {"typo_in_a_field", replaced("\"elevation\": 118", "\"elevaton\": 118"), "airports[0].elevaton",
       "unknown field (did you mean \"elevation\"?)"},
      {"typo_in_a_list", replaced("\"flightPlans\"", "\"flightplans\""), "flightplans",
       "unknown field (did you mean \"flightPlans\"?)"},
      {"unknown_leg_field", replaced("\"taxiPath\": 1}]}", "\"taxiPath\": 1, \"gate\": 3}]}"),
       "flightPlans[0].legs[1].gate", "unknown field"},
      {"plan_id_twice",
       replaced(
           "\n  ],\n  \"taxiPaths\"",
           ",\n    {\"id\": 2001, \"registration\": \"D-EVAC\", \"aircraft\": 6, \"periodHours\": 4, "
           "\"legs\": "
           "[{\"departure\": \"00:10\", \"arrival\": \"00:36:30\", \"destination\": \"EDFZ\", \"altitude\": "
           "4500}, {\"departure\": \"01:10\", \"arrival\": \"01:36:30\", \"destination\": \"EDFE\", "
           "\"altitude\": 4500}]}\n  ],\n  \"taxiPaths\""),
       "flightPlans[1].id", "each plan needs an id of its own"},
      {"arrival_before_departure", replaced("\"01:36:30\"", "\"01:05\""), "flightPlans[0].legs[1].arrival",
       "arrives at 01:05, before it departs at 01:10"},
      {"registration_in_bytes", replaced("\"D-EVAB\"", "\"D-\u00c4\u00d6\u00dc\u00c4\""),
       "flightPlans[0].registration", "10 bytes; a registration has 1 to 8"},
      {"missing_list", "{\"airports\": [], \"aircraft\": []}", "flightPlans", "missing"},
      // The host gets 100 bytes of a title: 101 would cut the last letter.
      {"title_cut_inside_a_letter",
       replaced("\"Cessna 172 Skyhawk\"", "\"" + std::string(99, 'C') + "\u00fc\""), "aircraft[0].title",
       "101 bytes; at most 100 reach the host whole"},
      {"title_with_a_control_character", replaced("\"Cessna 172 Skyhawk\"", "\"Cessna\\u001b[2J\""),
       "aircraft[0].title", "holds a control character"},
      {"registration_with_a_control_character", replaced("\"D-EVAB\"", "\"D-EV\\nB\""),
       "flightPlans[0].registration", "holds a control character"},
  };
  for (const SourceErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    WorldSource source;
    std::vector<Diagnostic> diagnostics;
    // An error may come from reading the JSON or from compiling, and a case does not say which.
    // The compiler runs only when the text could be read, and then it has to fail.
    if (parseWorldJson(c.text, &source, &diagnostics)) {
      CompiledWorld compiled;
      EXPECT_FALSE(compileWorld(source, &compiled, &diagnostics));
    }
    bool found = false;
    for (const Diagnostic& d : diagnostics) {
      found = found || (d.severity == Severity::Error && d.where == c.where &&
                        d.message.find(c.messagePart) != std::string::npos);
    }
    EXPECT_TRUE(found) << test::describe(diagnostics);
  }
}

// The lists' records are read as the parser reaches them, but the findings
// come in one order whatever the order of the file: the title map, the
// airports, the aircraft, the flight plans, the taxi paths, unknown fields.
TEST(WorldCompile, SourceErrorsComeInTheOrderOfTheListsWhateverTheFilesOrder) {
  // Each list carries at least one mistake that reading alone can find. The taxi path entry is two
  // string literals joined without a comma; a comma between them would make two array elements and
  // spoil the JSON.
  const std::string lists[] = {
      R"("titleMap": {"a": 1})",
      R"("airports": [{"icao": "EDFE", "latitude": "north", "longitude": 8, "elevation": 118}])",
      R"("aircraft": [7, {"id": 6, "title": 1, "cruiseKnots": 100}])",
      R"("flightPlans": [{"id": 1, "registration": "R", "aircraft": 6, "periodHours": 5, "legs": []}])",
      R"("taxiPaths": [{"airport": "EDFZ", "letter": "X", "number": 1, "origin": [1, 2], "segments": [],)"
      R"( "colour": 1}])",
      R"("extra": 1)",
  };
  // Compared as a whole, so one finding more or less also fails the test. The bare 7 is an error
  // of the item aircraft[0], while the next aircraft is still read and named by its field. The
  // unknown field inside the taxi path stays with its list; only the unknown top-level field comes
  // last.
  const std::vector<std::string> expected = {
      "titleMap.a",
      "airports[0].latitude",
      "aircraft[0]",
      "aircraft[1].title",
      "flightPlans[0].periodHours",
      "taxiPaths[0].letter",
      "taxiPaths[0].colour",
      "extra",
  };
  // The text is built twice from the same lists, and the same order of findings is expected both
  // times.
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "lists in reverse" : "lists in order");
    std::string text = "{";
    for (std::size_t i = 0; i < std::size(lists); ++i) {
      // The comma depends on the position in the output, the piece on the direction. Reversed, i =
      // 0 takes the last of the six pieces, "extra", and i = 5 takes "titleMap".
      text += (i == 0 ? "" : ", ") + lists[reversed ? std::size(lists) - 1 - i : i];
    }
    text += "}";
    WorldSource source;
    std::vector<Diagnostic> diagnostics;
    EXPECT_FALSE(parseWorldJson(text, &source, &diagnostics));
    std::vector<std::string> where;
    for (const Diagnostic& d : diagnostics) where.push_back(d.where);
    EXPECT_EQ(where, expected) << test::describe(diagnostics);
  }
}

// What compiles but is almost surely not meant: a warning naming the item.
TEST(WorldCompile, DoubtfulSourcesCompileWithAWarningNamingTheItem) {
  // In the first case both legs end at EDFE, so leg 1 starts where it ends. In the second the
  // first EDFZ entry turns into another EDFE, and the warning stands at the later of the two
  // airports.
  const SourceErrorCase cases[] = {
      {"leg_to_its_own_airport", replaced("\"destination\": \"EDFZ\"", "\"destination\": \"EDFE\""),
       "flightPlans[0].legs[1].destination", "from EDFE back to EDFE"},
      {"airport_twice", replaced("\"icao\": \"EDFZ\"", "\"icao\": \"EDFE\""), "airports[1].icao",
       "airport \"EDFE\" is also airports[0]"},
  };
  for (const SourceErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    WorldSource source;
    std::vector<Diagnostic> diagnostics;
    ASSERT_TRUE(parseWorldJson(c.text, &source, &diagnostics)) << test::describe(diagnostics);
    CompiledWorld compiled;
    // The result is not checked, only the warning. In the second case EDFZ is no longer among the
    // airports, though leg 0 still flies there.
    compileWorld(source, &compiled, &diagnostics);
    bool found = false;
    for (const Diagnostic& d : diagnostics) {
      found = found || (d.severity == Severity::Warning && d.where == c.where &&
                        d.message.find(c.messagePart) != std::string::npos);
    }
    EXPECT_TRUE(found) << test::describe(diagnostics);
  }
}

TEST(WorldCompile, ATitleMapReplacesTitlesAsTheWorldIsCompiled) {
  // The replaced piece starts at the opening brace, so the map lands in front of the other lists.
  // One of its keys is the title of the example's aircraft, the other matches none.
  const std::string text = replaced(
      "{\n  \"airports\"",
      "{\n  \"titleMap\": {\"Cessna 172 Skyhawk\": \"C172 Local\", \"Unused\": \"X\"},\n  \"airports\"");
  WorldSource source;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(parseWorldJson(text, &source, &diagnostics)) << test::describe(diagnostics);
  CompiledWorld compiled;
  ASSERT_TRUE(compileWorld(source, &compiled, &diagnostics)) << test::describe(diagnostics);
  ASSERT_EQ(compiled.traffic.aircraft.size(), 1u);
  EXPECT_EQ(compiled.traffic.aircraft[0].title, "C172 Local");
  // The map works on the compiled record, and a key that matches no aircraft is reported as a
  // warning. The list must not be empty before its first element is read.
  ASSERT_FALSE(diagnostics.empty());
  EXPECT_EQ(diagnostics[0].where, "titleMap.Unused");
  EXPECT_EQ(diagnostics[0].severity, Severity::Warning);
}

TEST(WorldCompile, TheValidExampleCompilesWithoutErrors) {
  WorldSource source;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(parseWorldJson(kValidWorld, &source, &diagnostics)) << test::describe(diagnostics);
  CompiledWorld compiled;
  EXPECT_TRUE(compileWorld(source, &compiled, &diagnostics)) << test::describe(diagnostics);
  EXPECT_FALSE(compiled.windows.empty());
  ASSERT_EQ(compiled.taxiPaths.paths.size(), 1u);
  // Geometry: the first segment runs about west along the runway.
  const writer::TaxiNodeSource& roll = compiled.taxiPaths.paths[0].nodes[0];
  // Headings are in radians, clockwise from north: 265.7 * pi / 180 = 4.637. The tolerance of 0.01
  // is a little more than half a degree.
  EXPECT_NEAR(roll.heading, 4.6375, 0.01);  // 265.7 degrees
  // In feet. From the origin to the first point are 0.00535 degrees of longitude, about 1254 ft at
  // this latitude, and 0.000259 degrees of latitude, about 94 ft, together some 1258 ft.
  EXPECT_NEAR(roll.length, 1260.0, 15.0);
  // Node ends are stored in seconds of arc, hence the factor 3600, and keep the full precision of
  // the source.
  EXPECT_DOUBLE_EQ(roll.endLatitude, 49.968826 * 3600.0);
}

// The records two pairs of files hold, compared field by field.
void expectSameRecords(const std::string& a, const std::string& b) {
  // Both sides are read back from their files, so the comparison covers what was written and not
  // just what the compiler held in memory. Each list's size is checked with a fatal assertion
  // before the loop that indexes both lists.
  LoadedFiles first;
  LoadedFiles second;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(first.load(trafficFileOf(a), taxiPathFileOf(a), &diagnostics)) << test::describe(diagnostics);
  ASSERT_TRUE(second.load(trafficFileOf(b), taxiPathFileOf(b), &diagnostics)) << test::describe(diagnostics);
  const CheckInput x = first.checkInput();
  const CheckInput y = second.checkInput();
  ASSERT_EQ(x.world.airports.size(), y.world.airports.size());
  for (std::size_t i = 0; i < x.world.airports.size(); ++i) {
    EXPECT_EQ(x.world.airports[i].icao, y.world.airports[i].icao);
    // Numbers are compared without a tolerance, here and for the nodes below. A value that drifts
    // even by rounding on its way through the JSON text shows up as a difference.
    EXPECT_EQ(x.world.airports[i].point.latitude, y.world.airports[i].point.latitude)
        << x.world.airports[i].icao;
    EXPECT_EQ(x.world.airports[i].point.longitude, y.world.airports[i].point.longitude)
        << x.world.airports[i].icao;
    EXPECT_EQ(x.world.airports[i].elevationMetres, y.world.airports[i].elevationMetres);
  }
  EXPECT_EQ(x.world.aircraftTypeIds, y.world.aircraftTypeIds);
  EXPECT_EQ(x.world.cruiseKnotsByType, y.world.cruiseKnotsByType);
  ASSERT_EQ(x.world.plans.size(), y.world.plans.size());
  for (std::size_t i = 0; i < x.world.plans.size(); ++i) {
    const ResolvedPlan& p = x.world.plans[i];
    const ResolvedPlan& q = y.world.plans[i];
    EXPECT_EQ(p.id, q.id);
    EXPECT_EQ(p.aircraftTypeId, q.aircraftTypeId);
    EXPECT_EQ(p.periodCode, q.periodCode);
    EXPECT_EQ(p.registration, q.registration);
    ASSERT_EQ(p.legs.size(), q.legs.size());
    for (std::size_t j = 0; j < p.legs.size(); ++j) {
      // Times are compared after reading, so a packed time that comes back one step off is seen
      // here. The plan and the leg go into the message because a large world has many of them.
      EXPECT_EQ(p.legs[j].departure, q.legs[j].departure) << p.id << " leg " << j;
      EXPECT_EQ(p.legs[j].arrival, q.legs[j].arrival) << p.id << " leg " << j;
      EXPECT_EQ(p.legs[j].destination, q.legs[j].destination);
      EXPECT_EQ(p.legs[j].altitudeHundreds, q.legs[j].altitudeHundreds);
      EXPECT_EQ(p.legs[j].number, q.legs[j].number);
    }
  }
  ASSERT_EQ(x.world.paths.size(), y.world.paths.size());
  for (std::size_t i = 0; i < x.world.paths.size(); ++i) {
    const ResolvedPath& p = x.world.paths[i];
    const ResolvedPath& q = y.world.paths[i];
    EXPECT_EQ(p.icao, q.icao);
    EXPECT_EQ(p.letter, q.letter);
    EXPECT_EQ(p.number, q.number);
    EXPECT_EQ(p.originLatitude, q.originLatitude);
    EXPECT_EQ(p.originLongitude, q.originLongitude);
    ASSERT_EQ(p.nodes.size(), q.nodes.size());
    for (std::size_t j = 0; j < p.nodes.size(); ++j) {
      EXPECT_EQ(p.nodes[j].kind, q.nodes[j].kind);
      EXPECT_EQ(p.nodes[j].heading, q.nodes[j].heading);
      EXPECT_EQ(p.nodes[j].length, q.nodes[j].length);
      EXPECT_EQ(p.nodes[j].endLatitude, q.nodes[j].endLatitude);
      EXPECT_EQ(p.nodes[j].endLongitude, q.nodes[j].endLongitude);
    }
  }
  ASSERT_EQ(x.tiles.size(), y.tiles.size());
  // Tiles are paired by their position in the lists, so both compilations also have to give them
  // in the same order.
  for (std::size_t i = 0; i < x.tiles.size(); ++i) {
    ASSERT_EQ(x.tiles[i].entries.size(), y.tiles[i].entries.size());
    for (std::size_t j = 0; j < x.tiles[i].entries.size(); ++j) {
      EXPECT_EQ(x.tiles[i].entries[j].flightPlanId, y.tiles[i].entries[j].flightPlanId);
      EXPECT_EQ(x.tiles[i].entries[j].packedStart, y.tiles[i].entries[j].packedStart);
      EXPECT_EQ(x.tiles[i].entries[j].packedEnd, y.tiles[i].entries[j].packedEnd);
    }
  }
}

void roundTrip(const WorldSource& source) {
  test::TempDirectory directory;
  const std::string first = directory.file("first");
  const std::string second = directory.file("second");
  CompiledWorld compiled;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(compileWorld(source, &compiled, &diagnostics)) << test::describe(diagnostics);
  std::string error;
  ASSERT_TRUE(writeCompiledWorld(compiled, first, &error)) << error;

  LoadedFiles files;
  ASSERT_TRUE(files.load(trafficFileOf(first), taxiPathFileOf(first), &diagnostics));
  // Through the JSON text too, as the command does.
  std::vector<Diagnostic> decompileFindings;
  const std::string text = worldToJson(decompileWorld(files, &decompileFindings));
  EXPECT_TRUE(decompileFindings.empty()) << test::describe(decompileFindings);
  WorldSource again;
  ASSERT_TRUE(parseWorldJson(text, &again, &diagnostics)) << test::describe(diagnostics);
  CompiledWorld recompiled;
  ASSERT_TRUE(compileWorld(again, &recompiled, &diagnostics)) << test::describe(diagnostics);
  ASSERT_TRUE(writeCompiledWorld(recompiled, second, &error)) << error;
  expectSameRecords(first, second);
}

TEST(WorldRoundTrip, ASmallWorldDecompilesToTheSameRecords) {
  WorldSource source;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(parseWorldJson(kValidWorld, &source, &diagnostics));
  // A one-hour plan, whose packed steps are shorter than a second, and a
  // weekly one, whose steps are longest.
  source.aircraft.push_back(test::aircraft(7, 120, "Piper PA-28"));
  // Two legs have to fit into one hour. The legs of the example take 26.5 minutes each, and two of
  // that length fill 53 of the 60 minutes, so the plan starts early and leaves little time between
  // its legs.
  source.flightPlans.push_back(
      test::loopPlan(source, 2002, "D-EPAC", 7, 120, 1, "EDFE", {"EDFZ"}, "00:02", 1));
  // A plan of 168 hours gives its start with a day, as the error case for a weekly plan without
  // one shows.
  source.flightPlans.push_back(
      test::loopPlan(source, 2003, "D-EPAD", 7, 120, 168, "EDFZ", {"EDFE"}, "Mon 09:00", 60));
  roundTrip(source);
}

TEST(WorldRoundTrip, TheDefaultWorldDecompilesToTheSameRecords) {
  WorldSource source;
  std::vector<Diagnostic> diagnostics;
  // The path comes from a macro that the build has to define. This runs the round trip on a full
  // world file instead of the small example.
  ASSERT_TRUE(readWorldFile(VELMOR_DEFAULT_WORLD, &source, &diagnostics)) << test::describe(diagnostics);
  roundTrip(source);
}

// A large world is written in pieces, never held as one string: the pieces
// make the same text, and it reads back as the same world.
TEST(WorldRoundTrip, ALargeWorldIsWrittenInPiecesThatMakeTheSameText) {
  WorldSource source;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(readWorldFile(VELMOR_DEFAULT_WORLD, &source, &diagnostics)) << test::describe(diagnostics);
  // A copy, because the loop below appends to the list it came from: a vector must not be given
  // iterators into itself to insert, as growing would invalidate them.
  const std::vector<TaxiPathDef> paths = source.taxiPaths;
  const std::size_t once = worldToJson(source).size();
  // Repeats the paths until the estimated size reaches 3 MiB, adding the length of the first text
  // for each copy. If that text had 1 MiB, the loop would run twice, at 1 and at 2 MiB, and stop
  // at 3.
  for (std::size_t bytes = once; bytes < (std::size_t{3} << 20); bytes += once)
    source.taxiPaths.insert(source.taxiPaths.end(), paths.begin(), paths.end());
  std::vector<std::string> pieces;
  // Each piece arrives as a view and is copied into a string of its own, so it stays valid after
  // the call returns.
  writeWorldJson(source, [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
  // Shows that the text really came in parts; a writer that handed over everything at once would
  // still pass the comparison of the joined text.
  EXPECT_GE(pieces.size(), 3u);
  std::string joined;
  for (const std::string& piece : pieces) joined += piece;
  EXPECT_EQ(joined, worldToJson(source));
  WorldSource back;
  ASSERT_TRUE(parseWorldJson(joined, &back, &diagnostics)) << test::describe(diagnostics);
  // The repeated paths are all kept, which is why the text is only parsed here and the numbers of
  // records compared, without compiling the world.
  EXPECT_EQ(back.taxiPaths.size(), source.taxiPaths.size());
  EXPECT_EQ(back.flightPlans.size(), source.flightPlans.size());
}

}  // namespace
}  // namespace velmor::world
