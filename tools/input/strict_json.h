#pragma once
// JSON as a person writes it. The parser on its own accepts things a
// hand-written file never means: a key given twice in one object (the last
// one silently wins), a NUL character inside a text (cut short by every
// reader of C strings), and a number too large for a double (which ends the
// parse with an exception). These are refused here, each with where it is.
#include <cstddef>
#include <functional>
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

// Given to the parser, takes each element of a list held by the root object
// as soon as the element is read whole: the list's key, the element's index
// and the element. An element taken (true) is left out of the document, so a
// file of many records never stands in memory as a whole document; the
// element's own problems of syntax are still found first.
using ListElementTaker =
    std::function<bool(const std::string& list, std::size_t index, nlohmann::json& element)>;

std::optional<nlohmann::json> parseStrictJson(const std::string& text, JsonProblem* problem,
                                              const ListElementTaker& take = {});

}  // namespace velmor::input
