/*
 * Builds the traffic file and the taxi path file in memory as little-endian bytes, and stores a
 * finished buffer on disk. Each encoder writes a fixed-size header with an empty directory, then
 * for each section calls beginSection, which fills the section's descriptor in place, and appends
 * the records right behind it. The header therefore has to come first, and one section has to be
 * complete before the next begins. The pack functions turn seconds and degrees into the integers
 * the source structs carry; the encoders write those integers without converting them.
 */
#include "bgl_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace velmor::writer {
namespace {

// Indexed by the 3-bit period code: code 6 is a 24-hour period.
constexpr std::uint32_t kPeriodHours[8] = {1, 2, 4, 6, 8, 12, 24, 168};

// Offset of the n-th section descriptor (0-based) from the start of the file.
constexpr std::size_t descriptorOffset(int n) { return kPrefixBytes + 4 + 20 * static_cast<std::size_t>(n); }

// Little-endian byte sink; patching lets a section's position be filled in
// once the section is laid out.
class ByteSink {
 public:
  // Doubles as the file offset of the next byte, which is how sections learn their positions.
  std::size_t size() const { return bytes_.size(); }

  void u8(std::uint8_t value) { bytes_.push_back(value); }
  void u16(std::uint16_t value) { putLittleEndian(value, 2); }
  void u32(std::uint32_t value) { putLittleEndian(value, 4); }
  void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
  void f64(double value) {
    // Copying the bit pattern into an integer lets the shifts fix the byte order, whatever the
    // host's own is.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putLittleEndian(bits, 8);
  }
  // Exactly `width` bytes: the text cut or NUL padded.
  void text(const std::string& value, std::size_t width) {
    // A value that fills the width gets no NUL: "EDDF" in 4 bytes has no terminator, "EDD" has
    // one.
    for (std::size_t i = 0; i < width; ++i) u8(i < value.size() ? static_cast<std::uint8_t>(value[i]) : 0);
  }
  void zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }

  // Overwrites bytes already in the buffer and never grows it, so all four have to exist before
  // the call.
  void patchU32(std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }

  // Gives the buffer away without a copy; the sink is finished after this.
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  void putLittleEndian(std::uint64_t value, int byteCount) {
    for (int i = 0; i < byteCount; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  std::vector<std::uint8_t> bytes_;
};

std::uint32_t countOf(std::size_t actual, const std::optional<std::uint32_t>& override) {
  return override ? *override : static_cast<std::uint32_t>(actual);
}

// Fills descriptor n (count, record size, section id) and starts its section:
// the section header follows at the current end of the file.
void beginSection(ByteSink& sink, int n, std::uint32_t count, std::uint32_t recordBytes,
                  std::size_t sectionHeaderBytes) {
  // The descriptor's word at +8 is not patched and keeps the zero from writeHeader. In a traffic
  // file the first section starts at 168 + 104 = 272, and its 8-byte header puts the first record
  // at 280.
  const std::size_t descriptor = descriptorOffset(n);
  sink.patchU32(descriptor + 0, count);
  sink.patchU32(descriptor + 4, recordBytes);
  sink.patchU32(descriptor + 12, static_cast<std::uint32_t>(n + 1));
  sink.patchU32(descriptor + 16, static_cast<std::uint32_t>(sink.size()));
  const std::size_t firstRecord = sink.size() + sectionHeaderBytes;
  sink.u32(0);
  sink.u32(static_cast<std::uint32_t>(firstRecord));
  // The two words above take 8 bytes, so sectionHeaderBytes must be at least 8 or this unsigned
  // subtraction wraps.
  sink.zeros(sectionHeaderBytes - 8);
}

void writeHeader(ByteSink& sink, std::uint32_t sectionCount,
                 FlightProfile profile = FlightProfile::kWritten) {
  // Both branches have to fill the prefix to the same length, because descriptorOffset counts from
  // a fixed kPrefixBytes.
  if (profile == FlightProfile::kFlown) {
    for (const unsigned char byte : kFlownProfileMark) sink.u8(byte);
    sink.zeros(kPrefixBytes - kProfileMarkBytes);
  } else {
    sink.zeros(kPrefixBytes);
  }
  sink.u32(sectionCount);
  sink.zeros(kDirectoryBytes - 4);
}

}  // namespace

std::vector<std::uint8_t> encodeTrafficFile(const TrafficFileSource& source) {
  ByteSink sink;
  writeHeader(sink, 4, source.profile);

  beginSection(sink, 0, countOf(source.airports.size(), source.airportCountOverride),
               static_cast<std::uint32_t>(kAirportRecordBytes), 8);
  for (const AirportSource& airport : source.airports) {
    sink.text(airport.icao, 4);
    sink.i32(airport.packedLatitude);
    sink.i32(airport.packedLongitude);
    sink.i32(airport.elevationMetres);
  }

  // A record size of 0 goes with the sections whose records vary in length; each of those records
  // opens with its own size, header included.
  beginSection(sink, 1, countOf(source.aircraft.size(), source.aircraftCountOverride), 0, 8);
  for (const AircraftSource& aircraft : source.aircraft) {
    const std::size_t natural = kAircraftHeaderBytes + aircraft.title.size() + 1;
    sink.u16(aircraft.sizeOverride ? *aircraft.sizeOverride : static_cast<std::uint16_t>(natural));
    sink.u16(0);
    sink.u16(aircraft.typeId);
    sink.u16(0);
    sink.u16(aircraft.cruiseKnots);
    sink.text(aircraft.title, aircraft.title.size() + 1);
  }

  beginSection(sink, 2, countOf(source.flightPlans.size(), source.flightPlanCountOverride), 0, 8);
  for (const FlightPlanSource& plan : source.flightPlans) {
    const std::size_t natural = kFlightPlanHeaderBytes + kLegBytes * plan.legs.size();
    sink.u32(plan.sizeOverride ? *plan.sizeOverride : static_cast<std::uint32_t>(natural));
    sink.u32(plan.flightPlanId);
    sink.u32(plan.aircraftTypeId);
    sink.text(plan.registration, 8);
    sink.u16(plan.flags);
    for (const LegSource& leg : plan.legs) {
      sink.u16(leg.packedDeparture);
      sink.u16(leg.packedArrival);
      sink.text(leg.destinationIcao, 4);
      // The masks keep an oversized field out of its neighbours: altitude 1024 is written as 0 and
      // leaves the number intact. Altitude 350, number 12 and flags 1 give 350 + 12288 + 16777216
      // = 16789854.
      const std::uint32_t word = (std::uint32_t{leg.altitudeHundreds} & 0x3FFu) |
                                 ((std::uint32_t{leg.number} & 0x3FFFu) << 10) |
                                 ((std::uint32_t{leg.flags} & 0x3u) << 24);
      sink.u32(word);
    }
  }

  beginSection(sink, 3, countOf(source.tiles.size(), source.tileCountOverride), 0, 8);
  for (const TileSource& tile : source.tiles) {
    const std::size_t natural = kTileHeaderBytes + kTileEntryBytes * tile.entries.size();
    sink.u32(tile.sizeOverride ? *tile.sizeOverride : static_cast<std::uint32_t>(natural));
    sink.u16(tile.column);
    sink.u16(tile.row);
    for (const TileEntrySource& entry : tile.entries) {
      sink.u32(entry.flightPlanId);
      sink.u16(entry.packedStart);
      sink.u16(entry.packedEnd);
    }
  }
  return sink.take();
}

std::vector<std::uint8_t> encodeTaxiPathFile(const TaxiPathFileSource& source) {
  ByteSink sink;
  // The directory announces one section although it sits in the fifth descriptor, at 168 + 4 + 80
  // = 252, with id 5. Its 12-byte header puts the first path at 284.
  writeHeader(sink, 1);
  // The first four descriptors stay zero: this file has only the taxi path section.
  beginSection(sink, 4, countOf(source.paths.size(), source.countOverride), 0, 12);
  for (const TaxiPathSource& path : source.paths) {
    const std::size_t natural = kTaxiPathHeaderBytes + kTaxiNodeBytes * path.nodes.size();
    sink.u32(path.sizeOverride ? *path.sizeOverride : static_cast<std::uint32_t>(natural));
    sink.text(path.icao, 4);
    sink.u8(static_cast<std::uint8_t>(path.letter));
    sink.u16(path.number);
    sink.f64(path.originLatitude);
    sink.f64(path.originLongitude);
    for (const TaxiNodeSource& node : path.nodes) {
      sink.u16(node.kind);
      sink.u16(node.secondCode);
      sink.f64(node.heading);
      sink.f64(node.length);
      sink.f64(node.endLatitude);
      sink.f64(node.endLongitude);
    }
  }
  return sink.take();
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error != nullptr) *error = "cannot write " + path + ": " + reason;
    return false;
  };
  const std::filesystem::path target(path);
  std::error_code code;
  // A bare file name has no parent, so there is no folder to create.
  if (target.has_parent_path()) {
    std::filesystem::create_directories(target.parent_path(), code);
    if (code) return fail(code.message());
  }
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) return fail("cannot open the file for writing");
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the stream's buffer, so the check below also catches errors that surface only
  // then.
  out.close();
  if (!out) return fail("write failed");
  return true;
}

// Code in the top 3 bits, fraction of the period in the low 13. With code 6, 3605 seconds floors
// to fraction 341, which decodes to 3596; 342 decodes to 3607 and is closer, so the result is
// 49152 + 342 = 49494.
std::uint16_t packTime(std::uint32_t seconds, std::uint8_t periodCode) {
  const std::uint8_t code = periodCode & 7u;
  const std::uint64_t period = std::uint64_t{kPeriodHours[code]} * 3600u;
  auto decode = [&](std::uint64_t f) { return (period * f + 4096u) / 8192u; };
  // Capped at 8191 because 8192 would need a 14th bit and spill into the period code. The step up
  // below is skipped at the cap for the same reason.
  std::uint64_t fraction = std::min<std::uint64_t>(std::uint64_t{seconds} * 8192u / period, 8191u);
  // The floor fraction or the one above it decodes closest; ties keep the smaller.
  if (fraction < 8191u) {
    const std::uint64_t below = decode(fraction);
    const std::uint64_t above = decode(fraction + 1);
    const std::uint64_t distanceBelow = below > seconds ? below - seconds : seconds - below;
    const std::uint64_t distanceAbove = above > seconds ? above - seconds : seconds - above;
    if (distanceAbove < distanceBelow) fraction += 1;
  }
  return static_cast<std::uint16_t>((std::uint32_t{code} << 13) | static_cast<std::uint32_t>(fraction));
}

std::int32_t packLatitude(double degrees) {
  // Clamping first bounds the result to ±10001750; 45 degrees gives 5000875.
  const double clamped = std::clamp(degrees, -90.0, 90.0);
  return static_cast<std::int32_t>(std::llround(clamped * 10001750.0 / 90.0));
}

std::int32_t packLongitude(double degrees) {
  // One turn is 2^32 units; fmod keeps the product well inside 64 bits.
  const double turns = std::fmod(degrees, 360.0);
  const long long units = std::llround(turns * 4294967296.0 / 360.0);
  // The unsigned conversion reduces modulo 2^32, so 270 and -90 degrees both become 3221225472
  // here and -1073741824 on return. A value just under 360 that rounds up to a full turn becomes
  // 0.
  const std::uint32_t wrapped = static_cast<std::uint32_t>(static_cast<unsigned long long>(units));
  return wrapped >= 0x80000000u ? static_cast<std::int32_t>(static_cast<std::int64_t>(wrapped) - 4294967296LL)
                                : static_cast<std::int32_t>(wrapped);
}

}  // namespace velmor::writer
