#pragma once
// The compiler: a world source to the two data files, computing the taxi path
// geometry and the tile index itself.
#include <string>
#include <vector>

#include "bgl_writer.h"
#include "resolved_world.h"
#include "tile_index.h"
#include "world_source.h"

namespace velmor::world {

struct CompiledWorld {
  writer::TrafficFileSource traffic;
  writer::TaxiPathFileSource taxiPaths;
  ResolvedWorld resolved;  // what the plug-in will read
  std::vector<TileWindow> windows;
};

// Compiles `source`; false when any diagnostic is an error (the result is
// then not to be written). Warnings do not stop the compiler.
bool compileWorld(const WorldSource& source, CompiledWorld* compiled, std::vector<Diagnostic>* diagnostics,
                  const ProgressCallback& progress = {},
                  TrackFollowing following = TrackFollowing::kCrossings);

// Writes DIR/database/traffic.bgl and DIR/database/taxipark.bgl.
bool writeCompiledWorld(const CompiledWorld& compiled, const std::string& directory, std::string* error);

// An airport as the plug-in reads it once compiled: its position after the
// file's packing and the reader's degree-and-minute conversion.
ResolvedAirport resolveAirport(const AirportDef& airport);

// A taxi path as the plug-in reads it once compiled.
ResolvedPath resolvePath(const TaxiPathDef& path);

// A taxi segment between two points: initial course in radians clockwise
// from north (0 to 2 pi) and length in feet, on the WGS84 ellipsoid.
struct SegmentGeometry {
  double heading = 0.0;
  double lengthFeet = 0.0;
};
SegmentGeometry segmentGeometry(const TaxiPointDef& from, const TaxiPointDef& to);

// Taxi path positions are written in arcseconds, longitudes signed (east
// positive, -648000 to 648000): the plug-in hands them to the host as they
// are, and the host reads both that form and 0 to 1296000.
double toArcseconds(double degrees);
double longitudeToArcseconds(double degrees);

}  // namespace velmor::world
