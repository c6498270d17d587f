#pragma once
// Running a built program as a user does, and reading the text files a run
// of velmor-sim leaves behind.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace velmor::test {

struct CommandResult {
  int status = -1;  // the exit status, -1 when the program did not exit
  std::string out;
  std::string err;
};

// Runs `program` with `args` through the shell, its output kept in files of `dir`.
CommandResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const TempDirectory& dir);
// A word for the POSIX shell, quoted whatever it holds.
std::string shellQuoted(const std::string& text);

std::string readText(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, const std::string& text);

// Rows of a CSV file with a header line, as column name -> field; quoted
// fields allowed.
using CsvRow = std::map<std::string, std::string>;
std::vector<CsvRow> readCsv(const std::filesystem::path& path);

}  // namespace velmor::test
