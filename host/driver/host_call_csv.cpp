/*
 * Turns host calls into CSV rows and reads such rows back into calls. Writing appends each row to
 * a string the caller owns, so a long run can flush it in pieces. Reading goes line by line: the
 * reader fetches a line, splitLine cuts it into fields and parse converts the numeric ones. The
 * fields are views into the reader's own buffers and hold until the next line is read. The column
 * order is spelled out in the header text, in the row writer and in the reader, so the three must
 * change together.
 */
#include "host_call_csv.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>
#include <string_view>

namespace velmor::host {
namespace {

// Seven leading fields, the text being the last of them, then three triples: 7 + 3 * 3 = 16.
constexpr std::size_t kFieldCount = 16;

// 17 significant digits give back the very double that was written. Most
// numbers of a record are 0 or whole (the clock's hours and minutes), which
// are written as %.17g would write them, only faster.
void appendExact(double value, std::string* out) {
  // The longest %.17g result has 24 characters, such as -1.7976931348623157e+308; the comma and
  // the closing NUL make it 26.
  char text[32];
  char* end = text;
  *end++ = ',';
  // Negative zero equals its floor, but the cast would drop its sign, so it takes the slower
  // branch, as do infinities and NaN. Below 1e15 the cast to long long is exact.
  if (value == std::floor(value) && std::fabs(value) < 1e15 && !(value == 0.0 && std::signbit(value))) {
    end = std::to_chars(end, text + sizeof text, static_cast<long long>(value)).ptr;
  } else {
    end += std::snprintf(end, sizeof text - 1, "%.17g", value);
  }
  out->append(text, static_cast<std::size_t>(end - text));
}

// A title or name from a data file may hold a line break, which would end
// the row: line breaks and the backslash are written as \n, \r and \\.
void appendQuoted(const std::string& text, std::string* out) {
  out->push_back('"');
  for (char c : text) {
    if (c == '"') out->push_back('"');
    if (c == '\\' || c == '\n' || c == '\r') {
      out->push_back('\\');
      // `c` is a copy, so the letter replaces the raw break: a line feed leaves here as a
      // backslash and an n.
      c = c == '\n' ? 'n' : c == '\r' ? 'r' : c;
    }
    out->push_back(c);
  }
  out->push_back('"');
}

// Splits one line into fields. An unquoted field is a view into the line; a
// quoted one (which may hold commas, doubled quotes and the escapes above)
// is unquoted into `unquoted`.
bool splitLine(std::string_view line, std::vector<std::string_view>* fields, std::string* unquoted) {
  fields->clear();
  unquoted->clear();
  std::size_t at = 0;
  bool quotedSeen = false;
  for (;;) {
    if (at < line.size() && line[at] == '"') {
      // Only one quoted field per row (the text), so `unquoted` never moves
      // under an earlier view.
      if (quotedSeen) return false;
      quotedSeen = true;
      std::size_t i = at + 1;
      for (;; ++i) {
        if (i >= line.size()) return false;
        if (line[i] == '\\') {
          if (i + 1 >= line.size()) return false;
          const char escaped = line[++i];
          if (escaped != '\\' && escaped != 'n' && escaped != 'r') return false;
          unquoted->push_back(escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : '\\');
        } else if (line[i] != '"') {
          unquoted->push_back(line[i]);
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
          unquoted->push_back('"');
          ++i;
        } else {
          break;
        }
      }
      // The view is taken once the text is complete, since a growing string may move its
      // characters.
      fields->push_back(*unquoted);
      at = i + 1;
      if (at < line.size() && line[at] != ',') return false;
    } else {
      const std::size_t comma = line.find(',', at);
      fields->push_back(
          line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
      at = comma == std::string_view::npos ? line.size() : comma;
    }
    // Tested before the comma is skipped: after "a," the loop runs once more and adds the empty
    // last field.
    if (at >= line.size()) return true;
    ++at;  // past the comma
  }
}

// The number must fill the whole field. from_chars stops at the first character it cannot use, so
// 12x fails the end check; a leading space, a plus sign or a value too large for the type is
// refused too.
template <typename Number>
bool parse(std::string_view text, Number* value) {
  if (text.empty()) return false;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return status == std::errc() && end == text.data() + text.size();
}

}  // namespace

const std::string& hostCallsCsvHeader() {
  static const std::string header =
      "frame,clock,index,name,object,integer,text,value0,value1,value2,second0,second1,second2,result0,"
      "result1,"
      "result2\n";
  return header;
}

void appendHostCallRow(const HostCall& call, std::string* out) {
  char head[96];
  const int length = std::snprintf(head, sizeof head, "%" PRId64 ",%.17g,%d,",
                                   static_cast<std::int64_t>(call.frame), call.clock, call.index);
  out->append(head, static_cast<std::size_t>(length));
  // The name goes in unquoted, so it must hold no comma, quote or line break.
  out->append(call.name);
  const int tail = std::snprintf(head, sizeof head, ",%" PRId64 ",%" PRId32 ",",
                                 static_cast<std::int64_t>(call.object), call.integer);
  out->append(head, static_cast<std::size_t>(tail));
  appendQuoted(call.text, out);
  for (const auto* triple : {&call.values, &call.second, &call.result}) {
    for (double value : *triple) appendExact(value, out);
  }
  out->push_back('\n');
}

void writeHostCallsCsv(std::ostream& out, const std::vector<HostCall>& calls) {
  std::string text = hostCallsCsvHeader();
  for (const HostCall& call : calls) appendHostCallRow(call, &text);
  out << text;
}

// The first error sticks: later calls return false without reading on. A false return may leave
// `call` partly overwritten, as the clock and the nine values are parsed straight into it.
bool HostCallCsvReader::next(HostCall* call) {
  if (!error_.empty()) return false;
  if (!std::getline(in_, text_)) {
    // Without this, an empty input would pass for a record with no calls. One holding just the
    // header ends with no error.
    if (line_ == 0) error_ = "line 1: empty, not a host-call record";
    return false;
  }
  ++line_;
  if (!text_.empty() && text_.back() == '\r') text_.pop_back();
  if (line_ == 1) {
    const std::string_view header(hostCallsCsvHeader().data(), hostCallsCsvHeader().size() - 1);
    if (text_ != header) {
      error_ = "line 1: not a host-call record (expected the header \"" + std::string(header) + "\")";
      return false;
    }
    // Goes one level deep, since line_ is past 1 from here on.
    return next(call);
  }
  const auto fail = [this](const std::string& what) {
    error_ = "line " + std::to_string(line_) + ": " + what;
    return false;
  };
  if (!splitLine(text_, &fields_, &unquoted_))
    return fail("unterminated or misplaced quoted text, or an unknown escape in it");
  if (fields_.size() != kFieldCount) {
    return fail(std::to_string(fields_.size()) + " fields, expected " + std::to_string(kFieldCount));
  }
  long long frame = 0, object = 0;
  int index = 0;
  std::int32_t integer = 0;
  if (!parse(fields_[0], &frame) || !parse(fields_[1], &call->clock) || !parse(fields_[2], &index) ||
      !parse(fields_[4], &object) || !parse(fields_[5], &integer)) {
    return fail("frame, clock, index, object or integer is not a number");
  }
  call->frame = frame;
  call->index = index;
  call->name.assign(fields_[3]);
  call->object = object;
  call->integer = integer;
  call->text.assign(fields_[6]);
  std::array<double, 3>* triples[] = {&call->values, &call->second, &call->result};
  // For i = 4, field index 11 goes to second[1], and an error names it field 12, counting from
  // one.
  for (std::size_t i = 0; i < 9; ++i) {
    if (!parse(fields_[7 + i], &(*triples[i / 3])[i % 3])) {
      return fail("field " + std::to_string(8 + i) + " (\"" + std::string(fields_[7 + i]) +
                  "\") is not a number");
    }
  }
  return true;
}

// On failure `calls` keeps the rows read before the bad line; `error` is left alone on success.
bool readHostCallsCsv(std::istream& in, std::vector<HostCall>* calls, std::string* error) {
  calls->clear();
  HostCallCsvReader reader(in);
  HostCall call;
  while (reader.next(&call)) calls->push_back(call);
  if (!reader.error().empty()) {
    *error = reader.error();
    return false;
  }
  return true;
}

}  // namespace velmor::host
