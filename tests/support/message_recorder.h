#pragma once
// A fake host table whose only filled entry is the message service: installed
// for the lifetime of the object, it records every message the plug-in shows.
#include <cstdint>
#include <string>
#include <vector>

namespace velmor::test {

struct RecordedMessage {
  std::string text;
  std::int32_t kind;
};

class MessageRecorder {
 public:
  MessageRecorder();   // installs the fake table (drops messages held before)
  ~MessageRecorder();  // empties the host table again
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  const std::vector<RecordedMessage>& messages() const;
  std::vector<std::string> texts() const;
  void clear();
};

}  // namespace velmor::test
