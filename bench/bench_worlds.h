#pragma once
// The worlds the benchmarks run on and what they measure them by.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/traffic_records.h"

namespace velmor {
class TrafficDatabase;
}

namespace velmor::bench {

struct BenchWorld {
  std::string name;  // "small", "medium", "large"
  std::string trafficPath;
  std::string taxiPathPath;
  std::uint64_t fileBytes = 0;  // both files
};

// The compiled worlds present in the cache folder, smallest first. The folder
// is the build's, or VELMOR_BENCH_WORLDS from the environment.
const std::vector<BenchWorld>& benchWorlds();

// Sizes of a loaded database, for the report.
struct WorldSize {
  std::uint64_t plans = 0;
  std::uint64_t tiles = 0;
  std::uint64_t tileEntries = 0;
};
WorldSize measureWorld(const TrafficDatabase& database);

// Figures the benchmarks leave for the summary, by benchmark name.
struct Figures {
  std::map<std::string, double> values;
};
Figures& figures();
void setFigure(const std::string& name, double value);
double figure(const std::string& name, double fallback = -1.0);

}  // namespace velmor::bench

namespace velmor::bench {

// The taxi path reader prints progress lines; they go to /dev/null while a
// benchmark loads, so the output stays readable (the writes are still timed).
class QuietStandardOutput {
 public:
  QuietStandardOutput();
  ~QuietStandardOutput();
  QuietStandardOutput(const QuietStandardOutput&) = delete;
  QuietStandardOutput& operator=(const QuietStandardOutput&) = delete;

 private:
  int saved_ = -1;
};

// Each file registers its benchmarks for the worlds found.
void registerLoadBenchmarks();
// `velmor-bench --resident-of-load TRAFFIC TAXI`: loads the two files as the
// plug-in does and prints the resident bytes that added; the load benchmark
// runs it as a fresh process.
constexpr const char* kResidentOfLoadOption = "--resident-of-load";
int printResidentOfLoad(const char* trafficPath, const char* taxiPathPath);
// Runs of each rebuild benchmark; the goals take their median.
constexpr int kRebuildRepetitions = 5;
void registerRebuildBenchmarks();
void registerUpdateBenchmarks();
void registerTaxiPathBenchmarks();
void registerCompileBenchmarks();
void registerImportBenchmarks();

// A folder of its own in the temporary folder, removed again.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tag = "");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The peak resident size of velmor-bgl run with `arguments`, in bytes; -1
// when it could not be run or ended in errors. The kernel starts a child's
// peak from the resident size of the process that forked it (here this
// program, with its worlds read), so GNU time forks the run from its own
// small process and writes the peak it measured to `report`.
double peakBytesOf(const std::vector<std::string>& arguments, const std::filesystem::path& report);
}  // namespace velmor::bench
