#include "host_call_csv.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>

namespace velmor::host {
namespace {

constexpr const char* kHeader =
    "frame,clock,index,name,object,integer,text,value0,value1,value2,second0,second1,second2,result0,"
    "result1,result2";
constexpr std::size_t kFieldCount = 16;

// 17 significant digits give back the very double that was written.
std::string exact(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// Splits one line into fields; quoted fields may hold commas and doubled
// quotes, but no line break (the plug-in's texts have none).
bool splitLine(const std::string& line, std::vector<std::string>* fields) {
  fields->clear();
  std::string field;
  bool inQuotes = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (inQuotes) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        inQuotes = false;
      }
    } else if (c == '"') {
      inQuotes = true;
    } else if (c == ',') {
      fields->push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  if (inQuotes) return false;
  fields->push_back(field);
  return true;
}

bool parseDouble(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

bool parseInteger(const std::string& text, long long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  *value = std::strtoll(text.c_str(), &end, 10);
  return end == text.c_str() + text.size() && errno != ERANGE;
}

}  // namespace

void writeHostCallsCsv(std::ostream& out, const std::vector<HostCall>& calls) {
  out << kHeader << '\n';
  for (const HostCall& call : calls) {
    out << call.frame << ',' << exact(call.clock) << ',' << call.index << ',' << call.name << ','
        << call.object << ',' << call.integer << ',' << quoted(call.text);
    for (const auto* triple : {&call.values, &call.second, &call.result}) {
      for (double value : *triple) out << ',' << exact(value);
    }
    out << '\n';
  }
}

bool readHostCallsCsv(std::istream& in, std::vector<HostCall>* calls, std::string* error) {
  calls->clear();
  std::string line;
  if (!std::getline(in, line) || line != kHeader) {
    *error = "line 1: not a host-call record (expected the header \"" + std::string(kHeader) + "\")";
    return false;
  }
  std::vector<std::string> fields;
  for (std::size_t lineNumber = 2; std::getline(in, line); ++lineNumber) {
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (!splitLine(line, &fields)) {
      *error = where + "unterminated quoted text";
      return false;
    }
    if (fields.size() != kFieldCount) {
      *error = where + std::to_string(fields.size()) + " fields, expected " + std::to_string(kFieldCount);
      return false;
    }
    HostCall call;
    long long frame = 0, index = 0, object = 0, integer = 0;
    if (!parseInteger(fields[0], &frame) || !parseDouble(fields[1], &call.clock) ||
        !parseInteger(fields[2], &index) || !parseInteger(fields[4], &object) ||
        !parseInteger(fields[5], &integer)) {
      *error = where + "frame, clock, index, object or integer is not a number";
      return false;
    }
    call.frame = frame;
    call.index = static_cast<int>(index);
    call.name = fields[3];
    call.object = object;
    call.integer = static_cast<std::int32_t>(integer);
    call.text = fields[6];
    std::array<double, 3>* triples[] = {&call.values, &call.second, &call.result};
    for (std::size_t i = 0; i < 9; ++i) {
      if (!parseDouble(fields[7 + i], &(*triples[i / 3])[i % 3])) {
        *error = where + "field " + std::to_string(8 + i) + " (\"" + fields[7 + i] + "\") is not a number";
        return false;
      }
    }
    calls->push_back(std::move(call));
  }
  return true;
}

}  // namespace velmor::host
