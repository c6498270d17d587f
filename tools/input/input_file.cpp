/*
 * Reads a regular file in pieces of 64 KiB into one string and gives nothing, not a part, when
 * reading fails midway.
 */
#include "input/input_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "os/data_file.h"

namespace velmor::input {

std::optional<std::string> readInputFile(const std::string& path, std::string* problem) {
  const OpenedDataFile opened = openDataFile(path.c_str());
  if (opened.file == nullptr) {
    *problem = opened.refusal == DataFileRefusal::kNotRegular
                   ? std::string("is ") + opened.what + ", not a regular file"
                   : std::string("cannot be opened");
    return std::nullopt;
  }
  // Read straight into one string, sized first: a copy of a large input
  // would double what reading it costs.
  std::string bytes;
  std::error_code sizeUnknown;
  const std::uintmax_t size = std::filesystem::file_size(path, sizeUnknown);
  // The size is only a hint: the loop runs until fread gives nothing, so a file that has grown
  // meanwhile is not cut at this size.
  if (!sizeUnknown) bytes.reserve(static_cast<std::size_t>(size));
  char buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, opened.file)) > 0;) {
    bytes.append(buffer, got);
  }
  // fread gives 0 both at the end and on an error; ferror tells them apart and must be asked
  // before fclose.
  const bool failed = std::ferror(opened.file) != 0;
  std::fclose(opened.file);
  if (failed) {
    *problem = "cannot be read";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace velmor::input
