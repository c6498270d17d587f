// Schedule times: the source's text form and the files' packed form.
#include "world/schedule_time.h"

#include <gtest/gtest.h>

#include "bgl_writer.h"
#include "data/traffic_file.h"

namespace velmor::world {
namespace {

// For an accepted text `seconds` counts from the start of the period, which for a weekly plan is
// Monday 00:00; `errorPart` is looked at only when the text is rejected.
struct ParseCase {
  const char* text;
  std::uint32_t periodHours;
  bool ok;
  double seconds;
  const char* errorPart;
};

TEST(ScheduleTime, ParsesTheSourceFormsAndRejectsTheRest) {
  // The period's end is outside it, so 23:59:59 passes for 24 hours and 24:00 does not. The hour
  // may have one digit but the minutes need two. A weekly time needs a day even where its hours
  // would fit, as in 167:59, and a shorter period refuses one.
  const ParseCase cases[] = {
      {"07:30", 24, true, 27000, ""},
      {"07:30:05", 24, true, 27005, ""},
      {"00:00:00.439453125", 1, true, 0.439453125, ""},
      {"Tue 07:30", 168, true, 86400 + 27000, ""},
      {"Sun 23:59:59", 168, true, 604799, ""},
      {"23:59:59", 24, true, 86399, ""},
      {"24:00", 24, false, 0, "not inside the plan's period of 24 hours"},
      {"01:00", 1, false, 0, "period of 1 hour"},
      {"03:59:59", 4, true, 14399, ""},
      {"07:30", 168, false, 0, "needs a day"},
      {"Tue 07:30", 24, false, 0, "is not \"H:MM[:SS]\""},
      {"7:30", 24, true, 27000, ""},
      {"167:59", 168, false, 0, "needs a day"},
      {"Mon 24:00", 168, false, 0, "more than 23 hours"},
      {"07:60", 24, false, 0, "is not"},
      {"07:5", 24, false, 0, "is not"},
      {"-1:00", 24, false, 0, "is not"},
      {"07:30:", 24, false, 0, "is not"},
      {"Xyz 07:30", 168, false, 0, "needs a day"},
  };
  for (const ParseCase& c : cases) {
    double seconds = -1.0;
    std::string error;
    EXPECT_EQ(parseScheduleTime(c.text, c.periodHours, &seconds, &error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
    } else {
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.text << ": " << error;
    }
  }
}

TEST(ScheduleTime, FormatsWhatItParses) {
  // The texts are the shortest forms: zero seconds are dropped, while a fraction is written out in
  // full so that parsing returns the same value.
  const struct {
    double seconds;
    std::uint32_t hours;
    const char* text;
  } cases[] = {{27000, 24, "07:30"},
               {27005, 24, "07:30:05"},
               {86400 + 27000, 168, "Tue 07:30"},
               {0.439453125, 1, "00:00:00.439453125"},
               {0, 2, "00:00"}};
  for (const auto& c : cases) {
    EXPECT_EQ(formatScheduleTime(c.seconds, c.hours), c.text);
    double back = 0.0;
    std::string error;
    ASSERT_TRUE(parseScheduleTime(c.text, c.hours, &back, &error)) << error;
    EXPECT_DOUBLE_EQ(back, c.seconds);
  }
}

TEST(ScheduleTime, PackedNeighboursBracketEverySecond) {
  for (std::uint8_t code = 0; code < 8; ++code) {
    const std::uint32_t period = periodSecondsOfCode(code);
    // Times before 0 and from the period's end onwards check that unrolled steps run on instead of
    // wrapping.
    for (std::int64_t t :
         {std::int64_t{0}, std::int64_t{1}, std::int64_t{period / 3}, std::int64_t{period - 1},
          std::int64_t{period}, std::int64_t{period + 7}, std::int64_t{-5}}) {
      const std::int64_t low = floorPacked(t, period);
      const std::int64_t high = ceilPacked(t, period);
      // Checking the neighbouring step makes each bound the tightest one. With one-hour steps, 0
      // and 1 both decode to second 0, so floorPacked(0) must not stop at step 0.
      EXPECT_LE(decodeUnrolled(low, period), t);
      EXPECT_GT(decodeUnrolled(low + 1, period), t);
      EXPECT_GE(decodeUnrolled(high, period), t);
      EXPECT_LT(decodeUnrolled(high - 1, period), t);
    }
    // The unrolled decoding agrees with the plug-in's decoder on the words.
    for (std::int64_t f : {0, 1, 2, 4095, 8191}) {
      EXPECT_EQ(decodeUnrolled(f, period), decodePackedTime(packedWord(f, code)));
    }
  }
}

TEST(ScheduleTime, WholeSecondsPackAsTheWriterPacksThemAndFractionsToTheirStep) {
  for (std::uint32_t s : {0u, 1u, 27005u, 86389u}) {
    EXPECT_EQ(packScheduleTime(s, 6), writer::packTime(s, 6));
  }
  // One-hour steps are 0.44 s: the second step decodes to 0 like the first,
  // and its exact fraction picks it.
  EXPECT_EQ(packScheduleTime(0.439453125, 0), 1);
  EXPECT_EQ(decodePackedTime(packScheduleTime(0.439453125, 0)), 0u);
}

}  // namespace
}  // namespace velmor::world
