#pragma once
// The one text form of times and durations in world sources and scenarios:
// "H:MM", "H:MM:SS" or "H:MM:SS.fff", hours of one or more digits (so "7:00",
// "07:00" and "9999:00" all read), minutes and seconds of two digits below 60.
#include <optional>
#include <string>

namespace velmor::input {

// Seconds the text stands for; nothing when it is not of that form.
std::optional<double> parseTimeText(const std::string& text);

// A time of day in that form, 00:00 to 23:59:59(.fff): seconds from 0 to
// below 86400. With `endOfDay`, "24:00" (or "24:00:00") also stands for
// the end of the day, 86400, as the end of a span. Nothing, with `error`
// saying what is wrong with the text, otherwise: 24:00 is not silently
// taken for a second earlier.
std::optional<double> parseTimeOfDay(const std::string& text, bool endOfDay, std::string* error);

// Seconds as "H:MM:SS" with as many hours as it takes ("96:00:00"), for
// durations; fractions of a second are dropped.
std::string formatDuration(double seconds);

}  // namespace velmor::input
