#include "world_files.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "data/file_header.h"
#include "data/taxi_path_file.h"
#include "data/traffic_file.h"
#include "flight_model/record_units.h"
#include "flight_track.h"
#include "leg_timing.h"
#include "os/data_file.h"
#include "output/safe_text.h"
#include "schedule_time.h"
#include "world_compiler.h"

namespace velmor::world {
namespace {

// Why the data file at `path` cannot be read; none when it can. A FIFO, a
// device or a directory is refused at once, never waited on.
std::optional<std::string> unreadable(const std::string& path) {
  // The file is opened only as a test and closed again; the reader later opens the path itself.
  const OpenedDataFile opened = openDataFile(path.c_str());
  if (opened.file != nullptr) {
    std::fclose(opened.file);
    return std::nullopt;
  }
  if (opened.refusal == DataFileRefusal::kNotRegular)
    return std::string("is ") + opened.what + ", not a regular file; it is not read";
  return std::string("cannot be opened");
}

// Degrees whose product with 3600 gives back exactly `arcseconds`, so that a
// decompiled point compiles to the same double.
double degreesOf(double arcseconds) {
  double degrees = arcseconds / 3600.0;
  // The division rounds, so the product may miss by a last bit; each pass moves to the
  // neighbouring double on the side that is short. 7200 gives 2.0 and takes no step. The limit of
  // eight keeps the loop finite for a value that never matches.
  for (int i = 0; i < 8 && degrees * 3600.0 != arcseconds; ++i) {
    degrees = std::nextafter(degrees, degrees * 3600.0 < arcseconds ? HUGE_VAL : -HUGE_VAL);
  }
  return degrees;
}

// Writes "auto" for every arrival that is the one the compiler would give.
void markAutoArrivals(const ResolvedWorld& world, const FlightPlanRecord& record, FlightPlanDef* plan) {
  // Looked up by the record's own type id, not by plan->aircraftId, which is one lower. Without a
  // cruise speed no arrival can be computed, so the plan keeps its written times.
  const auto knots = world.cruiseKnotsByType.find(record.aircraftTypeId);
  if (knots == world.cruiseKnotsByType.end()) return;
  for (std::size_t j = 0; j < plan->legs.size(); ++j) {
    LegDef& leg = plan->legs[j];
    // A plan is a closed loop and a leg stores only its destination, so it departs from the
    // destination of the leg before, and leg 0 from that of the last. With destinations B, C, A,
    // leg 0 flies from A to B.
    const ResolvedAirport* from =
        world.findAirport(plan->legs[j == 0 ? plan->legs.size() - 1 : j - 1].destination);
    const ResolvedAirport* to = world.findAirport(leg.destination);
    if (from == nullptr || to == nullptr) continue;
    const auto departure = static_cast<std::uint32_t>(leg.departureSeconds);
    std::optional<LegArrival> arrival;
    if (world.profile == FlightProfile::kFlown) {
      // The aircraft leaves from where the leg before brought it, so the path at the departure
      // airport is looked up with that leg's number and the path at the destination with this
      // leg's own.
      const LegDef& before = plan->legs[j == 0 ? plan->legs.size() - 1 : j - 1];
      const FlownRoute flown =
          flownRouteOf(*from, *to, world.findPath(from->icao, before.taxiPathNumber, false),
                       world.findPath(to->icao, leg.taxiPathNumber, true), leg.altitudeHundreds,
                       knotsToFeetPerSecond(knots->second), departure, departure);
      arrival = earliestFlownArrival(departure, flown, record.periodCode);
    } else {
      arrival = earliestArrival(departure, from->point, to->point, knots->second, record.periodCode);
    }
    // Only an exact match becomes auto: an arrival one second off was written deliberately as far
    // as the source can tell, and must survive recompiling. arrivalSeconds keeps its value either
    // way.
    if (arrival && static_cast<double>(arrival->seconds) == leg.arrivalSeconds) leg.arrivalAuto = true;
  }
}

// The records a reader refused, each an error naming the record.
void addProblems(const ReadReport& report, const std::string& path, std::vector<Diagnostic>* diagnostics) {
  for (int i = 0; i < report.problemCount; ++i) {
    diagnostics->push_back(
        {Severity::Error, path, std::string(report.problems[i]) + ": the plug-in refuses it"});
  }
}

// A source is UTF-8: a text of the file that is not is read as Latin-1, and
// the compiler writes it back in UTF-8, so the bytes change.
std::string asSourceText(const std::string& text, const std::string& record, const char* field,
                         std::vector<Diagnostic>* diagnostics) {
  if (output::isUtf8(text)) return text;
  const std::string read = output::utf8Text(text);
  diagnostics->push_back({Severity::Warning, record,
                          std::string(field) + " " + output::textProblem(text) +
                              "; written read as Latin-1 (\"" + read + "\"), which compiles to other bytes"});
  return read;
}

}  // namespace

DataFileKind dataFileKind(const std::string& path, DataFileKind asked) {
  std::FILE* file = openDataFile(path.c_str()).file;
  if (file == nullptr) return DataFileKind::Unknown;
  SectionDirectory directory{};
  const int status = readFileHeader(file, &directory);
  std::fclose(file);
  if (status != kReadOk) return DataFileKind::Unknown;
  // A section counts as listed when its position is not zero; one of the four is enough to make a
  // traffic file. Nothing beyond the header is read here.
  const bool trafficSections = directory.airports.position != 0 || directory.aircraft.position != 0 ||
                               directory.flightPlans.position != 0 || directory.tiles.position != 0;
  const bool taxiPathSection = directory.taxiPaths.position != 0;
  // Each reader looks only at its own sections, so a file it can read is of
  // its kind whatever the other descriptors hold.
  if (asked == DataFileKind::Traffic && trafficSections) return DataFileKind::Traffic;
  if (asked == DataFileKind::TaxiPaths && taxiPathSection) return DataFileKind::TaxiPaths;
  // A file listing both kinds of section gets this far only when the caller asked for Unknown, and
  // it is then reported as traffic.
  if (trafficSections) return DataFileKind::Traffic;
  return taxiPathSection ? DataFileKind::TaxiPaths : DataFileKind::Unknown;
}

const char* dataFileKindName(DataFileKind kind) {
  switch (kind) {
    case DataFileKind::Traffic:
      return "a traffic file";
    case DataFileKind::TaxiPaths:
      return "a taxi path file";
    case DataFileKind::Unknown:
      break;
  }
  return "neither a traffic file nor a taxi path file";
}

std::string trafficFileOf(const std::string& directory) { return directory + "/database/traffic.bgl"; }
std::string taxiPathFileOf(const std::string& directory) { return directory + "/database/taxipark.bgl"; }

bool isDatabaseFolder(const std::string& folder) {
  std::error_code code;
  // A database/ subfolder wins even when data files lie beside it. The error_code overloads do not
  // throw, so a path that cannot be examined counts as absent.
  if (std::filesystem::is_directory(folder + "/database", code)) return false;
  return std::filesystem::exists(folder + "/traffic.bgl", code) ||
         std::filesystem::exists(folder + "/taxipark.bgl", code);
}

std::string trafficFileIn(const std::string& folder) {
  // A folder with neither layout gets the path under database/, so that is the path a later error
  // names.
  return isDatabaseFolder(folder) ? folder + "/traffic.bgl" : trafficFileOf(folder);
}

std::string taxiPathFileIn(const std::string& folder) {
  return isDatabaseFolder(folder) ? folder + "/taxipark.bgl" : taxiPathFileOf(folder);
}

bool LoadedFiles::load(const std::string& trafficPath, const std::string& taxiPathPath,
                       std::vector<Diagnostic>* diagnostics) {
  // A failure with the first file does not stop the second from being read, so one call reports
  // the problems of both; ok only remembers that something failed.
  bool ok = true;
  // The readers report an unopened file through the host (and the taxi path
  // reader with a diagnostic file in the working folder), so look first.
  const auto wrongKind = [&](const std::string& path, DataFileKind wanted) {
    const DataFileKind kind = dataFileKind(path, wanted);
    // Unknown is not treated as a swap: the reader still runs, and its report and status decide.
    if (kind == wanted || kind == DataFileKind::Unknown) return false;
    diagnostics->push_back({Severity::Error, path,
                            std::string("is ") + dataFileKindName(kind) + ", not " +
                                dataFileKindName(wanted) + ": are the two files swapped?"});
    return true;
  };
  if (const std::optional<std::string> reason = unreadable(trafficPath)) {
    diagnostics->push_back({Severity::Error, trafficPath, *reason});
    ok = false;
  } else if (wrongKind(trafficPath, DataFileKind::Traffic)) {
    ok = false;
  } else {
    ReadReport report;
    const int status = readTrafficFile(
        trafficPath.c_str(), storage_,
        TrafficLists{&airports, &aircraftTypes, &flightPlans, &tileSchedules, nullptr, &profile}, &report);
    addProblems(report, trafficPath, diagnostics);
    // Refused records and a short read are independent here, so one traffic file can add both
    // sorts of error.
    if (report.problemCount > 0) ok = false;
    if (status != kReadOk) {
      diagnostics->push_back({Severity::Error, trafficPath,
                              "ends inside a record: the plug-in reads only the records before it"});
      ok = false;
    }
  }
  if (const std::optional<std::string> reason = unreadable(taxiPathPath)) {
    diagnostics->push_back({Severity::Error, taxiPathPath, *reason});
    ok = false;
  } else if (wrongKind(taxiPathPath, DataFileKind::TaxiPaths)) {
    ok = false;
  } else {
    // The temporary file takes the reader's progress lines and vanishes when closed. tmpfile may
    // return null, which fclose must not be given, hence the test after the read.
    std::FILE* sink = std::tmpfile();
    ReadReport report;
    const int status = readTaxiPathFile(taxiPathPath.c_str(), storage_, &taxiPaths, &report, sink);
    if (sink != nullptr) std::fclose(sink);
    addProblems(report, taxiPathPath, diagnostics);
    // Unlike the traffic file, a taxi path file with refused records does not also get the
    // short-read error.
    if (report.problemCount > 0) {
      ok = false;
    } else if (status != kReadOk) {
      diagnostics->push_back({Severity::Error, taxiPathPath,
                              "ends inside a record: the plug-in reads only the paths before it"});
      ok = false;
    }
  }
  return ok;
}

CheckInput LoadedFiles::checkInput() const {
  CheckInput input;
  input.world = resolveDatabase(airports, aircraftTypes, flightPlans, taxiPaths);
  // resolveDatabase is not given the profile, so it has to be set separately.
  input.world.profile = profile;
  for (const TileSchedule* t = tileSchedules; t != nullptr; t = t->next) {
    CheckedTile tile;
    tile.key = t->key;
    // The announced count and the entries actually read are kept apart, because they can differ;
    // only the latter may be indexed in the loop below.
    tile.announcedEntries = t->entryCount;
    for (std::uint32_t i = 0; i < t->entriesRead; ++i) {
      const TileScheduleEntry* e = &t->entries[i];
      // The checker works on packed words; the decoded times give them back
      // exactly for every period of 4 hours and more, and within a second
      // (the decoded value is the same) for shorter ones.
      TileWindow window;
      window.key = t->key;
      window.flightPlanId = e->flightPlanId;
      const ResolvedPlan* plan = input.world.findPlan(e->flightPlanId);
      // Packing depends on the plan's period, so the code comes from the plan the entry names. An
      // entry whose plan is not found, or whose code is above 7, is packed with code 6.
      const std::uint8_t code = plan != nullptr && plan->periodCode < 8 ? plan->periodCode : 6;
      window.packedStart = packScheduleTime(static_cast<double>(e->startTime()), code);
      window.packedEnd = packScheduleTime(static_cast<double>(e->endTime()), code);
      tile.entries.push_back(window);
    }
    input.tiles.push_back(tile);
  }
  return input;
}

WorldSource decompileWorld(const LoadedFiles& files, std::vector<Diagnostic>* diagnostics) {
  WorldSource source;
  source.flightProfile = files.profile;
  ResolvedWorld resolved =
      resolveDatabase(files.airports, files.aircraftTypes, files.flightPlans, files.taxiPaths);
  // markAutoArrivals chooses its timing model by this profile, so it must be set before the plans
  // are converted.
  resolved.profile = files.profile;
  for (const AirportRecord* a = files.airports; a != nullptr; a = a->next) {
    AirportDef def;
    // A four-letter code can fill the field without a terminator, so strnlen bounds the copy; the
    // other fixed text fields are read likewise.
    def.icao = std::string(a->icao, strnlen(a->icao, 4));
    // Degrees and minutes are stored apart: 51 and 30 become 51.5.
    def.latitudeDegrees = a->latitudeDegrees + static_cast<double>(a->latitudeMinutes) / 60.0;
    def.longitudeDegrees = a->longitudeDegrees + static_cast<double>(a->longitudeMinutes) / 60.0;
    def.elevationMetres = a->elevation;
    source.airports.push_back(def);
  }
  for (const AircraftTypeRecord* t = files.aircraftTypes; t != nullptr; t = t->next) {
    // Ids in the records are one higher than in a source: record type 13 is aircraft 12. The plans
    // below subtract the same one, which keeps the references matching.
    const auto id = static_cast<std::uint16_t>(t->typeId - 1);
    const std::string title = asSourceText(std::string(t->title, strnlen(t->title, 103)),
                                           "aircraft type " + std::to_string(id), "title", diagnostics);
    source.aircraft.push_back({id, title, t->cruiseKnots, std::nullopt, std::nullopt});
  }
  for (const FlightPlanRecord* p = files.flightPlans; p != nullptr; p = p->next) {
    const std::string name = "flight plan " + std::to_string(p->flightPlanId);
    // This check also guards the index into RepeatPeriodHours further down.
    if (p->periodCode > 7) {
      diagnostics->push_back({Severity::Warning, name,
                              "period code " + std::to_string(p->periodCode) + " has no period; left out"});
      continue;
    }
    // The ids let through, 1 to 65535, become 0 to 65534, so the subtraction cannot go below zero
    // and the result fits 16 bits.
    if (p->aircraftTypeId == 0 || p->aircraftTypeId > 65535) {
      diagnostics->push_back({Severity::Warning, name,
                              "names aircraft type " + std::to_string(p->aircraftTypeId - 1) +
                                  ", which no aircraft can have; left out"});
      continue;
    }
    FlightPlanDef def;
    def.id = p->flightPlanId;
    def.registration = asSourceText(std::string(p->registration, strnlen(p->registration, 8)), name,
                                    "registration", diagnostics);
    def.aircraftId = static_cast<std::uint16_t>(p->aircraftTypeId - 1);
    def.periodHours = RepeatPeriodHours[p->periodCode];
    for (const FlightLeg* l = p->legs; l != p->legs + p->legCount; ++l) {
      LegDef leg;
      leg.departureSeconds = l->departureTime;
      leg.arrivalSeconds = l->arrivalTime;
      leg.destination = std::string(l->destinationIcao, strnlen(l->destinationIcao, 4));
      leg.altitudeHundreds = l->altitude;
      leg.taxiPathNumber = l->number;
      def.legs.push_back(leg);
    }
    // Runs only once all legs are copied, since leg 0 needs the destination and taxi path number
    // of the last one.
    markAutoArrivals(resolved, *p, &def);
    source.flightPlans.push_back(def);
  }
  for (const TaxiPath* t = files.taxiPaths; t != nullptr; t = t->next) {
    TaxiPathDef def;
    def.airport = std::string(t->icao, strnlen(t->icao, 4));
    def.letter = t->letter;
    def.number = t->number;
    const std::string name =
        "taxi path " + def.airport + " " + std::string(1, def.letter) + " " + std::to_string(t->number);
    if (def.letter != 'A' && def.letter != 'a' && def.letter != 'D' && def.letter != 'd') {
      diagnostics->push_back({Severity::Warning, name, "has a letter a source cannot hold; left out"});
      continue;
    }
    bool unsignedForm = false;
    auto longitude = [&](double arcseconds) {
      // Values past 180 degrees east wrap to negative: 1000000 becomes -296000, while 648000
      // itself stays. The flag gathers the whole path's points into a single warning.
      if (arcseconds > 648000.0) {
        unsignedForm = true;
        arcseconds -= 1296000.0;
      }
      return degreesOf(arcseconds);
    };
    def.origin = {degreesOf(t->originLatitude), longitude(t->originLongitude)};
    TaxiPointDef from = def.origin;
    for (const TaxiPathNode* n = t->nodes; n != nullptr; n = n->next) {
      TaxiSegmentDef segment;
      segment.to = {degreesOf(n->endLatitude), longitude(n->endLongitude)};
      segment.kind = n->kind;
      // Geometry is recomputed from the converted points, and the file's heading or length is
      // stored only where it differs, even in the last bit. A segment that matches stays free of
      // overrides, and one that does not keeps its exact value.
      const SegmentGeometry geometry = segmentGeometry(from, segment.to);
      if (geometry.heading != n->heading) segment.headingRadians = n->heading;
      if (geometry.lengthFeet != n->length) segment.lengthFeet = n->length;
      def.segments.push_back(segment);
      // Segments are chained: each starts where the last ended, so skipping this would measure
      // every segment from the origin.
      from = segment.to;
    }
    if (unsignedForm) {
      diagnostics->push_back({Severity::Warning, name,
                              "has longitudes in the 0 to 1296000 form; the source holds them signed, as the "
                              "compiler writes them"});
    }
    source.taxiPaths.push_back(def);
  }
  return source;
}

}  // namespace velmor::world
