/*
 * Converts schedule times between text, seconds and packed indices. decodeFraction fixes how a
 * step rounds to whole seconds, and floorPacked searches with that same function so that the two
 * directions agree; ceilPacked builds on floorPacked. Indices may be negative or run past one
 * period, and packedWord drops the whole periods. The text functions work in seconds from the
 * start of the period.
 */
#include "schedule_time.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bgl_writer.h"
#include "data/traffic_records.h"
#include "input/time_text.h"

namespace velmor::world {
namespace {

constexpr const char* kDayNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// Plain division truncates toward zero. Rounding down puts index -1 in period -1 with fraction
// 8191, so the fraction stays within 0 to 8191.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Adding half of 8192 rounds to the nearest second: with a period of 3600, step 1 gives 0 and step
// 2 gives 1. The product needs 64 bits, as a week times 8191 exceeds 32.
std::int64_t decodeFraction(std::int64_t f, std::uint32_t periodSeconds) {
  return (static_cast<std::int64_t>(periodSeconds) * f + 4096) / 8192;
}

}  // namespace

std::optional<std::uint8_t> periodCodeOfHours(std::uint32_t hours) {
  for (std::uint8_t code = 0; code < 8; ++code) {
    if (RepeatPeriodHours[code] == hours) return code;
  }
  return std::nullopt;
}

std::int64_t decodeUnrolled(std::int64_t index, std::uint32_t periodSeconds) {
  const std::int64_t k = floorDiv(index, kPackedSteps);
  return k * periodSeconds + decodeFraction(index - k * kPackedSteps, periodSeconds);
}

std::int64_t floorPacked(std::int64_t seconds, std::uint32_t periodSeconds) {
  const std::int64_t k = floorDiv(seconds, periodSeconds);
  const std::int64_t r = seconds - k * periodSeconds;
  // Rounding lets a step decode to up to half a second before its exact time, a little over one
  // step in an hourly period, so the guess starts 2 higher and the loop walks down. For r = 1 and
  // period 3600 it starts at 4, which decodes to 2, and stops at 3, which decodes to 1.
  std::int64_t f = r * kPackedSteps / periodSeconds + 2;
  if (f > kPackedSteps - 1) f = kPackedSteps - 1;
  while (f > 0 && decodeFraction(f, periodSeconds) > r) --f;
  return k * kPackedSteps + f;
}

std::int64_t ceilPacked(std::int64_t seconds, std::uint32_t periodSeconds) {
  // Decoded seconds never fall as the index grows.
  return floorPacked(seconds - 1, periodSeconds) + 1;
}

std::uint16_t packedWord(std::int64_t index, std::uint8_t periodCode) {
  // Indices a whole number of periods apart give the same word, so a window end past the period
  // wraps: 8193 packs as 1.
  const std::int64_t f = index - floorDiv(index, kPackedSteps) * kPackedSteps;
  return static_cast<std::uint16_t>((static_cast<unsigned>(periodCode & 7u) << 13) |
                                    static_cast<unsigned>(f));
}

std::uint16_t packScheduleTime(double seconds, std::uint8_t periodCode) {
  if (seconds == std::floor(seconds) && seconds >= 0.0 && seconds < 4294967296.0) {
    return writer::packTime(static_cast<std::uint32_t>(seconds), periodCode);
  }
  // A fraction of a second: only short periods have packed times that close
  // together, so pick the nearest of the two neighbours.
  const std::uint32_t period = periodSecondsOfCode(periodCode);
  const double exact = seconds * static_cast<double>(kPackedSteps) / period;
  std::int64_t f = static_cast<std::int64_t>(std::llround(exact));
  // 3599.9 seconds of an hour rounds to step 8192, which packedWord would turn into 0, the start
  // of the period.
  if (f > kPackedSteps - 1) f = kPackedSteps - 1;
  if (f < 0) f = 0;
  return packedWord(f, periodCode);
}

bool parseScheduleTime(const std::string& text, std::uint32_t periodHours, double* seconds,
                       std::string* error) {
  std::size_t pos = 0;
  int day = 0;
  const bool weekly = periodHours == 168;
  if (weekly) {
    bool found = false;
    for (int d = 0; d < 7; ++d) {
      // The space is part of the match, so the time always begins at position 4.
      if (text.compare(0, 4, std::string(kDayNames[d]) + " ") == 0) {
        day = d;
        found = true;
        pos = 4;
        break;
      }
    }
    if (!found) {
      *error = "time \"" + text + "\" of a weekly plan needs a day: \"Mon 07:30\" (Mon to Sun)";
      return false;
    }
  }
  const std::optional<double> time = input::parseTimeText(text.substr(pos));
  if (!time) {
    *error = "time \"" + text + "\" is not " + (weekly ? "\"Ddd H:MM[:SS]\"" : "\"H:MM[:SS]\"");
    return false;
  }
  // Without this limit "Mon 25:00" could stand for Tuesday 01:00.
  if (weekly && *time >= 86400.0) {
    *error = "time \"" + text + "\" of a weekly plan has more than 23 hours after its day";
    return false;
  }
  const double value = day * 86400.0 + *time;
  // A time equal to the period is refused too, as it belongs to the next cycle.
  if (value >= periodHours * 3600.0) {
    *error = "time \"" + text + "\" is not inside the plan's period of " + std::to_string(periodHours) +
             (periodHours == 1 ? " hour" : " hours");
    return false;
  }
  *seconds = value;
  return true;
}

std::string formatScheduleTime(double seconds, std::uint32_t periodHours) {
  const double whole = std::floor(seconds);
  const auto total = static_cast<std::int64_t>(whole);
  std::string text;
  std::int64_t rest = total;
  if (periodHours == 168) {
    const std::int64_t day = rest / 86400;
    text = std::string(kDayNames[day % 7]) + " ";
    rest %= 86400;
  }
  char buffer[48];
  const int h = static_cast<int>(rest / 3600);
  const int m = static_cast<int>(rest / 60 % 60);
  const int s = static_cast<int>(rest % 60);
  const double fraction = seconds - whole;
  if (fraction > 0.0) {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", h, m, s);
    std::string digits(buffer);
    char fractionText[32];
    std::snprintf(fractionText, sizeof fractionText, "%.9f", fraction);
    std::string tail(fractionText + 1);  // ".xxxxxxxxx"
    while (!tail.empty() && tail.back() == '0') tail.pop_back();
    // A fraction too small for nine decimals leaves just the point, which is dropped.
    if (tail.size() > 1) digits += tail;
    return text + digits;
  }
  if (s != 0) {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", h, m, s);
  } else {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", h, m);
  }
  return text + buffer;
}

}  // namespace velmor::world
