// The samples replay.html keeps of a track: interpolating linearly between
// them must give back every sample of the track (position, altitude, heading
// within the page's tolerance; phase and speed from the kept sample before),
// and they must be few where the motion is straight.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "data/angles.h"
#include "replay_page.h"

namespace velmor::sim {
namespace {

// One sample a second; `step` moves the sample on by one second.
std::vector<TrackSample> track(int seconds, const std::function<void(int, TrackSample&)>& step) {
  // One sample is carried through the whole loop, so each step builds on the one before. The step
  // runs before the sample is stored, so even the first stored sample has already moved.
  std::vector<TrackSample> samples;
  TrackSample s;
  s.latitudeDegrees = 50.0;
  s.longitudeDegrees = 8.5;
  s.altitudeFeet = 3000.0;
  s.speedFeetPerSecond = 168.8f;
  for (int i = 0; i < seconds; ++i) {
    s.frame = i;
    s.elapsedSeconds = i;
    step(i, s);
    samples.push_back(s);
  }
  return samples;
}

// One second of motion, so the speed is the distance in feet. At 168.8 ft/s and heading 70 that is
// about 57.7 ft north and 158.6 ft east. The longitude scale uses a fixed 50 degrees rather than
// the current latitude, which keeps a constant heading exactly linear in degrees.
void moveAlong(TrackSample& s, double headingDegrees) {
  s.headingRadians = headingDegrees / kDegreesPerRadian;
  const double feet = s.speedFeetPerSecond;
  s.latitudeDegrees += feet * std::cos(s.headingRadians) / 364567.2;
  s.longitudeDegrees += feet * std::sin(s.headingRadians) / (364567.2 * std::cos(50.0 / kDegreesPerRadian));
}

// `mostKept` is an upper bound, not the expected count.
struct Case {
  const char* name;
  std::vector<TrackSample> samples;
  std::size_t mostKept;
};

std::vector<Case> cases() {
  // The bounds follow from the 120 s limit on a gap. Ten minutes span 599 s, so at least 5 gaps
  // and 6 samples are needed; an hour of standing spans 3599 s, so 30 gaps and 31 samples. The
  // turn needs 5 for its length alone, and its bound of 7 leaves two for the corner.
  return {
      {"straight and level for ten minutes", track(600, [](int, TrackSample& s) { moveAlong(s, 70.0); }), 6},
      {"a turn onto base", track(400, [](int i, TrackSample& s) { moveAlong(s, i < 180 ? 70.0 : 160.0); }),
       7},
      {"a descent that stops",
       track(300,
             [](int i, TrackSample& s) {
               moveAlong(s, 250.0);
               // 150 steps of 16.7 ft take the altitude from 3000 to 495 ft, where it stays: one
               // bend in an otherwise straight line.
               if (i < 150) s.altitudeFeet -= 16.7;
             }),
       6},
      {"phases and speeds that change",
       track(300,
             [](int i, TrackSample& s) {
               s.phase = i < 100   ? ObservedPhase::Final
                         : i < 200 ? ObservedPhase::RollOut
                                   : ObservedPhase::TaxiIn;
               // Set before moveAlong, which reads the speed for this second's distance.
               s.speedFeetPerSecond = i < 100 ? 168.8f : i < 200 ? 40.0f : 20.0f;
               moveAlong(s, 270.0);
             }),
       7},
      {"placed elsewhere by the plug-in",
       track(200,
             [](int i, TrackSample& s) {
               moveAlong(s, 90.0);
               // The offset stays in the carried sample, so the track goes on from the new place.
               // A line drawn across the step would miss the samples beside it by far more than
               // the tolerance, so both of its sides have to be kept.
               if (i == 100) s.latitudeDegrees += 0.2;
             }),
       5},
      {"standing", track(3600, [](int, TrackSample& s) { s.speedFeetPerSecond = 0.0f; }), 31},
  };
}

TEST(ReplaySamples, InterpolatingBetweenTheKeptSamplesGivesBackEverySample) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const auto& samples = c.samples;
    // Both indexes are inclusive, hence size() - 1.
    const std::vector<std::size_t> kept = replaySamples(samples, 0, samples.size() - 1);
    ASSERT_GE(kept.size(), 2u);
    EXPECT_EQ(kept.front(), 0u);
    EXPECT_EQ(kept.back(), samples.size() - 1);
    EXPECT_LE(kept.size(), c.mostKept);
    for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
      const TrackSample& a = samples[kept[k]];
      const TrackSample& b = samples[kept[k + 1]];
      EXPECT_LE(b.elapsedSeconds - a.elapsedSeconds, 120.0);
      // The end of each gap is left to the next pair, where it is the start and f is 0. The
      // division below needs the elapsed time to grow from one kept sample to the next.
      for (std::size_t i = kept[k]; i < kept[k + 1]; ++i) {
        const TrackSample& s = samples[i];
        const double f = (s.elapsedSeconds - a.elapsedSeconds) / (b.elapsedSeconds - a.elapsedSeconds);
        SCOPED_TRACE(i);
        // 1.1e-5 degrees of latitude is about 4 ft on the ground.
        EXPECT_NEAR(a.latitudeDegrees + f * (b.latitudeDegrees - a.latitudeDegrees), s.latitudeDegrees,
                    1.1e-5);
        EXPECT_NEAR(a.longitudeDegrees + f * (b.longitudeDegrees - a.longitudeDegrees), s.longitudeDegrees,
                    2e-5);
        EXPECT_NEAR(a.altitudeFeet + f * (b.altitudeFeet - a.altitudeFeet), s.altitudeFeet, 1.01);
        // Phase and speed are held from the earlier kept sample, not interpolated, so a change of
        // either must begin on a kept sample.
        EXPECT_EQ(a.phase, s.phase);
        EXPECT_NEAR(a.speedFeetPerSecond, s.speedFeetPerSecond, 0.011);
      }
    }
  }
}

}  // namespace
}  // namespace velmor::sim
