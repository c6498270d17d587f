/*
 * Turns a folder of FlightGear traffic XML into aircraft and flight records appended to one shared
 * Timetable. The folder walk lists and sorts the files, then a single FileReader takes each
 * through bytes, encoding, XML parse and records. Trouble is reported as a warning at the smallest
 * scope that can be dropped: one element if it alone is bad, the whole file if its bytes, XML or
 * root fail; only a bad folder or a broken walk ends the run with an error. Aircraft and flights
 * are not matched here: both carry the key text, and joining them is left to the user of the
 * Timetable.
 */
#include "flightgear_schedule.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "input/input_file.h"
#include "output/safe_text.h"

namespace velmor::import {
namespace {

namespace fs = std::filesystem;

// Inclusive: 1023 passes, 1024 drops the flight.
constexpr std::uint16_t kHighestFlightLevel = 1023;

struct ClassSpeed {
  const char* part;  // a part of the class name
  std::uint16_t knots;
};
// The first entry whose part the class holds wins.
constexpr ClassSpeed kClassSpeeds[] = {
    {"heavy", 480}, {"turboprop", 270}, {"jet", 450}, {"heli", 110}, {"ga", 120}, {"light", 120},
};
constexpr std::uint16_t kUnknownClassKnots = 400;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes of
// non-ASCII text are where char is signed.
std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(const std::string& text) {
  // Text of blanks alone returns early, so the search for the last character below cannot fail.
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// pugixml answers a missing child with a null node whose text is empty, so an absent element and a
// blank one look the same to callers. That also makes chained lookups such as departure, then
// port, work without checks.
std::string textOf(const pugi::xml_node& node, const char* child) {
  return trimmed(node.child(child).text().get());
}

// Lines of one file, for naming the record an element starts on.
class LineIndex {
 public:
  explicit LineIndex(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') breaks_.push_back(static_cast<std::ptrdiff_t>(i));
    }
  }
  std::size_t lineOf(std::ptrdiff_t offset) const {
    return static_cast<std::size_t>(std::lower_bound(breaks_.begin(), breaks_.end(), offset) -
                                    breaks_.begin()) +
           1;
  }

 private:
  // Ascending offsets of the newlines, as the binary search needs.
  std::vector<std::ptrdiff_t> breaks_;
};

// The encoding the XML declaration names, in lower case; empty when there
// is no declaration or it names none.
std::string declaredEncoding(const std::string& text) {
  // A UTF-8 byte order mark takes three bytes, and the declaration may only follow directly after
  // it.
  const std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (text.compare(start, 5, "<?xml") != 0) return "";
  const std::size_t end = text.find("?>", start);
  const std::size_t key = text.find("encoding", start);
  if (end == std::string::npos || key == std::string::npos || key > end) return "";
  const std::size_t open = text.find_first_of("\"'", key);
  if (open == std::string::npos || open > end) return "";
  // The value ends at the same kind of quote that opened it, and both must lie before "?>", so an
  // attribute of a later element is never taken for the declaration's.
  const std::size_t close = text.find(text[open], open + 1);
  if (close == std::string::npos || close > end) return "";
  return lowered(text.substr(open + 1, close - open - 1));
}

// Whether the text starts as UTF-16 or UTF-32 does: a byte order mark, or
// a NUL beside the first '<'.
bool wideEncoding(const std::string& text) {
  if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0) return true;
  return text.size() >= 4 && text.substr(0, 4).find('\0') != std::string::npos;
}

// The day stays empty when the text has no "D/" part, which is how a weekly flight without a day
// is told apart.
struct ScheduleTime {
  std::optional<int> day;
  std::uint32_t seconds = 0;
};

// Splits "3/7:15:00" into day 3 and clock "7:15:00", padded to "07:15:00" before parsing. A day
// part that is not one digit from 0 to 6 refuses the whole text, even for a daily flight.
std::optional<ScheduleTime> parseFlightGearTime(const std::string& text) {
  ScheduleTime time;
  std::string clock = text;
  const std::size_t slash = text.find('/');
  if (slash != std::string::npos) {
    const std::string day = text.substr(0, slash);
    if (day.size() != 1 || day[0] < '0' || day[0] > '6') return std::nullopt;
    time.day = day[0] - '0';
    clock = text.substr(slash + 1);
  }
  // Some files write the hour with one digit.
  if (clock.size() == 7 && clock[1] == ':') clock = "0" + clock;
  const std::optional<std::uint32_t> seconds = parseTimeOfDay(clock);
  if (!seconds) return std::nullopt;
  time.seconds = *seconds;
  return time;
}

class FileReader {
 public:
  FileReader(const AircraftTypeTable& types, Timetable* timetable,
             std::vector<world::Diagnostic>* diagnostics)
      : types_(types), timetable_(timetable), diagnostics_(diagnostics) {}

  // False when the file is left out.
  bool read(const fs::path& path) {
    const std::string name = path.string();
    std::string problem;
    const std::optional<std::string> bytes = input::readInputFile(name, &problem);
    if (!bytes) {
      warning(name, (problem == "cannot be opened" ? std::string("cannot be read") : problem) + "; left out");
      return false;
    }
    return readText(name, *bytes);
  }

  bool readText(const std::string& name, const std::string& bytes) {
    // Text that is not UTF-8 is read as Latin-1, whether the declaration
    // says so or says nothing; the parser is then handed UTF-8, so that the
    // lines below count the text it parses. UTF-16 and UTF-32, which show
    // themselves in their first bytes, are the parser's to read.
    const std::size_t invalid = wideEncoding(bytes) ? std::string::npos : output::firstInvalidUtf8(bytes);
    std::string converted;
    if (invalid != std::string::npos) {
      // The declared name only decides whether to warn; the text is converted either way. The
      // warning's line is counted in the original bytes, because the invalid offset refers to
      // them.
      const std::string declared = declaredEncoding(bytes);
      if (declared != "iso-8859-1" && declared != "latin1") {
        const LineIndex original(bytes);
        warning(name + ": line " + std::to_string(original.lineOf(static_cast<std::ptrdiff_t>(invalid))),
                "is not valid UTF-8 and the file declares " +
                    (declared.empty() ? std::string("no encoding") : "\"" + declared + "\"") +
                    "; the file is read as Latin-1");
      }
      converted = output::utf8Text(bytes);
    }
    const std::string& contents = invalid == std::string::npos ? bytes : converted;
    pugi::xml_document document;
    // Converted text keeps its old declaration, say iso-8859-1. Left to detect the encoding, the
    // parser would believe it and decode the text a second time, so UTF-8 is forced.
    const pugi::xml_parse_result parsed =
        invalid == std::string::npos ? document.load_buffer(contents.data(), contents.size())
                                     : document.load_buffer(contents.data(), contents.size(),
                                                            pugi::parse_default, pugi::encoding_utf8);
    const LineIndex lines(contents);
    if (!parsed) {
      warning(name + ": line " + std::to_string(lines.lineOf(parsed.offset)),
              std::string("is not well-formed XML (") + parsed.description() + "); the file is left out");
      return false;
    }
    const pugi::xml_node list = document.child("trafficlist");
    if (!list) {
      warning(name, "holds no <trafficlist>; left out");
      return false;
    }
    auto lineOf = [&](const pugi::xml_node& node) {
      return static_cast<std::uint32_t>(lines.lineOf(node.offset_debug()));
    };
    auto where = [&](const pugi::xml_node& node) { return name + ": line " + std::to_string(lineOf(node)); };
    // The name is added only once the file has parsed and has its root, so a file left out takes
    // no index. Flights refer to their file by this index, so entries must not be removed or
    // reordered later.
    timetable_->files.push_back(name);
    const auto file = static_cast<std::uint32_t>(timetable_->files.size() - 1);
    for (const pugi::xml_node& node : list.children("aircraft")) aircraft(node, where(node));
    for (const pugi::xml_node& node : list.children("flight")) flight(node, where(node), file, lineOf(node));
    return true;
  }

 private:
  void warning(const std::string& where, const std::string& message) {
    diagnostics_->push_back({world::Severity::Warning, where, message});
  }

  void aircraft(const pugi::xml_node& node, const std::string& where) {
    ScheduledAircraft a;
    a.where = where;
    a.chainKey = textOf(node, "required-aircraft");
    a.registration = textOf(node, "registration");
    a.homePort = textOf(node, "home-port");
    a.operatorCode = textOf(node, "airline");
    const std::string type = textOf(node, "actype");
    a.typeCode = type;
    // Flights name their aircraft by this key alone, so a record without it could never be used.
    if (a.chainKey.empty()) {
      warning(where, "aircraft without <required-aircraft> is flown by no flight; left out");
      return;
    }
    // The schedules are others' data: a registration that cannot be
    // written costs the aircraft its name, not its flights.
    if (const std::string problem = registrationProblem(a.registration); !problem.empty()) {
      warning(where, problem + "; its loops fly with registrations made from it");
      a.registrationFits = false;
    }
    // An empty type is not looked up. It leaves the title empty too, and the check below then
    // drops the aircraft.
    const AircraftType known = type.empty() ? AircraftType{} : types_.lookup(type);
    a.title = !known.title.empty() ? known.title : type;
    a.titleIsTypeCode = known.title.empty();
    a.size = known.size;
    a.spanFeet = known.spanFeet;
    if (a.title.empty()) {
      warning(where, "aircraft without <actype> has no title; left out");
      return;
    }
    if (const std::string problem = titleProblem(a.title); !problem.empty()) {
      warning(where, problem + "; the aircraft is left out");
      return;
    }
    // The type table's speed wins; 0 there means it has none. A class "turboprop_transport" then
    // gives 270, and a missing class 400.
    a.cruiseKnots =
        known.cruiseKnots > 0 ? known.cruiseKnots : cruiseKnotsOfClass(textOf(node, "performance-class"));
    timetable_->aircraft.push_back(a);
  }

  void flight(const pugi::xml_node& node, const std::string& where, std::uint32_t file, std::uint32_t line) {
    auto leftOut = [&](const std::string& message) { warning(where, message + "; the flight is left out"); };
    ScheduledFlight f;
    f.file = file;
    f.line = line;
    // An empty key is not refused here, nor one that no aircraft carries; the flight is still
    // added.
    f.chainKey = textOf(node, "required-aircraft");
    f.from = textOf(node.child("departure"), "port");
    f.to = textOf(node.child("arrival"), "port");
    if (f.from.empty() || f.to.empty()) {
      leftOut("<departure> and <arrival> need a <port>");
      return;
    }
    const std::string repeat = lowered(textOf(node, "repeat"));
    const bool weekly = repeat == "week";
    if (!weekly && repeat != "24hr") {
      leftOut("repeat \"" + textOf(node, "repeat") + "\" is neither WEEK nor 24Hr");
      return;
    }
    const std::string departureText = textOf(node.child("departure"), "time");
    const std::optional<ScheduleTime> departure = parseFlightGearTime(departureText);
    // A weekly flight must name its day. A daily one may, but the day is then ignored.
    if (!departure || (weekly && !departure->day)) {
      leftOut("departure time \"" + departureText + "\" is not " +
              (weekly ? "\"D/HH:MM:SS\"" : "\"HH:MM:SS\""));
      return;
    }
    f.departureSeconds = departure->seconds;
    // One bit for each day, bit 0 for day 0: a flight on day 3 gets 1 << 3 = 8.
    f.days = weekly ? static_cast<std::uint8_t>(1u << *departure->day) : kEveryDay;
    const std::string altitude = textOf(node, "cruise-alt");
    if (!altitude.empty()) {
      // The file gives a bare level, so "350" is first tried as "FL350". Only if that is refused
      // is the text tried as written. A flight with no altitude is kept, with the field left unset
      // here.
      const std::optional<std::uint16_t> level = parseAltitude("FL" + altitude);
      const std::optional<std::uint16_t> written = level ? level : parseAltitude(altitude);
      if (!written || *written > kHighestFlightLevel) {
        leftOut("cruise-alt \"" + altitude + "\" is not a flight level");
        return;
      }
      f.altitudeHundreds = written;
    }
    timetable_->flights.push_back(f);
  }

  // Nothing here is owned: the table, timetable and diagnostics must outlive the reader.
  const AircraftTypeTable& types_;
  Timetable* timetable_;
  std::vector<world::Diagnostic>* diagnostics_;
};

}  // namespace

// On false the timetable is unchanged; only a diagnostic has been added.
bool readFlightGearSchedule(const std::string& name, const std::string& contents,
                            const AircraftTypeTable& types, Timetable* timetable,
                            std::vector<world::Diagnostic>* diagnostics) {
  return FileReader(types, timetable, diagnostics).readText(name, contents);
}

// Matches parts of the name without regard to case, in table order, so "heavy_jet" gives 480 and
// not the 450 of "jet". An empty name matches nothing and gets the default.
std::uint16_t cruiseKnotsOfClass(const std::string& performanceClass) {
  const std::string name = lowered(performanceClass);
  for (const ClassSpeed& c : kClassSpeeds) {
    if (name.find(c.part) != std::string::npos) return c.knots;
  }
  return kUnknownClassKnots;
}

// Returns true even if some or all files were left out; the summary tells. Its counters are added
// to, not reset.
bool readFlightGearSchedules(const std::string& directory, const AircraftTypeTable& types,
                             Timetable* timetable, FlightGearReadSummary* summary, std::string* error,
                             std::vector<world::Diagnostic>* diagnostics) {
  std::error_code failure;
  if (!fs::is_directory(directory, failure)) {
    *error = directory + ": is not a folder";
    return false;
  }
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied, failure),
       end;
       !failure && it != end; it.increment(failure)) {
    // A schedule that is not a regular file (a FIFO, a device) is taken
    // too, to be refused by name rather than passed over in silence.
    std::error_code kind;
    // The separate error code keeps one entry that cannot be examined, such as a dangling link,
    // from ending the walk.
    if (!it->is_directory(kind) && lowered(it->path().extension().string()) == ".xml") {
      files.push_back(it->path());
    }
  }
  // The loop also stops on an error, so this check tells a broken walk from a finished one.
  // Nothing has been read yet, so the timetable is still untouched.
  if (failure) {
    *error = directory + ": cannot be walked: " + failure.message();
    return false;
  }
  // Directory order is unspecified; sorting makes file indices, record order and warnings the same
  // from run to run.
  std::sort(files.begin(), files.end());
  FileReader reader(types, timetable, diagnostics);
  for (const fs::path& file : files) {
    ++summary->files;
    if (!reader.read(file)) ++summary->filesLeftOut;
  }
  return true;
}

}  // namespace velmor::import
