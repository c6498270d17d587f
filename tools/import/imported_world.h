#pragma once
// A world source built from a timetable and the open airport tables: daily
// loops per aircraft, the airports they use, one aircraft entry per title
// and speed, arrivals left to the compiler ("auto") unless the timetable
// gives them, the airports' runways, and the airports planned
// (planning/planned_airports.h): departures
// moved to keep the slots, generated taxi paths, stands left "auto".
#include <optional>
#include <string>
#include <vector>

#include "daily_loops.h"
#include "open_airports.h"
#include "planning/planned_airports.h"
#include "timetable.h"
#include "world/world_source.h"

namespace velmor::import {

struct ImportOptions {
  std::optional<int> day;  // 0 Monday .. 6 Sunday; the busiest when not given
  bool otherDays = true;   // other days' flights may bring the day's aircraft back
  bool taxiPaths = true;
  planning::AirportPlanOptions airports;
};

struct ImportSummary {
  int day = 0;
  bool busiestDay = false;
  std::size_t flightsRead = 0;
  std::size_t flightsOfDay = 0;
  std::size_t flightsLeftOut = 0;
  std::size_t flightsLeftOutBy[kLeftOutReasons] = {};  // by LeftOutReason
  std::size_t registrationsMade = 0;
  std::size_t otherDays = 0;          // flights of other days bringing the day's aircraft back
  std::size_t dayFlightsWritten = 0;  // legs written that are flights of the day
  std::size_t otherDaysWritten = 0;   // and of other days
  std::size_t plans = 0;
  std::size_t legs = 0;
  std::size_t airports = 0;
  std::size_t airportsWithPaths = 0;
  std::size_t stands = 0;
  std::vector<std::string> airportsWithoutRunway;
  planning::AirportPlanSummary planned;  // runways, slots and stands
  // Titles of the world that are bare type codes (no type table title).
  std::vector<std::string> typeCodeTitles;
};

// The cruise altitude of a leg the timetable gives none: low for slow
// aircraft, flight levels for fast ones.
std::uint16_t defaultAltitudeHundreds(std::uint16_t cruiseKnots);

world::WorldSource buildImportedWorld(const Timetable& timetable, const AirportTable& airports,
                                      const ImportOptions& options, ImportSummary* summary,
                                      std::vector<world::Diagnostic>* diagnostics);
// The same, the timetable given up (left empty) once its flights are in the
// plans: the airports are planned without it in memory.
world::WorldSource buildImportedWorld(Timetable&& timetable, const AirportTable& airports,
                                      const ImportOptions& options, ImportSummary* summary,
                                      std::vector<world::Diagnostic>* diagnostics);

}  // namespace velmor::import
