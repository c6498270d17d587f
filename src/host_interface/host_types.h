#pragma once
// Records exchanged with the simulator host. Their layout is the host's.
#include <cstdint>

namespace velmor {

// Opaque 12-byte name of a host object; it starts 8 bytes into the object's
// block.
struct HostObjectRef {
  std::uint8_t bytes[12];
};

struct HostPosition {
  double latitude;   // arcseconds, north positive
  double longitude;  // arcseconds, east positive; written as 1296000 + east
  double altitude;   // feet
};

struct HostOrientation {
  double pitch;    // radians, positive nose-down
  double heading;  // radians clockwise from true north
  double bank;     // radians; always 0 here
};

struct HostVector {
  double east;   // feet
  double up;     // feet
  double north;  // feet
};

struct HostTimeOfDay {
  std::int32_t hours;
  std::int32_t minutes;
  std::int32_t seconds;
  std::int32_t unused;  // ignored by the plug-in
};

static_assert(sizeof(HostObjectRef) == 12, "host object reference is 12 bytes");
static_assert(sizeof(HostPosition) == 24, "three doubles");
static_assert(sizeof(HostOrientation) == 24, "three doubles");
static_assert(sizeof(HostVector) == 24, "three doubles");
static_assert(sizeof(HostTimeOfDay) == 16, "four 32-bit integers");

}  // namespace velmor
