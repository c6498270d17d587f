#pragma once
// Small worlds for the scheduler tests, built with the file writer: airports
// by degrees, plans and tile entries by seconds of their period. Times are
// stored packed, so tests compare against seconds() of the same value.
#include <cstdint>
#include <string>
#include <vector>

#include "data/traffic_file.h"
#include "writer/bgl_writer.h"

namespace velmor::test {

constexpr std::uint8_t kDailyCode = 6;  // 24-hour period
constexpr std::uint32_t kDaySeconds = 86400;

// The seconds the plug-in reads for `seconds` written in the period of `code`.
inline std::uint32_t seconds(std::uint32_t value, std::uint8_t code = kDailyCode) {
  return decodePackedTime(writer::packTime(value, code));
}

inline writer::AirportSource airport(const std::string& icao, double latitude, double longitude,
                                     std::int32_t elevationMetres = 0) {
  return writer::AirportSource{icao, writer::packLatitude(latitude), writer::packLongitude(longitude),
                               elevationMetres};
}

// A world with one airport: the reader takes an airport section without
// records for a short file and then reads nothing more.
inline writer::TrafficFileSource worldWithAirport() {
  writer::TrafficFileSource world;
  world.airports = {airport("ZZZY", 0.0, 0.0)};
  return world;
}

inline writer::LegSource leg(std::uint32_t departure, std::uint32_t arrival, const std::string& destination,
                             std::uint16_t altitudeHundreds = 350, std::uint16_t number = 1,
                             std::uint8_t code = kDailyCode) {
  writer::LegSource source{};
  source.packedDeparture = writer::packTime(departure, code);
  source.packedArrival = writer::packTime(arrival, code);
  source.destinationIcao = destination;
  source.altitudeHundreds = altitudeHundreds;
  source.number = number;
  return source;
}

// `typeId` is the file's identifier; the reader adds 1 to plans and types alike.
inline writer::FlightPlanSource plan(std::uint32_t id, std::uint16_t typeId, const std::string& registration,
                                     std::vector<writer::LegSource> legs, std::uint8_t code = kDailyCode) {
  writer::FlightPlanSource source{};
  source.flightPlanId = id;
  source.aircraftTypeId = typeId;
  source.registration = registration;
  source.flags = static_cast<std::uint16_t>((code << 8) | 100);
  source.legs = std::move(legs);
  return source;
}

inline writer::TileEntrySource entry(std::uint32_t planId, std::uint32_t start, std::uint32_t end,
                                     std::uint8_t code = kDailyCode) {
  return writer::TileEntrySource{planId, writer::packTime(start, code), writer::packTime(end, code)};
}

inline writer::TileSource tile(std::uint16_t column, std::uint16_t row,
                               std::vector<writer::TileEntrySource> entries) {
  writer::TileSource source{};
  source.column = column;
  source.row = row;
  source.entries = std::move(entries);
  return source;
}

inline writer::AircraftSource aircraft(std::uint16_t typeId, std::uint16_t knots, const std::string& title) {
  writer::AircraftSource source{};
  source.typeId = typeId;
  source.cruiseKnots = knots;
  source.title = title;
  return source;
}

}  // namespace velmor::test
