#pragma once
// Reading a whole input file a user names: a scenario, a world source, a
// table or a schedule. Only a regular file is read; a FIFO would hold the
// program until something writes to it, a device may never end and a
// directory reads as nothing, so these are refused at once, unread.
#include <optional>
#include <string>

namespace velmor::input {

// The bytes of `path`; nothing, with `problem` saying what is wrong ("is a
// FIFO, not a regular file", "cannot be opened", "cannot be read"), when it
// cannot be read whole. The caller puts the path in front of the problem.
std::optional<std::string> readInputFile(const std::string& path, std::string* problem);

}  // namespace velmor::input
