#pragma once
// JSON as a person writes it. The parser on its own accepts things a
// hand-written file never means: a key given twice in one object (the last
// one silently wins), a NUL character inside a text (cut short by every
// reader of C strings), and a number too large for a double (which ends the
// parse with an exception). These are refused here, each with where it is.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace velmor::input {

struct JsonProblem {
  // A JSON path ("flightPlans[2].legs[0].arrival"), or "line 3, column 7"
  // for a fault of syntax; empty for the document as a whole.
  std::string where;
  std::string what;
};

std::optional<nlohmann::json> parseStrictJson(const std::string& text, JsonProblem* problem);

}  // namespace velmor::input
