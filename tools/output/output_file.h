#pragma once
// Files a program leaves for the user are written whole or not at all: each
// is written under a temporary name in its target's folder (so that the
// rename stays on one file system) and renamed into place only when it and
// every file written with it are complete. A failed or abandoned write
// leaves whatever was there before untouched.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor::output {

// Why `target` cannot take an output, or nothing: an output is only ever a
// regular file in its place, never written through a link or onto a device,
// and an empty path (an unset shell variable) names no place at all.
std::optional<std::string> placeProblem(const std::filesystem::path& target);

class OutputFile {
 public:
  explicit OutputFile(std::filesystem::path target);
  ~OutputFile();  // removes the temporary file unless it was committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;

  const std::filesystem::path& target() const { return target_; }
  // Where the content goes before the commit; the target's folder is
  // created when missing. A writer that opens files by name writes here.
  const std::filesystem::path& temporaryPath() const { return temporary_; }

  // Writes `bytes` to the temporary file, checking every step (a full disk
  // shows at the write, the flush or the close). Refused, writing nothing,
  // when the target is no place for an output (placeProblem).
  bool write(const void* bytes, std::size_t size, std::string* error);
  bool write(const std::string& text, std::string* error) { return write(text.data(), text.size(), error); }
  // The same for content `produce` hands to its sink a piece at a time, so
  // that a large output is never held whole.
  using Sink = std::function<void(std::string_view piece)>;
  bool write(const std::function<void(const Sink&)>& produce, std::string* error);

  // Renames the temporary file onto the target. False, with `error` naming
  // the target, when the temporary file is missing or the rename fails.
  bool commit(std::string* error);
  bool committed() const { return committed_; }

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  bool committed_ = false;
};

// A name beside `target` that no other writer picks, not even another
// process: for what is put in place by renaming (a folder, a file kept
// aside).
std::filesystem::path temporaryPathFor(const std::filesystem::path& target);

// Renames every file of `files` into place, or none: nothing moves unless
// each has a whole temporary file, and when a rename fails the files
// already renamed are replaced by the old ones again.
bool commitAll(std::vector<OutputFile>& files, std::string* error);

// Writes `bytes` to `path` whole or not at all.
bool writeWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                    std::string* error);
bool writeWholeFile(const std::filesystem::path& path, const std::string& text, std::string* error);
bool writeWholeFile(const std::filesystem::path& path,
                    const std::function<void(const OutputFile::Sink&)>& produce, std::string* error);

}  // namespace velmor::output
