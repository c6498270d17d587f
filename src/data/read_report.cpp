/*
 * Formats messages and refused-record lines into two fixed arrays, each with its own count; once
 * an array is full, later lines are dropped.
 */
#include "data/read_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace velmor {

// The text goes in as an argument, not as the format, so a percent sign in it prints as it stands.
void ReadReport::add(const char* text) { addFormatted("%s", text); }

void ReadReport::addFormatted(const char* format, ...) {
  if (messageCount >= kMaxReportMessages) return;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(messages[messageCount], kReportMessageBytes, format, arguments);
  va_end(arguments);
  ++messageCount;
}

}  // namespace velmor

namespace velmor {

void ReadReport::addProblem(const char* format, ...) {
  if (problemCount >= kMaxReportMessages) return;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(problems[problemCount], kReportMessageBytes, format, arguments);
  va_end(arguments);
  ++problemCount;
}

}  // namespace velmor
