#include "output/output_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace velmor::output {
namespace {

namespace fs = std::filesystem;

// A name no other writer picks: the target's name, a number drawn once per
// process and a counter. The leading dot keeps it out of plain listings
// while it exists.
fs::path temporaryNameFor(const fs::path& target) {
  static const unsigned processTag = std::random_device{}();
  static std::atomic<unsigned> counter{0};
  const std::string name = "." + target.filename().string() + ".partial-" + std::to_string(processTag) + "-" +
                           std::to_string(counter++);
  return target.parent_path() / name;
}

std::string reasonOf(int code) { return std::strerror(code); }

}  // namespace

fs::path temporaryPathFor(const fs::path& target) { return temporaryNameFor(target); }

std::optional<std::string> placeProblem(const fs::path& target) {
  if (target.empty()) return std::string("the output is an empty path (an unset variable?): nothing written");
  if (!target.has_filename()) return target.string() + ": names a folder, not a file to write";
  std::error_code code;
  const fs::file_status status = fs::symlink_status(target, code);
  if (!fs::exists(status)) return std::nullopt;
  if (fs::is_symlink(status)) {
    return target.string() +
           ": is a symbolic link; an output is written only as a regular file, not through "
           "a link: left as it is";
  }
  if (fs::is_directory(status)) return target.string() + ": is a folder, not a file to write";
  if (!fs::is_regular_file(status)) {
    return target.string() + ": is a device or other special file, not a regular file: left as it is";
  }
  return std::nullopt;
}

OutputFile::OutputFile(fs::path target) : target_(std::move(target)), temporary_(temporaryNameFor(target_)) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      committed_(other.committed_) {
  other.committed_ = true;  // the moved-from object owns no file any more
}

OutputFile::~OutputFile() {
  if (committed_) return;
  std::error_code ignored;
  fs::remove(temporary_, ignored);
}

bool OutputFile::write(const void* bytes, std::size_t size, std::string* error) {
  const std::string_view text(static_cast<const char*>(bytes), size);
  return write([text](const Sink& sink) { sink(text); }, error);
}

bool OutputFile::write(const std::function<void(const Sink&)>& produce, std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error != nullptr) *error = target_.string() + ": cannot be written: " + reason;
    std::error_code ignored;
    fs::remove(temporary_, ignored);
    return false;
  };
  if (const auto problem = placeProblem(target_)) {
    if (error != nullptr) *error = *problem;
    return false;
  }
  std::error_code code;
  if (target_.has_parent_path()) {
    fs::create_directories(target_.parent_path(), code);
    if (code) return fail(code.message());
  }
  // A new file only: nothing of that name, a link least of all, is written
  // through (the Windows C library knows no "x"; the name is drawn there too).
#ifdef _WIN32
  std::FILE* file = std::fopen(temporary_.string().c_str(), "wb");
#else
  std::FILE* file = std::fopen(temporary_.string().c_str(), "wbx");
#endif
  if (file == nullptr) return fail(reasonOf(errno));
  bool written = true;
  int writeErrno = 0;
  produce([&](std::string_view piece) {
    // After a failed write the rest is not tried: the file goes.
    if (!written || piece.empty()) return;
    written = std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
    writeErrno = errno;
  });
  const bool flushed = written && std::fflush(file) == 0;
  const int flushErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written) return fail(reasonOf(writeErrno));
  if (!flushed) return fail(reasonOf(flushErrno));
  if (!closed) return fail(reasonOf(errno));
  return true;
}

bool OutputFile::commit(std::string* error) {
  if (committed_) return true;
  std::error_code code;
  if (!fs::is_regular_file(fs::symlink_status(temporary_, code))) {
    if (error != nullptr) *error = target_.string() + ": cannot be written: nothing was written for it";
    return false;
  }
  // Asked again: the place may have changed since the write.
  if (const auto problem = placeProblem(target_)) {
    if (error != nullptr) *error = *problem;
    return false;
  }
  fs::rename(temporary_, target_, code);
  if (code) {
    if (error != nullptr) *error = target_.string() + ": cannot be put in place: " + code.message();
    return false;
  }
  committed_ = true;
  return true;
}

bool commitAll(std::vector<OutputFile>& files, std::string* error) {
  std::error_code code;
  for (const OutputFile& file : files) {
    if (!fs::is_regular_file(file.temporaryPath(), code)) {
      if (error != nullptr)
        *error = file.target().string() + ": cannot be written: nothing was written for it";
      return false;
    }
    if (const auto problem = placeProblem(file.target())) {
      if (error != nullptr) *error = *problem;
      return false;
    }
  }
  // Each old target stays reachable under a second name (a hard link) until
  // every new file is in place, so that a rename failing half-way through
  // the set can put the old ones back.
  struct Kept {
    fs::path target;
    fs::path previous;  // empty: there was none, or it could not be kept
  };
  std::vector<Kept> kept;
  for (const OutputFile& file : files) {
    Kept k{file.target(), {}};
    if (fs::is_regular_file(file.target(), code)) {
      const fs::path previous = temporaryNameFor(file.target());
      fs::create_hard_link(file.target(), previous, code);
      if (!code) k.previous = previous;
    }
    kept.push_back(k);
  }
  const auto dropKept = [&]() {
    for (const Kept& k : kept) {
      if (!k.previous.empty()) fs::remove(k.previous, code);
    }
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].commit(error)) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (kept[j].previous.empty()) {
        fs::remove(kept[j].target, code);
      } else {
        fs::rename(kept[j].previous, kept[j].target, code);
      }
    }
    dropKept();
    return false;
  }
  dropKept();
  return true;
}

bool writeWholeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
  OutputFile file(path);
  return file.write(bytes.data(), bytes.size(), error) && file.commit(error);
}

bool writeWholeFile(const fs::path& path, const std::string& text, std::string* error) {
  OutputFile file(path);
  return file.write(text, error) && file.commit(error);
}

bool writeWholeFile(const fs::path& path, const std::function<void(const OutputFile::Sink&)>& produce,
                    std::string* error) {
  OutputFile file(path);
  return file.write(produce, error) && file.commit(error);
}

}  // namespace velmor::output
