#pragma once
// What a reader of a data file tells its caller: the status, in order the
// messages for the user, and a line for each record it refused. The readers
// show nothing themselves: the database shows the messages through the host,
// the tools print them and report the refused records.
#include <cstdint>

#include "data/file_header.h"

namespace velmor {

constexpr int kMaxReportMessages = 8;
constexpr int kReportMessageBytes = 256;  // the host holds messages of this size before its table arrives

struct ReadReport {
  int status = kReadOk;  // kReadOk, kReadShort or kReadNotOpened
  int messageCount = 0;
  char messages[kMaxReportMessages][kReportMessageBytes] = {};
  // The records refused for a value out of range (or not finite): the
  // record and what is wrong with it. The first few only.
  int problemCount = 0;
  char problems[kMaxReportMessages][kReportMessageBytes] = {};

  // Adds a message (cut to fit); beyond kMaxReportMessages it is left out.
  void add(const char* text);
#if defined(__GNUC__)
  __attribute__((format(printf, 2, 3)))
#endif
  void
  addFormatted(const char* format, ...);
#if defined(__GNUC__)
  __attribute__((format(printf, 2, 3)))
#endif
  void
  addProblem(const char* format, ...);
};

}  // namespace velmor
