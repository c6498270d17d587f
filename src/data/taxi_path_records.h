#pragma once
// Records of the taxi path file as held in memory: one TaxiPath per ground
// path, each a chain of straight segments (nodes), in file order.
#include <cstdint>

namespace velmor {

struct TaxiPathNode {
  TaxiPathNode* next;
  std::uint16_t kind;   // segment kind; 1, 22 and 30 mean something to the sequences
  double heading;       // radians clockwise from north
  double length;        // feet
  double endLatitude;   // arcseconds
  double endLongitude;  // arcseconds
};

struct TaxiPath {
  TaxiPath* next;
  char icao[5];            // airport code; the first 4 characters identify the airport
  std::uint16_t number;    // matched against the flight's leg number
  char letter;             // 'A'/'a' arrival, 'D'/'d' departure
  double originLatitude;   // arcseconds; for arrivals the touchdown point
  double originLongitude;  // arcseconds
  TaxiPathNode* nodes;     // null when the path has no nodes
};

}  // namespace velmor
