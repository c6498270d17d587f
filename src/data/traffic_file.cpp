#include "data/traffic_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/file_cursor.h"
#include "data/record_list.h"
#include "data/value_ranges.h"
#include "os/data_file.h"
#include "os/heap.h"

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
// Legs are decoded from the file in batches of this many.
constexpr std::size_t kLegBatch = 1024;
// Tile records are taken from the arena this many at a time, so the lookup
// built after the load walks them through adjacent memory.
constexpr std::uint64_t kTileRecordBatch = 512;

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

int lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// Raw airport records compared as case-insensitive texts from their first
// byte. A 4-character code has no NUL, so the comparison goes on into the
// coordinates; it never goes past the 16 bytes of the record.
int compareRawAirports(const void* a, const void* b) {
  const auto* left = static_cast<const unsigned char*>(a);
  const auto* right = static_cast<const unsigned char*>(b);
  for (std::size_t i = 0; i < kAirportBytes; ++i) {
    const int l = lowerAscii(left[i]);
    const int r = lowerAscii(right[i]);
    if (l != r) return l - r;
    if (l == 0) return 0;
  }
  return 0;
}

bool littleEndianHost() {
  const std::uint16_t one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// What a read kept so far, for the message when memory runs out.
struct Kept {
  std::uint64_t airports = 0;
  std::uint64_t aircraftTypes = 0;
  std::uint64_t flightPlans = 0;
  std::uint64_t legs = 0;
  std::uint64_t tiles = 0;
  std::uint64_t entries = 0;
};

void reportOutOfMemory(ReadReport& report, const char* path, const char* section, const Kept& kept) {
  report.addFormatted(
      "%s: memory ran out while reading the %s; kept %llu airports, %llu aircraft types, %llu flight plans "
      "(%llu legs) and %llu tiles (%llu entries), the rest is not read",
      path, section, static_cast<unsigned long long>(kept.airports),
      static_cast<unsigned long long>(kept.aircraftTypes), static_cast<unsigned long long>(kept.flightPlans),
      static_cast<unsigned long long>(kept.legs), static_cast<unsigned long long>(kept.tiles),
      static_cast<unsigned long long>(kept.entries));
}

// A section reader's working state.
struct SectionRead {
  FileCursor& cursor;
  const SectionDirectory& directory;
  RecordArena& storage;
  ReadReport& report;
  const char* path;
  Kept& kept;
  PlanOrder* planOrder;

  int outOfMemory(const char* section) {
    reportOutOfMemory(report, path, section, kept);
    return kReadShort;
  }
};

int readAirportSection(SectionRead& read, AirportRecord** airports) {
  FileCursor& cursor = read.cursor;
  if (!startSection(cursor, read.directory.airports)) return kReadShort;
  const std::uint64_t count = read.directory.airports.recordCount;
  const std::uint64_t byteCount = kAirportBytes * count;
  // One bulk read; a count the rest of the file cannot hold is short before
  // anything is allocated. A count of 0 reads nothing, which is short too.
  if (byteCount == 0 || byteCount > cursor.remaining()) return kReadShort;
  if (byteCount > RecordArena::kMaxPieceBytes) return read.outOfMemory("airports");
  auto* block = static_cast<unsigned char*>(tryAllocateUninitialised(static_cast<std::size_t>(byteCount)));
  if (block == nullptr) return read.outOfMemory("airports");
  if (!cursor.read(block, static_cast<std::size_t>(byteCount))) {
    releaseBlock(block);
    return kReadShort;
  }
  std::qsort(block, static_cast<std::size_t>(count), kAirportBytes, compareRawAirports);
  auto* records = read.storage.makeArray<AirportRecord>(count);
  if (records == nullptr) {
    releaseBlock(block);
    return read.outOfMemory("airports");
  }
  TailAppender<AirportRecord> list(airports);
  std::uint64_t dropped = 0;
  std::uint64_t kept = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const unsigned char* raw = block + i * kAirportBytes;
    const std::int32_t rawLatitude = loadI32(raw + 4);
    const std::int32_t elevation = loadI32(raw + 12);
    if (!packedLatitudeInRange(rawLatitude) || !elevationInRange(elevation)) {
      // Dropped: no flight may be placed at an impossible position.
      char code[5];
      copyText(code, raw, 4);
      const bool latitudeBad = !packedLatitudeInRange(rawLatitude);
      char what[128];
      if (latitudeBad) {
        std::snprintf(what, sizeof what, "latitude %.6g degrees is beyond a pole",
                      static_cast<double>(rawLatitude) * 90.0 / 10001750.0);
      } else {
        std::snprintf(what, sizeof what, "elevation %d m is out of range (%d to %d m)",
                      static_cast<int>(elevation), static_cast<int>(kMinElevationMetres),
                      static_cast<int>(kMaxElevationMetres));
      }
      if (dropped == 0) read.report.addFormatted("%s: airport %s dropped: its %s", read.path, code, what);
      read.report.addProblem("airport %s: %s", code, what);
      ++dropped;
      continue;
    }
    AirportRecord* airport = &records[kept++];
    copyText(airport->icao, raw, 4);
    const DecodedCoordinates position = decodeCoordinates(rawLatitude, loadI32(raw + 8));
    airport->latitudeDegrees = position.latitudeDegrees;
    airport->latitudeMinutes = position.latitudeMinutes;
    airport->longitudeDegrees = position.longitudeDegrees;
    airport->longitudeMinutes = position.longitudeMinutes;
    airport->elevation = elevation;
    list.append(airport);
  }
  read.storage.shrinkLast(records, static_cast<std::size_t>(kept) * sizeof(AirportRecord));
  if (dropped > 1) {
    read.report.addFormatted("%s: %llu more airports dropped for values out of range", read.path,
                             static_cast<unsigned long long>(dropped - 1));
  }
  read.kept.airports = kept;
  releaseBlock(block);
  return kReadOk;
}

int readAircraftSection(SectionRead& read, AircraftTypeRecord** aircraftTypes) {
  FileCursor& cursor = read.cursor;
  if (!startSection(cursor, read.directory.aircraft)) return kReadShort;
  TailAppender<AircraftTypeRecord> list(aircraftTypes);
  for (std::uint32_t handled = 0; handled < read.directory.aircraft.recordCount; ++handled) {
    unsigned char header[kAircraftHeaderBytes];
    if (!cursor.read(header, sizeof header)) return kReadShort;
    const std::uint16_t size = loadU16(header);
    // A size below the header would give a negative title length.
    if (size < kAircraftHeaderBytes) return kReadShort;
    const std::size_t titleBytes = size - kAircraftHeaderBytes;
    if (titleBytes == 0 || titleBytes > cursor.remaining()) return kReadShort;
    // Longer titles, or titles without a NUL, are cut to what the field
    // holds; the bytes beyond it are passed over.
    unsigned char text[kTitleCharacters];
    const std::size_t kept = titleBytes < kTitleCharacters ? titleBytes : kTitleCharacters;
    if (!cursor.read(text, kept) || !cursor.skip(titleBytes - kept)) return kReadShort;
    auto* type = read.storage.make<AircraftTypeRecord>();
    if (type == nullptr) return read.outOfMemory("aircraft types");
    type->typeId = static_cast<std::uint16_t>(loadU16(header + 4) + 1u);
    type->cruiseKnots = loadU16(header + 8);
    copyText(type->title, text, kept);
    list.append(type);
    ++read.kept.aircraftTypes;
  }
  return kReadOk;
}

int readFlightPlanSection(SectionRead& read, FlightPlanRecord** flightPlans) {
  FileCursor& cursor = read.cursor;
  if (!startSection(cursor, read.directory.flightPlans)) return kReadShort;
  TailAppender<FlightPlanRecord> list(flightPlans);
  unsigned char batch[kLegBatch * kLegBytes];
  PlanOrder* order = read.planOrder;
  if (order != nullptr && !order->refused && order->slots == nullptr) {
    // Room for every plan announced that the rest of the file can hold.
    const std::uint64_t announced = read.directory.flightPlans.recordCount;
    const std::uint64_t fit = cursor.remaining() / kFlightPlanHeaderBytes;
    const std::uint64_t room = announced < fit ? announced : fit;
    if (room > 0) {
      order->slots = room <= SIZE_MAX / sizeof(LookupSlot)
                         ? static_cast<LookupSlot*>(
                               tryAllocateUninitialised(static_cast<std::size_t>(room) * sizeof(LookupSlot)))
                         : nullptr;
      order->capacity = order->slots != nullptr ? static_cast<std::uint32_t>(room) : 0;
      order->refused = order->slots == nullptr;
    }
  }
  // Notes only for a list read whole: a refused block notes nothing more.
  if (order != nullptr && order->refused) order = nullptr;
  for (std::uint32_t handled = 0; handled < read.directory.flightPlans.recordCount; ++handled) {
    unsigned char header[kFlightPlanHeaderBytes];
    if (!cursor.read(header, sizeof header)) return kReadShort;
    const std::uint32_t size = loadU32(header);
    // A size below the header would wrap to an enormous leg count.
    if (size < kFlightPlanHeaderBytes) return kReadShort;
    auto* plan = read.storage.make<FlightPlanRecord>();
    if (plan == nullptr) return read.outOfMemory("flight plans");
    plan->flightPlanId = loadU32(header + 4);
    plan->aircraftTypeId = loadU32(header + 8) + 1u;
    copyPadded(plan->registration, header + 12, sizeof plan->registration);
    plan->periodCode = static_cast<std::uint8_t>((loadU16(header + 20) >> 8) & 0xFu);
    list.append(plan);
    ++read.kept.flightPlans;
    if (order != nullptr) {
      if (order->count < order->capacity) {
        order->slots[order->count++] = LookupSlot{plan->flightPlanId, plan};
      } else {
        // Never reached (each plan takes a header's bytes): notes that miss
        // a plan must not be used.
        releasePlanOrder(order);
        order->refused = true;
        order = nullptr;
      }
    }
    // As many legs as the file holds; a plan keeps the legs read before a
    // short read.
    const std::uint32_t legCount = (size - static_cast<std::uint32_t>(kFlightPlanHeaderBytes)) / kLegBytes;
    const std::uint64_t available = cursor.remaining() / kLegBytes;
    const std::uint64_t held = legCount < available ? legCount : available;
    if (held > 0) {
      auto* legs = read.storage.makeArray<FlightLeg>(held);
      if (legs == nullptr) return read.outOfMemory("flight plans");
      for (std::uint64_t first = 0; first < held; first += kLegBatch) {
        const std::size_t n = static_cast<std::size_t>(held - first < kLegBatch ? held - first : kLegBatch);
        if (!cursor.read(batch, n * kLegBytes)) return kReadShort;
        for (std::size_t i = 0; i < n; ++i) {
          const unsigned char* bytes = batch + i * kLegBytes;
          FlightLeg& leg = legs[first + i];
          leg.departureTime = decodePackedTime(loadU16(bytes));
          leg.arrivalTime = decodePackedTime(loadU16(bytes + 2));
          copyPadded(leg.destinationIcao, bytes + 4, sizeof leg.destinationIcao);
          const std::uint32_t word = loadU32(bytes + 8);
          leg.altitude = static_cast<std::uint16_t>(word & 0x3FFu);
          leg.number = static_cast<std::uint16_t>((word >> 10) & 0x3FFFu);
        }
      }
      plan->legs = legs;
      plan->legCount = static_cast<std::uint32_t>(held);
      read.kept.legs += held;
    }
    if (held < legCount) return kReadShort;
  }
  return kReadOk;
}

int readTileSection(SectionRead& read, TileSchedule** tileSchedules) {
  FileCursor& cursor = read.cursor;
  if (!startSection(cursor, read.directory.tiles)) return kReadShort;
  TailAppender<TileSchedule> list(tileSchedules);
  const bool inPlace = littleEndianHost();
  const std::uint32_t tileCount = read.directory.tiles.recordCount;
  TileSchedule* batch = nullptr;
  std::uint64_t batchLeft = 0;
  for (std::uint32_t handled = 0; handled < tileCount; ++handled) {
    unsigned char header[kTileHeaderBytes];
    if (!cursor.read(header, sizeof header)) return kReadShort;
    const std::uint32_t size = loadU32(header);
    if (size < kTileHeaderBytes) return kReadShort;
    if (batchLeft == 0) {
      // No more records than the rest of the file has headers for.
      const std::uint64_t announced = tileCount - handled;
      const std::uint64_t fit = 1 + cursor.remaining() / kTileHeaderBytes;
      batchLeft = kTileRecordBatch < announced ? kTileRecordBatch : announced;
      if (fit < batchLeft) batchLeft = fit;
      batch = read.storage.makeArrayForOverwrite<TileSchedule>(batchLeft);
      if (batch == nullptr) return read.outOfMemory("tile index");
    }
    TileSchedule* tile = batch++;
    --batchLeft;
    *tile = TileSchedule{};
    tile->key = TileKey{loadU16(header + 4), loadU16(header + 6)};
    tile->entryCount = (size - static_cast<std::uint32_t>(kTileHeaderBytes)) >> 3;
    list.append(tile);
    ++read.kept.tiles;
    // entryCount stays as announced even when the file holds fewer entries;
    // storage is taken only for the entries the file holds.
    const std::uint64_t available = cursor.remaining() / kTileEntryBytes;
    const std::uint64_t held = tile->entryCount < available ? tile->entryCount : available;
    if (held > 0) {
      auto* entries = read.storage.makeArrayForOverwrite<TileScheduleEntry>(held);
      if (entries == nullptr) return read.outOfMemory("tile index");
      // The entries are held as the file lays them out: one read.
      if (!cursor.read(entries, static_cast<std::size_t>(held) * kTileEntryBytes)) return kReadShort;
      if (!inPlace) {
        for (std::uint64_t i = 0; i < held; ++i) {
          unsigned char bytes[kTileEntryBytes];
          std::memcpy(bytes, &entries[i], sizeof bytes);
          entries[i] = TileScheduleEntry{loadU32(bytes), loadU16(bytes + 4), loadU16(bytes + 6)};
        }
      }
      tile->entries = entries;
      tile->entriesRead = static_cast<std::uint32_t>(held);
      read.kept.entries += held;
    }
    if (held < tile->entryCount) return kReadShort;
  }
  return kReadOk;
}

}  // namespace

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

int readTrafficStream(std::FILE* file, RecordArena& storage, TrafficLists lists, ReadReport* report,
                      const char* path) {
  ReadReport& out = *report;
  SectionDirectory directory{};
  Kept kept;
  FileCursor cursor(file);
  SectionRead read{cursor, directory, storage, out, path, kept, lists.planOrder};
  out.status = readFileHeader(cursor, &directory, lists.profile);
  if (out.status == kReadOk) out.status = readAirportSection(read, lists.airports);
  if (out.status == kReadOk) out.status = readAircraftSection(read, lists.aircraftTypes);
  if (out.status == kReadOk) out.status = readFlightPlanSection(read, lists.flightPlans);
  if (out.status == kReadOk) out.status = readTileSection(read, lists.tileSchedules);
  if (out.status != kReadOk) out.add(kTrafficFileMessage);
  return out.status;
}

int readTrafficFile(const char* path, RecordArena& storage, TrafficLists lists, ReadReport* report) {
  const OpenedDataFile opened = openDataFile(path);
  std::FILE* file = opened.file;
  if (file == nullptr) {
    // A FIFO or a device is not waited on: the load goes on without it.
    if (opened.refusal == DataFileRefusal::kNotRegular)
      report->addFormatted("%s: is %s, not a regular file; it is not read", path, opened.what);
    // The same text for every failure; a file not opened is thus reported twice.
    report->status = kReadNotOpened;
    report->add(kTrafficFileMessage);
    report->add(kTrafficFileMessage);
    return kReadNotOpened;
  }
  const int status = readTrafficStream(file, storage, lists, report, path);
  std::fclose(file);
  return status;
}

}  // namespace velmor
