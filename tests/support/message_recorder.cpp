/*
 * Points the host's message entry at a plain C function that appends to one list, which the
 * recorder's methods read and empty. The list belongs to the process, not to the object, so two
 * live recorders would share it.
 */
#include "support/message_recorder.h"

#include "host_interface/host_function_table.h"

namespace velmor::test {
namespace {

std::vector<RecordedMessage> gMessages;

extern "C" void recordMessage(const char* text, std::int32_t kind) {
  // A null text is kept as an empty string, since std::string cannot be built from null.
  gMessages.push_back(RecordedMessage{text != nullptr ? text : "", kind});
}

}  // namespace

MessageRecorder::MessageRecorder() {
  resetHostTable();
  gMessages.clear();
  void* table[kHostFunctionCount] = {};
  table[kHostShowMessage] = reinterpret_cast<void*>(&recordMessage);
  installHostTable(table, 0);
}

MessageRecorder::~MessageRecorder() {
  resetHostTable();
  gMessages.clear();
}

const std::vector<RecordedMessage>& MessageRecorder::messages() const { return gMessages; }

std::vector<std::string> MessageRecorder::texts() const {
  std::vector<std::string> texts;
  for (const RecordedMessage& message : gMessages) texts.push_back(message.text);
  return texts;
}

void MessageRecorder::clear() { gMessages.clear(); }

}  // namespace velmor::test
