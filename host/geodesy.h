#pragma once
// The earth model behind the host's services and its motion. Two backends
// answer the same four questions: the WGS84 ellipsoid through GeographicLib,
// and a sphere of radius 6371008.8 m (the mean earth radius) with the
// great-circle and loxodrome formulas, which needs no library and so also
// builds where GeographicLib is not available.
//
// Here latitudes and longitudes are degrees (north and east positive),
// heights metres and azimuths degrees clockwise from true north. The
// conversion from and to host units (arcseconds, feet, radians) is done by
// the caller, with the helpers at the end of this file.
#include <memory>

namespace velmor::host {

struct GeoFix {
  double latitude;   // degrees
  double longitude;  // degrees, in [-180, 180]
  double height;     // metres
};

// Length and initial azimuth of the shortest surface path between two points.
struct GeoInverse {
  double metres;
  double azimuth;  // degrees clockwise from north, (-180, 180]; 0 for coincident points
};

class Geodesy {
 public:
  virtual ~Geodesy() = default;

  // The point at `east`, `north`, `up` metres from `from` in the local
  // tangent frame (east, north, up) of `from`.
  virtual GeoFix localOffset(const GeoFix& from, double east, double north, double up) const = 0;
  // The shortest surface path from `from` to `to` (heights ignored).
  virtual GeoInverse inverse(const GeoFix& from, const GeoFix& to) const = 0;
  // The point `metres` along the shortest path leaving `from` at `azimuth`
  // degrees; the height is kept.
  virtual GeoFix direct(const GeoFix& from, double azimuth, double metres) const = 0;
  // The point `metres` along the constant-azimuth (rhumb) line leaving
  // `from` at `azimuth` degrees; the height is kept. A line that would run
  // through a pole stops at the pole with the longitude of `from`.
  virtual GeoFix rhumbDirect(const GeoFix& from, double azimuth, double metres) const = 0;
};

std::unique_ptr<Geodesy> makeSphericalGeodesy();
// Null when the host was built without GeographicLib.
std::unique_ptr<Geodesy> makeGeographicLibGeodesy();

constexpr double kSphereRadiusMetres = 6371008.8;
constexpr double kMetresPerFoot = 0.3048;
constexpr double kMetresPerNauticalMile = 1852.0;
constexpr double kArcsecondsPerDegree = 3600.0;
constexpr double kArcsecondsHalfCircle = 648000.0;
constexpr double kArcsecondsFullCircle = 1296000.0;

// Host longitudes come as east longitude plus a whole number of turns (the
// plug-in writes 1296000 + east, reads both that and the signed form). The
// number of turns of `arcseconds` beyond the signed range (-648000, 648000].
double longitudeTurns(double arcseconds);
// `arcseconds` brought into (-648000, 648000].
double signedLongitude(double arcseconds);
// `signedArcseconds` given back `turns` whole turns, the form it came in.
double longitudeInForm(double signedArcseconds, double turns);

}  // namespace velmor::host
