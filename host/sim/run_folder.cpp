/*
 * Collects a run's outputs under temporary names and swaps them in at the end. open() decides
 * whether the folder may be used and remembers the names in the previous manifest. write() and
 * stageFolder() add staged outputs and their names, which commit() later puts in place: files
 * first, then folders, then the manifest, and last the removal of old names not produced again.
 * Staged folders still listed when the object dies are deleted by the destructor.
 */
#include "run_folder.h"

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

}  // namespace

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
  // Tested before the check for other files: with a manifest present the folder is accepted
  // whatever else it holds, and `force` plays no part.
  if (fs::is_regular_file(manifest, code)) {
    // What a run ended by force (a second Ctrl-C while writing) left under
    // temporary names goes now.
    std::vector<fs::path> leftovers;
    // Paths are gathered first and removed after the walk, because deleting entries under a
    // running directory iterator leaves open what it visits next.
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, code)) {
      const std::string name = entry.path().filename().string();
      // Matches the names stageFolder() makes, such as ".world.partial-0".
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
      // At most three names are shown; five files give "a, b, c, ...".
      for (std::size_t i = 0; i < others.size() && i < 3; ++i) listed += (i ? ", " : "") + others[i];
      if (others.size() > 3) listed += ", ...";
      *error = directory.string() + ": holds files that are not a previous run's outputs (" + listed +
               "); give an empty or new folder, or --force to write into it anyway";
    }
    return std::nullopt;
  }
  // Files accepted through `force` are not entered as previous outputs, so commit() leaves them
  // alone unless an output has the same name.
  return RunFolder(directory, {});
}

bool RunFolder::write(const std::string& name, const Writer& writer, std::string* error) {
  output::OutputFile file(path_ / name);
  std::error_code code;
  // The folder may have gone since open(). The error code is not looked at; the writer's own
  // result decides.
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
  // Reached only when the writer succeeded, so a failed output enters neither the files to commit
  // nor the manifest.
  files_.push_back(std::move(file));
  names_.push_back(name);
  return true;
}

fs::path RunFolder::stageFolder(const std::string& name) {
  // A name beside the target, as for files; the counter keeps two apart.
  const fs::path temporary = path_ / ("." + name + ".partial-" + std::to_string(folders_.size()));
  std::error_code ignored;
  // Clears what an earlier run left under this name. The folder is not created here, and its name
  // is already listed, so if the program does not make it, the rename in commit() fails.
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
  // The source must end with no staged folders, or its destructor would delete those the new
  // object now owns.
  other.folders_.clear();
}

RunFolder::~RunFolder() {
  for (const StagedFolder& folder : folders_) {
    std::error_code ignored;
    fs::remove_all(folder.temporary, ignored);
  }
}

bool RunFolder::commit(std::string* error) {
  // A failure here returns before the output folders, the manifest or old outputs are touched.
  if (!output::commitAll(files_, error)) return false;
  for (const StagedFolder& folder : folders_) {
    // A folder cannot be renamed over another: the previous one goes first.
    std::error_code code;
    const fs::path target = path_ / folder.name;
    fs::remove_all(target, code);
    if (!code) fs::rename(folder.temporary, target, code);
    if (code) {
      if (error) *error = target.string() + ": cannot be put in place: " + code.message();
      return false;
    }
  }
  folders_.clear();
  std::string manifest;
  for (const std::string& name : names_) manifest += name + "\n";
  if (!output::writeWholeFile(path_ / kManifestName, manifest, error)) return false;
  // Old outputs go only once the new manifest is written. With a and b listed before and a and c
  // written now, b is removed; a failed removal does not fail the run.
  const std::set<std::string> kept(names_.begin(), names_.end());
  for (const std::string& name : previous_) {
    if (kept.count(name) != 0) continue;
    std::error_code ignored;
    fs::remove_all(path_ / name, ignored);
  }
  return true;
}

}  // namespace velmor::sim
