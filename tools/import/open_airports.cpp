/*
 * Loads airports and runways from CSV tables into one map by ident and looks airports up by ident
 * or IATA code. Airports have to be added before runways, because a runway row is attached to an
 * airport already in the map and is otherwise only counted. A missing required column fails the
 * whole call, while a bad row is skipped and loading goes on. Runway ends are also measured
 * against their airport's position before the runway is accepted. airportDefOf turns a loaded
 * airport into a world source entry without its runways.
 */
#include "open_airports.h"

#include <cmath>
#include <cstdio>

#include "csv_table.h"
#include "data/angles.h"
#include "data/value_ranges.h"
#include "flight_model/flight_constants.h"
#include "flight_model/great_circle.h"
#include "output/safe_text.h"
#include "world/world_check.h"

namespace velmor::import {
namespace {

// Stops at the first missing column, so the error names one even when several are absent. The
// callers look up iata_code and the displaced threshold columns without listing them here, so a
// table lacking those is not refused.
bool needColumns(const CsvTable& table, const std::vector<const char*>& columns, std::string* error) {
  for (const char* c : columns) {
    if (!table.column(c)) {
      *error = table.name() + ": has no column \"" + c + "\"";
      return false;
    }
  }
  return true;
}

// Both comparisons are false for NaN, so a NaN position is refused as well.
bool validLatitude(double v) { return v >= -90.0 && v <= 90.0; }
bool validLongitude(double v) { return v >= -180.0 && v <= 180.0; }

std::string feetText(std::int32_t metres) { return std::to_string(std::lround(metres * kFeetPerMetre)); }

double nauticalMilesBetween(double latitudeA, double longitudeA, double latitudeB, double longitudeB) {
  return computeDistanceAndCourse({latitudeA * kRadiansPerDegree, longitudeA * kRadiansPerDegree},
                                  {latitudeB * kRadiansPerDegree, longitudeB * kRadiansPerDegree})
      .distance;
}

}  // namespace

bool AirportTable::readAirports(const std::string& path, std::string* error,
                                std::vector<world::Diagnostic>* diagnostics) {
  CsvTable table;
  // A failed read ends here, before anything is added to the airports.
  return table.read(path, error) && addAirports(table, error, diagnostics);
}

bool AirportTable::addAirports(const CsvTable& table, std::string* error,
                               std::vector<world::Diagnostic>* diagnostics) {
  if (!needColumns(table, {"ident", "latitude_deg", "longitude_deg", "elevation_ft"}, error)) return false;
  noteEncoding(table, diagnostics);
  const auto ident = table.column("ident");
  const auto latitude = table.column("latitude_deg");
  const auto longitude = table.column("longitude_deg");
  const auto elevation = table.column("elevation_ft");
  const auto iata = table.column("iata_code");
  std::size_t unplaced = 0;
  std::string firstUnplaced;
  for (const CsvRecord& record : table.records()) {
    OpenAirport airport;
    airport.ident = table.field(record, ident);
    const std::optional<double> lat = parseNumber(table.field(record, latitude));
    const std::optional<double> lon = parseNumber(table.field(record, longitude));
    // An empty ident is refused because the ident is the map's key and the code the world uses for
    // the airport.
    if (airport.ident.empty() || !lat || !lon || !validLatitude(*lat) || !validLongitude(*lon)) {
      // Only the first such row is named; the others just raise the count, which gives one warning
      // for the whole table.
      if (unplaced++ == 0) firstUnplaced = recordName(table, record);
      continue;
    }
    airport.latitudeDegrees = *lat;
    airport.longitudeDegrees = *lon;
    const std::string feet = table.field(record, elevation);
    // An empty elevation is accepted and stays unset, which airportDefOf writes as 0 metres. Text
    // that is present but wrong costs the airport its place.
    if (!feet.empty()) {
      // Beyond an int's range the metres would wrap, or become 0.
      airport.elevationFeet = parseNumber(feet);
      // Text that is no number becomes NaN here, and the negated range test below is true for NaN,
      // so one branch handles both unreadable and out-of-range elevations.
      const double metres = airport.elevationFeet.value_or(NAN) / kFeetPerMetre;
      if (!(metres >= kMinElevationMetres && metres <= kMaxElevationMetres)) {
        diagnostics->push_back({world::Severity::Warning, recordName(table, record),
                                "elevation_ft \"" + output::printableText(feet) + "\" of " +
                                    output::printableText(airport.ident) + " is not a number of feet from " +
                                    feetText(kMinElevationMetres) + " to " + feetText(kMaxElevationMetres) +
                                    "; the airport is left out"});
        continue;
      }
    }
    airport.iata = table.field(record, iata);
    // Must come before the airport is moved from below. emplace keeps the first entry, so when two
    // airports share an IATA code the earlier row answers to it.
    if (!airport.iata.empty()) byIata_.emplace(airport.iata, airport.ident);
    // The key is copied from the ident before the value is moved, as a pair builds its first
    // member first. A repeated ident leaves the earlier airport in place.
    airports_.emplace(airport.ident, std::move(airport));
  }
  if (unplaced > 0) {
    diagnostics->push_back({world::Severity::Warning, firstUnplaced,
                            std::to_string(unplaced) + (unplaced == 1 ? " row has" : " rows have") +
                                " no ident or no valid position and " + (unplaced == 1 ? "is" : "are") +
                                " left out (the first named here)"});
  }
  return true;
}

bool AirportTable::readRunways(const std::string& path, std::string* error,
                               std::vector<world::Diagnostic>* diagnostics) {
  CsvTable table;
  return table.read(path, error) && addRunways(table, error, diagnostics);
}

bool AirportTable::addRunways(const CsvTable& table, std::string* error,
                              std::vector<world::Diagnostic>* diagnostics) {
  if (!needColumns(table,
                   {"airport_ident", "length_ft", "closed", "le_ident", "le_latitude_deg", "le_longitude_deg",
                    "he_ident", "he_latitude_deg", "he_longitude_deg"},
                   error)) {
    return false;
  }
  noteEncoding(table, diagnostics);
  const auto airportIdent = table.column("airport_ident");
  const auto length = table.column("length_ft");
  const auto closed = table.column("closed");
  // The columns of one end, so that the same lambda can read both the le_ and the he_ side.
  struct EndColumns {
    std::optional<std::size_t> ident, latitude, longitude, displaced;
  };
  const EndColumns low{table.column("le_ident"), table.column("le_latitude_deg"),
                       table.column("le_longitude_deg"), table.column("le_displaced_threshold_ft")};
  const EndColumns high{table.column("he_ident"), table.column("he_latitude_deg"),
                        table.column("he_longitude_deg"), table.column("he_displaced_threshold_ft")};
  std::size_t unknownAirport = 0;
  for (const CsvRecord& record : table.records()) {
    // Matched by ident alone; an IATA code in this column finds nothing.
    const auto it = airports_.find(table.field(record, airportIdent));
    if (it == airports_.end()) {
      ++unknownAirport;
      continue;
    }
    // Only the exact text "1" means closed; any other value, an empty one included, leaves the
    // runway open.
    if (table.field(record, closed) == "1") continue;
    Runway runway;
    runway.line = record.line;
    // A length that cannot be read becomes 0 and the runway is kept, so 0 here means unknown.
    runway.lengthFeet = parseNumber(table.field(record, length)).value_or(0.0);
    // Shared by the two readEnd calls: one unplaced end is enough to drop the runway, and
    // misplaced keeps the reason of the first end that lies too far away.
    bool placed = true;
    std::string misplaced;  // why an end placed is not where the airport is
    const OpenAirport& airport = it->second;
    auto readEnd = [&](const EndColumns& columns, const char* side, RunwayEnd* end) {
      end->ident = table.field(record, columns.ident);
      const std::optional<double> lat = parseNumber(table.field(record, columns.latitude));
      const std::optional<double> lon = parseNumber(table.field(record, columns.longitude));
      if (!lat || !lon || !validLatitude(*lat) || !validLongitude(*lon)) {
        placed = false;
        return;
      }
      end->latitudeDegrees = *lat;
      end->longitudeDegrees = *lon;
      // A missing, unreadable or negative displacement counts as none.
      const double displaced = parseNumber(table.field(record, columns.displaced)).value_or(0.0);
      end->displacedThresholdFeet = displaced > 0.0 ? displaced : 0.0;
      // A position left at 0, 0 or of the wrong sign would put the stands
      // and the pattern far away.
      const double away = nauticalMilesBetween(airport.latitudeDegrees, airport.longitudeDegrees, *lat, *lon);
      // Written as a negation so that a distance of NaN also counts as too far.
      if (misplaced.empty() && !(away <= world::kTaxiPathReachNm)) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f nm", away);
        misplaced = std::string(side) + " end (" + std::to_string(*lat) + ", " + std::to_string(*lon) +
                    ") lies " + text + " from the airport's position";
      }
    };
    readEnd(low, "le", &runway.low);
    readEnd(high, "he", &runway.high);
    // Tested before misplaced, so a runway with one end unplaced is dropped without a warning even
    // if its other end lies too far away.
    if (!placed) continue;
    if (!misplaced.empty()) {
      char reach[32];
      std::snprintf(reach, sizeof reach, "%.0f nm", world::kTaxiPathReachNm);
      diagnostics->push_back({world::Severity::Warning, recordName(table, record),
                              "runway " + output::printableText(runway.low.ident + "/" + runway.high.ident) +
                                  " of " + output::printableText(airport.ident) + ": its " + misplaced +
                                  "; no airport's runways reach past " + reach +
                                  ", so the runway is left out"});
      continue;
    }
    // Adds to the airport inside the map, so pointers from find() see the new runway, though a
    // growing vector may move the runways themselves.
    it->second.runways.push_back(runway);
    ++runwayCount_;
  }
  if (unknownAirport > 0) {
    diagnostics->push_back({world::Severity::Warning, table.name(),
                            std::to_string(unknownAirport) +
                                " runways name an airport_ident the airport table does not hold; left out"});
  }
  return true;
}

// An ident wins over an equal IATA code. The pointer leads into the map: adding further airports
// leaves it valid, but it must not outlive the table.
const OpenAirport* AirportTable::find(const std::string& code) const {
  const auto it = airports_.find(code);
  if (it != airports_.end()) return &it->second;
  const auto iata = byIata_.find(code);
  if (iata == byIata_.end()) return nullptr;
  const auto byIdent = airports_.find(iata->second);
  return byIdent == airports_.end() ? nullptr : &byIdent->second;
}

world::AirportDef airportDefOf(const OpenAirport& airport) {
  world::AirportDef def;
  def.icao = airport.ident;
  def.latitudeDegrees = airport.latitudeDegrees;
  def.longitudeDegrees = airport.longitudeDegrees;
  // Rounded to the nearest metre: 364 ft is 110.9 m and becomes 111. Elevations loaded by
  // addAirports were range-checked there, so the cast fits.
  def.elevationMetres =
      static_cast<std::int32_t>(std::lround(airport.elevationFeet.value_or(0.0) / kFeetPerMetre));
  return def;
}

}  // namespace velmor::import
