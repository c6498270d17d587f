#pragma once
// The one text form of times and durations in world sources and scenarios:
// "H:MM", "H:MM:SS" or "H:MM:SS.fff", hours of one or more digits (so "7:00",
// "07:00" and "9999:00" all read), minutes and seconds of two digits below 60.
#include <optional>
#include <string>

namespace velmor::input {

// Seconds the text stands for; nothing when it is not of that form.
std::optional<double> parseTimeText(const std::string& text);

// Seconds as "H:MM:SS" with as many hours as it takes ("96:00:00"), for
// durations; fractions of a second are dropped.
std::string formatDuration(double seconds);

}  // namespace velmor::input
