#include "run_analysis.h"

#include <vector>

#include "observed_phase.h"
#include "position_jumps.h"

namespace velmor::sim {

void analyseRun(RunRecord& record, const WorldInfo& world) {
  // A flight absent for more than this long comes back without its past.
  const double gapSeconds = 1.5 * record.frameSeconds + 1e-9;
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
        inputs.push_back({samples[k].altitudeFeet, samples[k].headingRadians, samples[k].pitchRadians,
                          samples[k].speedFeetPerSecond, newObject});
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
