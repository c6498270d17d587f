#pragma once
// The times of a run on a calendar, for the GIS files, whose time sliders
// want dates. The host clock has a time of day and no date: the first day of
// a run is the nominal date 2000-01-01, and a new day begins each time the
// clock goes back (past midnight, or a jump back), so that times only go
// forward and always show the clock's time of day.
#include <cstdint>
#include <string>
#include <vector>

#include "run_record.h"

namespace velmor::sim {

class RunCalendar {
 public:
  explicit RunCalendar(const RunRecord& record);

  // "2000-01-01T07:30:00Z" for the clock at `clockSeconds` in `frame`;
  // milliseconds only when the time is not whole.
  std::string isoTime(std::int64_t frame, double clockSeconds) const;
  // The frame that ended at `elapsedSeconds` (the last one at or before it).
  std::int64_t frameAt(double elapsedSeconds) const;
  double clockOfFrame(std::int64_t frame) const;

 private:
  std::vector<double> elapsed_;  // by frame
  std::vector<double> clock_;    // by frame
  std::vector<int> day_;         // by frame, 0 for the first
};

}  // namespace velmor::sim
