/*
 * Splits CSV text into a header and records with a single forward scan, and offers helpers to read
 * fields from them. read loads the whole file and hands it to parse, which resets the table,
 * settles the encoding and then either stores each record or passes it to the caller's sink.
 * Stored fields stay untrimmed; field() trims them on access, using an index obtained from
 * column().
 */
#include "csv_table.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "input/input_file.h"
#include "output/safe_text.h"

namespace velmor::import {
namespace {

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool blank(const std::vector<std::string>& fields) {
  for (const std::string& f : fields) {
    if (!trimmed(f).empty()) return false;
  }
  return true;
}

}  // namespace

bool CsvTable::read(const std::string& path, std::string* error, const RecordSink& each) {
  std::string problem;
  const std::optional<std::string> bytes = input::readInputFile(path, &problem);
  if (!bytes) {
    *error = path + ": " + problem;
    return false;
  }
  return parse(*bytes, path, error, each);
}

bool CsvTable::parse(const std::string& bytes, const std::string& name, std::string* error,
                     const RecordSink& each) {
  name_ = name;
  header_.clear();
  records_.clear();
  latin1Line_ = 0;
  // A spreadsheet writes its own code page and says nothing of it: a file
  // that is not UTF-8 is read as Latin-1, whose letters every byte names.
  const std::size_t invalid = output::firstInvalidUtf8(bytes);
  std::string converted;
  if (invalid != std::string::npos) {
    latin1Line_ = 1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + invalid, '\n'));
    converted = output::utf8Text(bytes);
  }
  const std::string& text = invalid == std::string::npos ? bytes : converted;
  std::size_t i = 0;
  std::size_t line = 1;
  // A byte order mark some spreadsheets write.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  bool haveHeader = false;
  CsvRecord record;
  while (i < text.size()) {
    record.line = line;
    record.fields.clear();
    record.fields.emplace_back();
    bool endOfRecord = false;
    while (i < text.size() && !endOfRecord) {
      const char c = text[i];
      // A quote opens a quoted field only when nothing but spaces or tabs precedes it, and those
      // are dropped. In 5"x the quote is an ordinary character.
      if (c == '"' && trimmed(record.fields.back()).empty()) {
        const std::size_t openedOn = line;
        record.fields.back().clear();
        ++i;
        bool closed = false;
        while (i < text.size()) {
          if (text[i] == '"') {
            // A doubled quote stands for one and does not close the field: "a ""b""" reads as a
            // "b".
            if (i + 1 < text.size() && text[i + 1] == '"') {
              record.fields.back() += '"';
              i += 2;
              continue;
            }
            ++i;
            closed = true;
            break;
          }
          // Keeps the count right for later records; record.line was set earlier and still names
          // the line this one starts on.
          if (text[i] == '\n') ++line;
          record.fields.back() += text[i++];
        }
        if (!closed) {
          *error = name + ": line " + std::to_string(openedOn) + ": a quoted field is not closed";
          return false;
        }
        // Anything up to the next separator belongs to the field too.
        while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          record.fields.back() += text[i++];
        }
      } else if (c == ',') {
        record.fields.emplace_back();
        ++i;
      } else if (c == '\n' || c == '\r') {
        // CRLF is consumed as one break so that the line is counted once; a lone CR also ends the
        // record.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        ++i;
        ++line;
        endOfRecord = true;
      } else {
        record.fields.back() += c;
        ++i;
      }
    }
    // Skipped before the header test, so blank lines or rows of bare commas above the header are
    // not taken for it, and neither the sink nor records_ receives such rows.
    if (blank(record.fields)) continue;
    if (!haveHeader) {
      for (const std::string& h : record.fields) header_.push_back(trimmed(h));
      haveHeader = true;
    } else if (each) {
      // A stop requested by the sink returns false without setting `error`, unlike the failures
      // found by parse itself.
      if (!each(record)) return false;
    } else {
      records_.push_back(record);
    }
  }
  if (!haveHeader) {
    *error = name + ": has no header line";
    return false;
  }
  return true;
}

std::optional<std::size_t> CsvTable::column(const std::string& column) const {
  for (std::size_t i = 0; i < header_.size(); ++i) {
    // The match is case-sensitive, and the first of two equally named columns is used.
    if (header_[i] == column) return i;
  }
  return std::nullopt;
}

std::string CsvTable::field(const CsvRecord& record, std::optional<std::size_t> column) const {
  if (!column || *column >= record.fields.size()) return "";
  return trimmed(record.fields[*column]);
}

void noteEncoding(const CsvTable& table, std::vector<world::Diagnostic>* diagnostics) {
  if (table.latin1Line() == 0) return;
  diagnostics->push_back({world::Severity::Warning,
                          table.name() + ": line " + std::to_string(table.latin1Line()),
                          "is not valid UTF-8; the file is read as Latin-1"});
}

std::string recordName(const CsvTable& table, const CsvRecord& record) {
  return table.name() + ": line " + std::to_string(record.line);
}

std::optional<double> parseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old value would
  // reject a good number.
  errno = 0;
  const double value = std::strtod(begin, &end);
  // Rejects text without a number, trailing characters as in "12kt", overflow such as "1e999", and
  // the words "inf" and "nan", which strtod accepts.
  if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace velmor::import
