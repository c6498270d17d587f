// Packed times and packed coordinates: the readers' decoding against the
// reference values of the format, and the writer's packing as its inverse.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "data/traffic_file.h"
#include "writer/bgl_writer.h"

namespace velmor {
namespace {

TEST(PackedTime, DecodesReferenceValues) {
  struct Case {
    std::uint16_t packed;
    std::uint32_t seconds;
  };
  const Case cases[] = {
      {0x0000, 0},     {0x0001, 0},     {0x0002, 1},      // one-hour period, halves going up
      {0x2001, 1},     {0xC001, 11},    {0xC002, 21},     // two hours; one day
      {0xD000, 43200}, {0xDFFF, 86389}, {0xFFFF, 604726}  // the week needs a 64-bit product
  };
  for (const Case& c : cases) EXPECT_EQ(decodePackedTime(c.packed), c.seconds) << std::hex << c.packed;
}

TEST(PackedTime, PackingIsTheInverseOfDecoding) {
  for (std::uint32_t packed = 0; packed <= 0xFFFF; ++packed) {
    const auto code = static_cast<std::uint8_t>(packed >> 13);
    const std::uint32_t seconds = decodePackedTime(static_cast<std::uint16_t>(packed));
    const std::uint16_t repacked = writer::packTime(seconds, code);
    ASSERT_EQ(decodePackedTime(repacked), seconds) << packed;
    ASSERT_EQ(repacked >> 13, code);
    // From the four-hour period on, every fraction decodes to its own second.
    if (code >= 2) {
      ASSERT_EQ(repacked, packed);
    }
  }
  // Past the period's last representable time the last fraction is taken.
  EXPECT_EQ(writer::packTime(604800, 7), 0xFFFF);
  EXPECT_EQ(writer::packTime(std::numeric_limits<std::uint32_t>::max(), 0), 0x1FFF);
}

TEST(PackedCoordinates, DecodeToDegreesAndMinutes) {
  struct Case {
    const char* what;
    std::int32_t rawLatitude;
    std::int32_t rawLongitude;
    std::int32_t latitudeDegrees;
    float latitudeMinutes;
    std::int32_t longitudeDegrees;
    float longitudeMinutes;
  };
  const Case cases[] = {
      {"45 degrees north", 5000875, 0, 45, 0.0f, 0, 0.0f},
      {"south pole", -10001750, 0, -90, 0.0f, 0, 0.0f},
      {"180 west", 0, std::numeric_limits<std::int32_t>::min(), 0, 0.0f, -180, 0.0f},
      {"just under 180 east, not normalised", 0, 2147483647, 0, 0.0f, 179, 59.999996f},
      {"negative minutes", 0, -12345678, 0, 0.0f, -1, -2.0881665f},
      {"minutes round to 60: normalised", 0, 453357659, 0, 0.0f, 38, 0.0f},
      {"minutes round to -60: normalised", 0, -453357659, 0, 0.0f, -38, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DecodedCoordinates decoded = decodeCoordinates(c.rawLatitude, c.rawLongitude);
    EXPECT_EQ(decoded.latitudeDegrees, c.latitudeDegrees);
    EXPECT_EQ(decoded.latitudeMinutes, c.latitudeMinutes);
    EXPECT_EQ(decoded.longitudeDegrees, c.longitudeDegrees);
    EXPECT_EQ(decoded.longitudeMinutes, c.longitudeMinutes);
  }
}

// The split both coordinates go through, at the values where the minutes
// round to +-60 and carry, on either side of zero and at the poles.
TEST(PackedCoordinates, MinutesThatRoundToSixtyCarryIntoTheDegrees) {
  struct Case {
    double degrees;
    std::int32_t wholeDegrees;
    float minutes;
  };
  const Case cases[] = {
      {37.999999998, 38, 0.0f},    {-37.999999998, -38, 0.0f}, {89.9999999995, 90, 0.0f},
      {-89.9999999995, -90, 0.0f}, {45.5, 45, 30.0f},          {-33.5, -33, -30.0f},
      {-0.25, 0, -15.0f},          {0.9999, 0, 59.994f},
  };
  for (const Case& c : cases) {
    const DegreesAndMinutes split = splitDegrees(c.degrees);
    EXPECT_EQ(split.degrees, c.wholeDegrees) << c.degrees;
    EXPECT_FLOAT_EQ(split.minutes, c.minutes) << c.degrees;
  }
}

TEST(PackedCoordinates, WriterPacksDegreesToNearestUnit) {
  struct Case {
    double degrees;
    std::int32_t latitude;
    std::int32_t longitude;
  };
  const Case cases[] = {
      {45.0, 5000875, 536870912},
      {-90.0, -10001750, -1073741824},
      {38.0, 4222961, 453357659},
      {-38.0, -4222961, -453357659},
      {180.0, 10001750, std::numeric_limits<std::int32_t>::min()},  // latitude clamped, longitude wrapped
      {-180.0, -10001750, std::numeric_limits<std::int32_t>::min()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(writer::packLatitude(c.degrees), c.latitude) << c.degrees;
    EXPECT_EQ(writer::packLongitude(c.degrees), c.longitude) << c.degrees;
  }
}

}  // namespace
}  // namespace velmor
