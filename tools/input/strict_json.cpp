#include "input/strict_json.h"

#include <set>
#include <vector>

namespace velmor::input {
namespace {

using nlohmann::json;

// Where the parser is: one frame per open object or list.
struct Frame {
  bool list = false;
  std::size_t index = 0;  // lists: the element being read
  std::string key;        // objects: the key being read
  std::set<std::string> keys;
};

std::string pathOf(const std::vector<Frame>& frames) {
  std::string path;
  for (const Frame& frame : frames) {
    if (frame.list) {
      path += "[" + std::to_string(frame.index) + "]";
    } else if (!frame.key.empty()) {
      path += (path.empty() ? "" : ".") + frame.key;
    }
  }
  return path;
}

// An element of the innermost list is done: the next one has the next index.
void elementDone(std::vector<Frame>& frames) {
  if (!frames.empty() && frames.back().list) ++frames.back().index;
}

std::string lineAndColumn(const std::string& text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The parser's own words without its prefix and position, which we give
// ourselves.
std::string reasonOf(const std::string& message) {
  const std::size_t column = message.find("column ");
  const std::size_t colon = column == std::string::npos ? message.find("] ") : message.find(": ", column);
  if (colon == std::string::npos) return message;
  return message.substr(colon + 2);
}

}  // namespace

std::optional<json> parseStrictJson(const std::string& text, JsonProblem* problem,
                                    const ListElementTaker& take) {
  std::vector<Frame> frames;
  // Thrown from the callback to end the parse at the first problem.
  struct Refused {
    JsonProblem problem;
  };
  // An element just read whole directly in a list of the root object (the
  // frames of both open) goes to `take`; the callback's false leaves it out
  // of the document.
  const auto taken = [&frames, &take](json& element) {
    if (!take || frames.size() != 2 || frames[0].list || !frames[1].list) return false;
    return take(frames[0].key, frames[1].index, element);
  };
  const auto callback = [&frames, &taken](int, json::parse_event_t event, json& parsed) {
    bool keep = true;
    switch (event) {
      case json::parse_event_t::object_start:
        frames.push_back(Frame{});
        break;
      case json::parse_event_t::array_start:
        frames.push_back(Frame{true, 0, {}, {}});
        break;
      case json::parse_event_t::key: {
        Frame& frame = frames.back();
        const std::string key = parsed.get<std::string>();
        if (key.find('\0') != std::string::npos) {
          throw Refused{{pathOf(frames), "a key holds the character \\u0000"}};
        }
        frame.key = key;
        if (!frame.keys.insert(key).second) {
          throw Refused{{pathOf(frames), "is given twice in one object (each key may appear once)"}};
        }
        break;
      }
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        frames.pop_back();
        keep = !taken(parsed);
        elementDone(frames);
        break;
      case json::parse_event_t::value:
        if (parsed.is_string() && parsed.get_ref<const std::string&>().find('\0') != std::string::npos) {
          throw Refused{{pathOf(frames), "holds the character \\u0000, which no text may hold"}};
        }
        keep = !taken(parsed);
        elementDone(frames);
        break;
    }
    return keep;
  };
  try {
    return json::parse(text, callback);
  } catch (const Refused& refused) {
    if (problem != nullptr) *problem = refused.problem;
  } catch (const json::parse_error& e) {
    if (problem != nullptr) {
      *problem = {lineAndColumn(text, e.byte == 0 ? 0 : e.byte - 1), "not valid JSON: " + reasonOf(e.what())};
    }
  } catch (const json::out_of_range&) {
    // A number beyond the range of a double (1e400): the frames still show
    // where the parser was.
    if (problem != nullptr) *problem = {pathOf(frames), "is a number too large for a double"};
  } catch (const json::exception& e) {
    if (problem != nullptr) *problem = {pathOf(frames), reasonOf(e.what())};
  }
  return std::nullopt;
}

}  // namespace velmor::input
