// The host-call record both builds write, and the comparison that decides
// whether the Windows DLL under Wine did what the Linux build did.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "host_call_comparison.h"
#include "host_call_csv.h"
#include "host_interface/host_function_table.h"

namespace velmor::test {
namespace {

using host::HostCall;

// Builds a call with the fields every sample needs. The integer and the second and result triples
// keep the defaults of HostCall, so callers set those afterwards through calls.back().
HostCall makeCall(std::int64_t frame, int index, const char* name, std::int64_t object, const char* text,
                  std::array<double, 3> values) {
  HostCall call;
  call.frame = frame;
  // The clock moves a quarter of a second per frame, so frame 3 gives 25200.75. Quarters are exact
  // in binary, which lets the read-back test compare clocks with plain equality.
  call.clock = 25200.0 + frame * 0.25;
  call.index = index;
  call.name = name;
  call.object = object;
  call.text = text;
  call.values = values;
  return call;
}

// Six calls that both tests share. The comparison cases reach into them by position and expect
// messages that count from one, so c[2] here is "call 3" there. Inserting or reordering a call
// means updating those cases. Each calls.back() line fills in the call pushed just before it.
std::vector<HostCall> sampleRecord() {
  std::vector<HostCall> calls;
  calls.push_back(makeCall(0, kHostShowMessage, "HostShowMessage", -1,
                           "ERR_UNABLE_TO_OPEN_FILE : traffic.bgl", {0, 0, 0}));
  calls.back().integer = 35;
  calls.push_back(
      makeCall(1, kHostCreateObject, "HostCreateObject", 0, "Model \"A320\", livery 2", {0, 0, 0}));
  calls.push_back(
      makeCall(1, kHostSetPosition, "HostSetPosition", 0, "", {185523.123456789, 1295000.0 / 3.0, 35000.0}));
  // The numbers of this call are the ones a text format most easily loses: a tiny value, negative
  // zero, the smallest subnormal, the largest double, a NaN and an infinity. Because the NaN and
  // the infinity are in the record, the "identical" case also requires the comparison to take
  // equal non-finite numbers as agreeing.
  calls.push_back(makeCall(2, kHostOffsetPosition, "HostOffsetPosition", -1, "", {1e-300, -0.0, 5e-324}));
  calls.back().second = {std::numeric_limits<double>::max(), -1.0 / 7.0, 0.1};
  calls.back().result = {std::nan(""), std::numeric_limits<double>::infinity(), -2.5};
  calls.push_back(
      makeCall(2, kHostOrientationToward, "HostOrientationToward", -1, "", {1800.0, 1333471.19, 2576.4}));
  calls.back().second = {1800.0, 1333770.37, 91.9};
  // Both points lie at latitude 1800 and the second is further east, so the heading in the middle
  // is close to pi/2.
  calls.back().result = {0.0817661168, 1.5707901051, 0.0};
  calls.push_back(makeCall(3, kHostGetTimeOfDay, "HostGetTimeOfDay", -1, "", {0, 0, 0}));
  calls.back().result = {7.0, 0.0, 1.0};
  return calls;
}

// Plain equality is wrong twice here: a NaN never equals itself, and -0.0 equals 0.0. Two NaNs
// match whatever their payload or sign; other numbers must agree in value and in sign bit.
bool sameBits(double a, double b) {
  return std::isnan(a) ? std::isnan(b) : (a == b && std::signbit(a) == std::signbit(b));
}

TEST(HostCallRecord, ReadsBackEveryFieldExactly) {
  std::vector<HostCall> written = sampleRecord();
  // A title from a data file may hold anything but a NUL.
  written.push_back(
      makeCall(3, kHostCreateObject, "HostCreateObject", 1, "Model\nB\r\n\\n \x1B\x7F\xFC,", {0, 0, 0}));
  // The extra title holds line breaks, a comma, control bytes, a byte above 0x7F and a literal
  // backslash followed by n. That pair must come back as two characters and not as a newline.
  std::stringstream file;
  writeHostCallsCsv(file, written);
  std::vector<HostCall> read;
  std::string error;
  ASSERT_TRUE(readHostCallsCsv(file, &read, &error)) << error;
  // A fatal check, since the loop indexes both vectors by the same i.
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i));
    EXPECT_EQ(read[i].frame, written[i].frame);
    EXPECT_EQ(read[i].clock, written[i].clock);
    EXPECT_EQ(read[i].index, written[i].index);
    EXPECT_EQ(read[i].name, written[i].name);
    EXPECT_EQ(read[i].object, written[i].object);
    EXPECT_EQ(read[i].integer, written[i].integer);
    EXPECT_EQ(read[i].text, written[i].text);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_TRUE(sameBits(read[i].values[k], written[i].values[k])) << "value " << k;
      EXPECT_TRUE(sameBits(read[i].second[k], written[i].second[k])) << "second " << k;
      EXPECT_TRUE(sameBits(read[i].result[k], written[i].result[k])) << "result " << k;
    }
  }
}

TEST(HostCallRecord, RejectsWhatItDidNotWrite) {
  std::stringstream good;
  writeHostCallsCsv(good, sampleRecord());
  // Taken from the writer's own output, newline included, so the rows below are rejected for their
  // own fault and not for a stale header.
  const std::string header = good.str().substr(0, good.str().find('\n') + 1);
  // A well-formed row of 16 fields: seven up to the text, then three triples. One zero fewer gives
  // the 15 fields of the short case, and the x in the second argument is field 9.
  const std::string row = "1,25200,119,HostSetPosition,0,0,\"\",1,2,3,0,0,0,0,0,0\n";
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"empty file", "", "line 1"},
      {"another header", "frame,clock\n" + row, "line 1"},
      {"a field short", header + "1,25200,119,HostSetPosition,0,0,\"\",1,2,3,0,0,0,0,0\n",
       "line 2: 15 fields"},
      {"a number that is not", header + row + "1,25200,119,HostSetPosition,0,0,\"\",1,x,3,0,0,0,0,0,0\n",
       "line 3: field 9"},
      {"a frame that is not", header + "one,25200,119,HostSetPosition,0,0,\"\",1,2,3,0,0,0,0,0,0\n",
       "line 2"},
      {"an open quote", header + "1,25200,119,HostSetPosition,0,0,\"abc,1,2,3,0,0,0,0,0,0\n",
       "line 2: unterminated"},
      {"an unknown escape", header + "1,25200,119,HostSetPosition,0,0,\"a\\tb\",1,2,3,0,0,0,0,0,0\n",
       "line 2: unterminated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::stringstream file(c.text);
    std::vector<HostCall> calls;
    std::string error;
    EXPECT_FALSE(readHostCallsCsv(file, &calls, &error));
    // Only a fragment is matched, so the rest of the wording may change as long as the line and
    // the reason stay.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(HostCallComparison, AcceptsNoiseAndNamesTheFirstRealDifference) {
  const NoiseBound bound;
  struct Case {
    const char* what;
    // A plain function pointer suffices because none of the lambdas captures anything.
    void (*change)(std::vector<HostCall>&);
    const char* difference;  // null: the records agree
  };
  // The changes sit on both sides of the bounds: 3e-5 arcseconds is under 1e-4 and passes while
  // 1e-3 fails; 1e-6 radians is under 1e-5 and passes while 1e-4 fails. The time of day has no
  // noise allowance. The "one call more" case repeats the last call, so six pairs agree and only
  // the length differs.
  const Case cases[] = {
      {"identical", [](std::vector<HostCall>&) {}, nullptr},
      {"last-bit noise in a position",
       [](std::vector<HostCall>& c) { c[2].values[1] = std::nextafter(c[2].values[1], 0.0); }, nullptr},
      {"a millimetre in a longitude", [](std::vector<HostCall>& c) { c[4].values[1] += 3e-5; }, nullptr},
      {"a micrometre in an offset result", [](std::vector<HostCall>& c) { c[3].result[2] += 3e-6; }, nullptr},
      {"a microradian in a heading", [](std::vector<HostCall>& c) { c[4].result[1] += 1e-6; }, nullptr},
      {"a position 1 ft higher", [](std::vector<HostCall>& c) { c[2].values[2] += 1.0; },
       "call 3: argument 3 (feet) differs"},
      {"a latitude 3 cm off", [](std::vector<HostCall>& c) { c[2].values[0] += 1e-3; },
       "call 3: argument 1 (arcseconds) differs"},
      {"another offset", [](std::vector<HostCall>& c) { c[3].second[2] = 0.2; },
       "call 4: second argument 3 (feet) differs"},
      {"a result that became finite", [](std::vector<HostCall>& c) { c[3].result[1] = 1e308; },
       "call 4: result 2 (arcseconds) differs"},
      {"a heading 0.1 mrad off", [](std::vector<HostCall>& c) { c[4].result[1] += 1e-4; },
       "call 5: result 2 (radians) differs"},
      {"the clock a second later", [](std::vector<HostCall>& c) { c[5].result[2] = 2.0; },
       "call 6: result 3 (exact numbers) differs"},
      {"another model title", [](std::vector<HostCall>& c) { c[1].text = "Model B"; },
       "call 2: text differs"},
      {"another object", [](std::vector<HostCall>& c) { c[2].object = 1; }, "call 3: object differs"},
      {"a frame later", [](std::vector<HostCall>& c) { c[2].frame = 2; }, "call 3: frame differs"},
      {"another service", [](std::vector<HostCall>& c) { c[2].name = "HostSetSpeed"; },
       "call 3: service differs"},
      {"another message kind", [](std::vector<HostCall>& c) { c[0].integer = 36; },
       "call 1: integer differs"},
      {"one call more", [](std::vector<HostCall>& c) { c.push_back(c.back()); },
       "the expected record ends after 6 calls"},
      {"one call fewer", [](std::vector<HostCall>& c) { c.pop_back(); },
       "the actual record ends after 5 calls"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both records are built afresh for each case, so a change never carries over into the next
    // one.
    const std::vector<HostCall> expected = sampleRecord();
    std::vector<HostCall> actual = sampleRecord();
    c.change(actual);
    const ComparisonResult result = compareHostCalls(expected, actual, bound);
    if (c.difference == nullptr) {
      EXPECT_TRUE(result.same) << result.firstDifference;
      EXPECT_EQ(result.callsCompared, expected.size());
    } else {
      EXPECT_FALSE(result.same);
      EXPECT_NE(result.firstDifference.find(c.difference), std::string::npos) << result.firstDifference;
    }
  }
}

}  // namespace
}  // namespace velmor::test
