#pragma once
// The type table: for an aircraft type code, the model title the host
// creates objects by, the cruise speed, and the size class and wingspan. A
// CSV file with the columns `type`, `title`, `cruise_knots`, `size` and
// `span_feet`; what it does not give of a type comes from the built-in
// table of common designators (type_designators.h).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "world/world_source.h"

namespace velmor::import {

struct AircraftType {
  std::string title;              // empty: the type code is the title
  std::uint16_t cruiseKnots = 0;  // 0: not given
  std::optional<world::SizeClass> size;
  std::optional<double> spanFeet;
};

class AircraftTypeTable {
 public:
  // False with `error` when the file cannot be read or lacks the `type`
  // column; rows with a bad speed are reported and left out.
  bool read(const std::string& path, std::string* error, std::vector<world::Diagnostic>* diagnostics);
  // The file's row of `type`, or null.
  const AircraftType* find(const std::string& type) const;
  // What is known of `type`: the file's row, each field it leaves empty
  // from the built-in table; all empty when neither knows the type.
  AircraftType lookup(const std::string& type) const;

 private:
  std::map<std::string, AircraftType> types_;
};

// A cruise speed field: whole knots, 1 to 65535.
bool parseCruiseKnots(const std::string& text, std::uint16_t* knots);

}  // namespace velmor::import
