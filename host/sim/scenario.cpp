/*
 * Turns a scenario's JSON text into a checked Scenario, or into one error line naming the file,
 * the field's path and the problem. loadScenario reads the file and hands the text to
 * parseScenario, which parses it strictly and lets readScenario walk the document through
 * ObjectReader. The readers return plain values and throw FieldError at the first bad field;
 * parseScenario catches it, so the exception stays inside this code. An object's fields must be
 * read before its leftover keys are rejected. The rest counts a scenario's frames, warns about
 * coarse ones and formats clock times.
 */
#include "scenario.h"

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "input/input_file.h"
#include "input/nearest_name.h"
#include "input/strict_json.h"
#include "input/time_text.h"

namespace velmor::sim {
namespace {

using Json = nlohmann::json;

constexpr double kSecondsPerDay = 86400.0;
// A run longer than this many frames is almost surely a typo in the rates.
constexpr std::int64_t kMostFrames = 20'000'000;

// A field that is wrong: its path in the document and what is wrong with it.
struct FieldError {
  std::string path;
  std::string what;
};

// The object case is the fall-through, so a new kind of value must be tested above the last line.
std::string typeName(const Json& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return "a boolean";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a string";
  if (value.is_array()) return "an array";
  return "an object";
}

// Throws rather than returns, so the readers can use a value straight after its check.
// parseScenario catches the FieldError and puts the file name in front; a caller outside that try
// block would let it escape.
[[noreturn]] void fail(const std::string& path, const std::string& what) { throw FieldError{path, what}; }

// One JSON object being read, with its path for messages. Every key read is
// remembered, so that the keys left over can be reported as unknown.
class ObjectReader {
 public:
  // Keeps a reference to the value, not a copy: the parsed document must outlive the reader and
  // the references that required() returns.
  ObjectReader(const Json& value, std::string path) : value_(value), path_(std::move(path)) {
    if (!value_.is_object()) fail(pathOrDocument(), "expected an object, got " + typeName(value_));
  }

  // Does not mark the key as read. A key that is merely tested here still counts as unknown until
  // one of the reading methods asks for it.
  bool has(const std::string& key) const { return value_.contains(key); }
  // Builds the path shown in messages: "knots" inside "route" gives "route.knots", while the
  // document's own fields, whose reader has an empty path, keep their bare key.
  std::string fieldPath(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

  const Json& required(const std::string& key) {
    used_.insert(key);
    if (!value_.contains(key)) fail(fieldPath(key), "missing");
    return value_.at(key);
  }

  double number(const std::string& key) { return asNumber(required(key), fieldPath(key)); }
  std::optional<double> optionalNumber(const std::string& key) {
    // Marked before the test for presence, so that an absent optional key is still among the known
    // names rejectUnknownKeys offers for a misspelt one.
    used_.insert(key);
    if (!has(key)) return std::nullopt;
    return asNumber(value_.at(key), fieldPath(key));
  }
  std::string text(const std::string& key) { return asText(required(key), fieldPath(key)); }
  std::optional<std::string> optionalText(const std::string& key) {
    used_.insert(key);
    if (!has(key)) return std::nullopt;
    return asText(value_.at(key), fieldPath(key));
  }
  std::optional<bool> optionalFlag(const std::string& key) {
    used_.insert(key);
    if (!has(key)) return std::nullopt;
    const Json& value = value_.at(key);
    if (!value.is_boolean()) fail(fieldPath(key), "expected true or false, got " + typeName(value));
    return value.get<bool>();
  }
  // A time of day or a duration: "HH:MM[:SS]" or a number of seconds.
  std::optional<double> optionalClock(const std::string& key) {
    used_.insert(key);
    if (!has(key)) return std::nullopt;
    return asClock(value_.at(key), fieldPath(key));
  }
  double clock(const std::string& key) { return asClock(required(key), fieldPath(key)); }
  // A time of day: "HH:MM[:SS]" from 00:00 to 23:59:59, or seconds of the day.
  double timeOfDay(const std::string& key) {
    const Json& value = required(key);
    // Numbers, and text that is no clock at all, go to asClock, which returns the seconds or fails
    // with the general message. Text that does read as a clock is parsed again below under the
    // time-of-day limits, with that parser's own error. Numbers get no upper limit here, so
    // callers check the range themselves.
    if (!value.is_string() || !parseClockText(value.get<std::string>()))
      return asClock(value, fieldPath(key));
    std::string error;
    const auto seconds = input::parseTimeOfDay(value.get<std::string>(), false, &error);
    if (!seconds) fail(fieldPath(key), error);
    return *seconds;
  }

  // Call this after the last read of the object, since a key not yet asked for would be refused.
  // Keys belonging to a branch not taken are refused too: "knots" on a parked route is an unknown
  // field.
  void rejectUnknownKeys() const {
    for (const auto& item : value_.items()) {
      if (used_.count(item.key()) == 0) {
        fail(fieldPath(item.key()),
             input::unknownFieldMessage(item.key(), std::vector<std::string>(used_.begin(), used_.end())));
      }
    }
  }

  static double asNumber(const Json& value, const std::string& path) {
    if (!value.is_number()) fail(path, "expected a number, got " + typeName(value));
    const double number = value.get<double>();
    // Refusing infinities and NaN here matters to requireRange, whose two comparisons are both
    // false for NaN and would let it through.
    if (!std::isfinite(number)) fail(path, "expected a finite number");
    return number;
  }
  static std::string asText(const Json& value, const std::string& path) {
    if (!value.is_string()) fail(path, "expected a string, got " + typeName(value));
    return value.get<std::string>();
  }
  static double asClock(const Json& value, const std::string& path) {
    if (value.is_number()) {
      const double seconds = asNumber(value, path);
      if (seconds < 0.0) fail(path, "expected seconds of 0 or more");
      return seconds;
    }
    if (!value.is_string()) {
      fail(path, "expected \"H:MM\", \"H:MM:SS\" or seconds, got " + typeName(value));
    }
    const auto seconds = parseClockText(value.get<std::string>());
    if (!seconds) {
      fail(path, "expected \"H:MM\" or \"H:MM:SS\", got \"" + value.get<std::string>() + "\"");
    }
    return *seconds;
  }

 private:
  std::string pathOrDocument() const { return path_.empty() ? "(document)" : path_; }

  const Json& value_;
  std::string path_;
  std::set<std::string> used_;
};

// Both bounds are allowed values.
void requireRange(double value, double low, double high, const std::string& path, const std::string& unit) {
  if (value < low || value > high) {
    std::ostringstream what;
    what << "expected " << unit << " from " << low << " to " << high << ", got " << value;
    fail(path, what.str());
  }
}

void requirePositive(double value, const std::string& path) {
  // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
  if (!(value > 0.0)) {
    std::ostringstream what;
    what << "expected a number above 0, got " << value;
    fail(path, what.str());
  }
}

// With altitudeRequired false a missing altitude becomes 0 feet; waypoints pass true, so each of
// them must state its own.
ScenarioPoint readPoint(ObjectReader& reader, bool altitudeRequired) {
  ScenarioPoint point;
  point.latitudeDegrees = reader.number("latitude");
  requireRange(point.latitudeDegrees, -90.0, 90.0, reader.fieldPath("latitude"), "degrees");
  point.longitudeDegrees = reader.number("longitude");
  requireRange(point.longitudeDegrees, -180.0, 180.0, reader.fieldPath("longitude"), "degrees");
  if (altitudeRequired) {
    point.altitudeFeet = reader.number("altitudeFeet");
  } else {
    point.altitudeFeet = reader.optionalNumber("altitudeFeet").value_or(0.0);
  }
  requireRange(point.altitudeFeet, -1500.0, 60000.0, reader.fieldPath("altitudeFeet"), "feet");
  return point;
}

std::string readAirportCode(ObjectReader& reader) {
  const std::string code = reader.text("airport");
  if (code.empty() || code.size() > 4) {
    fail(reader.fieldPath("airport"), "expected an airport code of 1 to 4 characters, got \"" + code + "\"");
  }
  return code;
}

void readKnots(ObjectReader& reader, UserRoute& route) {
  // Without the key the route keeps the speed UserRoute starts with. A waypoint route does not
  // come through here, because its speed is required.
  if (auto knots = reader.optionalNumber("knots")) {
    requireRange(*knots, 1.0, 2000.0, reader.fieldPath("knots"), "knots");
    route.knots = *knots;
  }
}

UserRoute readRoute(const Json& value) {
  ObjectReader reader(value, "route");
  UserRoute route;
  const std::string type = reader.text("type");
  if (type == "parked") {
    route.kind = RouteKind::Parked;
    if (reader.has("airport")) {
      route.airport = readAirportCode(reader);
      // Tested by hand to give a clearer message: these keys are not read in this branch and would
      // otherwise be reported as unknown fields.
      if (reader.has("latitude") || reader.has("longitude")) {
        fail("route", "give either airport or latitude and longitude, not both");
      }
      if (auto altitude = reader.optionalNumber("altitudeFeet")) {
        // The zeros merely fill the latitude and longitude, since the place is given by the
        // airport code; the altitude is the one value taken from the scenario.
        route.position = ScenarioPoint{0.0, 0.0, *altitude};
      }
    } else {
      route.position = readPoint(reader, false);
    }
  } else if (type == "circuit") {
    route.kind = RouteKind::Circuit;
    // A circuit always loops. Its "loop" key is never read, so a scenario that gives one is
    // refused.
    route.loop = true;
    route.airport = readAirportCode(reader);
    route.runwayHeadingDegrees = reader.number("runwayHeadingDegrees");
    requireRange(route.runwayHeadingDegrees, 0.0, 360.0, reader.fieldPath("runwayHeadingDegrees"), "degrees");
    if (auto height = reader.optionalNumber("heightFeet")) {
      requireRange(*height, 0.0, 20000.0, reader.fieldPath("heightFeet"), "feet");
      route.heightFeet = *height;
    }
    if (auto length = reader.optionalNumber("lengthNm")) {
      requireRange(*length, 0.5, 50.0, reader.fieldPath("lengthNm"), "nautical miles");
      route.lengthNm = *length;
    }
    if (auto width = reader.optionalNumber("widthNm")) {
      requireRange(*width, 0.2, 20.0, reader.fieldPath("widthNm"), "nautical miles");
      route.widthNm = *width;
    }
    readKnots(reader, route);
  } else if (type == "waypoints") {
    route.kind = RouteKind::Waypoints;
    const Json& list = reader.required("waypoints");
    if (!list.is_array()) {
      fail(reader.fieldPath("waypoints"), "expected an array, got " + typeName(list));
    }
    if (list.size() < 2) fail(reader.fieldPath("waypoints"), "expected at least 2 waypoints");
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Each waypoint gets a reader of its own, giving paths such as
      // "route.waypoints[2].latitude". Its unknown keys must be rejected here, as the route's
      // reader sees no deeper than the "waypoints" key.
      ObjectReader point(list[i], "route.waypoints[" + std::to_string(i) + "]");
      route.waypoints.push_back(readPoint(point, true));
      point.rejectUnknownKeys();
    }
    route.knots = reader.number("knots");
    requireRange(route.knots, 1.0, 2000.0, reader.fieldPath("knots"), "knots");
    route.loop = reader.optionalFlag("loop").value_or(false);
  } else {
    fail("route.type", "expected \"parked\", \"circuit\" or \"waypoints\", got \"" + type + "\"");
  }
  reader.rejectUnknownKeys();
  return route;
}

Scenario readScenario(const Json& document, const std::filesystem::path& file) {
  ObjectReader reader(document, "");
  Scenario scenario;
  scenario.file = file;
  // Relative world and plug-in paths are taken from the scenario file's folder, not the working
  // directory; an absolute path replaces the base when joined.
  const std::filesystem::path base = file.parent_path();

  scenario.name = reader.optionalText("name").value_or(file.stem().string());
  scenario.description = reader.optionalText("description").value_or("");

  const std::string world = reader.text("world");
  if (world.empty()) fail("world", "expected a folder or a world source file, got \"\"");
  scenario.world = base / world;
  scenario.worldIsSource = scenario.world.extension() == ".json";
  if (auto plugin = reader.optionalText("plugin")) scenario.plugin = base / *plugin;

  scenario.startSeconds = reader.timeOfDay("start");
  requireRange(scenario.startSeconds, 0.0, kSecondsPerDay - 1.0, "start", "seconds of the day");
  scenario.durationSeconds = reader.clock("duration");
  // clock() accepts 0, which is a valid time but would make a run without frames, so it is refused
  // here.
  requirePositive(scenario.durationSeconds, "duration");

  // Read before frameRate, whose default is copied from it: a timeRate of 60 alone gives 60 frames
  // a second, each one simulated second long.
  if (auto rate = reader.optionalNumber("timeRate")) {
    requireRange(*rate, 0.01, 1000.0, "timeRate", "a rate");
    scenario.timeRate = *rate;
  }
  if (auto fps = reader.optionalNumber("frameRate")) {
    requireRange(*fps, 0.1, 1000.0, "frameRate", "frames per second");
    scenario.frameRate = *fps;
  } else {
    // One frame per simulated second unless told otherwise: every phase is
    // seen (the turns onto base and final act on their exact second) at
    // 3,600 frames a simulated hour.
    scenario.frameRate = scenario.timeRate;
  }
  if (auto reference = reader.optionalNumber("referenceNumber")) {
    // Checked while still a double, because converting a value outside the 32-bit range to an
    // integer is undefined. The upper bound is the largest std::int32_t; 1.5 fails the comparison
    // with its floor.
    if (*reference != std::floor(*reference) || *reference < 0.0 || *reference > 2147483647.0) {
      fail("referenceNumber", "expected a whole number from 0 to 2147483647");
    }
    scenario.referenceNumber = static_cast<std::int32_t>(*reference);
  }
  if (auto geodesy = reader.optionalText("geodesy")) {
    if (*geodesy == "geographiclib") {
      scenario.geodesy = host::GeodesyBackend::GeographicLib;
    } else if (*geodesy == "spherical") {
      scenario.geodesy = host::GeodesyBackend::Spherical;
    } else {
      fail("geodesy", "expected \"geographiclib\" or \"spherical\", got \"" + *geodesy + "\"");
    }
  }

  scenario.route = readRoute(reader.required("route"));

  if (reader.has("clockJumps")) {
    // Read through required() although has() has just found it, so that the key is marked as used
    // and passes the final check. The jumps keep the order of the file.
    const Json& jumps = reader.required("clockJumps");
    if (!jumps.is_array()) fail("clockJumps", "expected an array, got " + typeName(jumps));
    for (std::size_t i = 0; i < jumps.size(); ++i) {
      ObjectReader jump(jumps[i], "clockJumps[" + std::to_string(i) + "]");
      ClockJump entry;
      entry.atSeconds = jump.timeOfDay("at");
      requireRange(entry.atSeconds, 0.0, kSecondsPerDay - 1.0, jump.fieldPath("at"), "seconds of the day");
      entry.toSeconds = jump.timeOfDay("to");
      requireRange(entry.toSeconds, 0.0, kSecondsPerDay - 1.0, jump.fieldPath("to"), "seconds of the day");
      jump.rejectUnknownKeys();
      scenario.clockJumps.push_back(entry);
    }
  }

  if (reader.has("models")) {
    const Json& models = reader.required("models");
    if (!models.is_array()) fail("models", "expected an array of model titles");
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < models.size(); ++i) {
      titles.push_back(ObjectReader::asText(models[i], "models[" + std::to_string(i) + "]"));
    }
    scenario.models = titles;
  }

  if (auto every = reader.optionalNumber("traceEverySeconds")) {
    requireRange(*every, 0.0, 3600.0, "traceEverySeconds", "seconds");
    scenario.traceEverySeconds = *every;
  }

  reader.rejectUnknownKeys();
  // Compared as a double: a duration such as 1e308 gives a count no integer
  // holds.
  const double frames = std::ceil(scenario.durationSeconds / scenario.frameSeconds() - 1e-9);
  // Negated so that NaN is refused as well. A day at timeRate 1 and frameRate 1000 comes to
  // 86,400,000 frames and is refused, shown as 8.64e+07.
  if (!(frames <= static_cast<double>(kMostFrames))) {
    std::ostringstream count;
    count << std::setprecision(3) << frames;
    fail("duration", "the run would take " + count.str() + " frames (more than " +
                         std::to_string(kMostFrames) + "); raise timeRate or lower frameRate");
  }
  return scenario;
}

}  // namespace

std::int64_t Scenario::frameCount() const {
  const double frames = std::ceil(durationSeconds / frameSeconds() - 1e-9);
  // Reading refuses more than kMostFrames; a scenario made in code is held
  // to the same bound rather than overflow the conversion.
  if (!(frames >= 0.0)) return 0;
  return frames > static_cast<double>(kMostFrames) ? kMostFrames : static_cast<std::int64_t>(frames);
}

std::vector<std::string> scenarioWarnings(const Scenario& scenario) {
  std::vector<std::string> warnings;
  // The tolerance keeps rounding in the rates from raising the warning at exactly one second. A
  // timeRate of 60 with a frameRate of 30 gives 2 seconds and is warned about, though the scenario
  // still runs.
  if (scenario.frameSeconds() > 1.0 + 1e-9) {
    std::ostringstream text;
    text << "frames are " << scenario.frameSeconds()
         << " simulated seconds apart: the plug-in turns flights onto base and final on their exact second, "
            "so arrivals will skip phases (keep timeRate / frameRate at 1 or less)";
    warnings.push_back(text.str());
  }
  return warnings;
}

std::optional<double> parseClockText(const std::string& text) { return input::parseTimeText(text); }

// Wraps any number of seconds onto one day, backwards too: -1 becomes 86399 and prints as
// 23:59:59.
std::string formatClock(double seconds) {
  double wrapped = std::fmod(seconds, kSecondsPerDay);
  if (wrapped < 0.0) wrapped += kSecondsPerDay;
  // The microsecond added before rounding down lifts a time that fell just short of its second:
  // 3599.9999999 prints as 01:00:00. Close to midnight this can reach 86400, which the "% 24"
  // below turns into 00:00:00.
  const long whole = static_cast<long>(std::floor(wrapped + 1e-6));
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", whole / 3600 % 24, whole / 60 % 60, whole % 60);
  return text;
}

std::optional<Scenario> parseScenario(const std::string& text, const std::filesystem::path& file,
                                      std::string* error) {
  const std::string name = file.string();
  input::JsonProblem problem;
  const std::optional<Json> document = input::parseStrictJson(text, &problem);
  if (!document) {
    // A problem that has no position leaves out the middle part, giving "file: what". A null error
    // pointer is allowed and simply drops the message.
    if (error) *error = name + ": " + (problem.where.empty() ? "" : problem.where + ": ") + problem.what;
    return std::nullopt;
  }
  try {
    return readScenario(*document, file);
  } catch (const FieldError& e) {
    if (error) *error = name + ": " + e.path + ": " + e.what;
    return std::nullopt;
  }
}

std::optional<Scenario> loadScenario(const std::filesystem::path& file, std::string* error) {
  // A local string receives the reader's message, so the file name can be put in front and the
  // caller may still pass a null error.
  std::string problem;
  const std::optional<std::string> text = input::readInputFile(file.string(), &problem);
  if (!text) {
    if (error) *error = file.string() + ": " + problem;
    return std::nullopt;
  }
  // Passed on unchanged, as parseScenario already puts the file name in front of its errors.
  return parseScenario(*text, file, error);
}

}  // namespace velmor::sim
