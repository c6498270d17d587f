#pragma once
// Which way the flights of a traffic file fly between their airports. A file
// says so in the prefix block of its header, which readers otherwise pass
// over: files without the mark (every file written before it existed) keep
// the written profile, files the world compiler writes carry the mark of the
// flown one.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmor {

enum class FlightProfile : std::uint8_t {
  // Level at cruise from the departure airport 900 s after the departure
  // time to the arrival airport; the pattern starts wherever the aircraft is.
  kWritten = 0,
  // From the end of the climb-out up to cruise, level, and down a 3 degree
  // path to the start of the pattern, at a speed fitted to the schedule.
  kFlown = 1,
};

// The mark: eight bytes at the start of the prefix block.
constexpr std::size_t kProfileMarkBytes = 8;
constexpr unsigned char kFlownProfileMark[kProfileMarkBytes] = {'V', 'T', 'P', 'F', 1, 0, 0, 0};

// The profile a prefix block (at least kProfileMarkBytes long) asks for.
inline FlightProfile profileOfPrefix(const unsigned char* prefix) {
  return std::memcmp(prefix, kFlownProfileMark, kProfileMarkBytes) == 0 ? FlightProfile::kFlown
                                                                        : FlightProfile::kWritten;
}

}  // namespace velmor
