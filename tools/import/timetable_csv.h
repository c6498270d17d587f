#pragma once
// The timetable CSV (columns in docs/import.md): one row per flight, with a
// header row naming the columns in any order.
#include <string>
#include <vector>

#include "aircraft_types.h"
#include "csv_table.h"
#include "timetable.h"
#include "world/world_source.h"

namespace velmor::import {

// Reads `path` into `timetable`. False with `error` when the file cannot be
// read or its header lacks a column that is needed or has one that is not
// known. A row with a bad field is reported with its line and left out.
bool readTimetableCsv(const std::string& path, const AircraftTypeTable& types, Timetable* timetable,
                      std::string* error, std::vector<world::Diagnostic>* diagnostics);
// The same from a table already read.
bool readTimetable(const CsvTable& table, const AircraftTypeTable& types, Timetable* timetable,
                   std::string* error, std::vector<world::Diagnostic>* diagnostics);

// A `days` field: empty or "daily" for every day; digits 1 (Monday) to 7
// (Sunday), with '.' or '-' for days off ("1.3.5.7") or commas between; or day names
// separated by spaces or commas ("Mon,Wed"). Nothing when unreadable.
std::optional<std::uint8_t> parseDays(const std::string& text);

}  // namespace velmor::import
