#include "run_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace velmor::sim {
namespace {

namespace fs = std::filesystem;

// A file that cannot be read gives an empty set and no error; commit() then finds no old outputs
// to remove.
std::set<std::string> readManifest(const fs::path& file) {
  std::set<std::string> names;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // Plain names of the folder only: a manifest cannot send the clean-up
    // elsewhere.
    if (!line.empty() && line != "." && line != ".." && line.find('/') == std::string::npos &&
        line.find('\\') == std::string::npos) {
      names.insert(line);
    }
  }
  return names;
}

// A path as the file system sees it, links resolved, for comparing places.
fs::path comparable(const fs::path& path) {
  std::error_code code;
  const fs::path absolute = fs::absolute(path, code);
  if (code) return path.lexically_normal();
  const fs::path resolved = fs::weakly_canonical(absolute, code);
  return code ? absolute.lexically_normal() : resolved;
}

// Whether `inner` is `outer` or lies inside it.
bool within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

void RunFolder::keepInput(const fs::path& input) { inputs_.push_back(comparable(input)); }

bool RunFolder::holdsInput(const std::string& name) const {
  const fs::path place = comparable(path_ / name);
  for (const fs::path& input : inputs_) {
    if (within(input, place)) return true;
  }
  return false;
}

bool RunFolder::isOurs(const std::string& name) const {
  if (previous_.count(name) == 0) return false;
  std::error_code code;
  const fs::path place = path_ / name;
  const fs::file_status status = fs::symlink_status(place, code);
  if (fs::is_regular_file(status)) return true;
  // A folder is ours only with our stamp in it: a user's folder of the same
  // name (put there since, or listed by a manifest that was sent along) is not.
  return fs::is_directory(status) && fs::is_regular_file(fs::symlink_status(place / kFolderStampName, code));
}

std::optional<std::string> RunFolder::placeTaken(const std::string& name) const {
  std::error_code code;
  const fs::path place = path_ / name;
  if (!fs::exists(fs::symlink_status(place, code))) return std::nullopt;
  if (holdsInput(name)) {
    return place.string() + ": holds what this run reads, so it is kept; give another output folder";
  }
  if (!isOurs(name)) {
    return place.string() +
           ": is not an output of an earlier run, so it is left alone; move it away or give another output "
           "folder";
  }
  return std::nullopt;
}

bool RunFolder::checkPlaces(const std::vector<std::string>& names, std::string* error) const {
  for (const std::string& name : names) {
    if (const auto taken = placeTaken(name)) {
      if (error) *error = *taken;
      return false;
    }
  }
  return true;
}

std::optional<RunFolder> RunFolder::open(const fs::path& directory, bool force, std::string* error) {
  std::error_code code;
  if (directory.empty()) {
    if (error) *error = "the output folder is an empty path (an unset variable?): nothing written";
    return std::nullopt;
  }
  // A link to a folder is followed (the link itself is never replaced); a
  // file, a device or a link to one is no folder for the outputs.
  const auto status = fs::status(directory, code);
  if (fs::exists(status) && !fs::is_directory(status)) {
    if (error) {
      *error =
          directory.string() + (fs::is_regular_file(status)
                                    ? ": is a file, not a folder for the outputs"
                                    : ": is a device or other special file, not a folder for the outputs");
    }
    return std::nullopt;
  }
  fs::create_directories(directory, code);
  if (code || !fs::is_directory(directory, code)) {
    if (error) *error = directory.string() + ": cannot create the output folder";
    return std::nullopt;
  }
  // One run at a time: a second one would mix its outputs into the first's.
  // The lock goes with the process, however it ends.
  const int lock = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    const bool held = lock >= 0 && errno == EWOULDBLOCK;
    if (lock >= 0) ::close(lock);
    if (error) {
      *error =
          directory.string() + (held ? ": another run is writing into this folder; wait for it to end or "
                                       "give another output folder"
                                     : ": cannot be locked for the run");
    }
    return std::nullopt;
  }
  const fs::path manifest = directory / kManifestName;
  // Only a list of our own making: a link in its place is someone else's.
  if (fs::is_regular_file(fs::symlink_status(manifest, code))) {
    // What a run ended by force (a second Ctrl-C while writing) left under
    // temporary names goes now.
    std::vector<fs::path> leftovers;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, code)) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 1 && name[0] == '.' && name.find(".partial-") != std::string::npos) {
        leftovers.push_back(entry.path());
      }
    }
    for (const fs::path& leftover : leftovers) fs::remove_all(leftover, code);
    return RunFolder(directory, readManifest(manifest), lock);
  }
  std::vector<std::string> others;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, code)) {
    others.push_back(entry.path().filename().string());
  }
  if (!others.empty() && !force) {
    if (error) {
      std::string listed;
      for (std::size_t i = 0; i < others.size() && i < 3; ++i) listed += (i ? ", " : "") + others[i];
      if (others.size() > 3) listed += ", ...";
      *error = directory.string() + ": holds files that are not a previous run's outputs (" + listed +
               "); give an empty or new folder, or --force to write into it anyway";
    }
    ::close(lock);
    return std::nullopt;
  }
  return RunFolder(directory, {}, lock);
}

bool RunFolder::write(const std::string& name, const Writer& writer, std::string* error) {
  if (!checkPlaces({name}, error)) return false;
  output::OutputFile file(path_ / name);
  std::error_code code;
  fs::create_directories(path_, code);
  if (!writer(file.temporaryPath(), error)) {
    // The writer names the file it was handed; the user knows the output.
    if (error) {
      const std::string temporary = file.temporaryPath().string();
      for (std::size_t at = error->find(temporary); at != std::string::npos;
           at = error->find(temporary, at)) {
        error->replace(at, temporary.size(), file.target().string());
      }
    }
    return false;
  }
  files_.push_back(std::move(file));
  names_.push_back(name);
  return true;
}

std::optional<fs::path> RunFolder::stageFolder(const std::string& name, std::string* error) {
  if (!checkPlaces({name}, error)) return std::nullopt;
  // A name beside the target, drawn as for files.
  const fs::path temporary = output::temporaryPathFor(path_ / name);
  std::error_code ignored;
  fs::remove_all(temporary, ignored);
  folders_.push_back({name, temporary});
  names_.push_back(name);
  return temporary;
}

RunFolder::RunFolder(RunFolder&& other) noexcept
    : path_(std::move(other.path_)),
      previous_(std::move(other.previous_)),
      names_(std::move(other.names_)),
      files_(std::move(other.files_)),
      folders_(std::move(other.folders_)),
      inputs_(std::move(other.inputs_)),
      lock_(other.lock_),
      partlyPlaced_(other.partlyPlaced_) {
  other.folders_.clear();
  other.lock_ = -1;
}

RunFolder::~RunFolder() {
  for (const StagedFolder& folder : folders_) {
    std::error_code ignored;
    fs::remove_all(folder.temporary, ignored);
  }
  if (lock_ >= 0) ::close(lock_);
}

bool RunFolder::commit(std::string* error) {
  std::error_code code;
  // The folder may have changed during the run: every place is asked again.
  for (const StagedFolder& folder : folders_) {
    if (const auto taken = placeTaken(folder.name)) {
      if (error) *error = *taken;
      return false;
    }
  }
  // What the previous run left and this one does not write goes, unless the
  // run read it; then it stays listed, to be cleaned up by a later run.
  std::vector<std::string> listed = names_;
  std::vector<std::string> stale;
  const std::set<std::string> written(names_.begin(), names_.end());
  for (const std::string& name : previous_) {
    if (written.count(name) != 0) continue;
    if (holdsInput(name)) {
      listed.push_back(name);
    } else if (isOurs(name)) {
      stale.push_back(name);
    }
  }
  std::string manifestText;
  for (const std::string& name : listed) manifestText += name + "\n";
  output::OutputFile manifest(path_ / kManifestName);
  if (!manifest.write(manifestText, error)) return false;
  for (const StagedFolder& folder : folders_) {
    if (!output::writeWholeFile(folder.temporary / kFolderStampName, "written by velmor-sim\n", error)) {
      return false;
    }
  }

  // A folder cannot be renamed over another: the previous one is moved
  // aside first, and back when anything after it fails.
  struct Placed {
    fs::path target;
    fs::path temporary;
    fs::path aside;  // empty: there was none
  };
  std::vector<Placed> placed;
  const auto undoFolders = [&]() {
    bool undone = true;
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
      std::error_code undo;
      fs::rename(it->target, it->temporary, undo);
      if (!undo && !it->aside.empty()) fs::rename(it->aside, it->target, undo);
      undone = undone && !undo;
    }
    return undone;
  };
  for (const StagedFolder& folder : folders_) {
    Placed p{path_ / folder.name, folder.temporary, {}};
    code.clear();
    std::error_code missing;
    if (fs::exists(fs::symlink_status(p.target, missing))) {
      p.aside = output::temporaryPathFor(p.target);
      fs::rename(p.target, p.aside, code);
    }
    if (!code) fs::rename(folder.temporary, p.target, code);
    if (code) {
      if (!p.aside.empty()) {
        std::error_code back;
        fs::rename(p.aside, p.target, back);
        if (back) partlyPlaced_ = true;
      }
      if (error) *error = p.target.string() + ": cannot be put in place: " + code.message();
      partlyPlaced_ = !undoFolders() || partlyPlaced_;
      return false;
    }
    placed.push_back(p);
  }
  // The list of outputs goes with the files, last: all of them or none.
  files_.push_back(std::move(manifest));
  if (!output::commitAll(files_, error)) {
    partlyPlaced_ = !undoFolders();
    return false;
  }
  folders_.clear();
  for (const Placed& p : placed) {
    if (!p.aside.empty()) fs::remove_all(p.aside, code);
  }
  for (const std::string& name : stale) {
    std::error_code ignored;
    fs::remove_all(path_ / name, ignored);
  }
  return true;
}

}  // namespace velmor::sim
