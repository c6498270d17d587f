/*
 * Turns written times into seconds, and seconds into "HH:MM:SS" text. The time-of-day check uses
 * the plain time parser, which accepts hours past 24, and then applies the limit of the day
 * itself.
 */
#include "input/time_text.h"

#include <cmath>
#include <cstdio>

namespace velmor::input {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Two digits at `pos` below 60.
bool sixtieths(const std::string& text, std::size_t pos, int* value) {
  if (pos + 2 > text.size() || !digit(text[pos]) || !digit(text[pos + 1])) return false;
  *value = (text[pos] - '0') * 10 + (text[pos + 1] - '0');
  return *value < 60;
}

}  // namespace

std::optional<double> parseTimeText(const std::string& text) {
  // Nine digits of hours are 114,000 years: more is a typo.
  constexpr std::size_t kMostHourDigits = 9;
  std::size_t pos = 0;
  double hours = 0.0;
  while (pos < text.size() && digit(text[pos])) hours = hours * 10.0 + (text[pos++] - '0');
  // pos started at 0, so here it is the count of hour digits.
  if (pos == 0 || pos > kMostHourDigits || pos >= text.size() || text[pos] != ':') return std::nullopt;
  int minutes = 0;
  if (!sixtieths(text, pos + 1, &minutes)) return std::nullopt;
  pos += 3;
  int seconds = 0;
  double fraction = 0.0;
  if (pos < text.size()) {
    if (text[pos] != ':' || !sixtieths(text, pos + 1, &seconds)) return std::nullopt;
    pos += 3;
    if (pos < text.size()) {
      // A fraction may follow the seconds only and needs a digit: "01:02:03.5" is 3723.5, while
      // "01:02:03." is refused.
      if (text[pos] != '.' || pos + 1 == text.size()) return std::nullopt;
      double scale = 0.1;
      for (++pos; pos < text.size(); ++pos, scale /= 10.0) {
        if (!digit(text[pos])) return std::nullopt;
        fraction += (text[pos] - '0') * scale;
      }
    }
  }
  return hours * 3600.0 + minutes * 60.0 + seconds + fraction;
}

std::optional<double> parseTimeOfDay(const std::string& text, bool endOfDay, std::string* error) {
  constexpr double kSecondsPerDay = 86400.0;
  const std::optional<double> seconds = parseTimeText(text);
  if (!seconds) {
    if (error != nullptr) *error = "\"" + text + "\" is not a time of day \"HH:MM\" or \"HH:MM:SS\"";
    return std::nullopt;
  }
  // "24:00" gives exactly 86400 and passes only with endOfDay; "24:00:01" is refused either way.
  if (*seconds < kSecondsPerDay || (endOfDay && *seconds == kSecondsPerDay)) return seconds;
  if (error != nullptr) {
    *error = "\"" + text + "\" is not a time of day: " +
             (*seconds == kSecondsPerDay ? "24:00 is the end of the day (the next one's 00:00), and "
                                           "a time of day runs from 00:00 to 23:59:59"
                                         : std::string("a time of day runs from 00:00 to 23:59:59"));
  }
  return std::nullopt;
}

std::string formatDuration(double seconds) {
  // Negative, infinite and NaN input shows as 00:00:00. The small addition keeps a sum that fell
  // just short, such as 59.9999999, from losing a second.
  const double whole = std::isfinite(seconds) && seconds > 0.0 ? std::floor(seconds + 1e-6) : 0.0;
  // Hours do not wrap at 24: 90061 seconds become 25:01:01. They stay a double because the hours
  // of a huge duration would not fit an int.
  const double hours = std::floor(whole / 3600.0);
  const int rest = static_cast<int>(whole - hours * 3600.0);
  char text[64];
  std::snprintf(text, sizeof text, "%02.0f:%02d:%02d", hours, rest / 60, rest % 60);
  return text;
}

}  // namespace velmor::input
