#pragma once
// The type table: for an aircraft type code, the model title the host
// creates objects by and the cruise speed. A CSV file with the columns
// `type`, `title` and `cruise_knots`.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "world/world_source.h"

namespace velmor::import {

struct AircraftType {
  std::string title;              // empty: the type code is the title
  std::uint16_t cruiseKnots = 0;  // 0: not given
};

class AircraftTypeTable {
 public:
  // False with `error` when the file cannot be read or lacks the `type`
  // column; rows with a bad speed are reported and left out.
  bool read(const std::string& path, std::string* error, std::vector<world::Diagnostic>* diagnostics);
  const AircraftType* find(const std::string& type) const;

 private:
  std::map<std::string, AircraftType> types_;
};

// A cruise speed field: whole knots, 1 to 65535.
bool parseCruiseKnots(const std::string& text, std::uint16_t* knots);

}  // namespace velmor::import
