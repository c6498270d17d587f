/*
 * Turns the clock readings of a run's frames into dated UTC text. The constructor copies the times
 * of the frames and gives each a day number, and the lookups then read only those three parallel
 * vectors, so frames added to the record later are not seen. A caller that has an elapsed time
 * finds its frame first, then asks for that frame's clock or date text.
 */
#include "run_calendar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace velmor::sim {
namespace {

constexpr std::int64_t kFirstDayUnixSeconds = 946684800;  // 2000-01-01T00:00:00Z
constexpr double kSecondsPerDay = 86400.0;

}  // namespace

RunCalendar::RunCalendar(const RunRecord& record) {
  for (const FrameRecord& frame : record.frames) {
    int day = day_.empty() ? 0 : day_.back();
    // The slack of a microsecond keeps rounding noise from starting a day, while a clock that goes
    // from 86399 to 0 does start one.
    if (!clock_.empty() && frame.clockSeconds < clock_.back() - 1e-6) ++day;
    elapsed_.push_back(frame.elapsedSeconds);
    clock_.push_back(frame.clockSeconds);
    day_.push_back(day);
  }
}

std::int64_t RunCalendar::frameAt(double elapsedSeconds) const {
  // Finds the first frame past the time and steps back one: with frames ending at 1, 2 and 3, a
  // time of 2.5 gives index 1. A time before the first frame, or an empty run, gives 0.
  const auto after = std::upper_bound(elapsed_.begin(), elapsed_.end(), elapsedSeconds + 1e-9);
  return std::max<std::int64_t>(0, static_cast<std::int64_t>(after - elapsed_.begin()) - 1);
}

double RunCalendar::clockOfFrame(std::int64_t frame) const {
  if (clock_.empty()) return 0.0;
  return clock_[static_cast<std::size_t>(std::clamp<std::int64_t>(frame, 0, clock_.size() - 1))];
}

std::string RunCalendar::isoTime(std::int64_t frame, double clockSeconds) const {
  const int day =
      day_.empty() ? 0 : day_[static_cast<std::size_t>(std::clamp<std::int64_t>(frame, 0, day_.size() - 1))];
  // The second fmod brings a negative clock into the day: -10 becomes 86390.
  const double ofDay = std::fmod(std::fmod(clockSeconds, kSecondsPerDay) + kSecondsPerDay, kSecondsPerDay);
  // Rounded to whole milliseconds before the split, so that 59.9996 carries to second 60 instead
  // of leaving a fraction of 1000.
  const double millis = std::round(ofDay * 1000.0);
  const auto whole = static_cast<std::int64_t>(millis / 1000.0);
  const int fraction = static_cast<int>(millis - static_cast<double>(whole) * 1000.0);
  const std::time_t unix = static_cast<std::time_t>(kFirstDayUnixSeconds + day * 86400LL + whole);
  std::tm utc{};
  gmtime_r(&unix, &utc);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  if (fraction != 0) std::snprintf(text + n, sizeof text - n, ".%03d", fraction);
  return std::string(text) + "Z";
}

}  // namespace velmor::sim
