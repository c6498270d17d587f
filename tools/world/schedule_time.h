#pragma once
// Schedule times: the text form of the world source ("H:MM[:SS]", with a day
// name for weekly plans) and the packed form of the files, 1/8192 of the
// period. Packed times are handled here as unrolled indices g = k * 8192 + f,
// standing for k periods plus the fraction f, so that windows may run past
// the period's end.
#include <cstdint>
#include <optional>
#include <string>

#include "flight_model/schedule_line.h"

namespace velmor::world {

constexpr std::int64_t kPackedSteps = 8192;

// The period code of a repeat period in hours, or nothing for another value.
std::optional<std::uint8_t> periodCodeOfHours(std::uint32_t hours);

// Seconds an unrolled packed index stands for, decoded as the plug-in does.
std::int64_t decodeUnrolled(std::int64_t index, std::uint32_t periodSeconds);
// The largest index whose seconds are at most `seconds`, and the smallest
// whose seconds are at least `seconds`.
std::int64_t floorPacked(std::int64_t seconds, std::uint32_t periodSeconds);
std::int64_t ceilPacked(std::int64_t seconds, std::uint32_t periodSeconds);
// The 16-bit word of an index: the period code in bits 13-15, f in 0-12.
std::uint16_t packedWord(std::int64_t index, std::uint8_t periodCode);

// The packed time closest to `seconds` (0 <= seconds < period).
std::uint16_t packScheduleTime(double seconds, std::uint8_t periodCode);

// Parses a time text (input/time_text.h); weekly plans (168 hours) need
// a day prefix "Mon".."Sun" (Mon is the first day of the period), other
// plans must not have one. The time must lie inside the period.
bool parseScheduleTime(const std::string& text, std::uint32_t periodHours, double* seconds,
                       std::string* error);
// The text form of `seconds`: seconds only when not 0, fractions only when
// not whole, the day name for weekly plans.
std::string formatScheduleTime(double seconds, std::uint32_t periodHours);

}  // namespace velmor::world
