#pragma once
// The AI traffic schedule files of the open-source FlightGear simulator: XML
// files, each a <trafficlist> of <aircraft> (registration, type, the key
// flights name it by) and <flight> elements (departure and arrival port and
// time, cruise altitude as a flight level, repeat period). Times are
// "D/HH:MM:SS" UTC, the day 0 (Monday) to 6 (Sunday), for flights repeating
// every "WEEK", and HH:MM:SS for flights repeating every "24Hr"; other
// periods are reported and left out.
//
// Flight times in these files are block times of real flights; the plug-in
// flies every leg in the time its model needs, so the arrival times are not
// read and every leg's arrival is left to the compiler.
#include <string>
#include <vector>

#include "aircraft_types.h"
#include "timetable.h"
#include "world/world_source.h"

namespace velmor::import {

struct FlightGearReadSummary {
  std::size_t files = 0;
  std::size_t filesLeftOut = 0;
};

// Reads every .xml file under `directory` (in name order) into `timetable`.
// An aircraft's title, speed and size come from the type table by its type
// code, or from the built-in table of common designators; else the type
// code is the title and the speed follows its performance class. False with `error` when `directory` is not a
// folder.
bool readFlightGearSchedules(const std::string& directory, const AircraftTypeTable& types,
                             Timetable* timetable, FlightGearReadSummary* summary, std::string* error,
                             std::vector<world::Diagnostic>* diagnostics);

// One schedule file's text, named `name` in reports; false when it is left
// out (not well-formed, no traffic list).
bool readFlightGearSchedule(const std::string& name, const std::string& contents,
                            const AircraftTypeTable& types, Timetable* timetable,
                            std::vector<world::Diagnostic>* diagnostics);

// The cruise speed of a performance class ("jet_transport", "turboprop_transport", "ga", ...).
std::uint16_t cruiseKnotsOfClass(const std::string& performanceClass);

}  // namespace velmor::import
