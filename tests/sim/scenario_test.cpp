// Scenario files: a good one is read whole, and every bad one is refused with
// a message that names the file and the field.
#include "scenario.h"

#include <gtest/gtest.h>

namespace velmor::sim {
namespace {

// Times come in both accepted forms here: clock text for start, duration and the jump's "at", and
// a plain number of seconds for the jump's "to". The expected values in the first test are worked
// out from this text, so a change here means recomputing them there.
constexpr const char* kGood = R"({
  "name": "circuit at the hub",
  "world": "../compiled",
  "start": "07:00",
  "duration": "00:30:00",
  "timeRate": 8,
  "frameRate": 10,
  "route": {"type": "circuit", "airport": "VHUB", "runwayHeadingDegrees": 270, "knots": 90},
  "clockJumps": [{"at": "07:10", "to": 30600}],
  "models": ["Sim Test Jet"]
})";

// parseScenario gets the text and a file name separately, so nothing is read from disk. The name
// still matters: its folder is the base for relative paths, and it opens each error message.
TEST(Scenario, ReadsEveryFieldWithPathsFromTheFilesFolder) {
  std::string error;
  const auto scenario = parseScenario(kGood, "scenarios/circuit.json", &error);
  // ASSERT rather than EXPECT: the lines below dereference the result, so the test has to stop
  // here if parsing failed, printing the parser's message.
  ASSERT_TRUE(scenario) << error;
  EXPECT_EQ(scenario->name, "circuit at the hub");
  // The world path is joined to the scenario's folder but not normalised: path equality compares
  // element by element, so a result of plain "compiled" would fail here.
  EXPECT_EQ(scenario->world, std::filesystem::path("scenarios/../compiled"));
  EXPECT_FALSE(scenario->worldIsSource);
  // 07:00 is 7 * 3600 = 25200 seconds of the day.
  EXPECT_DOUBLE_EQ(scenario->startSeconds, 25200.0);
  EXPECT_DOUBLE_EQ(scenario->durationSeconds, 1800.0);
  // One frame covers timeRate / frameRate simulated seconds: 8 / 10 = 0.8. The frame count follows
  // from it: 1800 / 0.8 = 2250.
  EXPECT_DOUBLE_EQ(scenario->frameSeconds(), 0.8);
  EXPECT_EQ(scenario->frameCount(), 2250);
  EXPECT_EQ(scenario->route.kind, RouteKind::Circuit);
  // The text gives no loop setting; a circuit route loops by itself.
  EXPECT_TRUE(scenario->route.loop);
  // The size is asserted first because the next lines index element 0, which would be undefined on
  // an empty vector.
  ASSERT_EQ(scenario->clockJumps.size(), 1u);
  // 07:10 is 25200 + 600 = 25800 seconds; the target 30600, given as a number, is 08:30.
  EXPECT_DOUBLE_EQ(scenario->clockJumps[0].atSeconds, 25800.0);
  EXPECT_DOUBLE_EQ(scenario->clockJumps[0].toSeconds, 30600.0);
  ASSERT_TRUE(scenario->models);
  EXPECT_EQ(scenario->models->front(), "Sim Test Jet");
}

// The text also leaves out name, timeRate, frameRate, clockJumps and models, so this shows that a
// scenario parses without them.
TEST(Scenario, AWorldSourceIsRecognisedByItsExtension) {
  std::string error;
  const auto scenario = parseScenario(
      R"({"world": "../world.json", "start": 0, "duration": 60,
          "route": {"type": "parked", "latitude": 1, "longitude": 2}})",
      "s/x.json", &error);
  ASSERT_TRUE(scenario) << error;
  EXPECT_TRUE(scenario->worldIsSource);
  // With no "name" field, the name falls back to the file name without folder or extension:
  // "s/x.json" gives "x".
  EXPECT_EQ(scenario->name, "x");
}

struct BadCase {
  // Only labels the case in a failure's trace; nothing is compared with it.
  const char* fault;
  const char* text;
  // The start of the expected error, not necessarily all of it, so a case may leave out a tail
  // such as the computed frame count.
  const char* message;
};

// Around a valid base, one field spoilt per case.
const BadCase kBadCases[] = {
    {"waypoint latitude not a number",
     R"({"world": "w", "start": "07:00", "duration": 60, "route": {"type": "waypoints", "knots": 200,
        "waypoints": [{"latitude": 1, "longitude": 2, "altitudeFeet": 3000},
                      {"latitude": 1, "longitude": 3, "altitudeFeet": 3000},
                      {"latitude": "north", "longitude": 4, "altitudeFeet": 3000}]}})",
     "bad.json: route.waypoints[2].latitude: expected a number, got a string"},
    {"world missing", R"({"start": "07:00", "duration": 60, "route": {"type": "parked", "airport": "X"}})",
     "bad.json: world: missing"},
    {"start not a clock",
     R"({"world": "w", "start": "7h", "duration": 60, "route": {"type": "parked", "airport": "X"}})",
     "bad.json: start: expected \"H:MM\" or \"H:MM:SS\", got \"7h\""},
    {"start past midnight",
     R"({"world": "w", "start": "25:00", "duration": 60, "route": {"type": "parked", "airport": "X"}})",
     "bad.json: start: \"25:00\" is not a time of day: a time of day runs from 00:00 to 23:59:59"},
    {"start at the end of the day",
     R"({"world": "w", "start": "24:00", "duration": 60, "route": {"type": "parked", "airport": "X"}})",
     "bad.json: start: \"24:00\" is not a time of day: 24:00 is the end of the day"},
    {"a clock jump to the end of the day",
     R"({"world": "w", "start": "07:00", "duration": 60, "route": {"type": "parked", "airport": "X"},
        "clockJumps": [{"at": "07:00:30", "to": "24:00:00"}]})",
     "bad.json: clockJumps[0].to: \"24:00:00\" is not a time of day: 24:00 is the end of the day"},
    {"start in seconds past midnight",
     R"({"world": "w", "start": 86400, "duration": 60, "route": {"type": "parked", "airport": "X"}})",
     "bad.json: start: expected seconds of the day from 0 to 86399, got 86400"},
    {"negative time rate",
     R"({"world": "w", "start": 0, "duration": 60, "timeRate": -1, "route": {"type": "parked", "airport": "X"}})",
     "bad.json: timeRate: expected a rate from 0.01 to 1000, got -1"},
    {"unknown route type", R"({"world": "w", "start": 0, "duration": 60, "route": {"type": "hover"}})",
     "bad.json: route.type: expected \"parked\", \"circuit\" or \"waypoints\", got \"hover\""},
    {"misspelt field",
     R"({"world": "w", "start": 0, "duraton": 60, "duration": 60, "route": {"type": "parked", "airport": "X"}})",
     "bad.json: duraton: unknown field"},
    {"misspelt route field",
     R"({"world": "w", "start": 0, "duration": 60, "route": {"type": "parked", "airport": "X", "knts": 3}})",
     "bad.json: route.knts: unknown field"},
    {"clock jump without a target",
     R"({"world": "w", "start": 0, "duration": 60, "route": {"type": "parked", "airport": "X"},
        "clockJumps": [{"at": "01:00", "to": "02:00"}, {"at": "03:00"}]})",
     "bad.json: clockJumps[1].to: missing"},
    {"one waypoint",
     R"({"world": "w", "start": 0, "duration": 60, "route": {"type": "waypoints", "knots": 100,
        "waypoints": [{"latitude": 1, "longitude": 2, "altitudeFeet": 0}]}})",
     "bad.json: route.waypoints: expected at least 2 waypoints"},
    {"circuit without runway",
     R"({"world": "w", "start": 0, "duration": 60, "route": {"type": "circuit", "airport": "X"}})",
     "bad.json: route.runwayHeadingDegrees: missing"},
    {"model title not text",
     R"({"world": "w", "start": 0, "duration": 60, "route": {"type": "parked", "airport": "X"}, "models": [7]})",
     "bad.json: models[0]: expected a string, got a number"},
    {"latitude beyond the pole",
     R"({"world": "w", "start": 0, "duration": 60, "route": {"type": "parked", "latitude": 95, "longitude": 0}})",
     "bad.json: route.latitude: expected degrees from -90 to 90, got 95"},
    {"airport code too long",
     R"({"world": "w", "start": 0, "duration": 60, "route": {"type": "parked", "airport": "ABCDE"}})",
     "bad.json: route.airport: expected an airport code of 1 to 4 characters, got \"ABCDE\""},
    {"route not an object", R"({"world": "w", "start": 0, "duration": 60, "route": [1]})",
     "bad.json: route: expected an object, got an array"},
    {"endless run", R"({"world": "w", "start": 0, "duration": "999:00", "timeRate": 0.01, "frameRate": 1000,
        "route": {"type": "parked", "airport": "X"}})",
     "bad.json: duration: the run would take"},
    {"not JSON", "{\"world\": \"w\",\n  \"start\": ,}", "bad.json: line 2, column 12: not valid JSON"},
    {"not an object", "[1, 2]", "bad.json: (document): expected an object, got an array"},
};

TEST(Scenario, ABadFileIsRefusedNamingTheField) {
  for (const BadCase& bad : kBadCases) {
    SCOPED_TRACE(bad.fault);
    // Fresh for each case, so a message left by the case before cannot satisfy this one.
    std::string error;
    EXPECT_FALSE(parseScenario(bad.text, "bad.json", &error));
    // rfind with position 0 can match only at the very start, which makes this a prefix test: 0
    // means the error begins with the message, npos that it does not.
    EXPECT_EQ(error.rfind(bad.message, 0), 0u) << error;
  }
}

// Unlike parseScenario, loadScenario opens the file itself. The whole message is compared here,
// with the path exactly as it was passed in.
TEST(Scenario, AMissingFileIsNamed) {
  std::string error;
  EXPECT_FALSE(loadScenario("no/such/scenario.json", &error));
  EXPECT_EQ(error, "no/such/scenario.json: cannot be opened");
}

TEST(ClockText, AcceptsHoursMinutesAndSecondsOnly) {
  EXPECT_EQ(parseClockText("07:00"), 25200.0);
  // The last second of a day: 23 * 3600 + 59 * 60 + 59 = 86399. The parser itself sets no such
  // limit, as the next line shows; refusing 24:00 or later as a start is left to the scenario's
  // own check.
  EXPECT_EQ(parseClockText("23:59:59"), 86399.0);
  EXPECT_EQ(parseClockText("48:00"), 172800.0);  // a duration may pass a day
  // Each text breaks one rule: no colon, minutes of 60, seconds of 60, a sign, a leading space, a
  // trailing character, and nothing after the colon.
  for (const char* bad : {"7", "07:60", "07:00:60", "-1:00", " 07:00", "07:00x", "07:"}) {
    EXPECT_FALSE(parseClockText(bad)) << bad;
  }
  // Formatting wraps at midnight: 111600 seconds is one day and 7 hours, and only the time of day
  // is shown. A duration over a day therefore does not survive parseClockText followed by
  // formatClock.
  EXPECT_EQ(formatClock(25200.0 + 86400.0), "07:00:00");
}

}  // namespace
}  // namespace velmor::sim
