#include "timetable_csv.h"

#include <map>

#include "csv_table.h"

namespace velmor::import {
namespace {

constexpr const char* kColumns[] = {"registration", "type",      "title",   "cruise_knots", "from",
                                    "to",           "departure", "arrival", "days",         "altitude"};

std::string knownColumns() {
  std::string text;
  for (const char* c : kColumns) text += std::string(text.empty() ? "" : ", ") + c;
  return text;
}

}  // namespace

std::optional<std::uint8_t> parseDays(const std::string& text) {
  if (text.empty() || text == "daily") return kEveryDay;
  std::uint8_t days = 0;
  if (text.find_first_not_of("1234567.-, ") == std::string::npos) {
    for (char c : text) {
      if (c >= '1' && c <= '7') days = static_cast<std::uint8_t>(days | (1u << (c - '1')));
    }
    return days == 0 ? std::nullopt : std::optional<std::uint8_t>(days);
  }
  std::string name;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ',' || text[i] == ' ') {
      if (!name.empty()) {
        const std::optional<int> day = dayOfName(name);
        if (!day) return std::nullopt;
        days = static_cast<std::uint8_t>(days | (1u << *day));
      }
      name.clear();
    } else {
      name += text[i];
    }
  }
  return days == 0 ? std::nullopt : std::optional<std::uint8_t>(days);
}

bool readTimetableCsv(const std::string& path, const AircraftTypeTable& types, Timetable* timetable,
                      std::string* error, std::vector<world::Diagnostic>* diagnostics) {
  CsvTable table;
  return table.read(path, error) && readTimetable(table, types, timetable, error, diagnostics);
}

bool readTimetable(const CsvTable& table, const AircraftTypeTable& types, Timetable* timetable,
                   std::string* error, std::vector<world::Diagnostic>* diagnostics) {
  const std::string& path = table.name();
  noteEncoding(table, diagnostics);
  for (const std::string& column : table.header()) {
    bool known = false;
    for (const char* c : kColumns) known = known || column == c;
    if (!known) {
      *error = path + ": column \"" + column + "\" is not one of " + knownColumns();
      return false;
    }
  }
  for (const char* needed : {"registration", "from", "to", "departure"}) {
    if (!table.column(needed)) {
      *error = path + ": has no column \"" + std::string(needed) + "\"";
      return false;
    }
  }
  if (!table.column("type") && !table.column("title")) {
    *error = path + ": needs a column \"type\" or \"title\" for the aircraft";
    return false;
  }
  std::map<std::string, std::size_t> aircraftOf;  // registration -> index in timetable->aircraft
  for (const CsvRecord& record : table.records()) {
    const std::string where = recordName(table, record);
    auto field = [&](const char* column) { return table.field(record, table.column(column)); };
    auto leftOut = [&](const std::string& message) {
      diagnostics->push_back({world::Severity::Warning, where, message + "; the row is left out"});
    };
    ScheduledAircraft aircraft;
    aircraft.where = where;
    aircraft.registration = field("registration");
    aircraft.chainKey = aircraft.registration;
    if (const std::string problem = registrationProblem(aircraft.registration); !problem.empty()) {
      leftOut(problem);
      continue;
    }
    const std::string type = field("type");
    const AircraftType* known = type.empty() ? nullptr : types.find(type);
    aircraft.title = field("title");
    if (aircraft.title.empty() && known != nullptr) aircraft.title = known->title;
    if (aircraft.title.empty()) aircraft.title = type;
    if (aircraft.title.empty()) {
      leftOut("no type and no title for the aircraft");
      continue;
    }
    if (const std::string problem = titleProblem(aircraft.title); !problem.empty()) {
      leftOut(problem);
      continue;
    }
    const std::string knots = field("cruise_knots");
    if (!knots.empty()) {
      if (!parseCruiseKnots(knots, &aircraft.cruiseKnots)) {
        leftOut("cruise_knots \"" + knots + "\" is not a whole number of knots from 1 to 65535");
        continue;
      }
    } else if (known != nullptr && known->cruiseKnots > 0) {
      aircraft.cruiseKnots = known->cruiseKnots;
    } else {
      leftOut("no cruise_knots, and type \"" + type + "\" is not in the type table with a speed");
      continue;
    }

    ScheduledFlight flight;
    flight.where = where;
    flight.chainKey = aircraft.registration;
    flight.from = field("from");
    flight.to = field("to");
    if (flight.from.empty() || flight.to.empty()) {
      leftOut("from and to must name airports");
      continue;
    }
    const std::optional<std::uint32_t> departure = parseTimeOfDay(field("departure"));
    if (!departure) {
      leftOut("departure \"" + field("departure") + "\" is not a time \"HH:MM\" or \"HH:MM:SS\" of the day");
      continue;
    }
    flight.departureSeconds = *departure;
    const std::string arrival = field("arrival");
    if (!arrival.empty()) {
      flight.arrivalSeconds = parseTimeOfDay(arrival);
      if (!flight.arrivalSeconds) {
        leftOut("arrival \"" + arrival + "\" is not a time \"HH:MM\" or \"HH:MM:SS\" of the day");
        continue;
      }
      if (*flight.arrivalSeconds == flight.departureSeconds) {
        leftOut("arrival equals the departure");
        continue;
      }
    }
    const std::optional<std::uint8_t> days = parseDays(field("days"));
    if (!days) {
      leftOut("days \"" + field("days") + "\" is neither digits 1 (Monday) to 7 nor day names");
      continue;
    }
    flight.days = *days;
    const std::string altitude = field("altitude");
    if (!altitude.empty()) {
      flight.altitudeHundreds = parseAltitude(altitude);
      if (!flight.altitudeHundreds) {
        leftOut("altitude \"" + altitude +
                "\" is neither feet in whole hundreds nor a flight level such as FL350");
        continue;
      }
    }

    const auto [it, fresh] = aircraftOf.emplace(aircraft.registration, timetable->aircraft.size());
    if (fresh) {
      timetable->aircraft.push_back(aircraft);
    } else {
      const ScheduledAircraft& first = timetable->aircraft[it->second];
      if (first.title != aircraft.title || first.cruiseKnots != aircraft.cruiseKnots) {
        leftOut(aircraft.registration + " is \"" + aircraft.title + "\" at " +
                std::to_string(aircraft.cruiseKnots) + " knots here but \"" + first.title + "\" at " +
                std::to_string(first.cruiseKnots) + " knots in " + first.where);
        continue;
      }
    }
    timetable->flights.push_back(flight);
  }
  return true;
}

}  // namespace velmor::import
