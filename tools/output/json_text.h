#pragma once
// JSON written from texts that may hold any bytes. The JSON writer refuses a
// string that is not valid UTF-8; each such string (value or key) is read as
// Latin-1 first (output/safe_text.h), so that nothing is lost, and the
// writer is told to replace what might still slip through rather than stop.
// The writer escapes U+0000 to U+001F itself.
#include <string>
#include <utility>

#include "output/safe_text.h"

namespace velmor::output {

template <class Json>
void makeUtf8(Json& value) {
  if (value.is_string()) {
    auto& text = value.template get_ref<typename Json::string_t&>();
    if (!isUtf8(text)) text = utf8Text(text);
  } else if (value.is_array()) {
    for (auto& item : value) makeUtf8(item);
  } else if (value.is_object()) {
    bool keysValid = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      keysValid = keysValid && isUtf8(it.key());
      makeUtf8(it.value());
    }
    if (keysValid) return;
    Json fixed = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) fixed[utf8Text(it.key())] = std::move(it.value());
    value = std::move(fixed);
  }
}

// The document as text, whatever bytes its strings hold; `indent` as the
// writer's (-1 for one line).
template <class Json>
std::string jsonText(Json value, int indent = -1) {
  makeUtf8(value);
  return escapeRawControls(value.dump(indent, ' ', false, Json::error_handler_t::replace));
}

}  // namespace velmor::output
