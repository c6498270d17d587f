/*
 * Turns JSON text into a WorldSource and a WorldSource back into JSON text, in both directions
 * without holding a large world as one JSON tree. On the way in, the strict parser hands over list
 * elements one at a time, a reader per list checks and stores them, and the root's own fields are
 * read once the parse has ended. Mistakes become Diagnostics with a path such as
 * flightPlans[2].legs[0].altitude, and reading goes on after them, so one run reports many. On the
 * way out, records are built as small JSON values, indented into a shared text buffer and passed
 * to a sink in pieces. The order matters on both sides: fields are asked for before unknown ones
 * are refused, and one array is closed before the next is opened.
 */
#include "world_json.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "input/input_file.h"
#include "input/nearest_name.h"
#include "input/strict_json.h"
#include "output/json_text.h"
#include "output/output_file.h"
#include "schedule_time.h"

namespace velmor::world {
namespace {

using nlohmann::json;

// Typed access to JSON objects that records findings instead of throwing. A read that fails leaves
// *out as it was, so a record keeps its default there and the caller can carry on with the next
// field.
class JsonReader {
 public:
  explicit JsonReader(std::vector<Diagnostic>* diagnostics) : diagnostics_(diagnostics) {}

  // Once ok_ is false nothing sets it back, so a caller can make all its reads and ask ok() at the
  // end.
  void error(const std::string& where, const std::string& message) {
    diagnostics_->push_back({Severity::Error, where, message});
    ok_ = false;
  }
  bool ok() const { return ok_; }

  // Every key of `object` that no read asked for is a mistake (a typo reads
  // as a field left out, silently): refused, with the nearest known name.
  // The object is then done with: what was asked of it is forgotten, as
  // another object may later be read at its address.
  void rejectUnknownFields(const json& object, const std::string& path) {
    // Has to come after the last read of the object, since a key asked for later would be refused
    // here. Optional keys that were looked for and not found count as known too, and so can be
    // suggested for a typo. If nothing was asked, operator[] makes an empty set and every key is
    // refused.
    const std::set<std::string> asked = std::move(asked_[&object]);
    asked_.erase(&object);
    for (const auto& item : object.items()) {
      if (asked.count(item.key()) != 0) continue;
      error(path.empty() ? item.key() : path + "." + item.key(),
            input::unknownFieldMessage(item.key(), std::vector<std::string>(asked.begin(), asked.end())));
    }
  }

  // The key is noted before the lookup, so it counts as known even when absent. A null value is
  // treated like a missing one: an error if required, otherwise silently the default. The pointer
  // returned points into `object` and lasts no longer than it.
  const json* field(const json& object, const std::string& path, const char* key, bool required) {
    asked_[&object].insert(key);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
      if (required) error(path.empty() ? key : path + "." + key, "missing");
      return nullptr;
    }
    return &*it;
  }

  // Returns true only if *out was set, which lets callers chain further checks on the value with
  // &&. The path is joined with a dot unconditionally, so it is meant for records inside a list,
  // not for the root with its empty path.
  bool text(const json& object, const std::string& path, const char* key, std::string* out,
            bool required = true) {
    const json* value = field(object, path, key, required);
    if (value == nullptr) return false;
    if (!value->is_string()) {
      error(path + "." + key, "must be a text");
      return false;
    }
    *out = value->get<std::string>();
    return true;
  }

  // Whole numbers are accepted as well as fractions, so 50 and 50.0 both read as 50.0. Ranges are
  // left to the caller.
  bool number(const json& object, const std::string& path, const char* key, double* out,
              bool required = true) {
    const json* value = field(object, path, key, required);
    if (value == nullptr) return false;
    if (!value->is_number()) {
      error(path + "." + key, "must be a number");
      return false;
    }
    *out = value->get<double>();
    return true;
  }

  // The bounds default to the limits of T. They are held as int64, so T must be a type whose whole
  // range fits there.
  template <typename T>
  bool integer(const json& object, const std::string& path, const char* key, T* out, bool required = true,
               std::int64_t low = std::numeric_limits<T>::min(),
               std::int64_t high = std::numeric_limits<T>::max()) {
    const json* value = field(object, path, key, required);
    if (value == nullptr) return false;
    return integerValue(*value, path + "." + key, out, low, high);
  }

  // Separate from integer() for a value that may also be something other than a number, such as a
  // taxiPath of "auto", where the caller looks at the type first. A number written with a
  // fraction, even 3.0, is refused.
  template <typename T>
  bool integerValue(const json& value, const std::string& where, T* out, std::int64_t low,
                    std::int64_t high) {
    if (!value.is_number_integer()) {
      error(where, "must be a whole number");
      return false;
    }
    std::int64_t v = 0;
    // A value above the int64 range is clamped rather than cast. A plain cast would turn
    // 18446744073709551615 into -1, which an elevation (-1000 to 10000) would accept; clamped, it
    // fails the upper bound, and the message still shows the number as written.
    if (value.is_number_unsigned()) {
      const std::uint64_t u = value.get<std::uint64_t>();
      v = u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
              ? std::numeric_limits<std::int64_t>::max()
              : static_cast<std::int64_t>(u);
    } else {
      v = value.get<std::int64_t>();
    }
    // Checked in int64 before narrowing, so the cast to T below can't wrap.
    if (v < low || v > high) {
      error(where,
            "must be from " + std::to_string(low) + " to " + std::to_string(high) + ", not " + value.dump());
      return false;
    }
    *out = static_cast<T>(v);
    return true;
  }

  // Null means there is nothing to walk: absent, null or of the wrong type, with the finding
  // already recorded where one is due. An empty list is valid and comes back as such.
  const json* array(const json& object, const std::string& path, const char* key, bool required = true) {
    const json* value = field(object, path, key, required);
    if (value == nullptr) return nullptr;
    if (!value->is_array()) {
      error(path.empty() ? key : path + "." + key, "must be a list");
      return nullptr;
    }
    return value;
  }

  // Both elements are checked before either is stored, so *out is never half filled. Latitude
  // comes first; the degrees themselves are not range-checked here.
  bool point(const json& value, const std::string& where, TaxiPointDef* out) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
      error(where, "must be a point [latitude, longitude] in degrees");
      return false;
    }
    out->latitudeDegrees = value[0].get<double>();
    out->longitudeDegrees = value[1].get<double>();
    return true;
  }

 private:
  // Not owned: the vector has to stay at its address for as long as the reader is used.
  std::vector<Diagnostic>* diagnostics_;
  bool ok_ = true;
  std::map<const json*, std::set<std::string>> asked_;  // keys read or looked for, per object
};

// Builds the path of an element, counted from zero: "legs" and 3 give "legs[3]".
std::string indexed(const char* list, std::size_t i) {
  return std::string(list) + "[" + std::to_string(i) + "]";
}

// Stores an altitude in hundreds of feet, from either notation: "FL240" gives 240 * 100 = 24000
// ft, the number 24000 gives the same, and both are stored as 240.
bool parseAltitude(JsonReader& reader, const json& value, const std::string& where, std::uint16_t* hundreds) {
  double feet = 0.0;
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    // At least one digit must follow the prefix, and nothing but digits: "FL", "FL-10" and "FL
    // 240" are refused, as is the mixed case "Fl240".
    if (text.size() < 3 || (text.compare(0, 2, "FL") != 0 && text.compare(0, 2, "fl") != 0) ||
        text.find_first_not_of("0123456789", 2) != std::string::npos) {
      reader.error(where, "altitude \"" + text + "\" is neither feet nor a flight level such as \"FL240\"");
      return false;
    }
    // strtod, not stod: a level of hundreds of digits is out of range, not
    // an exception.
    feet = std::strtod(text.c_str() + 2, nullptr) * 100.0;
  } else if (value.is_number()) {
    feet = value.get<double>();
  } else {
    reader.error(where, "must be feet (a number) or a flight level (\"FL240\")");
    return false;
  }
  // Written as a negated range so that NaN would fail it too; infinity from an endless flight
  // level fails the upper bound. The limit of 1023 hundreds also keeps the cast below within 16
  // bits.
  if (!(feet >= 0.0 && feet <= 102300.0)) {
    reader.error(where, "altitude " + value.dump() + " is outside 0 to 102300 ft");
    return false;
  }
  // Refused rather than rounded: 24050 would otherwise be stored as 240 and lose 50 ft without a
  // word.
  if (std::fmod(feet, 100.0) != 0.0) {
    reader.error(where, "altitude " + value.dump() + " ft is not a whole number of hundreds of feet");
    return false;
  }
  *hundreds = static_cast<std::uint16_t>(feet / 100.0);
  return true;
}

// Needs def->periodHours to be settled first, as the leg times are parsed against it. A leg with a
// faulty field is still added, with defaults in place of what failed; only an element that isn't
// an object is skipped.
void readLegs(JsonReader& reader, const json& plan, const std::string& path, FlightPlanDef* def) {
  const json* legs = reader.array(plan, path, "legs");
  if (legs == nullptr) return;
  for (std::size_t j = 0; j < legs->size(); ++j) {
    const json& item = (*legs)[j];
    const std::string where = path + "." + indexed("legs", j);
    if (!item.is_object()) {
      reader.error(where, "must be an object");
      continue;
    }
    // A new LegDef on each turn, so that nothing from the previous leg shows through where a field
    // is missing.
    LegDef leg;
    std::string departure;
    std::string arrival;
    std::string error;
    // The time is parsed only if the text was read, so a missing departure gives one finding and
    // not a second about an empty time.
    if (reader.text(item, where, "departure", &departure) &&
        !parseScheduleTime(departure, def->periodHours, &leg.departureSeconds, &error)) {
      reader.error(where + ".departure", error);
    }
    if (reader.text(item, where, "arrival", &arrival)) {
      // "auto" sets just the flag; arrivalSeconds keeps its default and holds no arrival time
      // then.
      if (arrival == "auto") {
        leg.arrivalAuto = true;
      } else if (!parseScheduleTime(arrival, def->periodHours, &leg.arrivalSeconds, &error)) {
        reader.error(where + ".arrival", error + " (or \"auto\")");
      }
    }
    reader.text(item, where, "destination", &leg.destination);
    if (const json* altitude = reader.field(item, where, "altitude", true)) {
      parseAltitude(reader, *altitude, where + ".altitude", &leg.altitudeHundreds);
    }
    if (const json* taxiPath = reader.field(item, where, "taxiPath", false)) {
      // Anything but a text goes to the number check, so a fraction or a boolean is told that it
      // must be a whole number, and a text other than "auto" gets the message naming both choices.
      if (!taxiPath->is_string()) {
        reader.integerValue(*taxiPath, where + ".taxiPath", &leg.taxiPathNumber, 0, 16383);
      } else if (taxiPath->get<std::string>() == "auto") {
        leg.taxiPathAuto = true;
      } else {
        reader.error(where + ".taxiPath", "must be a number from 0 to 16383 or \"auto\"");
      }
    }
    reader.integer(item, where, "flags", &leg.flags, false, 0, 3);
    reader.rejectUnknownFields(item, where);
    def->legs.push_back(leg);
  }
}

// Appends one airport to the world. Findings don't keep it out: the record is stored with defaults
// where a read failed, and it is the reader's ok() that makes the whole parse fail.
void readAirport(JsonReader& reader, const json& item, const std::string& where, WorldSource* world) {
  if (!item.is_object()) {
    reader.error(where, "must be an object");
    return;
  }
  AirportDef def;
  reader.text(item, where, "icao", &def.icao);
  reader.number(item, where, "latitude", &def.latitudeDegrees);
  reader.number(item, where, "longitude", &def.longitudeDegrees);
  reader.integer(item, where, "elevation", &def.elevationMetres, true, -1000, 10000);
  if (const json* runways = reader.array(item, where, "runways", false)) {
    for (std::size_t j = 0; j < runways->size(); ++j) {
      const json& runway = (*runways)[j];
      const std::string at = where + "." + indexed("runways", j);
      if (!runway.is_object()) {
        reader.error(at, "must be an object");
        continue;
      }
      RunwayDef r;
      // The order of the two idents sets the order of everything else on the runway: the first end
      // is `low` and goes with "from" and the first displacement, the second is `high` and goes
      // with "to" and the second displacement.
      if (const json* ends = reader.array(runway, at, "ends")) {
        if (ends->size() != 2 || !(*ends)[0].is_string() || !(*ends)[1].is_string()) {
          reader.error(at + ".ends", "must be the idents of the two ends, [\"07\", \"25\"]");
        } else {
          r.low.ident = (*ends)[0].get<std::string>();
          r.high.ident = (*ends)[1].get<std::string>();
        }
      }
      // Shared by both ends, and copied out only after point() succeeded. Without that condition a
      // malformed "to" would take over the coordinates left by "from".
      TaxiPointDef point;
      if (const json* from = reader.field(runway, at, "from", true);
          from && reader.point(*from, at + ".from", &point)) {
        r.low.latitudeDegrees = point.latitudeDegrees;
        r.low.longitudeDegrees = point.longitudeDegrees;
      }
      if (const json* to = reader.field(runway, at, "to", true);
          to && reader.point(*to, at + ".to", &point)) {
        r.high.latitudeDegrees = point.latitudeDegrees;
        r.high.longitudeDegrees = point.longitudeDegrees;
      }
      // Two numbers are needed even if one end has no displacement: [0, 300] leaves the first end
      // at 0 and gives the second 300 ft.
      if (const json* displaced = reader.field(runway, at, "displacedFeet", false)) {
        if (!displaced->is_array() || displaced->size() != 2 || !(*displaced)[0].is_number() ||
            !(*displaced)[1].is_number() || (*displaced)[0].get<double>() < 0.0 ||
            (*displaced)[1].get<double>() < 0.0) {
          reader.error(at + ".displacedFeet",
                       "must be the displaced thresholds of the two ends in feet, [0, 300]");
        } else {
          r.low.displacedThresholdFeet = (*displaced)[0].get<double>();
          r.high.displacedThresholdFeet = (*displaced)[1].get<double>();
        }
      }
      reader.rejectUnknownFields(runway, at);
      def.runways.push_back(r);
    }
  }
  // The two lists have the same form, so one loop reads both; `list` points at the member of def
  // to fill. An entry that isn't a text is reported and the others are kept.
  for (const auto& [key, list] : {std::make_pair("landingRunways", &def.landingRunways),
                                  std::make_pair("takeOffRunways", &def.takeOffRunways)}) {
    if (const json* ends = reader.array(item, where, key, false)) {
      for (const json& end : *ends) {
        if (end.is_string()) {
          list->push_back(end.get<std::string>());
        } else {
          reader.error(where + "." + key, "must be a list of runway end idents, [\"25C\"]");
        }
      }
    }
  }
  reader.rejectUnknownFields(item, where);
  world->airports.push_back(def);
}

// The id stops at 65534, the same limit that readFlightPlan puts on a plan's "aircraft", so the
// two ranges have to change together.
void readAircraft(JsonReader& reader, const json& item, const std::string& where, WorldSource* world) {
  if (!item.is_object()) {
    reader.error(where, "must be an object");
    return;
  }
  AircraftDef def;
  reader.integer(item, where, "id", &def.id, true, 0, 65534);
  reader.text(item, where, "title", &def.title);
  reader.integer(item, where, "cruiseKnots", &def.cruiseKnots, true, 0, 65535);
  std::string size;
  if (reader.text(item, where, "size", &size, false)) {
    // An unknown name comes back as an empty optional, which is reported and leaves the size
    // unset, as if the field were absent.
    def.size = parseSizeClass(size);
    if (!def.size)
      reader.error(where + ".size", "must be \"light\", \"regional\", \"narrowbody\" or \"widebody\"");
  }
  // Read into a local first, so that a number out of range is reported without ever reaching
  // def.spanFeet.
  double span = 0.0;
  if (reader.number(item, where, "spanFeet", &span, false)) {
    if (!(span >= 10.0 && span <= 400.0)) {
      reader.error(where + ".spanFeet", "must be a wingspan of 10 to 400 feet");
    } else {
      def.spanFeet = span;
    }
  }
  reader.rejectUnknownFields(item, where);
  world->aircraft.push_back(def);
}

// Reads the period before the legs, whatever their order in the file, because readLegs interprets
// times by it.
void readFlightPlan(JsonReader& reader, const json& item, const std::string& where, WorldSource* world) {
  if (!item.is_object()) {
    reader.error(where, "must be an object");
    return;
  }
  FlightPlanDef def;
  reader.integer(item, where, "id", &def.id);
  reader.text(item, where, "registration", &def.registration);
  reader.integer(item, where, "aircraft", &def.aircraftId, true, 0, 65534);
  // The number may be read correctly and still be no usable period, 5 for instance. It is then
  // replaced by 24 after the error, so that the legs are parsed against a valid period and don't
  // each add a finding caused by this one.
  if (reader.integer(item, where, "periodHours", &def.periodHours) && !periodCodeOfHours(def.periodHours)) {
    reader.error(where + ".periodHours",
                 "must be 1, 2, 4, 6, 8, 12, 24 or 168, not " + std::to_string(def.periodHours));
    def.periodHours = 24;
  }
  reader.integer(item, where, "trafficPercent", &def.trafficPercent, false, 0, 100);
  readLegs(reader, item, where, &def);
  reader.rejectUnknownFields(item, where);
  world->flightPlans.push_back(std::move(def));
}

// Appends one taxi path. As with the other records, it is stored even when some of its fields were
// refused.
void readTaxiPath(JsonReader& reader, const json& item, const std::string& where, WorldSource* world) {
  if (!item.is_object()) {
    reader.error(where, "must be an object");
    return;
  }
  TaxiPathDef def;
  reader.text(item, where, "airport", &def.airport);
  std::string letter;
  if (reader.text(item, where, "letter", &letter)) {
    // Both cases are accepted and the letter is kept as written: "a" is stored as 'a', not turned
    // into 'A'.
    if (letter != "A" && letter != "a" && letter != "D" && letter != "d") {
      reader.error(where + ".letter",
                   "must be \"A\" or \"a\" (arrival) or \"D\" or \"d\" (departure), not \"" + letter + "\"");
    } else {
      def.letter = letter[0];
    }
  }
  reader.integer(item, where, "number", &def.number, true, 0, 65535);
  std::string standSize;
  if (reader.text(item, where, "standSize", &standSize, false)) {
    def.standSize = parseSizeClass(standSize);
    if (!def.standSize)
      reader.error(where + ".standSize", "must be \"light\", \"regional\", \"narrowbody\" or \"widebody\"");
  }
  if (const json* origin = reader.field(item, where, "origin", true)) {
    reader.point(*origin, where + ".origin", &def.origin);
  }
  if (const json* segments = reader.array(item, where, "segments")) {
    for (std::size_t j = 0; j < segments->size(); ++j) {
      const json& segment = (*segments)[j];
      const std::string at = where + "." + indexed("segments", j);
      if (!segment.is_object()) {
        reader.error(at, "must be an object");
        continue;
      }
      TaxiSegmentDef seg;
      if (const json* to = reader.field(segment, at, "to", true)) reader.point(*to, at + ".to", &seg.to);
      reader.integer(segment, at, "kind", &seg.kind, true, 0, 65535);
      reader.integer(segment, at, "secondCode", &seg.secondCode, false, 0, 65535);
      // One local serves both optional numbers. Each is assigned only if its own read succeeded,
      // so an absent field stays an empty optional, which differs from a given 0.
      double value = 0.0;
      if (reader.number(segment, at, "heading", &value, false)) seg.headingRadians = value;
      if (reader.number(segment, at, "lengthFeet", &value, false)) seg.lengthFeet = value;
      reader.rejectUnknownFields(segment, at);
      def.segments.push_back(seg);
    }
  }
  reader.rejectUnknownFields(item, where);
  world->taxiPaths.push_back(std::move(def));
}

// The lists of the root object, in the order their findings are reported.
struct ListOfRecords {
  // The key in the root object, also used as the start of the paths in findings.
  const char* key;
  bool required;
  // Called once for each element of the list, with the element's path already built.
  void (*read)(JsonReader& reader, const json& item, const std::string& where, WorldSource* world);
};
// An entry's position here is also its index in listFindings and listReaders. A key that has no
// entry is refused as an unknown field of the root, unless it is read there by name.
constexpr ListOfRecords kLists[] = {
    {"airports", true, readAirport},
    {"aircraft", true, readAircraft},
    {"flightPlans", true, readFlightPlan},
    {"taxiPaths", false, readTaxiPath},
};
constexpr std::size_t kListCount = sizeof kLists / sizeof kLists[0];

}  // namespace

// Returns true only if nothing was refused. Text that doesn't parse, or a root that isn't an
// object, leaves *world untouched; after that it is replaced as a whole, even if findings then
// make the result false, so a caller must not use it without looking at the result.
bool parseWorldJson(const std::string& text, WorldSource* world, std::vector<Diagnostic>* diagnostics) {
  // The records of the four lists are read as the parser finishes each
  // element, which it then drops, so that a large world never stands in
  // memory as a whole document. Each list's findings are kept apart and
  // reported in the lists' order, whatever the file's.
  WorldSource read;
  // A fixed array, because the readers hold pointers to its elements and a growing vector would
  // move them.
  std::vector<Diagnostic> listFindings[kListCount];
  std::vector<JsonReader> listReaders;
  for (std::vector<Diagnostic>& findings : listFindings) listReaders.emplace_back(&findings);
  // Called during the parse, before anything is known of the rest of the root, so it writes to
  // `read` and not to *world. Returns whether the list is one of kLists; the index is the
  // element's place in the file's list.
  const auto take = [&](const std::string& list, std::size_t i, json& item) {
    for (std::size_t k = 0; k < kListCount; ++k) {
      if (list != kLists[k].key) continue;
      kLists[k].read(listReaders[k], item, indexed(kLists[k].key, i), &read);
      return true;
    }
    return false;
  };
  input::JsonProblem problem;
  const std::optional<json> parsed = input::parseStrictJson(text, &problem, take);
  if (!parsed) {
    // "(file)" stands for the path, which isn't known here; readWorldFile puts the real one in its
    // place.
    diagnostics->push_back(
        {Severity::Error, problem.where.empty() ? "(file)" : "(file): " + problem.where, problem.what});
    return false;
  }
  const json& root = *parsed;
  JsonReader reader(diagnostics);
  if (!root.is_object()) {
    reader.error("(file)", "must be an object with airports, aircraft, flightPlans and taxiPaths");
    return false;
  }
  *world = std::move(read);
  if (const json* map = reader.field(root, "", "titleMap", false)) {
    if (!map->is_object()) {
      reader.error("titleMap", "must be an object of titles: {\"title in the world\": \"title to use\"}");
    } else {
      // An entry whose value isn't a text is reported and skipped, and the rest of the map is
      // still taken.
      for (const auto& item : map->items()) {
        if (!item.value().is_string()) {
          reader.error("titleMap." + item.key(), "must be a text: the title to use");
          continue;
        }
        world->titleMap[item.key()] = item.value().get<std::string>();
      }
    }
  }
  // Without the field the profile stays at WorldSource's own default. Any value other than the two
  // texts, a number included, gets the same message.
  if (const json* profile = reader.field(root, "", "flightProfile", false)) {
    if (profile->is_string() && profile->get<std::string>() == "written") {
      world->flightProfile = FlightProfile::kWritten;
    } else if (profile->is_string() && profile->get<std::string>() == "flown") {
      world->flightProfile = FlightProfile::kFlown;
    } else {
      reader.error("flightProfile",
                   "must be \"flown\" (climb, cruise and descent to the pattern; the default) or "
                   "\"written\" (level at cruise from airport to airport, files without the mark)");
    }
  }
  // The elements were read during the parse; what remains is to check that each key is there and
  // holds a list. Asking for the keys also marks them as known, so this must run before
  // rejectUnknownFields, which would otherwise refuse "airports" itself.
  bool listsOk = true;
  for (std::size_t k = 0; k < kListCount; ++k) {
    reader.array(root, "", kLists[k].key, kLists[k].required);
    diagnostics->insert(diagnostics->end(), listFindings[k].begin(), listFindings[k].end());
    listsOk = listsOk && listReaders[k].ok();
  }
  reader.rejectUnknownFields(root, "");
  return reader.ok() && listsOk;
}

// Reads a world from disk, with findings that name the file. A file that can't be read gives one
// finding and leaves *world as it was.
bool readWorldFile(const std::string& path, WorldSource* world, std::vector<Diagnostic>* diagnostics) {
  std::string problem;
  const std::optional<std::string> bytes = input::readInputFile(path, &problem);
  if (!bytes) {
    diagnostics->push_back({Severity::Error, path, problem});
    return false;
  }
  const std::string& text = *bytes;
  // Only the findings added from here on are renamed; the caller's vector may already hold some
  // from another file.
  const std::size_t before = diagnostics->size();
  const bool ok = parseWorldJson(text, world, diagnostics);
  for (std::size_t i = before; i < diagnostics->size(); ++i) {
    std::string& where = (*diagnostics)[i].where;
    // The marker is six characters long, so the rest of the text is kept: "(file): here" becomes
    // "world.json: here" for that path. Findings about a field keep their field path.
    if (where.compare(0, 6, "(file)") == 0) where = path + where.substr(6);
  }
  return ok;
}

namespace {

using OrderedJson = nlohmann::ordered_json;

// One array of the root object, written item by item as the whole
// document's dump with an indent of 2 would write it: a large world is
// never held as one JSON tree.
// The text written so far, handed on in pieces of about a megabyte.
class Pieces {
 public:
  // Keeps a reference to the sink, not a copy, so the function must outlive this object.
  explicit Pieces(const std::function<void(std::string_view)>& sink) : sink_(sink) {}
  Pieces(const Pieces&) = delete;
  Pieces& operator=(const Pieces&) = delete;
  // Meant to be called between items. Pieces therefore have no fixed size: one is passed on when
  // the text has reached 1048576 bytes, together with whatever the last item added beyond that.
  void handOn() {
    if (text.size() >= kPieceBytes) finish();
  }
  // The view passed to the sink is good only during the call, as the text is cleared right after.
  // Clearing keeps the same string object, so pointers and references to `text` remain valid.
  void finish() {
    sink_(text);
    text.clear();
  }
  std::string text;

 private:
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  const std::function<void(std::string_view)>& sink_;
};

// Writes the opening of an array when constructed and its closing when destroyed, so the scope of
// the object is the extent of the array in the text. Two must not be alive at once on the same
// Pieces, or their text would be mixed.
class ArrayWriter {
 public:
  // `first` says that no array comes before this one; otherwise the comma owed to the previous
  // array is written here.
  ArrayWriter(Pieces* pieces, const char* key, bool first) : pieces_(pieces), out_(&pieces->text) {
    *out_ += first ? "" : ",\n";
    *out_ += std::string("  \"") + key + "\": [";
  }
  // The comma goes before an item and not after it, since it isn't known here whether another will
  // follow.
  void add(const OrderedJson& item) {
    *out_ += empty_ ? "\n" : ",\n";
    empty_ = false;
    const std::string text = output::jsonText(item, 2);
    std::size_t from = 0;
    // Shifts every line of the item by four spaces, its depth in the document. Splitting at '\n'
    // can't cut a value, as JSON escapes line breaks inside texts. On the last line `end` is the
    // text's size, so `from` becomes size + 1 and the loop ends.
    while (from <= text.size()) {
      const std::size_t end = std::min(text.find('\n', from), text.size());
      *out_ += "    ";
      out_->append(text, from, end - from);
      if (end < text.size()) *out_ += '\n';
      from = end + 1;
    }
    pieces_->handOn();
  }
  // An array without items closes on the same line, as "[]".
  ~ArrayWriter() { *out_ += empty_ ? "]" : "\n  ]"; }
  ArrayWriter(const ArrayWriter&) = delete;
  ArrayWriter& operator=(const ArrayWriter&) = delete;

 private:
  Pieces* pieces_;
  std::string* out_;
  bool empty_ = true;
};

}  // namespace

// Collects the pieces in one string, so the whole text is in memory here; writeWorldFile passes
// them on to the file instead.
std::string worldToJson(const WorldSource& world) {
  std::string out;
  writeWorldJson(world, [&out](std::string_view piece) { out += piece; });
  return out;
}

// The result and *error are those of writeWholeFile.
bool writeWorldFile(const std::string& path, const WorldSource& world, std::string* error) {
  return output::writeWholeFile(
      path, [&world](const output::OutputFile::Sink& sink) { writeWorldJson(world, sink); }, error);
}

// Values that the reader treats as optional are left out where they are empty or at their usual
// value, which keeps the text short.
void writeWorldJson(const WorldSource& world, const std::function<void(std::string_view)>& sink) {
  // Keys in the order a person reads them.
  using json = OrderedJson;
  Pieces pieces(sink);
  // An alias of the buffer the ArrayWriters append to, so text added here lands in the right place
  // between the arrays.
  std::string& out = pieces.text;
  out = "{\n";
  // Brings its own comma, which is why "airports" can still be opened as the first array below.
  if (world.flightProfile == FlightProfile::kWritten) out += "  \"flightProfile\": \"written\",\n";
  {
    // The enclosing block ends the writer's life, and so writes the closing bracket, before the
    // next array is opened. The same holds for the three blocks after it.
    ArrayWriter airports(&pieces, "airports", true);
    for (const AirportDef& a : world.airports) {
      json airport = {{"icao", a.icao},
                      {"latitude", a.latitudeDegrees},
                      {"longitude", a.longitudeDegrees},
                      {"elevation", a.elevationMetres}};
      if (!a.runways.empty()) {
        json runways = json::array();
        for (const RunwayDef& r : a.runways) {
          // The JSON library turns a braced list of key and value pairs into an object, and the
          // inner braces of two plain values into arrays such as ["07", "25"].
          json runway = {{"ends", {r.low.ident, r.high.ident}},
                         {"from", {r.low.latitudeDegrees, r.low.longitudeDegrees}},
                         {"to", {r.high.latitudeDegrees, r.high.longitudeDegrees}}};
          // Both numbers are written if either isn't zero, because the reader insists on two: 0
          // and 300 give [0.0, 300.0].
          if (r.low.displacedThresholdFeet != 0.0 || r.high.displacedThresholdFeet != 0.0)
            runway["displacedFeet"] = {r.low.displacedThresholdFeet, r.high.displacedThresholdFeet};
          runways.push_back(std::move(runway));
        }
        airport["runways"] = std::move(runways);
      }
      if (!a.landingRunways.empty()) airport["landingRunways"] = a.landingRunways;
      if (!a.takeOffRunways.empty()) airport["takeOffRunways"] = a.takeOffRunways;
      airports.add(airport);
    }
  }
  {
    ArrayWriter aircraft(&pieces, "aircraft", false);
    for (const AircraftDef& a : world.aircraft) {
      json entry = {{"id", a.id}, {"title", a.title}, {"cruiseKnots", a.cruiseKnots}};
      if (a.size) entry["size"] = sizeClassName(*a.size);
      if (a.spanFeet) entry["spanFeet"] = *a.spanFeet;
      aircraft.add(entry);
    }
  }
  {
    ArrayWriter plans(&pieces, "flightPlans", false);
    for (const FlightPlanDef& p : world.flightPlans) {
      json legs = json::array();
      for (const LegDef& l : p.legs) {
        // Times are formatted with the plan's period, the one readLegs parses them with. The
        // altitude goes out in feet, so 240 hundreds are written as 24000, even if they were read
        // from "FL240".
        json leg = {{"departure", formatScheduleTime(l.departureSeconds, p.periodHours)},
                    {"arrival", l.arrivalAuto ? std::string("auto")
                                              : formatScheduleTime(l.arrivalSeconds, p.periodHours)},
                    {"destination", l.destination},
                    {"altitude", l.altitudeHundreds * 100},
                    {"taxiPath", l.taxiPathAuto ? json("auto") : json(l.taxiPathNumber)}};
        if (l.flags != 0) leg["flags"] = l.flags;
        legs.push_back(std::move(leg));
      }
      json plan = {{"id", p.id},
                   {"registration", p.registration},
                   {"aircraft", p.aircraftId},
                   {"periodHours", p.periodHours}};
      // Left out at 100, so the default in FlightPlanDef has to be 100 for such a plan to read
      // back the same.
      if (p.trafficPercent != 100) plan["trafficPercent"] = p.trafficPercent;
      plan["legs"] = std::move(legs);
      plans.add(plan);
    }
  }
  {
    ArrayWriter paths(&pieces, "taxiPaths", false);
    for (const TaxiPathDef& t : world.taxiPaths) {
      json segments = json::array();
      for (const TaxiSegmentDef& s : t.segments) {
        json segment = {{"to", {s.to.latitudeDegrees, s.to.longitudeDegrees}}, {"kind", s.kind}};
        // A zero is left out here, whereas the optional heading and length are written whenever
        // they are set, even to 0.
        if (s.secondCode != 0) segment["secondCode"] = s.secondCode;
        if (s.headingRadians) segment["heading"] = *s.headingRadians;
        if (s.lengthFeet) segment["lengthFeet"] = *s.lengthFeet;
        segments.push_back(std::move(segment));
      }
      // The letter is made a text of one character; a bare char would be written as a number,
      // which the reader refuses.
      json path = {{"airport", t.airport},
                   {"letter", std::string(1, t.letter)},
                   {"number", t.number},
                   {"origin", {t.origin.latitudeDegrees, t.origin.longitudeDegrees}},
                   {"segments", std::move(segments)}};
      if (t.standSize) path["standSize"] = sizeClassName(*t.standSize);
      paths.add(path);
    }
  }
  out += "\n}\n";
  // Passes on what is left below the piece size. A small world reaches the sink entirely through
  // this call.
  pieces.finish();
}

}  // namespace velmor::world
