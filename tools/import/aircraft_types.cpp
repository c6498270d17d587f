#include "aircraft_types.h"

#include <cmath>

#include "csv_table.h"

namespace velmor::import {

bool parseCruiseKnots(const std::string& text, std::uint16_t* knots) {
  const std::optional<double> value = parseNumber(text);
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
  const auto title = table.column("title");
  const auto knots = table.column("cruise_knots");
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
    const std::string code = table.field(record, type);
    if (!types_.emplace(code, entry).second) {
      diagnostics->push_back({world::Severity::Warning, recordName(table, record),
                              "type \"" + code + "\" is defined before; the row is left out"});
    }
  }
  return true;
}

const AircraftType* AircraftTypeTable::find(const std::string& type) const {
  const auto it = types_.find(type);
  return it == types_.end() ? nullptr : &it->second;
}

}  // namespace velmor::import
