#include "world_compiler.h"

#include <GeographicLib/Geodesic.hpp>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "data/airport_index.h"
#include "data/angles.h"
#include "data/traffic_file.h"
#include "flight_model/flight_constants.h"
#include "flight_model/record_units.h"
#include "flight_track.h"
#include "flights/active_flight.h"
#include "leg_timing.h"
#include "output/output_file.h"
#include "output/safe_text.h"
#include "schedule_time.h"
#include "stand_assignment.h"
#include "world_check.h"

namespace velmor::world {
namespace {

// Bytes: the plug-in hands the host 100 of the 103 the file's title field
// holds; a longer title would be cut, perhaps inside a letter.
constexpr std::size_t kModelTitleCharacters = sizeof(ActiveFlight::modelTitle) - 1;
constexpr std::size_t kRegistrationBytes = 8;

std::string at(const char* list, std::size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

bool validIcao(const std::string& code) {
  if (code.empty() || code.size() > 4) return false;
  for (char c : code) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

writer::AirportSource airportRecordOf(const AirportDef& a) {
  return {a.icao, writer::packLatitude(a.latitudeDegrees), writer::packLongitude(a.longitudeDegrees),
          a.elevationMetres};
}

class Compiler {
 public:
  Compiler(const WorldSource& source, CompiledWorld* out, std::vector<Diagnostic>* diagnostics)
      : source_(source), out_(out), diagnostics_(diagnostics) {}

  void error(const std::string& where, const std::string& message) {
    diagnostics_->push_back({Severity::Error, where, message});
  }
  void warning(const std::string& where, const std::string& message) {
    diagnostics_->push_back({Severity::Warning, where, message});
  }

  void airports() {
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < source_.airports.size(); ++i) {
      const AirportDef& a = source_.airports[i];
      const std::string where = at("airports", i);
      if (!validIcao(a.icao))
        error(where + ".icao", "\"" + a.icao + "\" is not a code of 1 to 4 letters or digits");
      if (!(a.latitudeDegrees >= -90.0 && a.latitudeDegrees <= 90.0)) {
        error(where + ".latitude", "must be from -90 to 90 degrees");
      }
      if (!(a.longitudeDegrees >= -180.0 && a.longitudeDegrees <= 180.0)) {
        error(where + ".longitude", "must be from -180 to 180 degrees");
      }
      const auto [it, fresh] = seen.emplace(normaliseIcao(a.icao), i);
      if (!fresh) {
        warning(where + ".icao", "airport \"" + a.icao + "\" is also " + at("airports", it->second) +
                                     "; the plug-in finds either one");
      }
      out_->traffic.airports.push_back(airportRecordOf(a));
      out_->resolved.airports.push_back(resolveAirport(a));
    }
  }

  void aircraft() {
    std::set<std::string> mapped;
    for (std::size_t i = 0; i < source_.aircraft.size(); ++i) {
      AircraftDef a = source_.aircraft[i];
      const std::string where = at("aircraft", i);
      const auto replacement = source_.titleMap.find(a.title);
      if (replacement != source_.titleMap.end()) {
        mapped.insert(a.title);
        a.title = replacement->second;
      }
      if (a.title.empty()) error(where + ".title", "must not be empty");
      if (a.title.size() > kModelTitleCharacters) {
        error(where + ".title", "has " + std::to_string(a.title.size()) + " bytes; at most " +
                                    std::to_string(kModelTitleCharacters) +
                                    " reach the host whole (a letter outside ASCII takes 2 or more)");
      }
      if (a.title.find('\0') != std::string::npos) {
        error(where + ".title", "must not hold a NUL character");
      } else if (output::hasControlCharacter(a.title)) {
        error(where + ".title",
              "\"" + output::printableText(a.title) + "\" holds a control character: no model is titled so");
      }
      if (a.cruiseKnots == 0)
        warning(where + ".cruiseKnots", "is 0: its flights never leave their departure airport");
      const std::uint16_t typeId = static_cast<std::uint16_t>(a.id + 1);
      out_->resolved.aircraftTypeIds.push_back(typeId);
      out_->resolved.aircraftTitles.push_back(a.title);
      if (!out_->resolved.cruiseKnotsByType.emplace(typeId, a.cruiseKnots).second) {
        warning(where + ".id",
                "aircraft " + std::to_string(a.id) + " is defined before; only the first is used");
      }
      aircraftIds_.insert(a.id);
      out_->traffic.aircraft.push_back({a.id, a.cruiseKnots, a.title, std::nullopt});
    }
    for (const auto& [from, to] : source_.titleMap) {
      (void)to;
      if (mapped.count(from) == 0)
        warning("titleMap." + from, "no aircraft has this title; nothing replaced");
    }
  }

  void flightPlans() {
    std::map<std::uint32_t, std::size_t> seen;
    std::set<std::string> airportCodes;
    for (const AirportDef& a : source_.airports) airportCodes.insert(normaliseIcao(a.icao));
    for (std::size_t i = 0; i < source_.flightPlans.size(); ++i) {
      const FlightPlanDef& p = source_.flightPlans[i];
      const std::string where = at("flightPlans", i);
      const std::uint8_t code = periodCodeOfHours(p.periodHours).value_or(6);
      const auto [it, fresh] = seen.emplace(p.id, i);
      if (!fresh) {
        // The tile index names plans by id: two plans of one id would put
        // one plan's windows on the other's legs.
        error(where + ".id", "flight plan " + std::to_string(p.id) + " is also " +
                                 at("flightPlans", it->second) + ": each plan needs an id of its own");
      }
      if (p.registration.empty() || p.registration.size() > kRegistrationBytes) {
        error(where + ".registration",
              "\"" + p.registration + "\" has " + std::to_string(p.registration.size()) +
                  " bytes; a registration has 1 to 8 (a letter outside ASCII takes 2 "
                  "or more)");
      } else if (output::hasControlCharacter(p.registration)) {
        error(where + ".registration",
              "\"" + output::printableText(p.registration) + "\" holds a control character");
      }
      if (aircraftIds_.count(p.aircraftId) == 0) {
        error(where + ".aircraft", "unknown aircraft " + std::to_string(p.aircraftId));
      }
      if (p.legs.empty()) error(where + ".legs", "a flight plan needs at least one leg");
      writer::FlightPlanSource plan{
          p.id, p.aircraftId, p.registration, static_cast<std::uint16_t>((code << 8) | p.trafficPercent),
          {},   std::nullopt};
      ResolvedPlan resolved;
      resolved.id = p.id;
      resolved.aircraftTypeId = std::uint32_t{p.aircraftId} + 1;
      resolved.periodCode = code;
      resolved.registration = p.registration.substr(0, kRegistrationBytes);
      for (std::size_t j = 0; j < p.legs.size(); ++j) {
        const LegDef& l = p.legs[j];
        const std::string legWhere = where + "." + at("legs", j);
        if (airportCodes.count(normaliseIcao(l.destination)) == 0) {
          error(legWhere + ".destination", "unknown airport \"" + l.destination + "\"");
        }
        // A leg starts where the one before it (the last, for the first)
        // ended.
        const std::string& from = p.legs[j == 0 ? p.legs.size() - 1 : j - 1].destination;
        if (normaliseIcao(from) == normaliseIcao(l.destination)) {
          warning(legWhere + ".destination",
                  "the leg flies from " + from + " back to " + l.destination +
                      ": an aircraft leaves and lands at the same airport without going anywhere");
        }
        const std::uint16_t departure =
            pack(l.departureSeconds, code, p.periodHours, legWhere + ".departure");
        const std::uint16_t arrival =
            l.arrivalAuto ? autoArrival(p, j, decodePackedTime(departure), code, legWhere + ".arrival")
                          : pack(l.arrivalSeconds, code, p.periodHours, legWhere + ".arrival");
        // The flown profile's earliest arrival needs the taxi paths: it
        // replaces this one once they are compiled.
        if (l.arrivalAuto && arrival != 0 && source_.flightProfile == FlightProfile::kFlown) {
          flownAuto_.push_back({i, j, decodePackedTime(departure), code});
        }
        plan.legs.push_back(
            {departure, arrival, l.destination, l.altitudeHundreds, l.taxiPathNumber, l.flags});
        resolved.legs.push_back({decodePackedTime(departure), decodePackedTime(arrival), l.destination,
                                 l.altitudeHundreds, l.taxiPathNumber});
      }
      loopFitsThePeriod(p, where);
      out_->traffic.flightPlans.push_back(plan);
      out_->resolved.plans.push_back(resolved);
    }
  }

  // A loop longer than its period most often comes from one leg whose
  // arrival was written before its departure (read as the next period's):
  // named here, at the leg, rather than by the tile index as the whole plan.
  void loopFitsThePeriod(const FlightPlanDef& p, const std::string& where) {
    if (p.legs.empty()) return;
    const double period = p.periodHours * 3600.0;
    double previousArrival = -1.0;
    double lastArrival = 0.0;
    for (const LegDef& l : p.legs) {
      double d = l.departureSeconds;
      if (previousArrival >= 0.0 && d < previousArrival) d += period;
      // An "auto" arrival comes after its departure by construction.
      double a = l.arrivalAuto ? d : l.arrivalSeconds;
      if (a < d) a += period;
      previousArrival = lastArrival = a;
    }
    if (lastArrival <= p.legs.front().departureSeconds + period) return;
    for (std::size_t j = 0; j < p.legs.size(); ++j) {
      const LegDef& l = p.legs[j];
      if (l.arrivalAuto || l.arrivalSeconds >= l.departureSeconds) continue;
      error(where + "." + at("legs", j) + ".arrival",
            "arrives at " + formatScheduleTime(l.arrivalSeconds, p.periodHours) + ", before it departs at " +
                formatScheduleTime(l.departureSeconds, p.periodHours) +
                ", which reads as an arrival in the next period: the loop takes more than one period");
      return;
    }
  }

  // The "auto" arrivals of the flown profile, from the climb-out's end to
  // the pattern's start at cruise speed.
  void flownAutoArrivals() {
    for (const FlownAuto& a : flownAuto_) {
      const FlightPlanDef& p = source_.flightPlans[a.plan];
      const std::size_t beforeIndex = a.leg == 0 ? p.legs.size() - 1 : a.leg - 1;
      const LegDef& before = p.legs[beforeIndex];
      const LegDef& l = p.legs[a.leg];
      const ResolvedAirport* from = out_->resolved.findAirport(before.destination);
      const ResolvedAirport* to = out_->resolved.findAirport(l.destination);
      const auto knots = out_->resolved.cruiseKnotsByType.find(std::uint32_t{p.aircraftId} + 1);
      if (from == nullptr || to == nullptr || knots == out_->resolved.cruiseKnotsByType.end()) continue;
      const FlownRoute leg =
          flownRouteOf(*from, *to, out_->resolved.findPath(from->icao, numberOf(a.plan, beforeIndex), false),
                       out_->resolved.findPath(to->icao, numberOf(a.plan, a.leg), true), l.altitudeHundreds,
                       knotsToFeetPerSecond(knots->second), a.departure, a.departure);
      const std::optional<LegArrival> arrival = earliestFlownArrival(a.departure, leg, a.code);
      if (!arrival) {
        error(at("flightPlans", a.plan) + "." + at("legs", a.leg) + ".arrival",
              "\"auto\" has no arrival: the flight from " + before.destination + " to " + l.destination +
                  " takes the whole period or more");
        continue;
      }
      out_->traffic.flightPlans[a.plan].legs[a.leg].packedArrival = arrival->packed;
      out_->resolved.plans[a.plan].legs[a.leg].arrival = decodePackedTime(arrival->packed);
    }
  }

  // The number a leg has as compiled, "auto" stands given.
  std::uint16_t numberOf(std::size_t plan, std::size_t leg) const {
    return out_->resolved.plans[plan].legs[leg].number;
  }

  // The earliest arrival leg `j` of `plan` allows, from the airport the
  // previous leg reached; 0 with an error when it has none.
  std::uint16_t autoArrival(const FlightPlanDef& plan, std::size_t j, std::uint32_t departure,
                            std::uint8_t code, const std::string& where) {
    const std::string& fromIcao = plan.legs[j == 0 ? plan.legs.size() - 1 : j - 1].destination;
    const ResolvedAirport* from = out_->resolved.findAirport(fromIcao);
    const ResolvedAirport* to = out_->resolved.findAirport(plan.legs[j].destination);
    if (from == nullptr || to == nullptr) return 0;  // the unknown airport is reported
    const auto knots = out_->resolved.cruiseKnotsByType.find(std::uint32_t{plan.aircraftId} + 1);
    if (knots == out_->resolved.cruiseKnotsByType.end()) return 0;  // the unknown aircraft is reported
    const std::optional<LegArrival> arrival =
        earliestArrival(departure, from->point, to->point, knots->second, code);
    if (!arrival) {
      error(where, "\"auto\" has no arrival: the flight from " + fromIcao + " to " +
                       plan.legs[j].destination +
                       (knots->second == 0 ? " needs a cruise speed" : " takes the whole period or more"));
      return 0;
    }
    return arrival->packed;
  }

  std::uint16_t pack(double seconds, std::uint8_t code, std::uint32_t hours, const std::string& where) {
    const std::uint16_t packed = packScheduleTime(seconds, code);
    const double decoded = decodePackedTime(packed);
    // Rounding to the nearest step moves a time by half a step and the
    // decoder's whole second; more means the time fell off the period's end.
    const double allowed = periodSecondsOfCode(code) / 16384.0 + 1.0;
    if (std::fabs(decoded - seconds) > allowed) {
      warning(where, "time " + formatScheduleTime(seconds, hours) + " is written as " +
                         formatScheduleTime(decoded, hours) + ", the last time the period can hold");
    }
    return packed;
  }

  void taxiPaths() {
    std::map<std::string, std::size_t> seen;
    std::set<std::string> airportCodes;
    for (const AirportDef& a : source_.airports) airportCodes.insert(a.icao.substr(0, 4));
    for (std::size_t i = 0; i < source_.taxiPaths.size(); ++i) {
      const TaxiPathDef& t = source_.taxiPaths[i];
      const std::string where = at("taxiPaths", i);
      const bool arrival = t.letter == 'A' || t.letter == 'a';
      if (!validIcao(t.airport))
        error(where + ".airport", "\"" + t.airport + "\" is not a code of 1 to 4 characters");
      if (airportCodes.count(t.airport.substr(0, 4)) == 0) {
        warning(where + ".airport",
                "no airport has the code \"" + t.airport + "\" (codes match case-sensitively here)");
      }
      const std::string key = t.airport + (arrival ? "/A/" : "/D/") + std::to_string(t.number);
      const auto [it, fresh] = seen.emplace(key, i);
      if (!fresh) {
        warning(where, std::string(arrival ? "arrival" : "departure") + " path " + std::to_string(t.number) +
                           " of " + t.airport + " is also " + at("taxiPaths", it->second) +
                           "; only the first is used");
      }
      if (t.segments.empty()) error(where + ".segments", "a taxi path needs at least one segment");
      writer::TaxiPathSource path{t.airport,
                                  t.letter,
                                  t.number,
                                  toArcseconds(t.origin.latitudeDegrees),
                                  longitudeToArcseconds(t.origin.longitudeDegrees),
                                  {},
                                  std::nullopt};
      ResolvedPath resolved{t.airport.substr(0, 4), t.letter, t.number, path.originLatitude,
                            path.originLongitude,   {}};
      TaxiPointDef from = t.origin;
      for (std::size_t j = 0; j < t.segments.size(); ++j) {
        const TaxiSegmentDef& s = t.segments[j];
        const std::string segWhere = where + "." + at("segments", j);
        const SegmentGeometry geometry = segmentGeometry(from, s.to);
        const double heading = s.headingRadians.value_or(geometry.heading);
        const double length = s.lengthFeet.value_or(geometry.lengthFeet);
        if (!(length > 0.0)) warning(segWhere, "has no length");
        writer::TaxiNodeSource node{s.kind,
                                    s.secondCode,
                                    heading,
                                    length,
                                    toArcseconds(s.to.latitudeDegrees),
                                    longitudeToArcseconds(s.to.longitudeDegrees)};
        path.nodes.push_back(node);
        resolved.nodes.push_back({node.kind, node.heading, node.length, node.endLatitude, node.endLongitude});
        from = s.to;
      }
      out_->taxiPaths.paths.push_back(path);
      out_->resolved.paths.push_back(resolved);
    }
  }

 private:
  const WorldSource& source_;
  CompiledWorld* out_;
  std::vector<Diagnostic>* diagnostics_;
  std::set<std::uint16_t> aircraftIds_;
  struct FlownAuto {
    std::size_t plan;
    std::size_t leg;
    std::uint32_t departure;  // decoded seconds in the period
    std::uint8_t code;
  };
  std::vector<FlownAuto> flownAuto_;
};

}  // namespace

ResolvedAirport resolveAirport(const AirportDef& airport) {
  const writer::AirportSource record = airportRecordOf(airport);
  const DecodedCoordinates decoded = decodeCoordinates(record.packedLatitude, record.packedLongitude);
  return {airport.icao,
          degreesMinutesToRadians(decoded.latitudeDegrees, decoded.latitudeMinutes, decoded.longitudeDegrees,
                                  decoded.longitudeMinutes),
          airport.elevationMetres};
}

ResolvedPath resolvePath(const TaxiPathDef& t) {
  ResolvedPath resolved{t.airport.substr(0, 4),
                        t.letter,
                        t.number,
                        toArcseconds(t.origin.latitudeDegrees),
                        longitudeToArcseconds(t.origin.longitudeDegrees),
                        {}};
  TaxiPointDef from = t.origin;
  for (const TaxiSegmentDef& s : t.segments) {
    const SegmentGeometry geometry = segmentGeometry(from, s.to);
    resolved.nodes.push_back({s.kind, s.headingRadians.value_or(geometry.heading),
                              s.lengthFeet.value_or(geometry.lengthFeet), toArcseconds(s.to.latitudeDegrees),
                              longitudeToArcseconds(s.to.longitudeDegrees)});
    from = s.to;
  }
  return resolved;
}

double toArcseconds(double degrees) { return degrees * 3600.0; }

double longitudeToArcseconds(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return d * 3600.0;
}

namespace {

// The maths libraries of the platforms differ in the last bits of the
// trigonometry the geodesic takes (up to some 1e-11 of the value), and a
// world must compile to the same bytes on Linux and on Windows. So heading
// and length are rounded to a grid far coarser than those differences and
// far finer than anything a taxiing aircraft shows: 2^-20 radians (a fifth
// of an arcsecond) and 2^-10 feet (a third of a millimetre).
double onGrid(double value, int bits) { return std::ldexp(std::nearbyint(std::ldexp(value, bits)), -bits); }
constexpr int kHeadingGridBits = 20;
constexpr int kLengthGridBits = 10;

}  // namespace

SegmentGeometry segmentGeometry(const TaxiPointDef& from, const TaxiPointDef& to) {
  double metres = 0.0;
  double azimuth = 0.0;
  double azimuthAtEnd = 0.0;
  GeographicLib::Geodesic::WGS84().Inverse(from.latitudeDegrees, from.longitudeDegrees, to.latitudeDegrees,
                                           to.longitudeDegrees, metres, azimuth, azimuthAtEnd);
  SegmentGeometry geometry;
  geometry.lengthFeet = onGrid(metres * kFeetPerMetre, kLengthGridBits);
  double heading = onGrid(azimuth * kPi / 180.0, kHeadingGridBits);
  if (heading < 0.0) heading += kTwoPi;
  if (heading >= kTwoPi) heading -= kTwoPi;
  geometry.heading = metres > 0.0 ? heading : 0.0;
  return geometry;
}

bool compileWorld(const WorldSource& source, CompiledWorld* compiled, std::vector<Diagnostic>* diagnostics,
                  const ProgressCallback& progress, TrackFollowing following) {
  *compiled = CompiledWorld{};
  Compiler compiler(source, compiled, diagnostics);
  compiled->traffic.profile = source.flightProfile;
  compiled->resolved.profile = source.flightProfile;
  compiler.airports();
  compiler.aircraft();
  compiler.flightPlans();
  compiler.taxiPaths();
  // "auto" stands first, so that the flown arrivals take their paths (any
  // stand of a lane gives the same route), then again on those arrivals.
  std::vector<Diagnostic> provisional;
  assignAutoStands(source, compiled, &provisional);
  compiler.flownAutoArrivals();
  if (hasErrors(*diagnostics)) return false;
  assignAutoStands(source, compiled, diagnostics);

  compiled->resolved.buildLookups();
  // The built-in check takes each plan's runs from the index rather than
  // following the plan again; following every second, the reference both
  // follow their own.
  std::vector<std::vector<TileRun>> tileRuns;
  compiled->windows = buildTileIndex(compiled->resolved, diagnostics, progress, following,
                                     following == TrackFollowing::kCrossings ? &tileRuns : nullptr);
  // The tiles in key order, each with its windows in plan order. Counted
  // first, so that each list is allocated once at its size: a world's
  // windows run into millions, and the checker and the file each hold them.
  const auto keyValue = [](TileKey key) { return (std::uint32_t{key.column} << 16) | key.row; };
  std::map<std::uint32_t, std::size_t> windowsOfTile;
  for (const TileWindow& w : compiled->windows) ++windowsOfTile[keyValue(w.key)];
  std::map<std::uint32_t, std::size_t> positionOfTile;
  std::vector<CheckedTile> tiles;
  tiles.reserve(windowsOfTile.size());
  for (const auto& [value, count] : windowsOfTile) {
    const TileKey key{static_cast<std::uint16_t>(value >> 16), static_cast<std::uint16_t>(value & 0xFFFFu)};
    positionOfTile.emplace_hint(positionOfTile.end(), value, tiles.size());
    tiles.push_back({key, static_cast<std::uint32_t>(count), {}});
    tiles.back().entries.reserve(count);
  }
  for (const TileWindow& w : compiled->windows) tiles[positionOfTile[keyValue(w.key)]].entries.push_back(w);
  // The compiler's own result must pass the checker, which has the resolved
  // world for the time (a large world's is not copied).
  CheckInput check{std::move(compiled->resolved), std::move(tiles), false, following, &tileRuns};
  for (Diagnostic& d : checkWorld(check)) diagnostics->push_back(d);
  tileRuns = {};
  compiled->resolved = std::move(check.world);
  // The file's records last, when the check's own have gone.
  compiled->traffic.tiles.reserve(check.tiles.size());
  for (const CheckedTile& tile : check.tiles) {
    compiled->traffic.tiles.push_back({tile.key.column, tile.key.row, {}, std::nullopt});
    std::vector<writer::TileEntrySource>& entries = compiled->traffic.tiles.back().entries;
    entries.reserve(tile.entries.size());
    for (const TileWindow& w : tile.entries) entries.push_back({w.flightPlanId, w.packedStart, w.packedEnd});
  }
  return !hasErrors(*diagnostics);
}

bool writeCompiledWorld(const CompiledWorld& compiled, const std::string& directory, std::string* error) {
  const std::vector<std::uint8_t> traffic = writer::encodeTrafficFile(compiled.traffic);
  const std::vector<std::uint8_t> taxi = writer::encodeTaxiPathFile(compiled.taxiPaths);
  // The plug-in needs the pair to match: a new traffic file beside an old or
  // cut taxi path file is worse than the old world, so both or neither.
  if (directory.empty()) {
    *error = "the output folder is an empty path (an unset variable?): nothing written";
    return false;
  }
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(directory, code);
  if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
    *error =
        directory + ": is not a folder (a compiled world is a folder holding database/): nothing written";
    return false;
  }
  std::vector<output::OutputFile> files;
  files.emplace_back(directory + "/database/traffic.bgl");
  files.emplace_back(directory + "/database/taxipark.bgl");
  return files[0].write(traffic.data(), traffic.size(), error) &&
         files[1].write(taxi.data(), taxi.size(), error) && output::commitAll(files, error);
}

}  // namespace velmor::world
