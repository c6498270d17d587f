#pragma once
// Writer of the traffic file and the taxi path file: the exact layout the
// plug-in's readers read (little-endian, packed records, a 168-byte prefix and
// a 104-byte section directory, then the sections one after another). The
// size and count overrides write deliberately broken files for tests; the
// record bodies are still written as given, only the announced number lies.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/flight_profile.h"

namespace velmor::writer {

struct AirportSource {
  std::string icao;              // at most 4 characters are written, NUL padded
  std::int32_t packedLatitude;   // 90/10001750 degree units
  std::int32_t packedLongitude;  // 360/2^32 degree units
  std::int32_t elevationMetres;
};

struct AircraftSource {
  std::uint16_t typeId;  // the file's identifier (the reader adds 1)
  std::uint16_t cruiseKnots;
  std::string title;  // written whole with its NUL, however long
  std::optional<std::uint16_t> sizeOverride;
};

struct LegSource {
  std::uint16_t packedDeparture;
  std::uint16_t packedArrival;
  std::string destinationIcao;
  std::uint16_t altitudeHundreds;  // hundreds of feet, 10 bits are written
  std::uint16_t number;            // 14 bits are written
  std::uint8_t flags = 0;          // bits 24-25 of the packed word
};

struct FlightPlanSource {
  std::uint32_t flightPlanId;
  std::uint32_t aircraftTypeId;  // the file's identifier (the reader adds 1)
  std::string registration;      // at most 8 characters are written
  std::uint16_t flags;           // period code in bits 8-11, percentage in bits 0-7
  std::vector<LegSource> legs;
  std::optional<std::uint32_t> sizeOverride;
};

struct TileEntrySource {
  std::uint32_t flightPlanId;
  std::uint16_t packedStart;
  std::uint16_t packedEnd;
};

struct TileSource {
  std::uint16_t column;
  std::uint16_t row;
  std::vector<TileEntrySource> entries;
  std::optional<std::uint32_t> sizeOverride;
};

struct TrafficFileSource {
  std::vector<AirportSource> airports;
  std::vector<AircraftSource> aircraft;
  std::vector<FlightPlanSource> flightPlans;
  std::vector<TileSource> tiles;
  // Overrides of the descriptor counts, for broken files.
  std::optional<std::uint32_t> airportCountOverride, aircraftCountOverride, flightPlanCountOverride,
      tileCountOverride;
  // The flown profile is marked in the header's prefix; the written one
  // leaves the prefix zero, as every file before the mark.
  FlightProfile profile = FlightProfile::kWritten;
};

struct TaxiNodeSource {
  std::uint16_t kind;
  std::uint16_t secondCode = 0;
  double heading;       // radians clockwise from north
  double length;        // feet
  double endLatitude;   // arcseconds
  double endLongitude;  // arcseconds
};

struct TaxiPathSource {
  std::string icao;  // at most 4 characters are written, NUL padded
  char letter;
  std::uint16_t number;
  double originLatitude;   // arcseconds
  double originLongitude;  // arcseconds
  std::vector<TaxiNodeSource> nodes;
  std::optional<std::uint32_t> sizeOverride;
};

struct TaxiPathFileSource {
  std::vector<TaxiPathSource> paths;
  std::optional<std::uint32_t> countOverride;
};

// Fixed sizes of the layout, for tests that cut or patch the bytes.
constexpr std::size_t kPrefixBytes = 168;
constexpr std::size_t kDirectoryBytes = 104;
constexpr std::size_t kHeaderBytes = kPrefixBytes + kDirectoryBytes;
constexpr std::size_t kAirportRecordBytes = 16;
constexpr std::size_t kAircraftHeaderBytes = 10;
constexpr std::size_t kFlightPlanHeaderBytes = 22;
constexpr std::size_t kLegBytes = 12;
constexpr std::size_t kTileHeaderBytes = 8;
constexpr std::size_t kTileEntryBytes = 8;
constexpr std::size_t kTaxiPathHeaderBytes = 27;
constexpr std::size_t kTaxiNodeBytes = 36;

std::vector<std::uint8_t> encodeTrafficFile(const TrafficFileSource& source);
std::vector<std::uint8_t> encodeTaxiPathFile(const TaxiPathFileSource& source);

// Writes `bytes` to `path`, creating its parent folders. On failure returns
// false and, when `error` is given, a one-line reason naming the path.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error);

// The packed time whose decoded value is closest to `seconds` within the
// period of `periodCode` (0-7); of two equally close fractions the smaller is
// taken. Seconds past the last representable time give the last fraction
// (8191); the period itself is never representable.
std::uint16_t packTime(std::uint32_t seconds, std::uint8_t periodCode);

// Degrees to packed units, rounded to the nearest unit (halves away from
// zero). Latitudes beyond ±90 degrees are clamped; longitudes are wrapped into
// the signed 32-bit range (180 degrees becomes -180).
std::int32_t packLatitude(double degrees);
std::int32_t packLongitude(double degrees);

}  // namespace velmor::writer
