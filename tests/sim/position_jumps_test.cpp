// Jumps read from a flight's samples: the frame's own motion taken off, the
// cause named by the objects and phases on both sides.
#include "position_jumps.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace velmor::sim {
namespace {

using P = ObservedPhase;
// One degree of latitude as 60 nautical miles of about 6,076.12 ft. Offsets go into latitude only,
// so the narrowing of longitude at 50 N never enters the distances.
constexpr double kFeetPerDegree = 364567.2;

// A sample `north` feet north of 50 N 8 E, heading north.
TrackSample at(std::int64_t frame, double north, float speed, P phase, std::int64_t object = 1,
               bool positionSet = false, double altitude = 10000.0) {
  TrackSample s;
  s.frame = frame;
  // One frame lasts one second, so a speed in feet per second is also the distance carried from
  // one frame to the next.
  s.elapsedSeconds = static_cast<double>(frame);
  s.clockSeconds = 25200.0 + static_cast<double>(frame);
  s.object = object;
  s.latitudeDegrees = 50.0 + north / kFeetPerDegree;
  s.longitudeDegrees = 8.0;
  s.altitudeFeet = altitude;
  s.speedFeetPerSecond = speed;
  s.positionSet = positionSet;
  s.phase = phase;
  return s;
}

// One pair of samples and the verdict expected for it. The cause is read only when a jump is
// expected, so the other rows leave it as {}.
struct JumpCase {
  const char* what;
  TrackSample before, after;
  bool jumps;
  JumpCause cause;
};

TEST(PositionJumps, CountsOnlyWhatTheFrameDoesNotExplainByCause) {
  // From 0 at 400 ft/s the second sample is due at 400 ft. Placed at 490 it is 90 ft off and
  // passes; placed at 400 - 12154 it is 2 nautical miles behind and counts.
  const float cruise = 400.0f;
  // Two rows test more than distance along the ground: "parked out of sight" moves only in
  // altitude and still counts, while "frames missing between" is 90,000 ft away but goes from
  // frame 1 to frame 5, and only neighbouring frames are compared.
  const JumpCase cases[] = {
      {"carried by the host", at(1, 0, cruise, P::EnRoute), at(2, 400, cruise, P::EnRoute), false, {}},
      {"placed where the host had it",
       at(1, 0, cruise, P::EnRoute),
       at(2, 400, cruise, P::EnRoute, 1, true),
       false,
       {}},
      {"placed 90 ft off: within the bound",
       at(1, 0, cruise, P::EnRoute),
       at(2, 490, cruise, P::EnRoute, 1, true),
       false,
       {}},
      {"placed back 2 nm", at(1, 0, cruise, P::EnRoute), at(2, 400 - 12154, cruise, P::EnRoute, 1, true),
       true, JumpCause::EnRouteReplacement},
      {"stopped, then placed again", at(1, 0, 0.0f, P::Stopped), at(2, 5400, cruise, P::EnRoute, 1, true),
       true, JumpCause::EnRouteReplacement},
      {"a new object elsewhere", at(1, 0, cruise, P::EnRoute), at(2, 9000, cruise, P::EnRoute, 2, true), true,
       JumpCause::NewObject},
      {"leg advance", at(1, 0, 168.8f, P::ClimbOut), at(2, 60000, cruise, P::EnRoute, 1, true), true,
       JumpCause::LegAdvance},
      {"pattern start", at(1, 0, cruise, P::EnRoute), at(2, 30000, 168.8f, P::Downwind, 1, true), true,
       JumpCause::PatternStart},
      {"past the arrival airport, stopped over it", at(1, 0, cruise, P::EnRoute),
       at(2, -300, 0.0f, P::Standing, 1, true), true, JumpCause::ArrivalStop},
      {"standing, then the pattern", at(1, 0, 0.0f, P::Standing), at(2, 30000, 168.8f, P::Downwind, 1, true),
       true, JumpCause::PatternStart},
      {"taxi restart 60 ft off",
       at(1, 0, 20.0f, P::TaxiIn),
       at(2, 60 + 20, 20.0f, P::TaxiIn, 1, true),
       false,
       {}},
      {"taxi restart 150 ft off", at(1, 0, 20.0f, P::TaxiIn), at(2, 170, 20.0f, P::TaxiIn, 1, true), true,
       JumpCause::Other},
      {"parked out of sight", at(1, 0, 0.0f, P::Parked, 1, false, 300.0),
       at(2, 0, 0.0f, P::OutOfSight, 1, true, 50050.0), true, JumpCause::Other},
      {"frames missing between",
       at(1, 0, cruise, P::EnRoute),
       at(5, 90000, cruise, P::EnRoute, 1, true),
       false,
       {}},
  };
  for (const JumpCase& c : cases) {
    SCOPED_TRACE(c.what);
    RunRecord record;
    record.flights.push_back(FlightTrack{"D-ABCD", "Liner", {c.before, c.after}});
    const std::vector<PositionJump> jumps = findPositionJumps(record);
    // Stops the test before jumps[0] could be read from an empty vector; the cases after a failing
    // one are then not run.
    ASSERT_EQ(jumps.size(), c.jumps ? 1u : 0u);
    if (c.jumps) {
      EXPECT_EQ(jumps[0].cause, c.cause);
    }
  }
}

TEST(PositionJumps, DistancesAndTheFlightSinceThePlacementBefore) {
  RunRecord record;
  FlightTrack track{"D-ABCD", "Liner", {}};
  // Placed at frame 1, carried 10 frames at 400 ft/s, placed 1000 ft back.
  track.samples.push_back(at(1, 0, 400.0f, P::EnRoute, 1, true));
  // Frame 2 lies at 400 ft and frame 11 at 4,000 ft, each exactly where the speed carries it, so
  // none of these adds a jump.
  for (int f = 2; f <= 11; ++f) track.samples.push_back(at(f, 400.0 * (f - 1), 400.0f, P::EnRoute));
  // Due at 4,400 ft but placed at 3,400, hence 1,000 ft horizontally, and 300 ft above the 10,000
  // of the samples before. The flight since the placement at frame 1 is 10 seconds at 400 ft/s,
  // 4,000 ft.
  track.samples.push_back(at(12, 4000 - 1000 + 400, 400.0f, P::EnRoute, 1, true, 10300.0));
  record.flights.push_back(track);
  const std::vector<PositionJump> jumps = findPositionJumps(record);
  ASSERT_EQ(jumps.size(), 1u);
  EXPECT_NEAR(jumps[0].horizontalFeet, 1000.0, 1.0);
  EXPECT_NEAR(jumps[0].verticalFeet, 300.0, 1e-6);
  EXPECT_NEAR(jumps[0].flownSincePlacedFeet, 4000.0, 1e-6);

  // Across the scenario's clock jump nothing is compared.
  record.jumps.push_back(JumpRecord{12, 12.0, 25212.0, 30000.0});
  // The clock jump is at frame 12, the frame of the second placement, so the one jump found above
  // must vanish.
  EXPECT_TRUE(findPositionJumps(record).empty());
}

// CIE L*a*b* of an sRGB colour, for how far apart two colours look.
std::array<double, 3> lab(const PhaseColour& c) {
  // Undoes the sRGB curve, which is a straight line near black; components are expected from 0 to
  // 1.
  const auto linear = [](double u) { return u <= 0.04045 ? u / 12.92 : std::pow((u + 0.055) / 1.055, 2.4); };
  const double r = linear(c.red), g = linear(c.green), b = linear(c.blue);
  // Dividing by the white point makes x, y and z all about 1 for white, so its a* and b* come out
  // near 0.
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  // The straight piece near zero gives f(0) = 16/116, so black, which is among the colours
  // compared, gets a lightness of 0.
  const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

// Every phase, every jump cause and the black of the out-of-sight cross
// differ by a colour difference of 20 at least (2.3 is the least a person
// sees side by side; 20 stays apart on thin lines and small crosses).
TEST(PictureColours, PhasesAndJumpCausesAreFarApart) {
  std::vector<std::pair<std::string, PhaseColour>> colours;
  // The cast relies on the phases being numbered from 0 without gaps up to kPhaseCount.
  for (int i = 0; i < kPhaseCount; ++i) {
    const auto phase = static_cast<ObservedPhase>(i);
    colours.emplace_back(phaseName(phase), phaseColour(phase));
  }
  for (int i = 0; i < kJumpCauseCount; ++i) {
    const auto cause = static_cast<JumpCause>(i);
    colours.emplace_back(std::string("jump ") + jumpCauseName(cause), jumpColour(cause));
  }
  colours.emplace_back("out-of-sight cross", PhaseColour{0, 0, 0});
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // Starting at i + 1 takes each pair once and never compares a colour with itself, which would
    // give 0.
    for (std::size_t j = i + 1; j < colours.size(); ++j) {
      const auto a = lab(colours[i].second);
      const auto b = lab(colours[j].second);
      // The straight-line distance in L*a*b*, the CIE 1976 colour difference.
      EXPECT_GE(std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]), 20.0)
          << colours[i].first << " and " << colours[j].first;
    }
  }
}

}  // namespace
}  // namespace velmor::sim
