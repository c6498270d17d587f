#include "data/traffic_file.h"

#include <cmath>
#include <cstdlib>

#include "data/ascii_case.h"
#include "data/file_cursor.h"
#include "data/record_list.h"
#include "host_interface/host_services.h"

namespace velmor {
namespace {

constexpr char kTrafficFileMessage[] = "ERR_UNABLE_TO_OPEN_FILE : traffic.bgl";

constexpr std::size_t kSectionHeaderBytes = 8;
constexpr std::size_t kAirportBytes = 16;
constexpr std::size_t kAircraftHeaderBytes = 10;
constexpr std::size_t kFlightPlanHeaderBytes = 22;
constexpr std::size_t kLegBytes = 12;
constexpr std::size_t kTileHeaderBytes = 8;
constexpr std::size_t kTileEntryBytes = 8;
constexpr std::size_t kTitleCharacters = sizeof(AircraftTypeRecord::title) - 1;

// Seeks to the section's header and then to its first record; false when the
// header cannot be read.
bool startSection(FileCursor& cursor, const SectionDescriptor& descriptor) {
  cursor.seek(descriptor.position);
  unsigned char header[kSectionHeaderBytes];
  if (!cursor.read(header, sizeof header)) return false;
  cursor.seek(loadU32(header + 4));
  return true;
}

// Copies a NUL-padded field of `width` bytes up to its first NUL into a field
// of the same width that needs no terminator (the rest stays zero).
void copyPadded(char* out, const unsigned char* field, std::size_t width) {
  for (std::size_t i = 0; i < width && field[i] != 0; ++i) out[i] = static_cast<char>(field[i]);
}

// Raw airport records compared as case-insensitive texts from their first
// byte. A 4-character code has no NUL, so the comparison goes on into the
// coordinates; it never goes past the 16 bytes of the record.
int compareRawAirports(const void* a, const void* b) {
  return compareIgnoringAsciiCase(static_cast<const unsigned char*>(a), static_cast<const unsigned char*>(b),
                                  kAirportBytes);
}

}  // namespace

std::uint32_t decodePackedTime(std::uint16_t packed) {
  const std::uint32_t code = (packed >> 13) & 7u;
  const std::uint64_t fraction = packed & 0x1FFFu;
  return static_cast<std::uint32_t>((std::uint64_t{RepeatPeriodHours[code]} * 3600u * fraction + 4096u) /
                                    8192u);
}

DegreesAndMinutes splitDegrees(double degrees) {
  DegreesAndMinutes split{static_cast<std::int32_t>(degrees),
                          static_cast<float>(std::fmod(degrees, 1.0) * 60.0)};
  if (split.minutes == 60.0f) {
    split.degrees += 1;
    split.minutes = 0.0f;
  } else if (split.minutes == -60.0f) {
    split.degrees -= 1;
    split.minutes = 0.0f;
  }
  return split;
}

DecodedCoordinates decodeCoordinates(std::int32_t rawLatitude, std::int32_t rawLongitude) {
  // With these units only longitudes come within a float's rounding of a
  // whole degree; both go through the same split.
  const DegreesAndMinutes latitude = splitDegrees(static_cast<double>(rawLatitude) * 90.0 / 10001750.0);
  const DegreesAndMinutes longitude = splitDegrees(static_cast<double>(rawLongitude) * 360.0 / 4294967296.0);
  return DecodedCoordinates{latitude.degrees, latitude.minutes, longitude.degrees, longitude.minutes};
}

int readAirports(std::FILE* file, const SectionDirectory& directory, AirportRecord** airports) {
  FileCursor cursor(file);
  if (!startSection(cursor, directory.airports)) return kReadShort;
  const std::uint64_t count = directory.airports.recordCount;
  const std::uint64_t byteCount = kAirportBytes * count;
  // One bulk read; a count the rest of the file cannot hold is short before
  // anything is allocated. A count of 0 reads nothing, which is short too.
  if (byteCount == 0 || byteCount > cursor.remaining()) return kReadShort;
  auto* block = static_cast<unsigned char*>(allocateZeroed(static_cast<std::size_t>(byteCount)));
  if (!cursor.read(block, static_cast<std::size_t>(byteCount))) {
    releaseBlock(block);
    return kReadShort;
  }
  std::qsort(block, static_cast<std::size_t>(count), kAirportBytes, compareRawAirports);
  TailAppender<AirportRecord> list(airports);
  for (std::uint64_t i = 0; i < count; ++i) {
    const unsigned char* raw = block + i * kAirportBytes;
    auto* airport = allocateRecord<AirportRecord>();
    copyText(airport->icao, raw, 4);
    const DecodedCoordinates position = decodeCoordinates(loadI32(raw + 4), loadI32(raw + 8));
    airport->latitudeDegrees = position.latitudeDegrees;
    airport->latitudeMinutes = position.latitudeMinutes;
    airport->longitudeDegrees = position.longitudeDegrees;
    airport->longitudeMinutes = position.longitudeMinutes;
    airport->elevation = loadI32(raw + 12);
    list.append(airport);
  }
  releaseBlock(block);
  return kReadOk;
}

int readAircraftTypes(std::FILE* file, const SectionDirectory& directory,
                      AircraftTypeRecord** aircraftTypes) {
  FileCursor cursor(file);
  if (!startSection(cursor, directory.aircraft)) return kReadShort;
  TailAppender<AircraftTypeRecord> list(aircraftTypes);
  for (std::uint32_t handled = 0; handled < directory.aircraft.recordCount; ++handled) {
    unsigned char header[kAircraftHeaderBytes];
    if (!cursor.read(header, sizeof header)) return kReadShort;
    const std::uint16_t size = loadU16(header);
    // A size below the header would give a negative title length.
    if (size < kAircraftHeaderBytes) return kReadShort;
    const std::size_t titleBytes = size - kAircraftHeaderBytes;
    if (titleBytes == 0 || titleBytes > cursor.remaining()) return kReadShort;
    auto* text = static_cast<unsigned char*>(allocateZeroed(titleBytes));
    if (!cursor.read(text, titleBytes)) {
      releaseBlock(text);
      return kReadShort;
    }
    auto* type = allocateRecord<AircraftTypeRecord>();
    type->typeId = static_cast<std::uint16_t>(loadU16(header + 4) + 1u);
    type->cruiseKnots = loadU16(header + 8);
    // Longer titles, or titles without a NUL, are cut to what the field holds.
    copyText(type->title, text, titleBytes < kTitleCharacters ? titleBytes : kTitleCharacters);
    releaseBlock(text);
    list.append(type);
  }
  return kReadOk;
}

int readFlightPlans(std::FILE* file, const SectionDirectory& directory, FlightPlanRecord** flightPlans) {
  FileCursor cursor(file);
  if (!startSection(cursor, directory.flightPlans)) return kReadShort;
  TailAppender<FlightPlanRecord> list(flightPlans);
  for (std::uint32_t handled = 0; handled < directory.flightPlans.recordCount; ++handled) {
    unsigned char header[kFlightPlanHeaderBytes];
    if (!cursor.read(header, sizeof header)) return kReadShort;
    const std::uint32_t size = loadU32(header);
    // A size below the header would wrap to an enormous leg count.
    if (size < kFlightPlanHeaderBytes) return kReadShort;
    auto* plan = allocateRecord<FlightPlanRecord>();
    plan->flightPlanId = loadU32(header + 4);
    plan->aircraftTypeId = loadU32(header + 8) + 1u;
    copyPadded(plan->registration, header + 12, sizeof plan->registration);
    plan->periodCode = static_cast<std::uint8_t>((loadU16(header + 20) >> 8) & 0xFu);
    list.append(plan);
    // Legs are read one by one, so even a wrong size allocates no more than
    // the file holds; a plan keeps the legs read before a short read.
    const std::uint32_t legCount = (size - static_cast<std::uint32_t>(kFlightPlanHeaderBytes)) / kLegBytes;
    TailAppender<FlightLeg> legs(&plan->legs);
    for (std::uint32_t i = 0; i < legCount; ++i) {
      unsigned char bytes[kLegBytes];
      if (!cursor.read(bytes, sizeof bytes)) return kReadShort;
      auto* leg = allocateRecord<FlightLeg>();
      leg->departureTime = decodePackedTime(loadU16(bytes));
      leg->arrivalTime = decodePackedTime(loadU16(bytes + 2));
      copyText(leg->destinationIcao, bytes + 4, 4);
      const std::uint32_t word = loadU32(bytes + 8);
      leg->altitude = static_cast<std::uint16_t>(word & 0x3FFu);
      leg->number = static_cast<std::uint16_t>((word >> 10) & 0x3FFFu);
      legs.append(leg);
    }
  }
  return kReadOk;
}

int readTileSchedules(std::FILE* file, const SectionDirectory& directory, TileSchedule** tileSchedules) {
  FileCursor cursor(file);
  if (!startSection(cursor, directory.tiles)) return kReadShort;
  TailAppender<TileSchedule> list(tileSchedules);
  for (std::uint32_t handled = 0; handled < directory.tiles.recordCount; ++handled) {
    unsigned char header[kTileHeaderBytes];
    if (!cursor.read(header, sizeof header)) return kReadShort;
    const std::uint32_t size = loadU32(header);
    if (size < kTileHeaderBytes) return kReadShort;
    auto* tile = allocateRecord<TileSchedule>();
    tile->key = TileKey{loadU16(header + 4), loadU16(header + 6)};
    tile->entryCount = (size - static_cast<std::uint32_t>(kTileHeaderBytes)) >> 3;
    list.append(tile);
    // entryCount stays as announced even when a short read ends the entries.
    TailAppender<TileScheduleEntry> entries(&tile->entries);
    for (std::uint32_t i = 0; i < tile->entryCount; ++i) {
      unsigned char bytes[kTileEntryBytes];
      if (!cursor.read(bytes, sizeof bytes)) return kReadShort;
      auto* entry = allocateRecord<TileScheduleEntry>();
      entry->flightPlanId = loadU32(bytes);
      entry->startTime = decodePackedTime(loadU16(bytes + 4));
      entry->endTime = decodePackedTime(loadU16(bytes + 6));
      entries.append(entry);
    }
  }
  return kReadOk;
}

int readTrafficStream(std::FILE* file, AirportRecord** airports, AircraftTypeRecord** aircraftTypes,
                      FlightPlanRecord** flightPlans, TileSchedule** tileSchedules) {
  SectionDirectory directory{};
  int status = readFileHeader(file, &directory);
  if (status == kReadOk) status = readAirports(file, directory, airports);
  if (status == kReadOk) status = readAircraftTypes(file, directory, aircraftTypes);
  if (status == kReadOk) status = readFlightPlans(file, directory, flightPlans);
  if (status == kReadOk) status = readTileSchedules(file, directory, tileSchedules);
  if (status != kReadOk) HostShowMessage(kTrafficFileMessage, kMessageKind);
  return status;
}

int readTrafficFile(const char* path, AirportRecord** airports, AircraftTypeRecord** aircraftTypes,
                    FlightPlanRecord** flightPlans, TileSchedule** tileSchedules) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    // The same text for every failure; a file not opened is thus reported twice.
    HostShowMessage(kTrafficFileMessage, kMessageKind);
    HostShowMessage(kTrafficFileMessage, kMessageKind);
    return kReadNotOpened;
  }
  const int status = readTrafficStream(file, airports, aircraftTypes, flightPlans, tileSchedules);
  std::fclose(file);
  return status;
}

void releaseTrafficLists(AirportRecord* airports, AircraftTypeRecord* aircraftTypes,
                         FlightPlanRecord* flightPlans, TileSchedule* tileSchedules) {
  releaseList(airports);
  releaseList(aircraftTypes);
  for (FlightPlanRecord* plan = flightPlans; plan != nullptr; plan = plan->next) releaseList(plan->legs);
  releaseList(flightPlans);
  for (TileSchedule* tile = tileSchedules; tile != nullptr; tile = tile->next) releaseList(tile->entries);
  releaseList(tileSchedules);
}

}  // namespace velmor
