#pragma once
// A CSV file with a header row, read whole: fields separated by commas,
// optionally in double quotes (a quoted field may hold commas, line breaks
// and doubled quotes), lines ending in LF or CRLF. Columns are looked up by
// their header name; each record keeps the line it starts on, so that a
// report can name it.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "world/world_source.h"

namespace velmor::import {

struct CsvRecord {
  std::size_t line = 0;  // 1-based line of the file the record starts on
  std::vector<std::string> fields;
};

class CsvTable {
 public:
  // Called for each record after the header instead of keeping it, so that
  // a large file is never held as fields; false stops the reading.
  using RecordSink = std::function<bool(const CsvRecord& record)>;

  // False with `error` ("FILE: line N: ...") when the file cannot be read,
  // has no header, or a quote is left open (records before it may have
  // been handed to `each` already).
  bool read(const std::string& path, std::string* error, const RecordSink& each = {});
  bool parse(const std::string& text, const std::string& name, std::string* error,
             const RecordSink& each = {});

  const std::string& name() const { return name_; }
  const std::vector<std::string>& header() const { return header_; }
  const std::vector<CsvRecord>& records() const { return records_; }
  // The line of the first byte that is not UTF-8, when the file was read
  // as Latin-1 for it; 0 when the file is UTF-8.
  std::size_t latin1Line() const { return latin1Line_; }

  // The index of the column named `column` (exact, after trimming spaces).
  std::optional<std::size_t> column(const std::string& column) const;
  // The record's field of that column, spaces trimmed; empty when the
  // record is shorter or the column is missing.
  std::string field(const CsvRecord& record, std::optional<std::size_t> column) const;

 private:
  std::string name_;
  std::vector<std::string> header_;
  std::vector<CsvRecord> records_;
  std::size_t latin1Line_ = 0;
};

// One warning, naming the line, when the table was read as Latin-1.
void noteEncoding(const CsvTable& table, std::vector<world::Diagnostic>* diagnostics);

// "FILE: line N" for messages about one record.
std::string recordName(const CsvTable& table, const CsvRecord& record);

// A number written in a field; nothing when the field is empty or not
// wholly a finite number.
std::optional<double> parseNumber(const std::string& text);

}  // namespace velmor::import
