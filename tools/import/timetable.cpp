/*
 * Checks and parses single timetable fields, and names days and flights for messages. The two
 * problem functions return an empty string for a good value and otherwise a sentence to show; the
 * parsers return nothing unless the whole text fits. No state is shared, but the length limits
 * follow the sizes of ActiveFlight's text fields.
 */
#include "timetable.h"

#include <cctype>
#include <cmath>

#include "csv_table.h"
#include "flights/active_flight.h"
#include "output/safe_text.h"

namespace velmor::import {
namespace {

// One byte of the field is kept back for the terminating zero.
constexpr std::size_t kRegistrationBytes = sizeof(ActiveFlight::registration) - 1;
constexpr std::size_t kTitleBytes = sizeof(ActiveFlight::modelTitle) - 1;

constexpr const char* kDayNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// Checks the bounds before reading and leaves *value alone on failure. The casts matter because
// isdigit is undefined for negative char values.
bool twoDigits(const std::string& text, std::size_t at, int* value) {
  if (at + 2 > text.size() || !std::isdigit(static_cast<unsigned char>(text[at])) ||
      !std::isdigit(static_cast<unsigned char>(text[at + 1]))) {
    return false;
  }
  *value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  return true;
}

}  // namespace

std::string Timetable::where(const ScheduledFlight& flight) const {
  // Either branch yields a temporary string, which the const reference keeps alive until the
  // return.
  const std::string& file = flight.file < files.size() ? files[flight.file] : std::string();
  return file + ": line " + std::to_string(flight.line);
}

std::string registrationProblem(const std::string& registration) {
  const std::string shown = "registration \"" + output::printableText(registration) + "\"";
  if (registration.empty() || registration.size() > kRegistrationBytes) {
    return shown + " must have 1 to 8 characters (a letter outside ASCII takes 2 bytes or more)";
  }
  if (output::hasControlCharacter(registration)) return shown + " holds a control character";
  return "";
}

std::string titleProblem(const std::string& title) {
  const std::string shown = "title \"" + output::printableText(title) + "\"";
  if (title.empty()) return "the title is empty";
  if (title.size() > kTitleBytes) {
    return shown + " has " + std::to_string(title.size()) + " bytes; the host gets at most " +
           std::to_string(kTitleBytes);
  }
  if (output::hasControlCharacter(title)) return shown + " holds a control character";
  return "";
}

const char* dayName(int day) { return day >= 0 && day < 7 ? kDayNames[day] : "?"; }

std::optional<int> dayOfName(const std::string& name) {
  // Also keeps the indexing below within the text.
  if (name.size() != 3) return std::nullopt;
  for (int d = 0; d < 7; ++d) {
    bool same = true;
    for (std::size_t i = 0; i < 3; ++i) {
      same = same && std::tolower(static_cast<unsigned char>(name[i])) ==
                         std::tolower(static_cast<unsigned char>(kDayNames[d][i]));
    }
    if (same) return d;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> parseTimeOfDay(const std::string& text) {
  int h = 0;
  int m = 0;
  int s = 0;
  // The size test comes before text[2] is read. "12:03:11" gives 43200 + 180 + 11 = 43391 seconds.
  if (!twoDigits(text, 0, &h) || text.size() < 5 || text[2] != ':' || !twoDigits(text, 3, &m))
    return std::nullopt;
  if (text.size() == 8) {
    if (text[5] != ':' || !twoDigits(text, 6, &s)) return std::nullopt;
  } else if (text.size() != 5) {
    return std::nullopt;
  }
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  return static_cast<std::uint32_t>(h * 3600 + m * 60 + s);
}

std::optional<std::uint16_t> parseAltitude(const std::string& text) {
  double feet = 0.0;
  if (text.size() > 2 && (text.compare(0, 2, "FL") == 0 || text.compare(0, 2, "fl") == 0)) {
    const std::string level = text.substr(2);
    // At most four digits and nothing else, so stod cannot throw: "FL350" gives 35000 feet and
    // returns 350.
    if (level.size() > 4 || level.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    feet = std::stod(level) * 100.0;
  } else {
    const std::optional<double> value = parseNumber(text);
    if (!value) return std::nullopt;
    feet = *value;
  }
  // Only whole hundreds pass, so 35050 is refused, and the upper limit returns 1023.
  if (!(feet >= 0.0 && feet <= 102300.0) || std::fmod(feet, 100.0) != 0.0) return std::nullopt;
  return static_cast<std::uint16_t>(feet / 100.0);
}

}  // namespace velmor::import
