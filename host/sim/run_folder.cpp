#include "run_folder.h"

#include <fstream>

namespace velmor::sim {
namespace {

namespace fs = std::filesystem;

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
  const auto status = fs::status(directory, code);
  if (fs::exists(status) && !fs::is_directory(status)) {
    if (error) *error = directory.string() + ": is a file, not a folder for the outputs";
    return std::nullopt;
  }
  fs::create_directories(directory, code);
  if (code || !fs::is_directory(directory, code)) {
    if (error) *error = directory.string() + ": cannot create the output folder";
    return std::nullopt;
  }
  const fs::path manifest = directory / kManifestName;
  if (fs::is_regular_file(manifest, code)) {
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
    return RunFolder(directory, readManifest(manifest));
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
    return std::nullopt;
  }
  return RunFolder(directory, {});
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
  // A name beside the target, as for files; the counter keeps two apart.
  const fs::path temporary = path_ / ("." + name + ".partial-" + std::to_string(folders_.size()));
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
      folders_(std::move(other.folders_)) {
  other.folders_.clear();
}

RunFolder::~RunFolder() {
  for (const StagedFolder& folder : folders_) {
    std::error_code ignored;
    fs::remove_all(folder.temporary, ignored);
  }
}

bool RunFolder::commit(std::string* error) {
  if (!output::commitAll(files_, error)) return false;
  for (const StagedFolder& folder : folders_) {
    if (!output::writeWholeFile(folder.temporary / kFolderStampName, "written by velmor-sim\n", error))
      return false;
    // A folder cannot be renamed over another: the previous one goes first,
    // when it is ours to replace.
    std::error_code code;
    const fs::path target = path_ / folder.name;
    if (const auto taken = placeTaken(folder.name)) {
      if (error) *error = *taken;
      return false;
    }
    fs::remove_all(target, code);
    if (!code) fs::rename(folder.temporary, target, code);
    if (code) {
      if (error) *error = target.string() + ": cannot be put in place: " + code.message();
      return false;
    }
  }
  folders_.clear();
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
  std::string manifest;
  for (const std::string& name : listed) manifest += name + "\n";
  if (!output::writeWholeFile(path_ / kManifestName, manifest, error)) return false;
  for (const std::string& name : stale) {
    std::error_code ignored;
    fs::remove_all(path_ / name, ignored);
  }
  return true;
}

}  // namespace velmor::sim
