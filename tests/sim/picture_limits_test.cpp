// Pictures of one row per flight past the picture library's size limit: the
// first flights seen are drawn, within the limit, and the picture is
// written; the run's other outputs never depend on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "outputs.h"
#include "picture_canvas.h"
#include "support/temp_directory.h"

namespace velmor::sim {
namespace {

namespace fs = std::filesystem;

TEST(PictureLimits, RowsAreCappedSoThatThePictureStaysWithinTheLimit) {
  struct Case {
    std::size_t rows;
    double rowHeight;
    double other;
    std::size_t fit;
  };
  const Case cases[] = {
      {10, 16, 200, 10},          // far below
      {4070, 8, 200, 4070},       // 32,760 pixels: the last that fits
      {4071, 8, 200, 4070},       // 32,768 pixels: one too many
      {6466, 8, 200, 4070},       // the busy airport of the large world
      {100000, 0.5, 200, 65134},  // a finer row
      {5, 8, 40000, 1},           // room for none: still one
      {0, 8, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    const std::size_t fit = rowsThatFit(c.rows, c.rowHeight, c.other);
    EXPECT_EQ(fit, c.fit);
    if (c.other < kLongestPictureSide) {
      EXPECT_LE(fit * c.rowHeight + c.other, kLongestPictureSide);
    }
  }
  EXPECT_EQ(rowsLeftOutNote(4070, 6466, "flights"),
            "the first 4,070 of 6,466 flights: a picture is at most 32,767 pixels high");
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

TEST(PictureLimits, ATimelineOfMoreFlightsThanFitIsDrawnWithinTheLimit) {
  Scenario scenario;
  scenario.name = "many flights";
  RunRecord record;
  record.frameSeconds = 1.0;
  for (int f = 0; f < 2; ++f) record.frames.push_back({f, static_cast<double>(f), 25200.0 + f, 0, 0, 0, 0});
  constexpr int kFlights = 5000;
  for (int i = 0; i < kFlights; ++i) {
    FlightTrack flight;
    flight.registration = "F" + std::to_string(i);
    TrackSample sample;
    sample.object = i;
    flight.samples.push_back(sample);
    sample.elapsedSeconds = 1.0;
    flight.samples.push_back(sample);
    record.flights.push_back(flight);
  }
  const WorldInfo world;
  const UserPlan user;
  test::TempDirectory dir;
  const fs::path file = dir.path() / "timeline.png";
  std::string error;
  ASSERT_TRUE(drawTimeline(file, {scenario, record, world, user}, &error)) << error;
  std::ifstream in(file, std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(bigEndian(png, 20), 4070u * 8u + 200u);  // the height, in the header chunk
  releaseDrawingCaches();
}

}  // namespace
}  // namespace velmor::sim
