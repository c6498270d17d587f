/*
 * Builds a shell command out of quoted words, waits for it to end and returns its exit status with
 * the text of the two files its streams were sent to. The same whole-file reading serves for other
 * outputs, and a small parser turns CSV text into rows keyed by the header's names. Nothing is
 * kept between calls except the files on disk.
 */
#include "run_outputs.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velmor::test {

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped
      // quote added and the word opened again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

CommandResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const TempDirectory& dir) {
  std::string command = shellQuoted(program);
  for (const std::string& arg : args) command += " " + shellQuoted(arg);
  // The names are fixed, so a second run with the same `dir` overwrites the first one's files; the
  // result holds its own copy of the text.
  command += " >" + shellQuoted(dir.file("stdout.txt")) + " 2>" + shellQuoted(dir.file("stderr.txt"));
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readText(dir.file("stdout.txt")),
          readText(dir.file("stderr.txt"))};
}

std::string readText(const std::filesystem::path& path) {
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

std::vector<CsvRow> readCsv(const std::filesystem::path& path) {
  const auto split = [](const std::string& text) {
    // Starts with one empty field, so n unquoted commas give n + 1 fields and an empty line gives
    // one.
    std::vector<std::string> fields{""};
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        // Inside quotes a doubled quote stands for one: "a ""b"", c" is the single field a "b", c.
        if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
          fields.back() += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
      } else if (c == ',' && !quoted) {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    return fields;
  };
  std::ifstream file(path);
  std::string line;
  std::vector<std::string> header;
  std::vector<CsvRow> rows;
  // Lines are split before quotes are looked at, so a quoted field must not hold a line break.
  while (std::getline(file, line)) {
    const auto fields = split(line);
    if (header.empty()) {
      header = fields;
      continue;
    }
    CsvRow row;
    // A short row lacks its last columns altogether, so at() on them throws; fields beyond the
    // header are dropped.
    for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) row[header[i]] = fields[i];
    rows.push_back(row);
  }
  return rows;
}

}  // namespace velmor::test
