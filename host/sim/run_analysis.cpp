#include "run_analysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/angles.h"
#include "observed_phase.h"
#include "position_jumps.h"

namespace velmor::sim {
namespace {

// The airports by latitude, to tell a flight standing over one from one
// stopped anywhere else. The plug-in puts a standing flight on the airport's
// own point at its leg's altitude; 50 ft leaves room for the host's rounding,
// and a flight less than 200 ft above the field is on the ground (at a stand
// that happens to lie on the airport's point).
class AirportPoints {
 public:
  explicit AirportPoints(const WorldInfo& world) {
    for (const WorldAirport& a : world.airports) {
      points_.push_back({a.latitudeDegrees, a.longitudeDegrees, a.elevationFeet});
    }
    std::sort(points_.begin(), points_.end(),
              [](const Point& x, const Point& y) { return x.latitude < y.latitude; });
  }

  bool inTheAirOver(double latitude, double longitude, double altitude) const {
    constexpr double kFeetPerDegree = 364567.2;
    constexpr double kToleranceDegrees = 50.0 / kFeetPerDegree;
    constexpr double kAboveGroundFeet = 200.0;
    auto it = std::lower_bound(points_.begin(), points_.end(), latitude - kToleranceDegrees,
                               [](const Point& p, double value) { return p.latitude < value; });
    for (; it != points_.end() && it->latitude <= latitude + kToleranceDegrees; ++it) {
      const double east =
          std::remainder(longitude - it->longitude, 360.0) * std::cos(latitude * kRadiansPerDegree);
      if (std::fabs(east) <= kToleranceDegrees && altitude > it->elevation + kAboveGroundFeet) return true;
    }
    return false;
  }

 private:
  struct Point {
    double latitude, longitude, elevation;
  };
  std::vector<Point> points_;
};

}  // namespace

void analyseRun(RunRecord& record, const WorldInfo& world) {
  // A flight absent for more than this long comes back without its past.
  const double gapSeconds = 1.5 * record.frameSeconds + 1e-9;
  const AirportPoints airports(world);
  for (FlightTrack& flight : record.flights) {
    auto& samples = flight.samples;
    std::size_t visitStart = 0;
    for (std::size_t i = 1; i <= samples.size(); ++i) {
      const bool visitEnds =
          i == samples.size() || samples[i].elapsedSeconds - samples[i - 1].elapsedSeconds > gapSeconds;
      if (!visitEnds) continue;
      std::vector<PhaseInput> inputs;
      for (std::size_t k = visitStart; k < i; ++k) {
        const bool newObject = k == visitStart || samples[k].object != samples[k - 1].object;
        const bool still = samples[k].speedFeetPerSecond == 0.0f;
        inputs.push_back(
            {samples[k].altitudeFeet, samples[k].headingRadians, samples[k].pitchRadians,
             samples[k].speedFeetPerSecond, newObject,
             still && airports.inTheAirOver(samples[k].latitudeDegrees, samples[k].longitudeDegrees,
                                            samples[k].altitudeFeet)});
      }
      const std::vector<ObservedPhase> phases = classifyTrack(inputs);
      for (std::size_t k = visitStart; k < i; ++k) samples[k].phase = phases[k - visitStart];
      for (const TrackMilestone& found : trackMilestones(inputs, phases)) {
        const std::size_t k = visitStart + found.sample;
        const TrackSample& sample = samples[k];
        const bool first = k == visitStart;
        MilestoneEvent event{flight.registration,
                             sample.object,
                             sample.frame,
                             sample.elapsedSeconds,
                             sample.clockSeconds,
                             found.milestone,
                             first ? sample.phase : samples[k - 1].phase,
                             sample.phase,
                             first,
                             sample.latitudeDegrees,
                             sample.longitudeDegrees,
                             sample.altitudeFeet,
                             {}};
        if (found.milestone == Milestone::OutOfSight) {
          const auto cause = explainOutOfSight(world, flight.registration, sample.clockSeconds);
          event.detail = cause ? cause.value().explanation : "no taxi path (leg not found)";
        }
        record.milestones.push_back(event);
      }
      visitStart = i;
    }
  }
  record.positionJumps = findPositionJumps(record);
}

}  // namespace velmor::sim
