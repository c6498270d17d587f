#pragma once
// Boards without a run of the host: the arrivals and departures of one
// airport as the plug-in will show them, and the flights it shows around a
// point at one time, both from the flight model of every plan (PlanTrack)
// and the tile index.
//
// Times are seconds from the start of the simulator day the entry is listed
// on (below 0 the day before, from 86400 the day after); not a number where
// the flight, out of sight, has no such time. A plan repeating more often
// than daily is listed at each repetition; the clock has no day of the week,
// so a weekly plan shows only what falls on the first day of its period.
#include <cstdint>
#include <string>
#include <vector>

#include "flight_track.h"
#include "resolved_world.h"
#include "world_check.h"

namespace velmor::world {

// The model titles of the aircraft types, by the record's type id.
using TypeTitles = std::vector<std::pair<std::uint32_t, std::string>>;

struct BoardArrival {
  std::string registration;
  std::string type;  // model title
  std::string from;
  double patternStart = 0.0;       // the arrival time: the pattern starts, seconds of the day
  double touchdown = 0.0;          // 450 s later
  double atStand = 0.0;            // the taxi-in ends
  double standUntil = 0.0;         // the next departure
  std::string taxiPath;            // "A1"; empty when there is none
  std::string outOfSight;          // why the flight is parked out of sight; empty when it is shown
  std::vector<std::string> marks;  // what breaks the airport's rules (airport_check.h)
};

struct BoardDeparture {
  std::string registration;
  std::string type;
  std::string to;
  double standSince = 0.0;  // when the taxi-in before ended
  double taxiOut = 0.0;     // the departure time: the taxi-out starts
  double takeOff = 0.0;     // the take-off roll starts
  double enRoute = 0.0;     // 900 s after the departure: on to the next leg
  std::string taxiPath;     // "D1"
  std::string outOfSight;
  std::vector<std::string> marks;
};

struct AirportBoard {
  std::string icao;
  std::vector<BoardArrival> arrivals;      // by pattern start
  std::vector<BoardDeparture> departures;  // by taxi-out start
  std::vector<std::string> problems;       // plans that cannot be followed, named
};

// Entries whose pattern start (arrivals) or taxi-out start (departures) lies
// in [fromSeconds, toSeconds] of the day, or from fromSeconds past midnight to
// toSeconds when toSeconds is the earlier.
AirportBoard airportBoard(const ResolvedWorld& world, const TypeTitles& titles, const std::string& icao,
                          double fromSeconds, double toSeconds);

struct ShownFlight {
  std::string registration;
  std::string type;
  std::string phase;  // trackPhaseName
  double latitudeDegrees = 0.0;
  double longitudeDegrees = 0.0;
  TileKey tile{};
  std::string from, to;  // the airports of the leg it is on
};

// The flights a rebuild at `clockSeconds` places with the user at the point:
// those whose window in one of the 3 x 3 tiles around it holds that time.
std::vector<ShownFlight> flightsShownAt(const CheckInput& input, const TypeTitles& titles,
                                        double latitudeDegrees, double longitudeDegrees,
                                        std::uint32_t clockSeconds);

// Why a flight standing at `icao` with leg number `number` has no path of the
// kind, in the words velmor-sim uses for flights parked out of sight.
std::string missingPathReason(const ResolvedWorld& world, const std::string& icao, std::uint16_t number,
                              bool arrival);

}  // namespace velmor::world
