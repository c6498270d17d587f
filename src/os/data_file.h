#pragma once
// Opening a data file for reading. Only a regular file is a data file: a
// FIFO would hold the reader (and the host with it) until something writes
// to it, a device may never end, and a directory reads as nothing. They are
// refused at once, without waiting on them or reading a byte.
#include <cstdio>

namespace velmor {

enum class DataFileRefusal {
  kNone,        // opened
  kNotOpened,   // missing, not permitted, ...
  kNotRegular,  // a FIFO, a directory, a device, a socket
};

struct OpenedDataFile {
  std::FILE* file;  // open for binary reading at its start; null when refused
  DataFileRefusal refusal;
  // What the path is when it is not a regular file: "a FIFO", "a directory",
  // "a device", "a socket" or "not a regular file"; null otherwise.
  const char* what;
};

// Opens `path` for binary reading when it names a regular file (a link to
// one counts as one); the caller closes the file.
OpenedDataFile openDataFile(const char* path);

}  // namespace velmor
