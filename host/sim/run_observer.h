#pragma once
// What a run keeps of what the host shows, frame by frame: each object's
// life (made, destroyed), flight by flight the samples the host shows of it,
// and where the user is. A flight is followed across the objects that show it: the object a
// rebuild makes anew for a registration carries on that registration's
// track, unless another object of the name is live (a registration used by
// two plans), which starts a track of its own ("REG~2").
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "emulated_host.h"
#include "run_record.h"

namespace velmor::sim {

class RunObserver {
 public:
  // After each frame: the objects made and destroyed in it into `frameRecord`
  // and `out.objects`, a sample of every live one into `out.flights`, and the
  // user's position into `out.user`. `positioned`: the objects the plug-in
  // set a position of in the frame.
  void observe(const host::EmulatedHost& host, std::int64_t frame, FrameRecord& frameRecord,
               const std::set<std::int64_t>& positioned, RunRecord& out);
  int liveCount() const { return static_cast<int>(live_.size()); }

 private:
  void recordMade(const host::EmulatedHost& host, std::int64_t frame, FrameRecord& frameRecord,
                  RunRecord& out);
  void recordDestroyed(const host::EmulatedHost& host, std::int64_t frame, FrameRecord& frameRecord,
                       RunRecord& out);
  void sampleLive(const host::EmulatedHost& host, std::int64_t frame, const FrameRecord& frameRecord,
                  const std::set<std::int64_t>& positioned, RunRecord& out);
  // The flight (index in out.flights) object `id` shows, chosen or started
  // the first time the object is seen.
  std::size_t flightOf(std::int64_t id, const std::string& registration, const std::string& title,
                       std::int64_t frame, RunRecord& out);

  std::map<std::int64_t, std::size_t> lifeOf_;          // object id -> index in out.objects
  std::map<std::int64_t, std::size_t> flightOf_;        // object id -> index in out.flights
  std::map<std::size_t, std::int64_t> objectOfFlight_;  // flight -> its latest object
  std::map<std::string, std::vector<std::size_t>> flightsByRegistration_;
  std::set<std::int64_t> live_;
  std::size_t objectsSeen_ = 0;
};

}  // namespace velmor::sim
