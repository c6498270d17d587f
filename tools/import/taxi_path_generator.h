#pragma once
// Taxi paths generated for an airport from its runway: one runway direction
// in use, a row of stands beside the runway, and for each stand an arrival
// path (touchdown past the threshold, roll-out along the centre line,
// turn-off, taxiway, stand) and a departure path (stand, taxiway, line-up at
// the threshold, take-off roll along the runway). Path n of either letter
// belongs to stand n, so a leg's number parks its aircraft at one stand and
// takes it from there.
//
// The layout, in metres in the runway's frame (along the landing direction
// from the threshold, and to the right of it): the parallel taxiway 120 m
// to the right, stands in rows 190 m and 270 m to the right, 60 m apart,
// over the middle 70% of the runway. Stands lie on the right because the
// pattern is flown right-hand, on that side of the runway.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "open_airports.h"
#include "world/world_source.h"

namespace velmor::import {

struct RunwayInUse {
  std::string name;               // "07/25": the runway, by both ends
  std::string landingEnd;         // "25": the end aircraft land on and take off from
  world::TaxiPointDef threshold;  // where landing aircraft cross it, displaced threshold included
  world::TaxiPointDef farEnd;     // the other end of the surface
  double headingDegrees = 0.0;    // the landing and take-off direction, true, 0 to 360
  double lengthMetres = 0.0;      // from the threshold to the far end
  double touchdownMetres = 0.0;   // from the threshold
};

// The airport's longest runway, landing in the direction closest to
// west (into the prevailing westerly wind); nothing without a placed runway
// of 300 m or more.
std::optional<RunwayInUse> runwayInUse(const OpenAirport& airport);

// How many stands fit beside the runway.
std::size_t standCapacity(const RunwayInUse& runway);
// Stand `index` (0-based, below standCapacity).
world::TaxiPointDef standPosition(const RunwayInUse& runway, std::size_t index);

// Arrival and departure paths 1 to `stands` at `icao`.
std::vector<world::TaxiPathDef> generateTaxiPaths(const std::string& icao, const RunwayInUse& runway,
                                                  std::size_t stands);

// A point `along` metres down the runway from the threshold and `right`
// metres to the right of its centre line, on the WGS84 ellipsoid.
world::TaxiPointDef runwayPoint(const RunwayInUse& runway, double along, double right);

}  // namespace velmor::import
