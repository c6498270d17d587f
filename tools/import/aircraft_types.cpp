/*
 * Loads per-type aircraft data from a CSV file and answers queries by type code. read checks each
 * row in full before storing it, so a rejected row leaves only a warning behind. find sees the
 * stored rows alone, while lookup starts from such a row and fills its gaps from the built-in
 * designators.
 */
#include "aircraft_types.h"

#include <cmath>

#include "csv_table.h"
#include "type_designators.h"

namespace velmor::import {

bool parseCruiseKnots(const std::string& text, std::uint16_t* knots) {
  const std::optional<double> value = parseNumber(text);
  // The range is checked before the cast, since converting a double that does not fit the integer
  // type is undefined. "450.0" passes as 450, "450.5" fails, and `knots` is untouched on failure.
  if (!value || *value < 1.0 || *value > 65535.0 || std::floor(*value) != *value) return false;
  *knots = static_cast<std::uint16_t>(*value);
  return true;
}

bool AircraftTypeTable::read(const std::string& path, std::string* error,
                             std::vector<world::Diagnostic>* diagnostics) {
  CsvTable table;
  if (!table.read(path, error)) return false;
  noteEncoding(table, diagnostics);
  const auto type = table.column("type");
  if (!type) {
    *error = path + ": has no column \"type\"";
    return false;
  }
  // These columns are optional: for a missing one, field() returns an empty string, which the
  // checks below treat as not given.
  const auto title = table.column("title");
  const auto knots = table.column("cruise_knots");
  const auto size = table.column("size");
  const auto span = table.column("span_feet");
  for (const CsvRecord& record : table.records()) {
    AircraftType entry;
    entry.title = table.field(record, title);
    const std::string speed = table.field(record, knots);
    if (!speed.empty() && !parseCruiseKnots(speed, &entry.cruiseKnots)) {
      diagnostics->push_back({world::Severity::Warning, recordName(table, record),
                              "cruise_knots \"" + speed +
                                  "\" is not a whole number of knots from 1 to 65535; "
                                  "the row is left out"});
      continue;
    }
    const std::string sizeName = table.field(record, size);
    if (!sizeName.empty()) {
      entry.size = world::parseSizeClass(sizeName);
      if (!entry.size) {
        diagnostics->push_back(
            {world::Severity::Warning, recordName(table, record),
             "size \"" + sizeName +
                 "\" is not one of light, regional, narrowbody, widebody; the row is left out"});
        continue;
      }
    }
    const std::string spanText = table.field(record, span);
    if (!spanText.empty()) {
      entry.spanFeet = parseNumber(spanText);
      if (!entry.spanFeet || !(*entry.spanFeet >= 10.0 && *entry.spanFeet <= 400.0)) {
        diagnostics->push_back(
            {world::Severity::Warning, recordName(table, record),
             "span_feet \"" + spanText + "\" is not a wingspan of 10 to 400 feet; the row is left out"});
        continue;
      }
    }
    const std::string code = table.field(record, type);
    // The first valid row of a code wins, also over rows of a later read, because the map is not
    // cleared. A row rejected above does not claim its code, so a later one can still supply it.
    if (!types_.emplace(code, entry).second) {
      diagnostics->push_back({world::Severity::Warning, recordName(table, record),
                              "type \"" + code + "\" is defined before; the row is left out"});
    }
  }
  return true;
}

AircraftType AircraftTypeTable::lookup(const std::string& type) const {
  AircraftType out;
  if (const AircraftType* row = find(type)) out = *row;
  if (const TypeDesignator* known = findTypeDesignator(type)) {
    // Each gap is filled separately, so a row giving only a size keeps it and takes speed and span
    // from the built-in table. The title is not filled in.
    if (out.cruiseKnots == 0) out.cruiseKnots = known->cruiseKnots;
    if (!out.size) out.size = known->size;
    if (!out.spanFeet) out.spanFeet = known->spanFeet;
  }
  return out;
}

const AircraftType* AircraftTypeTable::find(const std::string& type) const {
  const auto it = types_.find(type);
  return it == types_.end() ? nullptr : &it->second;
}

}  // namespace velmor::import
