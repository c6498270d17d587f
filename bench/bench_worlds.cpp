/*
 * Finds the compiled worlds on disk and gives the benchmarks their shared helpers. The world list
 * is built once, on first use, and the figures live in one process-wide map that benchmarks write
 * by name and the summary reads back. Two scope guards undo their effect on destruction: one
 * points descriptor 1 at /dev/null, the other owns a temporary folder. Peak memory is measured in
 * a child process, whose report file is parsed afterwards.
 */
#include "bench_worlds.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/traffic_database.h"

namespace velmor::bench {

const std::vector<BenchWorld>& benchWorlds() {
  static const std::vector<BenchWorld> worlds = [] {
    const char* overridden = std::getenv("VELMOR_BENCH_WORLDS");
    const std::filesystem::path root = overridden != nullptr ? overridden : VELMOR_BENCH_WORLDS;
    std::vector<BenchWorld> found;
    for (const char* name : {"small", "medium", "large"}) {
      const std::filesystem::path database = root / name / "database";
      BenchWorld world;
      world.name = name;
      world.trafficPath = (database / "traffic.bgl").string();
      world.taxiPathPath = (database / "taxipark.bgl").string();
      std::error_code error;
      const auto traffic = std::filesystem::file_size(world.trafficPath, error);
      // A world lacking either file is left out, so the list may be shorter than three or empty;
      // the order stays smallest first.
      if (error) continue;
      const auto taxi = std::filesystem::file_size(world.taxiPathPath, error);
      if (error) continue;
      world.fileBytes = traffic + taxi;
      found.push_back(world);
    }
    return found;
  }();
  return worlds;
}

WorldSize measureWorld(const TrafficDatabase& database) {
  WorldSize size;
  for (const FlightPlanRecord* p = database.flightPlans; p != nullptr; p = p->next) ++size.plans;
  for (const TileSchedule* t = database.tileSchedules; t != nullptr; t = t->next) {
    ++size.tiles;
    size.tileEntries += t->entriesRead;
  }
  return size;
}

QuietStandardOutput::QuietStandardOutput() {
  // Text already buffered must go out first, or it would end up in /dev/null with the rest.
  std::fflush(stdout);
  saved_ = dup(1);
  const int devNull = open("/dev/null", O_WRONLY);
  if (devNull >= 0) {
    dup2(devNull, 1);
    close(devNull);
  }
}

QuietStandardOutput::~QuietStandardOutput() {
  // Flushed while descriptor 1 still points at /dev/null; otherwise the silenced text would appear
  // once the saved descriptor is back.
  std::fflush(stdout);
  if (saved_ >= 0) {
    dup2(saved_, 1);
    close(saved_);
  }
}

Figures& figures() {
  static Figures all;
  return all;
}

void setFigure(const std::string& name, double value) { figures().values[name] = value; }

double figure(const std::string& name, double fallback) {
  const auto found = figures().values.find(name);
  return found == figures().values.end() ? fallback : found->second;
}

// Process 412 with tag "out" gets velmor-bench-412-out. Two live folders with one tag share a
// path, and the first destroyed removes it for both.
ScratchFolder::ScratchFolder(const std::string& tag)
    : path_(std::filesystem::temp_directory_path() /
            ("velmor-bench-" + std::to_string(::getpid()) + (tag.empty() ? "" : "-" + tag))) {
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

double peakBytesOf(const std::vector<std::string>& arguments, const std::filesystem::path& report) {
  std::vector<std::string> command = {"/usr/bin/time", "-f", "%M", "-o", report.string(), VELMOR_BGL};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers reach into the strings of `command`, which must stay unchanged until the spawn.
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  int status = 0;
  // The child is GNU time, which passes on the exit status of the program it ran.
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  // velmor-bgl: 0 clean, 1 warnings only, 2 errors.
  if (WEXITSTATUS(status) > 1) return -1;
  // The figure is the report's last line (a run that ended with status 1
  // has a line saying so before it).
  std::ifstream in(report);
  std::string line;
  std::string last;
  while (std::getline(in, line)) {
    if (!line.empty()) last = line;
  }
  // The whole line must be a number above zero: "2048" gives 2097152 bytes, while an empty report
  // or trailing text gives -1.
  char* end = nullptr;
  const double kilobytes = std::strtod(last.c_str(), &end);
  if (last.empty() || *end != '\0' || !(kilobytes > 0)) return -1;
  return kilobytes * 1024.0;
}

}  // namespace velmor::bench
