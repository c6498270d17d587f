#pragma once
// The world source as JSON (schema in docs/world-format.md): reading with
// precise error paths, and writing back in the same form.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "world_source.h"

namespace velmor::world {

// Parses `text`; false with diagnostics naming the JSON path of each item
// that is missing or of the wrong type. Meaning (unknown airports, times
// outside the period, ...) is checked by the compiler.
bool parseWorldJson(const std::string& text, WorldSource* world, std::vector<Diagnostic>* diagnostics);
bool readWorldFile(const std::string& path, WorldSource* world, std::vector<Diagnostic>* diagnostics);

std::string worldToJson(const WorldSource& world);
// The same text, handed to `sink` a piece at a time: a large world is never
// held as one string.
void writeWorldJson(const WorldSource& world, const std::function<void(std::string_view)>& sink);
// Writes that text to `path`, whole or not at all; false with `error` set.
bool writeWorldFile(const std::string& path, const WorldSource& world, std::string* error);

}  // namespace velmor::world
