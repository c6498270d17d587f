// The world compiler: compile and check of the generated worlds on all
// cores, and on one core from tile crossing to tile crossing against the
// per-second follower it replaced, on the same sample of plans in one run.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_worlds.h"
#include "world/world_check.h"
#include "world/world_compiler.h"
#include "world/world_files.h"
#include "world/world_json.h"

namespace velmor::bench {
namespace {

// Plans of the medium world followed second by second on one core: enough
// for a steady figure, few enough for a benchmark run.
constexpr std::size_t kSamplePlans = 150;

std::filesystem::path worldsRoot() {
  const char* overridden = std::getenv("VELMOR_BENCH_WORLDS");
  return overridden != nullptr ? overridden : VELMOR_BENCH_WORLDS;
}

bool readSource(const std::string& name, world::WorldSource* source) {
  std::vector<world::Diagnostic> diagnostics;
  const std::filesystem::path path = worldsRoot() / name / "world.json";
  return std::filesystem::exists(path) && world::readWorldFile(path.string(), source, &diagnostics);
}

// A folder of its own for the compiled files, removed again.
class ScratchFolder {
 public:
  ScratchFolder()
      : path_(std::filesystem::temp_directory_path() / ("velmor-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// velmor-bgl compile, then velmor-bgl check of what it wrote.
void compileAndCheck(benchmark::State& state, const world::WorldSource& source) {
  for (auto _ : state) {
    const ScratchFolder directory;
    const auto start = std::chrono::steady_clock::now();
    world::CompiledWorld compiled;
    std::vector<world::Diagnostic> diagnostics;
    const bool ok = world::compileWorld(source, &compiled, &diagnostics);
    std::string error;
    if (!ok || !world::writeCompiledWorld(compiled, directory.path().string(), &error)) {
      state.SkipWithError("the world does not compile");
      return;
    }
    const auto compiledAt = std::chrono::steady_clock::now();
    world::LoadedFiles files;
    files.load(world::trafficFileOf(directory.path().string()),
               world::taxiPathFileOf(directory.path().string()), &diagnostics);
    benchmark::DoNotOptimize(world::checkWorld(files.checkInput()).size());
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    state.counters["compile_s"] = std::chrono::duration<double>(compiledAt - start).count();
    state.counters["plans"] = static_cast<double>(source.flightPlans.size());
  }
}

void compileOnOneCore(benchmark::State& state, const world::WorldSource& source,
                      world::TrackFollowing following) {
  const tbb::global_control oneCore(tbb::global_control::max_allowed_parallelism, 1);
  for (auto _ : state) {
    world::CompiledWorld compiled;
    std::vector<world::Diagnostic> diagnostics;
    benchmark::DoNotOptimize(world::compileWorld(source, &compiled, &diagnostics, {}, following));
  }
}

}  // namespace

void registerCompileBenchmarks() {
  static std::vector<world::WorldSource> sources;
  sources.reserve(4);
  for (const char* name : {"medium", "timetables", "large"}) {
    world::WorldSource source;
    if (!readSource(name, &source)) continue;
    sources.push_back(std::move(source));
    benchmark::RegisterBenchmark((std::string("compile_check/") + name).c_str(), compileAndCheck,
                                 sources.back())
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  }
  world::WorldSource sample;
  if (!readSource("medium", &sample)) return;
  if (sample.flightPlans.size() > kSamplePlans) sample.flightPlans.resize(kSamplePlans);
  sources.push_back(std::move(sample));
  benchmark::RegisterBenchmark("compile_one_core/crossings", compileOnOneCore, sources.back(),
                               world::TrackFollowing::kCrossings)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("compile_one_core/every_second", compileOnOneCore, sources.back(),
                               world::TrackFollowing::kEverySecond)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace velmor::bench
