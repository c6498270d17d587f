#pragma once
// Whether a JSON text gives a key twice in one object, found with the JSON
// library's own parser (keys in sight as they are read), apart from the
// readers under test.
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace velmor::fuzz {

inline bool hasDuplicateKey(const std::string& text) {
  std::vector<std::set<std::string>> objects;  // the keys of each open object
  bool duplicate = false;
  const auto seen = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    if (event == nlohmann::json::parse_event_t::object_start) {
      objects.emplace_back();
    } else if (event == nlohmann::json::parse_event_t::object_end) {
      if (!objects.empty()) objects.pop_back();
    } else if (event == nlohmann::json::parse_event_t::key && !objects.empty()) {
      duplicate |= !objects.back().insert(parsed.get<std::string>()).second;
    }
    return true;
  };
  try {
    const nlohmann::json parsed = nlohmann::json::parse(text, seen, false);
    (void)parsed;
  } catch (const nlohmann::json::exception&) {
    // A number beyond a double still throws here; such a text is refused
    // anyway, and what was seen before it counts.
  }
  return duplicate;
}

}  // namespace velmor::fuzz
