#include "observed_phase.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "data/angles.h"
#include "flight_model/approach_pattern.h"

namespace velmor::sim {
namespace {

// The speeds the sequences give, as the host receives them (32-bit floats).
constexpr double kPatternSpeed = 168.80556;  // 100 knots
// The flown profile turns the pattern's corners a little slower.
constexpr double kPatternCornerSpeed = kCornerTurnFeetPerSecond;
constexpr double kRollOutSpeed = 40.0;
constexpr double kTaxiInSpeed = 20.0;
constexpr double kTaxiOutSpeed = 15.0;
constexpr double kOutOfSightFeet = 50000.0;  // the sequences park at 50050 ft
// Pitch thresholds, radians: the pattern descends at 0.0984 on downwind and
// base and about 0.082 on final; the ground and en route are level.
constexpr double kPatternPitch = 0.09;
constexpr double kLevelPitch = 0.001;

// Indexed by the enum's value, so the order here must follow ObservedPhase. phaseFromName reads
// the same strings back.
const char* const kNames[kPhaseCount] = {"en-route",     "downwind", "base",     "final",    "roll-out",
                                         "taxi-in",      "parked",   "taxi-out", "take-off", "climb-out",
                                         "out-of-sight", "stopped",  "standing"};

// What one frame shows on its own, before the context decides.
enum class Raw {
  OutOfSight,
  PatternDescent,  // downwind or base
  FinalDescent,
  Climb,
  FastLevel,  // take-off roll, or en route at 100 knots
  Ground40,   // roll-out or a fast taxi-out segment
  Ground20,
  Ground15,
  Still,
  Cruise,
};

// The tolerance absorbs the rounding of a 32-bit float, which near 168.8 is below 0.00001, and is
// far smaller than the gap between any two of the speeds compared.
bool near(double value, double target) { return std::fabs(value - target) < 0.01; }

Raw rawClass(const PhaseInput& input) {
  const double v = input.speedFeetPerSecond;
  if (v == 0.0) return input.altitudeFeet >= kOutOfSightFeet ? Raw::OutOfSight : Raw::Still;
  if (near(v, kPatternSpeed) || near(v, kPatternCornerSpeed)) {
    if (input.pitchRadians > kPatternPitch) return Raw::PatternDescent;
    if (input.pitchRadians > kLevelPitch) return Raw::FinalDescent;
    if (input.pitchRadians < -kLevelPitch) return Raw::Climb;
    return Raw::FastLevel;
  }
  if (std::fabs(input.pitchRadians) <= kLevelPitch) {
    if (near(v, kRollOutSpeed)) return Raw::Ground40;
    if (near(v, kTaxiInSpeed)) return Raw::Ground20;
    if (near(v, kTaxiOutSpeed)) return Raw::Ground15;
  }
  return Raw::Cruise;
}

// Angle difference a - b brought into (-pi, pi].
double angleDifference(double a, double b) {
  // fmod keeps the sign of a - b and stays within one turn, so a single correction is enough: 350
  // - 10 degrees gives 340, which becomes -20.
  double d = std::fmod(a - b, 2.0 * kPi);
  if (d <= -kPi) d += 2.0 * kPi;
  if (d > kPi) d -= 2.0 * kPi;
  return d;
}

// The first raw class after `from` that is not one of the two skipped ones.
std::optional<Raw> nextOtherThan(const std::vector<Raw>& raw, std::size_t from, Raw skipA, Raw skipB) {
  // Starts after `from` and gives nullopt when the track ends with only skipped classes, which
  // callers treat as having no evidence.
  for (std::size_t i = from + 1; i < raw.size(); ++i) {
    if (raw[i] != skipA && raw[i] != skipB) return raw[i];
  }
  return std::nullopt;
}

// Downwind or base for each sample of the pattern run [first, last].
void resolvePatternRun(const std::vector<PhaseInput>& samples, const std::vector<Raw>& raw, std::size_t first,
                       std::size_t last, std::vector<ObservedPhase>& phases) {
  // The landing direction: the roll-out's heading if the run leads to one
  // (the first node's heading exactly), else the final's.
  std::optional<double> landing;
  // Walks on through the finals, keeping the first one's heading, until a 40 or 20 ft/s sample
  // replaces it. Any other class ends the search, so a track that stops during the final still has
  // a landing direction, and one that leaves the pattern before it has none.
  for (std::size_t i = last + 1; i < raw.size(); ++i) {
    if (raw[i] == Raw::FinalDescent) {
      if (!landing) landing = samples[i].headingRadians;
      continue;
    }
    if (raw[i] == Raw::Ground40 || raw[i] == Raw::Ground20) landing = samples[i].headingRadians;
    break;
  }
  // Without a landing direction the first turn of about 90 degrees splits
  // the run.
  std::size_t turn = last + 1;
  // The turn is the first sample more than 30 degrees off the run's first heading. Without one,
  // `turn` stays at last + 1 and the whole run counts as downwind.
  for (std::size_t i = first + 1; i <= last; ++i) {
    const double change = angleDifference(samples[i].headingRadians, samples[first].headingRadians);
    if (std::fabs(change) > kPi / 6.0) {
      turn = i;
      break;
    }
  }
  for (std::size_t i = first; i <= last; ++i) {
    ObservedPhase phase = i < turn ? ObservedPhase::Downwind : ObservedPhase::Base;
    // For a landing heading of 90 degrees, headings within 45 degrees of 270 are downwind and
    // those within 45 degrees of 0 are base. A heading in neither sector keeps the phase that the
    // turn gave it.
    if (landing) {
      const double d = angleDifference(samples[i].headingRadians, *landing);
      if (std::fabs(std::fabs(d) - kPi) < kPi / 4.0) phase = ObservedPhase::Downwind;
      if (std::fabs(d + kPi / 2.0) < kPi / 4.0) phase = ObservedPhase::Base;
    }
    phases[i] = phase;
  }
}

}  // namespace

const char* phaseName(ObservedPhase phase) { return kNames[static_cast<int>(phase)]; }

// On an unknown name `*phase` is left untouched.
bool phaseFromName(const std::string& name, ObservedPhase* phase) {
  for (int i = 0; i < kPhaseCount; ++i) {
    if (name == kNames[i]) {
      *phase = static_cast<ObservedPhase>(i);
      return true;
    }
  }
  return false;
}

PhaseColour phaseColour(ObservedPhase phase) {
  switch (phase) {
    case ObservedPhase::EnRoute:
      return {0.45, 0.55, 0.70};
    case ObservedPhase::Downwind:
      return {1.00, 0.60, 0.00};
    case ObservedPhase::Base:
      return {0.90, 0.80, 0.00};
    case ObservedPhase::Final:
      return {0.90, 0.10, 0.10};
    case ObservedPhase::RollOut:
      return {0.80, 0.00, 0.60};
    case ObservedPhase::TaxiIn:
      return {0.50, 0.15, 0.75};
    case ObservedPhase::Parked:
      return {0.25, 0.25, 0.25};
    case ObservedPhase::TaxiOut:
      return {0.10, 0.65, 0.20};
    case ObservedPhase::TakeOffRoll:
      return {0.00, 0.40, 0.10};
    case ObservedPhase::ClimbOut:
      return {0.00, 0.65, 0.90};
    case ObservedPhase::OutOfSight:
      return {0.86, 0.84, 0.92};
    case ObservedPhase::Stopped:
      return {0.58, 0.58, 0.58};
    case ObservedPhase::Standing:
      return {0.98, 0.62, 0.80};
  }
  return {0.0, 0.0, 0.0};
}

bool isPattern(ObservedPhase phase) {
  return phase == ObservedPhase::Downwind || phase == ObservedPhase::Base || phase == ObservedPhase::Final;
}
bool isArrivalGround(ObservedPhase phase) {
  return phase == ObservedPhase::RollOut || phase == ObservedPhase::TaxiIn;
}
bool isDepartureGround(ObservedPhase phase) {
  return phase == ObservedPhase::TaxiOut || phase == ObservedPhase::TakeOffRoll;
}

std::vector<ObservedPhase> classifyTrack(const std::vector<PhaseInput>& samples) {
  std::vector<Raw> raw;
  raw.reserve(samples.size());
  for (const PhaseInput& sample : samples) raw.push_back(rawClass(sample));

  std::vector<ObservedPhase> phases(samples.size(), ObservedPhase::EnRoute);
  std::optional<ObservedPhase> previous;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ObservedPhase phase = ObservedPhase::EnRoute;
    // A flight that stood at the end of its arrival path when a rebuild made
    // its object anew is given the last segment's speed for one frame, then
    // stopped again: it stays parked.
    const bool blink = (raw[i] == Raw::Ground20 && previous && *previous == ObservedPhase::Parked) ||
                       ((raw[i] == Raw::Ground20 || raw[i] == Raw::Ground40) && samples[i].newObject &&
                        i + 1 < raw.size() && raw[i + 1] == Raw::Still && !samples[i + 1].newObject);
    if (blink) {
      phases[i] = ObservedPhase::Parked;
      previous = ObservedPhase::Parked;
      continue;
    }
    switch (raw[i]) {
      case Raw::OutOfSight:
        phase = ObservedPhase::OutOfSight;
        break;
      case Raw::PatternDescent:
        phase = ObservedPhase::Downwind;
        break;  // settled below
      case Raw::FinalDescent:
        phase = ObservedPhase::Final;
        break;
      case Raw::Climb:
        phase = ObservedPhase::ClimbOut;
        break;
      case Raw::Ground20:
        phase = ObservedPhase::TaxiIn;
        break;
      case Raw::Ground15:
        phase = ObservedPhase::TaxiOut;
        break;
      case Raw::Cruise:
        phase = ObservedPhase::EnRoute;
        break;
      case Raw::FastLevel: {
        const bool afterTaxi =
            previous && (isDepartureGround(*previous) || *previous == ObservedPhase::Parked);
        const auto next = nextOtherThan(raw, i, Raw::FastLevel, Raw::Still);
        const bool firstBeforeClimb = !previous && next && *next == Raw::Climb;
        phase = afterTaxi || firstBeforeClimb ? ObservedPhase::TakeOffRoll : ObservedPhase::EnRoute;
        break;
      }
      case Raw::Ground40: {
        if (previous && (isPattern(*previous) || *previous == ObservedPhase::RollOut)) {
          phase = ObservedPhase::RollOut;
        } else if (previous && (isDepartureGround(*previous) || *previous == ObservedPhase::Parked ||
                                *previous == ObservedPhase::TaxiIn)) {
          phase = ObservedPhase::TaxiOut;
        } else {
          const auto next = nextOtherThan(raw, i, Raw::Ground40, Raw::Still);
          const bool departing =
              next && (*next == Raw::Ground15 || *next == Raw::FastLevel || *next == Raw::Climb);
          phase = departing ? ObservedPhase::TaxiOut : ObservedPhase::RollOut;
        }
        break;
      }
      case Raw::Still: {
        if (!previous && samples[i].overAirport) {
          // Created standing in the air over its arrival airport.
          phase = ObservedPhase::Standing;
        } else if (!previous || *previous == ObservedPhase::Parked || isArrivalGround(*previous) ||
                   *previous == ObservedPhase::OutOfSight) {
          phase = ObservedPhase::Parked;
        } else if (isDepartureGround(*previous)) {
          // The one-step stop at the end of the taxi-out, before the climb.
          phase = *previous;
        } else {
          phase = samples[i].overAirport ? ObservedPhase::Standing : ObservedPhase::Stopped;
        }
        break;
      }
    }
    phases[i] = phase;
    previous = phase;
  }

  for (std::size_t i = 0; i < raw.size();) {
    if (raw[i] != Raw::PatternDescent) {
      ++i;
      continue;
    }
    std::size_t last = i;
    while (last + 1 < raw.size() && raw[last + 1] == Raw::PatternDescent) ++last;
    resolvePatternRun(samples, raw, i, last, phases);
    i = last + 1;
  }
  return phases;
}

const char* milestoneName(Milestone milestone) {
  switch (milestone) {
    case Milestone::None:
      return "none";
    case Milestone::ArrivalStart:
      return "arrival-start";
    case Milestone::Touchdown:
      return "touchdown";
    case Milestone::TaxiInFinished:
      return "taxi-in-finished";
    case Milestone::DepartureStart:
      return "departure-start";
    case Milestone::TaxiOutFinished:
      return "taxi-out-finished";
    case Milestone::LegAdvance:
      return "leg-advance";
    case Milestone::OutOfSight:
      return "out-of-sight";
    case Milestone::WindowEnded:
      return "window-ended";
  }
  return "none";
}

// The tests run in order, and an empty result means nothing was passed. `before` is expected never
// to be Stopped or Standing, so a flight that goes on in the phase it had before a stop counts as
// unchanged: climb-out, stopped, climb-out gives one window-ended and nothing more.
std::vector<Milestone> milestonesBetween(const ObservedPhase* before, ObservedPhase after, bool remade) {
  using P = ObservedPhase;
  if (after == P::Stopped) return {Milestone::WindowEnded};
  if (after == P::Standing) return {};
  if (before && *before == after) return {};
  const bool fresh = before == nullptr;
  const P b = fresh ? P::EnRoute : *before;  // only read when not fresh

  if (isPattern(after)) {
    // Downwind, base and final belong to one arrival, so only entering the pattern from outside
    // starts one.
    if (!fresh && isPattern(b)) return {};
    return {Milestone::ArrivalStart};
  }
  if (isArrivalGround(after)) {
    if (!fresh && isPattern(b)) return {Milestone::Touchdown};
    if (!fresh && isArrivalGround(b)) return {};
    // A flight that appears on the ground without its pattern seen gets the arrival's start, but
    // no touchdown.
    return {Milestone::ArrivalStart};
  }
  if (after == P::Parked) {
    if (!fresh && isArrivalGround(b)) return {Milestone::TaxiInFinished};
    return {};
  }
  if (isDepartureGround(after)) {
    if (!fresh && isDepartureGround(b)) return {};
    return {Milestone::DepartureStart};
  }
  if (after == P::ClimbOut) {
    if (!fresh && isDepartureGround(b)) return {Milestone::TaxiOutFinished};
    // Without a ground phase before it, the climb-out is the first sign of the departure, so it
    // gives the start and not the end of a taxi-out.
    return {Milestone::DepartureStart};
  }
  if (after == P::EnRoute) {
    // The plug-in pushes the same object onto its next leg; a new object en
    // route is only placed there again by a rebuild.
    if (!fresh && b == P::ClimbOut && !remade) return {Milestone::LegAdvance};
    return {};
  }
  if (after == P::OutOfSight) {
    if (fresh) return {Milestone::OutOfSight};
    // The phase before tells which sequence was cut short. From en route or the pattern an arrival
    // starts, from the arrival ground or parking a departure does, and after a taxi-out, take-off
    // roll or climb-out only the out-of-sight milestone is left.
    if (b == P::EnRoute || isPattern(b)) return {Milestone::ArrivalStart, Milestone::OutOfSight};
    if (b == P::Parked || isArrivalGround(b)) return {Milestone::DepartureStart, Milestone::OutOfSight};
    return {Milestone::OutOfSight};
  }
  return {};
}

std::vector<TrackMilestone> trackMilestones(const std::vector<PhaseInput>& samples,
                                            const std::vector<ObservedPhase>& phases) {
  std::vector<TrackMilestone> found;
  std::optional<ObservedPhase> lastMoving;  // the last phase other than stopped or standing
  for (std::size_t i = 0; i < phases.size(); ++i) {
    const bool first = i == 0;
    if (first || phases[i - 1] != phases[i]) {
      // Changes are detected against the neighbouring sample but judged against the last moving
      // phase. In en-route, standing, downwind the last step is therefore seen as en-route to
      // downwind and gives an arrival start.
      const ObservedPhase* before = lastMoving ? &*lastMoving : nullptr;
      // Only the sample where the phase changes is asked for newObject. A climb-out followed by en
      // route on a new object gives no leg advance.
      const bool remade = first || samples[i].newObject;
      for (const Milestone milestone : milestonesBetween(before, phases[i], remade)) {
        found.push_back({i, milestone});
      }
    }
    // Updated after the comparison, since `before` points into lastMoving and must still show the
    // earlier phase.
    if (phases[i] != ObservedPhase::Stopped && phases[i] != ObservedPhase::Standing) lastMoving = phases[i];
  }
  return found;
}

}  // namespace velmor::sim
