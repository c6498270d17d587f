#pragma once
// The geodesy of the host's services and motion in host units (arcseconds,
// feet, radians), over the earth model chosen.
#include <memory>

#include "geodesy.h"
#include "host_interface/host_types.h"

namespace velmor::host {

// Which earth model the services and the motion use. The spherical one has
// no external dependency, so a Windows build of the host can use it; runs
// compared across platforms use it on both.
enum class GeodesyBackend { GeographicLib, Spherical };

class HostGeometry {
 public:
  HostGeometry();  // GeographicLib when the host was built with it, else the sphere

  // GeographicLib falls back to the sphere when the host was built without it.
  void select(GeodesyBackend backend);
  GeodesyBackend backend() const { return backend_; }
  const Geodesy& earth() const { return *earth_; }

  HostPosition offsetPosition(const HostPosition& from, const HostVector& offset) const;
  HostOrientation orientationToward(const HostPosition& from, const HostPosition& to) const;
  // Moves `position` `feet` along a rhumb line of true heading `heading` (radians).
  HostPosition rhumbMove(const HostPosition& position, double heading, double feet) const;

 private:
  std::unique_ptr<Geodesy> spherical_ = makeSphericalGeodesy();
  std::unique_ptr<Geodesy> ellipsoid_ = makeGeographicLibGeodesy();
  const Geodesy* earth_ = nullptr;
  GeodesyBackend backend_ = GeodesyBackend::Spherical;
};

}  // namespace velmor::host
