// What both tools read from hand-written files: strict JSON with the place of
// each refusal, the nearest known name, and the one time syntax.
#include <gtest/gtest.h>

#include "input/nearest_name.h"
#include "input/strict_json.h"
#include "input/time_text.h"

namespace velmor::input {
namespace {

// Checks the input library's strict JSON parser, its suggestions for mistyped names and its time
// parsing and formatting. Most tests walk a table of cases in which a null place or a non-negative
// number marks accepted input, and the other rows must be refused. Refusals are checked by their
// message too, mostly by a part of it, so wording around that part may change freely.
struct JsonCase {
  const char* text;
  const char* where;  // nullptr: accepted
  const char* whatPart;
};

TEST(StrictJson, RefusesWhatAPersonNeverMeansAndSaysWhere) {
  const JsonCase cases[] = {
      {R"({"a": [{"b": 1}, {"b": 1, "c": [1, 2]}], "d": "x"})", nullptr, ""},
      {R"({"a": [{"b": 1}, {"b": 1, "b": 2}]})", "a[1].b", "given twice"},
      {R"({"a": {"b": {"c": 1, "c": 1}}})", "a.b.c", "given twice"},
      {R"([[1, 2], [3, {"k": "x\u0000y"}]])", "[1][1].k", "\\u0000"},
      {R"({"a": 1, "b": [0, 1e400]})", "b[1]", "too large for a double"},
      {R"({"a": -1e400})", "a", "too large for a double"},
      {"{\"a\": 1,\n \"b\": }", "line 2, column 7", "not valid JSON"},
      {"", "line 1, column 1", "not valid JSON"},
  };
  for (const JsonCase& c : cases) {
    SCOPED_TRACE(c.text);
    JsonProblem problem;
    const auto parsed = parseStrictJson(c.text, &problem);
    if (c.where == nullptr) {
      EXPECT_TRUE(parsed.has_value()) << problem.where << ": " << problem.what;
      continue;
    }
    EXPECT_FALSE(parsed.has_value());
    EXPECT_EQ(problem.where, c.where);
    EXPECT_NE(problem.what.find(c.whatPart), std::string::npos) << problem.what;
  }
}

// A large file's records are taken one by one as the parser reads them, and
// only the rest of the document is kept; a fault anywhere still ends the
// parse as it would without taking.
TEST(StrictJson, TakesElementsOfTheRootsListsAsTheyAreRead) {
  std::vector<std::string> taken;
  // Returning true takes the element out of the document, returning false leaves it in. The
  // element is dumped at once, so the check does not depend on what the parser does with it
  // afterwards.
  const ListElementTaker take = [&taken](const std::string& list, std::size_t index,
                                         nlohmann::json& element) {
    if (list == "kept") return false;
    taken.push_back(list + "[" + std::to_string(index) + "]=" + element.dump());
    return true;
  };
  JsonProblem problem;
  const auto parsed = parseStrictJson(
      R"({"a": [{"b": [1, 2]}, 3, [4]], "kept": [5], "o": {"l": [6]}, "e": [], "s": "x"})", &problem, take);
  ASSERT_TRUE(parsed.has_value()) << problem.where << ": " << problem.what;
  // The list inside "o" is missing here because only lists directly under the root object are
  // offered.
  EXPECT_EQ(taken, (std::vector<std::string>{"a[0]={\"b\":[1,2]}", "a[1]=3", "a[2]=[4]"}));
  // A list whose elements were all taken stays as an empty list, so its key can still be seen.
  EXPECT_EQ(parsed->dump(), R"({"a":[],"e":[],"kept":[5],"o":{"l":[6]},"s":"x"})");

  // A list as the root is no root object's list: nothing is taken.
  taken.clear();
  EXPECT_TRUE(parseStrictJson("[[1], [2]]", &problem, take).has_value());
  EXPECT_TRUE(taken.empty());

  // Taken elements still count: the fault in the second element is placed at a[1] although a[0]
  // has already left the document.
  for (const JsonCase& c : {JsonCase{R"({"a": [{"b": 1}, {"b": 1, "b": 2}]})", "a[1].b", "given twice"},
                            JsonCase{R"({"a": [{"b": 1}, 1e400]})", "a[1]", "too large for a double"},
                            JsonCase{"{\"a\": [1, 2],\n \"c\": }", "line 2, column 7", "not valid JSON"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(parseStrictJson(c.text, &problem, take).has_value());
    EXPECT_EQ(problem.where, c.where);
    EXPECT_NE(problem.what.find(c.whatPart), std::string::npos) << problem.what;
  }
}

TEST(NearestName, SuggestsATypoAndNothingFarOff) {
  const std::vector<std::string> known = {"icao", "latitude", "longitude", "elevation"};
  // One missing letter, a different case or two swapped letters are near enough. "lon" is six
  // letters short of "longitude", so being its beginning does not help.
  EXPECT_EQ(nearestName("elevaton", known), "elevation");
  EXPECT_EQ(nearestName("Latitude", known), "latitude");
  EXPECT_EQ(nearestName("lon", known), std::nullopt);
  EXPECT_EQ(nearestName("runway", known), std::nullopt);
  EXPECT_EQ(unknownFieldMessage("icoa", known), "unknown field (did you mean \"icao\"?)");
  // With no known names there is nothing to suggest, and the message ends after its first part.
  EXPECT_EQ(unknownFieldMessage("colour", {}), "unknown field");
}

struct TimeCase {
  const char* text;
  double seconds;  // < 0: refused
};

TEST(TimeText, OneSyntaxForTimesAndDurations) {
  // Hours may pass 24, as in 9999 * 3600 = 35996400, but ten digits of them are refused. Minutes
  // and seconds take two digits below 60, a decimal point needs digits after it, and signs and
  // surrounding spaces are refused. 1:02:03.5 is 3600 + 120 + 3.5.
  const TimeCase cases[] = {
      {"7:00", 25200},  {"07:00", 25200}, {"9999:00", 35996400}, {"0:00:01", 1},  {"1:02:03.5", 3723.5},
      {"7", -1},        {"7:0", -1},      {"7:60", -1},          {"7:00:60", -1}, {"7:00:", -1},
      {"7:00:00.", -1}, {" 7:00", -1},    {"-1:00", -1},         {"+1:00", -1},   {"1234567890:00", -1},
      {"7:00 ", -1},    {"", -1},
  };
  for (const TimeCase& c : cases) {
    const auto seconds = parseTimeText(c.text);
    if (c.seconds < 0) {
      EXPECT_FALSE(seconds.has_value()) << c.text;
    } else {
      // The assertion guards the dereference below; it also ends the test at the first valid text
      // that is refused.
      ASSERT_TRUE(seconds.has_value()) << c.text;
      EXPECT_DOUBLE_EQ(*seconds, c.seconds) << c.text;
    }
  }
}

// A time of day is 00:00 to 23:59:59; 24:00 only as the end of a span,
// never taken silently for another time.
TEST(TimeText, ATimeOfDayIsWithinTheDay) {
  struct Case {
    const char* text;
    bool endOfDay;
    double seconds;       // < 0: refused
    const char* message;  // of a refusal
  };
  // The flag matters only for 24:00 itself, which it turns into 86400; one second more is refused
  // even with it. Fractions of the last second still belong to the day. Text that is no time at
  // all gets a message about the syntax, not about the range.
  const Case cases[] = {
      {"00:00", false, 0, ""},
      {"23:59:59", false, 86399, ""},
      {"23:59:59.5", false, 86399.5, ""},
      {"24:00", false, -1, "\"24:00\" is not a time of day: 24:00 is the end of the day"},
      {"24:00:00", false, -1, "24:00 is the end of the day"},
      {"24:00", true, 86400, ""},
      {"24:00:01", true, -1, "\"24:00:01\" is not a time of day: a time of day runs from 00:00 to 23:59:59"},
      {"25:00", false, -1, "a time of day runs from 00:00 to 23:59:59"},
      {"99:00", true, -1, "a time of day runs from 00:00 to 23:59:59"},
      {"7h", false, -1, "\"7h\" is not a time of day \"HH:MM\" or \"HH:MM:SS\""},
      {"", true, -1, "is not a time of day"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto seconds = parseTimeOfDay(c.text, c.endOfDay, &error);
    if (c.seconds < 0) {
      EXPECT_FALSE(seconds.has_value());
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    } else {
      ASSERT_TRUE(seconds.has_value()) << error;
      EXPECT_DOUBLE_EQ(*seconds, c.seconds);
    }
  }
}

TEST(TimeText, DurationsDoNotWrapAtADay) {
  EXPECT_EQ(formatDuration(0), "00:00:00");
  EXPECT_EQ(formatDuration(3661), "01:01:01");
  EXPECT_EQ(formatDuration(96 * 3600.0), "96:00:00");
  // Fractions are cut off, not rounded: rounding 359999.6 would give 360000 seconds, which is
  // 100:00:00.
  EXPECT_EQ(formatDuration(359999.6), "99:59:59");
}

}  // namespace
}  // namespace velmor::input
