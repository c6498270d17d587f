#pragma once
// The folder a run writes into. Every output goes through it: each is
// written under a temporary name beside its place, and only when all of
// them are whole are they renamed into place, so an output folder holds one
// run's outputs whole (or the previous run's, untouched). A folder that
// holds other files is refused, so that a typo in -o does not mix a run into
// someone's documents; a previous run's outputs are replaced as a whole,
// its files that this run does not write again removed. One run at a time
// writes into a folder; a second is refused while the first holds it. Nothing that is not
// an earlier run's output (a file the manifest lists, a folder carrying the
// stamp) is ever replaced or removed, nor anything the run reads.
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "output/output_file.h"

namespace velmor::sim {

class RunFolder {
 public:
  // The list of a run's outputs, written last: its presence makes a folder
  // a previous run's.
  static constexpr const char* kManifestName = ".velmor-sim-run";
  // Inside every folder output: what marks it as ours to replace.
  static constexpr const char* kFolderStampName = ".velmor-sim-output";

  // Takes `directory` for a run, creating it when missing. Refused, with
  // `error`, when it holds files and is not a previous run's folder, unless
  // `force`.
  static std::optional<RunFolder> open(const std::filesystem::path& directory, bool force,
                                       std::string* error);

  const std::filesystem::path& path() const { return path_; }

  // A file or folder the run reads: never replaced or removed, even when an
  // earlier run wrote it (a world compiled there, flown again).
  void keepInput(const std::filesystem::path& input);
  // Whether each of `names` can be written: its place is free or holds an
  // earlier run's output that is not an input. Asked before the run, so
  // that a refusal costs nothing.
  bool checkPlaces(const std::vector<std::string>& names, std::string* error) const;

  // Writes the output `name` through `writer`, which writes the file it is
  // handed (a temporary name beside the output). Nothing visible changes
  // until commit().
  using Writer = std::function<bool(const std::filesystem::path& file, std::string* error)>;
  bool write(const std::string& name, const Writer& writer, std::string* error);
  // A folder output made by another program (the compiled world): the
  // program fills the returned folder, a temporary name beside `name`, and
  // commit() puts it in place of the previous one. Nothing, with `error`,
  // when its place cannot be taken (checkPlaces).
  std::optional<std::filesystem::path> stageFolder(const std::string& name, std::string* error);

  // The outputs written so far, in order.
  std::vector<std::string> names() const { return names_; }

  // Renames every output and the list of outputs into place, all or none,
  // and removes what the previous run left that this one did not write.
  bool commit(std::string* error);
  // After a failed commit: whether some of this run's outputs are in place
  // (putting the previous ones back failed too).
  bool partlyPlaced() const { return partlyPlaced_; }

 private:
  RunFolder(std::filesystem::path path, std::set<std::string> previous, int lock)
      : path_(std::move(path)), previous_(std::move(previous)), lock_(lock) {}

 public:
  ~RunFolder();  // removes staged folders that were not committed
  RunFolder(RunFolder&& other) noexcept;
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  RunFolder& operator=(RunFolder&&) = delete;

 private:
  // Why `name` cannot be written, or nothing when it can.
  std::optional<std::string> placeTaken(const std::string& name) const;
  bool holdsInput(const std::string& name) const;
  bool isOurs(const std::string& name) const;

  struct StagedFolder {
    std::string name;
    std::filesystem::path temporary;
  };

  std::filesystem::path path_;
  std::set<std::string> previous_;  // the previous run's outputs
  std::vector<std::string> names_;
  std::vector<output::OutputFile> files_;
  std::vector<StagedFolder> folders_;
  std::vector<std::filesystem::path> inputs_;
  int lock_ = -1;  // held from open to the end, so one run writes at a time
  bool partlyPlaced_ = false;
};

}  // namespace velmor::sim
