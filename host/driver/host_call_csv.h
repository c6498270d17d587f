#pragma once
// The host-call record as a CSV file: one row per call the plug-in made, in
// call order, with every number at full precision so that two runs (one per
// platform) can be compared afterwards. A long run makes millions of calls,
// so the record is written and read a call at a time, never held whole.
//
// Columns: frame, clock, index, name, object, integer, text, then the three
// values, the three second-argument values and the three result values.
// Text fields are always quoted; a quote inside is doubled, a line break or
// a backslash escaped (\n, \r, \\). A line may end in CR LF (a Windows
// program writing in text mode).
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "emulated_host.h"

namespace velmor::host {

// The first line of every record, with its line end.
const std::string& hostCallsCsvHeader();
// Appends the row of `call`, with its line end, to `out`.
void appendHostCallRow(const HostCall& call, std::string* out);

// The header and every row.
void writeHostCallsCsv(std::ostream& out, const std::vector<HostCall>& calls);

class HostCallCsvReader {
 public:
  explicit HostCallCsvReader(std::istream& in) : in_(in) {}
  // The next call. False at the end of the record, and on a line that is not
  // a row of it, with `error()` naming the line and the field.
  bool next(HostCall* call);
  const std::string& error() const { return error_; }

 private:
  std::istream& in_;
  std::size_t line_ = 0;
  std::string text_;
  std::vector<std::string_view> fields_;  // into text_ or unquoted_
  std::string unquoted_;
  std::string error_;
};

// The whole record at once, for short ones.
bool readHostCallsCsv(std::istream& in, std::vector<HostCall>* calls, std::string* error);

}  // namespace velmor::host
