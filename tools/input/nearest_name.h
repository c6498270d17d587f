#pragma once
// The known name a mistyped one was most likely meant to be, for messages
// such as: unknown field "elevaton" (did you mean "elevation"?).
#include <optional>
#include <string>
#include <vector>

namespace velmor::input {

// The name of `known` closest to `unknown` by edits of single characters
// (case ignored), when it is close enough to be a typo of it.
std::optional<std::string> nearestName(const std::string& unknown, const std::vector<std::string>& known);

// "unknown field" with the suggestion, when there is one.
std::string unknownFieldMessage(const std::string& unknown, const std::vector<std::string>& known);

}  // namespace velmor::input
