// The WGS84 ellipsoid through GeographicLib: geodesics, rhumb lines and the
// local tangent frame, all accurate to the nanometre.
#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/LocalCartesian.hpp>
#include <GeographicLib/Rhumb.hpp>
#include <cmath>

#include "data/angles.h"
#include "geodesy.h"

namespace velmor::host {
namespace {

class GeographicLibGeodesy final : public Geodesy {
 public:
  GeoFix localOffset(const GeoFix& from, double east, double north, double up) const override {
    const GeographicLib::LocalCartesian frame(from.latitude, from.longitude, from.height,
                                              GeographicLib::Geocentric::WGS84());
    GeoFix to;
    frame.Reverse(east, north, up, to.latitude, to.longitude, to.height);
    return to;
  }

  GeoInverse inverse(const GeoFix& from, const GeoFix& to) const override {
    GeoInverse result{0.0, 0.0};
    double finalAzimuth = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(from.latitude, from.longitude, to.latitude, to.longitude,
                                             result.metres, result.azimuth, finalAzimuth);
    if (result.metres == 0.0) result.azimuth = 0.0;
    return result;
  }

  GeoFix direct(const GeoFix& from, double azimuth, double metres) const override {
    GeoFix to{0.0, 0.0, from.height};
    GeographicLib::Geodesic::WGS84().Direct(from.latitude, from.longitude, azimuth, metres, to.latitude,
                                            to.longitude);
    return to;
  }

  GeoFix rhumbDirect(const GeoFix& from, double azimuth, double metres) const override {
    // A rhumb line gains meridian distance at metres * cos(azimuth); once
    // that reaches the pole the line has ended there (beyond it the library
    // reflects the line, which no aircraft flies).
    const double northward = metres * std::cos(azimuth * kRadiansPerDegree);
    if (northward != 0.0) {
      const double pole = northward > 0.0 ? 90.0 : -90.0;
      double toPole = 0.0;
      GeographicLib::Geodesic::WGS84().Inverse(from.latitude, from.longitude, pole, from.longitude, toPole);
      if (std::fabs(northward) >= toPole) return GeoFix{pole, from.longitude, from.height};
    }
    GeoFix to{0.0, 0.0, from.height};
    GeographicLib::Rhumb::WGS84().Direct(from.latitude, from.longitude, azimuth, metres, to.latitude,
                                         to.longitude);
    if (!std::isfinite(to.longitude)) to.longitude = from.longitude;
    return to;
  }
};

}  // namespace

std::unique_ptr<Geodesy> makeGeographicLibGeodesy() { return std::make_unique<GeographicLibGeodesy>(); }

}  // namespace velmor::host
