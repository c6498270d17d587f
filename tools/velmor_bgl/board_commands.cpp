// The board commands: what the plug-in will show at an airport over the day
// (board) and around a point at one time (at), from the flight model and
// the tile index of a world, without running the host.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "data/angles.h"
#include "flight_model/tile_key.h"
#include "input/time_text.h"
#include "output/json_text.h"
#include "output/safe_text.h"
#include "world/airport_board.h"
#include "world/world_compiler.h"
#include "world/world_files.h"
#include "world/world_json.h"

namespace velmor::tools {
namespace {

using Json = nlohmann::ordered_json;
using world::Diagnostic;

// Both commands take the same path: the callback set up at registration hands its filled option
// struct to a run function, which parses the times, loads the world and asks the world library for
// the flights. loadWorld brings a source compiled in memory and a compiled folder into the same
// form, so nothing after it depends on which was given. The result goes to standard output as JSON
// or as a table, and messages go to standard error. Texts are escaped for the table only, after
// the JSON branch has returned. The run function's return value becomes the exit status through
// the caller's integer.
constexpr int kExitClean = 0;
constexpr int kExitErrors = 2;
// 23:59:59, that is 24 * 3600 - 1. parseDayTime recognises 24:00 as this value plus one and pulls
// it back to here.
constexpr double kLastSecondOfDay = 86399.0;

// A world to look at: a compiled folder, or a source compiled in memory.
struct LoadedWorld {
  world::CheckInput input;
  // Pairs of type number and title, filled by both branches of loadWorld and passed with the input
  // to the board and flight queries.
  world::TypeTitles titles;
};

// Returns false after printing the diagnostics, and `loaded` is written only once reading or
// compiling has succeeded. The ending decides the kind of world: it is compared case-sensitively
// and needs at least one character before it, so "a.json" is a source while "a.JSON" and a bare
// ".json" are taken as folders.
bool loadWorld(const std::string& path, LoadedWorld* loaded) {
  std::vector<Diagnostic> diagnostics;
  const bool source = path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0;
  if (source) {
    world::WorldSource world;
    world::CompiledWorld compiled;
    // The order matters: the compiler runs only on a source that was read without failure. Both
    // steps append to the same diagnostics, so one loop reports either.
    if (!world::readWorldFile(path, &world, &diagnostics) ||
        !world::compileWorld(world, &compiled, &diagnostics, {})) {
      for (const Diagnostic& d : diagnostics) {
        // Only errors are printed, so that the reason for the failure is not buried under lesser
        // diagnostics. When the source compiles, none are shown.
        if (d.severity == world::Severity::Error)
          std::fprintf(stderr, "%s\n", world::formatDiagnostic(d).c_str());
      }
      std::fprintf(stderr, "%s: does not compile\n", path.c_str());
      return false;
    }
    loaded->input.world = compiled.resolved;
    // The number stored is the compiler's type number plus one, cut to 16 bits: 0 becomes 1, and
    // 65535 wraps to 0. The folder branch below stores the number of the record unchanged.
    for (const auto& type : compiled.traffic.aircraft) {
      loaded->titles.emplace_back(static_cast<std::uint32_t>(type.typeId + 1u) & 0xFFFFu, type.title);
    }
    // Groups the flat list of windows by tile. The map holds positions in `tiles` and not
    // pointers, because push_back may move the elements. Windows of tiles A, B, A give two tiles,
    // A with two entries and B with one, in the order of first appearance; the windows need not
    // arrive sorted by tile.
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::size_t> tileOf;
    for (const world::TileWindow& window : compiled.windows) {
      const auto key = std::make_pair(window.key.column, window.key.row);
      if (!tileOf.count(key)) {
        // Taken before the push_back, so the size is the index the new tile is about to get.
        tileOf[key] = loaded->input.tiles.size();
        loaded->input.tiles.push_back({window.key, 0, {}});
      }
      loaded->input.tiles[tileOf[key]].entries.push_back(window);
    }
    return true;
  }
  world::LoadedFiles files;
  if (!files.load(world::trafficFileIn(path), world::taxiPathFileIn(path), &diagnostics)) {
    for (const Diagnostic& d : diagnostics) std::fprintf(stderr, "%s\n", world::formatDiagnostic(d).c_str());
    return false;
  }
  loaded->input = files.checkInput();
  // The types form a linked list ended by a null `next`; an empty list leaves the titles empty.
  for (const AircraftTypeRecord* type = files.aircraftTypes; type; type = type->next) {
    // The title is a fixed-size field that may be full to its last byte without a terminator, so
    // the length is bounded by the field. The std::string is a copy and does not depend on
    // `files`, which ends with this function.
    loaded->titles.emplace_back(type->typeId,
                                std::string(type->title, strnlen(type->title, sizeof type->title)));
  }
  return true;
}

// "HH:MM" or "HH:MM:SS" on the plug-in's clock. A time of day of an option;
// with `endOfSpan` (--to), 24:00 is the day's last second, the end of the
// listing.
bool parseDayTime(const std::string& text, const char* option, double* seconds, bool endOfSpan = false) {
  // `*seconds` is written only on success, so callers must not use it after a false return.
  std::string error;
  // When 24:00 is accepted it comes back as 86400, which a double holds exactly, so the equality
  // test below is reliable. Left at 86400, dayTime would wrap it and a listing up to the end of
  // the day would be headed 00:00:00.
  const std::optional<double> parsed = input::parseTimeOfDay(text, endOfSpan, &error);
  if (!parsed) {
    std::fprintf(stderr, "velmor-bgl: %s %s: %s\n", option, text.c_str(), error.c_str());
    return false;
  }
  *seconds = *parsed == kLastSecondOfDay + 1.0 ? kLastSecondOfDay : *parsed;
  return true;
}

// NaN stands for a time that does not exist and prints as a dash; other values must be finite, as
// they are rounded to an integer.
std::string dayTime(double seconds) {
  if (std::isnan(seconds)) return "-";
  // Rounds first and wraps second, so 86399.6 becomes 86400 and then 00:00:00, never 24:00:00. The
  // remainder of a negative number is negative in C++, hence the added day: -30 gives 86370, shown
  // as 23:59:30. A time past midnight such as 90000 shows as 01:00:00.
  const long long s = (std::llround(seconds) % 86400 + 86400) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

// A missing time becomes JSON null, so a reader of the report need not know the dash used in the
// tables.
Json dayTimeJson(double seconds) { return std::isnan(seconds) ? Json() : Json(dayTime(seconds)); }

// The texts of a board as a terminal may show them: the files' titles,
// registrations and codes with their control characters escaped.
void shownOnTerminal(world::AirportBoard* board) {
  // Changes the board in place, so it must run after the JSON branch, which reports the texts as
  // they are, and before the column widths are measured, as escaping can lengthen a text.
  board->icao = output::printableText(board->icao);
  for (world::BoardArrival& a : board->arrivals) {
    // The list holds pointers so that the loop writes back into the board; a list of strings would
    // only change copies.
    for (std::string* text : {&a.registration, &a.type, &a.from, &a.taxiPath, &a.outOfSight}) {
      *text = output::printableText(*text);
    }
  }
  for (world::BoardDeparture& d : board->departures) {
    for (std::string* text : {&d.registration, &d.type, &d.to, &d.taxiPath, &d.outOfSight}) {
      *text = output::printableText(*text);
    }
  }
}

struct BoardOptions {
  std::string world;
  std::string icao;
  // The defaults are texts and go through parseDayTime like typed values, so the whole day needs
  // no case of its own.
  std::string from = "00:00";
  std::string to = "24:00";
  bool json = false;
};

int runBoard(const BoardOptions& options) {
  double from = 0.0;
  double to = 0.0;
  // Checked before the world is loaded, so a mistyped time fails at once instead of after a whole
  // compile.
  if (!parseDayTime(options.from, "--from", &from) || !parseDayTime(options.to, "--to", &to, true))
    return kExitErrors;
  LoadedWorld loaded;
  if (!loadWorld(options.world, &loaded)) return kExitErrors;
  const world::ResolvedAirport* airport = loaded.input.world.findAirport(options.icao);
  if (airport == nullptr) {
    std::fprintf(stderr, "velmor-bgl: board: %s is not an airport of %s\n", options.icao.c_str(),
                 options.world.c_str());
    return kExitErrors;
  }
  // Uses the code of the airport found, not the text typed by the user.
  world::AirportBoard board = world::airportBoard(loaded.input.world, loaded.titles, airport->icao, from, to);
  // Problems are reported beside the board and do not change the exit status. On standard error
  // they cannot break the JSON on standard output.
  for (const std::string& problem : board.problems)
    std::fprintf(stderr, "velmor-bgl: board: %s\n", output::printableText(problem).c_str());
  if (options.json) {
    // The ordered JSON type keeps the keys in the order they are inserted, so the report always
    // reads airport, from, to, arrivals, departures.
    Json report = {{"airport", board.icao}, {"from", dayTime(from)}, {"to", dayTime(to)}};
    // Made an array explicitly: a default Json is null, and an airport without arrivals would then
    // report null instead of [].
    Json arrivals = Json::array();
    for (const world::BoardArrival& a : board.arrivals) {
      arrivals.push_back({{"registration", a.registration},
                          {"type", a.type},
                          {"from", a.from},
                          {"patternStart", dayTime(a.patternStart)},
                          {"touchdown", dayTimeJson(a.touchdown)},
                          {"atStand", dayTimeJson(a.atStand)},
                          {"standUntil", dayTime(a.standUntil)},
                          {"taxiPath", a.taxiPath.empty() ? Json() : Json(a.taxiPath)},
                          {"outOfSight", a.outOfSight.empty() ? Json() : Json(a.outOfSight)},
                          {"marks", a.marks}});
    }
    Json departures = Json::array();
    for (const world::BoardDeparture& d : board.departures) {
      departures.push_back({{"registration", d.registration},
                            {"type", d.type},
                            {"to", d.to},
                            {"standSince", dayTimeJson(d.standSince)},
                            {"taxiOut", dayTime(d.taxiOut)},
                            {"takeOff", dayTimeJson(d.takeOff)},
                            {"enRoute", dayTime(d.enRoute)},
                            {"taxiPath", d.taxiPath.empty() ? Json() : Json(d.taxiPath)},
                            {"outOfSight", d.outOfSight.empty() ? Json() : Json(d.outOfSight)},
                            {"marks", d.marks}});
    }
    report["arrivals"] = arrivals;
    report["departures"] = departures;
    std::printf("%s\n", output::jsonText(report, 2).c_str());
    return kExitClean;
  }
  shownOnTerminal(&board);
  // Starts at 4, the length of the heading "type", and grows to the longest type in either list.
  // Both tables share the width, so their columns after it are padded alike.
  std::size_t typeWidth = 4;
  for (const auto& a : board.arrivals) typeWidth = std::max(typeWidth, a.type.size());
  for (const auto& d : board.departures) typeWidth = std::max(typeWidth, d.type.size());
  // The `*` in a printf format reads an int; passing a std::size_t there would be undefined
  // behaviour.
  const int w = static_cast<int>(typeWidth);
  std::printf("Arrivals at %s, %s to %s: %zu\n", board.icao.c_str(), dayTime(from).c_str(),
              dayTime(to).c_str(), board.arrivals.size());
  std::printf("  %-8s  %-9s  %-8s  %-11s  %-12s  %-*s  %-4s  %s\n", "pattern", "touchdown", "at stand",
              "stand until", "registration", w, "type", "from", "taxi path");
  for (const world::BoardArrival& a : board.arrivals) {
    // The last column serves two purposes: the taxi path, or the reason when the aircraft is
    // parked out of sight. A reason takes precedence over a path.
    const std::string path = a.outOfSight.empty() ? a.taxiPath : "parked out of sight: " + a.outOfSight;
    std::printf("  %-8s  %-9s  %-8s  %-11s  %-12s  %-*s  %-4s  %s\n", dayTime(a.patternStart).c_str(),
                dayTime(a.touchdown).c_str(), dayTime(a.atStand).c_str(), dayTime(a.standUntil).c_str(),
                a.registration.c_str(), w, a.type.c_str(), a.from.c_str(), path.c_str());
    for (const std::string& mark : a.marks) std::printf("    ! %s\n", mark.c_str());
  }
  std::printf("\nDepartures from %s, %s to %s: %zu\n", board.icao.c_str(), dayTime(from).c_str(),
              dayTime(to).c_str(), board.departures.size());
  std::printf("  %-11s  %-8s  %-8s  %-8s  %-12s  %-*s  %-4s  %s\n", "stand since", "taxi-out", "take-off",
              "en route", "registration", w, "type", "to", "taxi path");
  for (const world::BoardDeparture& d : board.departures) {
    const std::string path = d.outOfSight.empty() ? d.taxiPath : "parked out of sight: " + d.outOfSight;
    std::printf("  %-11s  %-8s  %-8s  %-8s  %-12s  %-*s  %-4s  %s\n", dayTime(d.standSince).c_str(),
                dayTime(d.taxiOut).c_str(), dayTime(d.takeOff).c_str(), dayTime(d.enRoute).c_str(),
                d.registration.c_str(), w, d.type.c_str(), d.to.c_str(), path.c_str());
    for (const std::string& mark : d.marks) std::printf("    ! %s\n", mark.c_str());
  }
  return kExitClean;
}

struct AtOptions {
  std::string world;
  std::string time;
  std::string near;
  bool json = false;
};

int runAt(const AtOptions& options) {
  double clock = 0.0;
  // The end-of-span argument stays false, since this is a single moment and not the end of a
  // listing.
  if (!parseDayTime(options.time, "--time", &clock)) return kExitErrors;
  LoadedWorld loaded;
  if (!loadWorld(options.world, &loaded)) return kExitErrors;
  double latitude = 0.0;
  double longitude = 0.0;
  std::string nearName = options.near;
  // An airport code is tried first, and only a text that names no airport is read as coordinates.
  // The airport's point is in radians and is converted, so both ways end in degrees.
  if (const world::ResolvedAirport* airport = loaded.input.world.findAirport(options.near)) {
    latitude = airport->point.latitude * kDegreesPerRadian;
    longitude = airport->point.longitude * kDegreesPerRadian;
    nearName = airport->icao;
  } else {
    // Catches anything after the second number: "50.0,8.5" converts two fields, "50.0,8.5x" three
    // and "50.0" one, and only a count of two is accepted.
    char extra = 0;
    // The ranges are tested as "not within" because sscanf also reads "nan": every comparison with
    // NaN is false, so a plain `> 90.0` would let it through.
    if (std::sscanf(options.near.c_str(), "%lf,%lf%c", &latitude, &longitude, &extra) != 2 ||
        !(std::fabs(latitude) <= 90.0) || !(std::fabs(longitude) <= 180.0)) {
      std::fprintf(stderr,
                   "velmor-bgl: --near %s: neither an airport of %s nor LATITUDE,LONGITUDE in degrees "
                   "(north and east positive)\n",
                   options.near.c_str(), options.world.c_str());
      return kExitErrors;
    }
  }
  // The flight query works on whole seconds; a fraction is dropped, not rounded.
  const auto seconds = static_cast<std::uint32_t>(clock);
  std::vector<world::ShownFlight> shown =
      world::flightsShownAt(loaded.input, loaded.titles, latitude, longitude, seconds);
  // The host position is given in arc seconds, 3600 to the degree, so 50.5 degrees becomes 181800.
  // This tile is only for the report; the flight query gets the point itself.
  const TileKey centre = tileOfHostPosition(HostPosition{latitude * 3600.0, longitude * 3600.0, 0.0});
  if (options.json) {
    Json flights = Json::array();
    for (const world::ShownFlight& f : shown) {
      flights.push_back({{"registration", f.registration},
                         {"type", f.type},
                         {"phase", f.phase},
                         {"latitude", f.latitudeDegrees},
                         {"longitude", f.longitudeDegrees},
                         {"tile", {f.tile.column, f.tile.row}},
                         {"from", f.from},
                         {"to", f.to}});
    }
    const Json report = {{"time", dayTime(clock)},
                         {"near", {{"name", nearName}, {"latitude", latitude}, {"longitude", longitude}}},
                         {"tile", {centre.column, centre.row}},
                         {"flights", flights}};
    std::printf("%s\n", output::jsonText(report, 2).c_str());
    return kExitClean;
  }
  // Loops by non-const reference because the escaped texts replace the originals for the rows
  // printed below.
  for (world::ShownFlight& f : shown) {
    for (std::string* text : {&f.registration, &f.type, &f.phase, &f.from, &f.to}) {
      *text = output::printableText(*text);
    }
  }
  std::printf("At %s around %s (tile %u,%u and the 8 around it): %zu flights\n", dayTime(clock).c_str(),
              output::printableText(nearName).c_str(), centre.column, centre.row, shown.size());
  std::printf("  %-12s  %-12s  %10s  %11s  %-7s  %-9s  %s\n", "registration", "phase", "latitude",
              "longitude", "tile", "leg", "type");
  for (const world::ShownFlight& f : shown) {
    // Joined into one text first, so the column is padded as a whole; padding the two numbers
    // separately would put gaps around the comma.
    const std::string tile = std::to_string(f.tile.column) + "," + std::to_string(f.tile.row);
    std::printf("  %-12s  %-12s  %10.5f  %11.5f  %-7s  %-9s  %s\n", f.registration.c_str(), f.phase.c_str(),
                f.latitudeDegrees, f.longitudeDegrees, tile.c_str(), (f.from + "-" + f.to).c_str(),
                f.type.c_str());
  }
  return kExitClean;
}

}  // namespace

// `exitCode` is captured by reference and must outlive the parsing of `app`. It is written only by
// the subcommand that runs, so the caller's initial value stands otherwise.
void registerBoardCommands(CLI::App& app, int& exitCode) {
  // CLI11 writes the parsed values into these fields after this function has returned. The
  // callback holds a copy of the shared pointer, which keeps the struct alive until then; a local
  // struct would leave dangling references.
  auto boardOptions = std::make_shared<BoardOptions>();
  CLI::App* board =
      app.add_subcommand("board", "List the arrivals and departures of an airport over the day");
  board->footer(
      "As the plug-in will show them with the user near the airport, from the flight model of every plan: "
      "for "
      "each arrival the pattern start, touchdown, the end of the taxi-in and the stand time, the arrival "
      "path; "
      "for each departure the taxi-out, take-off and leg advance, the departure path; flights without the "
      "path "
      "they need are parked out of sight, and the line says why. Times are on the plug-in's clock: the "
      "simulator's time of day as the host gives it (UTC for an imported world). Exit status "
      "0, "
      "or 2 when the world cannot be read or the airport is not in it.");
  board
      ->add_option("world", boardOptions->world,
                   "A world folder holding database/, or a world source (.json)")
      ->required();
  board->add_option("icao", boardOptions->icao, "The airport")->required();
  board->add_option("--from", boardOptions->from,
                    "First time of day listed, HH:MM[:SS] on the plug-in's clock (default 00:00)");
  board->add_option("--to", boardOptions->to,
                    "Last time of day listed, HH:MM[:SS] on the plug-in's clock (default 24:00)");
  board->add_flag("--json", boardOptions->json, "Print JSON");
  board->callback([boardOptions, &exitCode]() { exitCode = runBoard(*boardOptions); });

  auto atOptions = std::make_shared<AtOptions>();
  CLI::App* at =
      app.add_subcommand("at", "List the flights the plug-in shows around a point at a time of day");
  at->footer(
      "The flights a rebuild at that time places with the user at the point: those whose tile index window "
      "in "
      "the 3 x 3 tiles around it holds the time, with their phase and position from the flight model. "
      "Between "
      "rebuilds (at most 15 minutes apart) the plug-in may show a flight that entered the tiles since the "
      "last "
      "one a little later. Exit status 0, or 2 when the world cannot be read or an option is wrong.");
  at->add_option("world", atOptions->world, "A world folder holding database/, or a world source (.json)")
      ->required();
  at->add_option(
        "--time", atOptions->time,
        "Time of day on the plug-in's clock (the simulator's, UTC for an imported world), HH:MM[:SS]")
      ->required();
  at->add_option("--near", atOptions->near, "An airport code, or LATITUDE,LONGITUDE in degrees")->required();
  at->add_flag("--json", atOptions->json, "Print JSON");
  // Runs once the options of `at` are parsed, so the required world, time and point are filled in
  // by the time runAt reads them.
  at->callback([atOptions, &exitCode]() { exitCode = runAt(*atOptions); });
}

}  // namespace velmor::tools
