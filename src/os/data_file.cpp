#include "os/data_file.h"

#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmor {
namespace {

OpenedDataFile refused(DataFileRefusal refusal, const char* what) {
  return OpenedDataFile{nullptr, refusal, what};
}

#if defined(_WIN32)

const char* whatIsNotRegular(unsigned mode) {
  if ((mode & _S_IFMT) == _S_IFDIR) return "a directory";
  if ((mode & _S_IFMT) == _S_IFCHR) return "a device";
  if ((mode & _S_IFMT) == _S_IFIFO) return "a pipe";
  return "not a regular file";
}

}  // namespace

OpenedDataFile openDataFile(const char* path) {
  // Opening does not wait on Windows (a device such as CON opens at once, a
  // pipe connects or fails); reading would, so the kind is asked first.
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    // A directory cannot be opened as a file: say so rather than "cannot be opened".
    struct _stat64 status;
    if (_stat64(path, &status) == 0 && (status.st_mode & _S_IFMT) != _S_IFREG)
      return refused(DataFileRefusal::kNotRegular, whatIsNotRegular(status.st_mode));
    return refused(DataFileRefusal::kNotOpened, nullptr);
  }
  struct _stat64 status;
  if (_fstat64(_fileno(file), &status) != 0) {
    std::fclose(file);
    return refused(DataFileRefusal::kNotOpened, nullptr);
  }
  if ((status.st_mode & _S_IFMT) != _S_IFREG) {
    std::fclose(file);
    return refused(DataFileRefusal::kNotRegular, whatIsNotRegular(status.st_mode));
  }
  return OpenedDataFile{file, DataFileRefusal::kNone, nullptr};
}

#else

const char* whatIsNotRegular(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

OpenedDataFile openDataFile(const char* path) {
  // Without O_NONBLOCK the open of a FIFO itself waits for a writer. The
  // kind is then asked of what was opened, not of the path, so nothing put
  // in its place between the two counts.
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    // A socket cannot be opened at all: say what it is.
    struct stat status;
    if (stat(path, &status) == 0 && !S_ISREG(status.st_mode))
      return refused(DataFileRefusal::kNotRegular, whatIsNotRegular(status.st_mode));
    return refused(DataFileRefusal::kNotOpened, nullptr);
  }
  struct stat status;
  if (fstat(descriptor, &status) != 0) {
    close(descriptor);
    return refused(DataFileRefusal::kNotOpened, nullptr);
  }
  if (!S_ISREG(status.st_mode)) {
    close(descriptor);
    return refused(DataFileRefusal::kNotRegular, whatIsNotRegular(status.st_mode));
  }
  // A regular file reads the same either way; the stream reads blocking.
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags == -1 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    close(descriptor);
    return refused(DataFileRefusal::kNotOpened, nullptr);
  }
  std::FILE* file = fdopen(descriptor, "rb");
  if (file == nullptr) {
    close(descriptor);
    return refused(DataFileRefusal::kNotOpened, nullptr);
  }
  return OpenedDataFile{file, DataFileRefusal::kNone, nullptr};
}

#endif

}  // namespace velmor
