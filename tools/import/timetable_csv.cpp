/*
 * Turns the rows of a timetable CSV into aircraft and flights, either while the file is still
 * being parsed or from a table already in memory. Both ways share one RowReader, which must accept
 * the header before the first row is handed to it. A row describes an aircraft and a flight at
 * once: the aircraft is added the first time its registration appears, and later rows must agree
 * with it. A row that fails a check adds neither and becomes a warning, while a bad header fails
 * the whole read.
 */
#include "timetable_csv.h"

#include <optional>
#include <unordered_map>

#include "csv_table.h"

namespace velmor::import {
namespace {

constexpr const char* kColumns[] = {"registration", "operator",  "type",    "title", "cruise_knots", "from",
                                    "to",           "departure", "arrival", "days",  "altitude"};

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
  // One step past the end counts as a separator, so the last name is looked up too. In "Mon, Wed"
  // the space after the comma finds an empty name and is skipped.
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

namespace {

// The rows of one timetable, one at a time.
class RowReader {
 public:
  RowReader(const CsvTable& table, const AircraftTypeTable& types, Timetable* timetable,
            std::vector<world::Diagnostic>* diagnostics)
      : table_(table), types_(types), timetable_(timetable), diagnostics_(diagnostics) {
    // The name is added before the header is checked, so it stays in the list even when the read
    // then fails. file_ is its index, which the flights of this reader carry.
    timetable_->files.push_back(table.name());
    file_ = static_cast<std::uint32_t>(timetable_->files.size() - 1);
  }

  // False with `error` when the header lacks a column that is needed or
  // has one that is not known.
  bool header(std::string* error) const {
    const std::string& path = table_.name();
    for (const std::string& column : table_.header()) {
      bool known = false;
      for (const char* c : kColumns) known = known || column == c;
      if (!known) {
        *error = path + ": column \"" + column + "\" is not one of " + knownColumns();
        return false;
      }
    }
    for (const char* needed : {"registration", "from", "to", "departure"}) {
      if (!table_.column(needed)) {
        *error = path + ": has no column \"" + std::string(needed) + "\"";
        return false;
      }
    }
    if (!table_.column("type") && !table_.column("title")) {
      *error = path + ": needs a column \"type\" or \"title\" for the aircraft";
      return false;
    }
    return true;
  }

  // Fills a local aircraft and flight and touches the timetable only after the fields have passed,
  // so a row left out leaves no half-made entry.
  void row(const CsvRecord& record);

 private:
  const CsvTable& table_;
  const AircraftTypeTable& types_;
  Timetable* timetable_;
  std::vector<world::Diagnostic>* diagnostics_;
  std::uint32_t file_ = 0;
  // Indexes rather than pointers, because the vector of aircraft may move its elements as it
  // grows.
  std::unordered_map<std::string, std::size_t> aircraftOf_;  // registration -> index in timetable->aircraft
};

}  // namespace

bool readTimetableCsv(const std::string& path, const AircraftTypeTable& types, Timetable* timetable,
                      std::string* error, std::vector<world::Diagnostic>* diagnostics) {
  CsvTable table;
  // Made at the first record, where the header is there to be checked. It keeps a reference to the
  // table, which is declared first and so outlives it.
  std::optional<RowReader> reader;
  bool headerFine = true;
  // Each row is read as the file is parsed: the file's fields are never
  // held all at once.
  const bool read = table.read(path, error, [&](const CsvRecord& record) {
    if (!reader) {
      reader.emplace(table, types, timetable, diagnostics);
      headerFine = reader->header(error);
      if (!headerFine) return false;
    }
    reader->row(record);
    return true;
  });
  if (!read || !headerFine) return false;
  noteEncoding(table, diagnostics);
  // No record came, so the callback never checked the header. A good header with no rows is a
  // success that adds no flights.
  if (!reader) return RowReader(table, types, timetable, diagnostics).header(error);
  return true;
}

bool readTimetable(const CsvTable& table, const AircraftTypeTable& types, Timetable* timetable,
                   std::string* error, std::vector<world::Diagnostic>* diagnostics) {
  noteEncoding(table, diagnostics);
  RowReader reader(table, types, timetable, diagnostics);
  if (!reader.header(error)) return false;
  for (const CsvRecord& record : table.records()) reader.row(record);
  return true;
}

void RowReader::row(const CsvRecord& record) {
  const CsvTable& table = table_;
  const AircraftTypeTable& types = types_;
  Timetable* timetable = timetable_;
  std::vector<world::Diagnostic>* diagnostics = diagnostics_;
  auto& aircraftOf = aircraftOf_;
  {
    const auto where = [&] { return recordName(table, record); };
    auto field = [&](const char* column) { return table.field(record, table.column(column)); };
    // Only reports; the caller has to return after it, or the row would be added all the same.
    auto leftOut = [&](const std::string& message) {
      diagnostics->push_back({world::Severity::Warning, where(), message + "; the row is left out"});
    };
    ScheduledAircraft aircraft;
    aircraft.registration = field("registration");
    aircraft.chainKey = aircraft.registration;
    if (const std::string problem = registrationProblem(aircraft.registration); !problem.empty()) {
      leftOut(problem);
      return;
    }
    aircraft.operatorCode = field("operator");
    const std::string type = field("type");
    aircraft.typeCode = type;
    const AircraftType known = type.empty() ? AircraftType{} : types.lookup(type);
    aircraft.size = known.size;
    aircraft.spanFeet = known.spanFeet;
    aircraft.title = field("title");
    // The row's own title wins, then the type table's, and last the type code itself, flagged so
    // that it can be told from a real title.
    if (aircraft.title.empty()) aircraft.title = known.title;
    if (aircraft.title.empty()) {
      aircraft.title = type;
      aircraft.titleIsTypeCode = true;
    }
    if (aircraft.title.empty()) {
      leftOut("no type and no title for the aircraft");
      return;
    }
    if (const std::string problem = titleProblem(aircraft.title); !problem.empty()) {
      leftOut(problem);
      return;
    }
    const std::string knots = field("cruise_knots");
    // A speed in the row wins over the type's; one that cannot be read drops the row instead of
    // falling back.
    if (!knots.empty()) {
      if (!parseCruiseKnots(knots, &aircraft.cruiseKnots)) {
        leftOut("cruise_knots \"" + knots + "\" is not a whole number of knots from 1 to 65535");
        return;
      }
    } else if (known.cruiseKnots > 0) {
      aircraft.cruiseKnots = known.cruiseKnots;
    } else {
      leftOut("no cruise_knots, and type \"" + type +
              "\" is not in the type table with a speed, nor a common type designator");
      return;
    }

    ScheduledFlight flight;
    flight.file = file_;
    flight.line = static_cast<std::uint32_t>(record.line);
    flight.chainKey = aircraft.registration;
    flight.from = field("from");
    flight.to = field("to");
    if (flight.from.empty() || flight.to.empty()) {
      leftOut("from and to must name airports");
      return;
    }
    const std::optional<std::uint32_t> departure = parseTimeOfDay(field("departure"));
    if (!departure) {
      leftOut("departure \"" + field("departure") + "\" is not a time \"HH:MM\" or \"HH:MM:SS\" of the day");
      return;
    }
    flight.departureSeconds = *departure;
    const std::string arrival = field("arrival");
    if (!arrival.empty()) {
      flight.arrivalSeconds = parseTimeOfDay(arrival);
      if (!flight.arrivalSeconds) {
        leftOut("arrival \"" + arrival + "\" is not a time \"HH:MM\" or \"HH:MM:SS\" of the day");
        return;
      }
      // An arrival below the departure is kept, as it means the next day: 23:30 is 84600 and 00:45
      // is 2700. Equal times could mean no flight time or a whole day, so they are refused.
      if (*flight.arrivalSeconds == flight.departureSeconds) {
        leftOut("arrival equals the departure");
        return;
      }
    }
    const std::optional<std::uint8_t> days = parseDays(field("days"));
    if (!days) {
      leftOut("days \"" + field("days") + "\" is neither digits 1 (Monday) to 7 nor day names");
      return;
    }
    flight.days = *days;
    const std::string altitude = field("altitude");
    if (!altitude.empty()) {
      flight.altitudeHundreds = parseAltitude(altitude);
      if (!flight.altitudeHundreds) {
        leftOut("altitude \"" + altitude +
                "\" is neither feet in whole hundreds nor a flight level such as FL350");
        return;
      }
    }

    // emplace changes nothing when the registration is known; otherwise it stores the index that
    // the push_back below will fill.
    const auto [it, fresh] = aircraftOf.emplace(aircraft.registration, timetable->aircraft.size());
    if (fresh) {
      timetable->aircraft.push_back(aircraft);
      timetable->aircraft.back().where = where();
    } else {
      const ScheduledAircraft& first = timetable->aircraft[it->second];
      if (first.operatorCode != aircraft.operatorCode) {
        leftOut(aircraft.registration + " flies for \"" + aircraft.operatorCode + "\" here but for \"" +
                first.operatorCode + "\" in " + first.where);
        return;
      }
      if (first.title != aircraft.title || first.cruiseKnots != aircraft.cruiseKnots) {
        leftOut(aircraft.registration + " is \"" + aircraft.title + "\" at " +
                std::to_string(aircraft.cruiseKnots) + " knots here but \"" + first.title + "\" at " +
                std::to_string(first.cruiseKnots) + " knots in " + first.where);
        return;
      }
    }
    timetable->flights.push_back(flight);
  }
}

}  // namespace velmor::import
