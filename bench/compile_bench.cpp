// The world compiler: compile and check of the generated worlds on all
// cores, and on one core from tile crossing to tile crossing against the
// per-second follower it replaced, on the same sample of plans in one run;
// the peak memory of velmor-bgl compile on the large world.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

std::filesystem::path sourceOf(const std::string& name) { return worldsRoot() / name / "world.json"; }

// Each benchmark reads its world's source when it runs and lets it go
// after: the three held at once would leave every benchmark run in a heap
// fragmented by gigabytes of parsed text (the one-core compile of the sample
// took 1.6 times as long in such a heap). `plans`, when not 0, keeps only
// the first so many plans.
bool readSource(const std::string& name, std::size_t plans, world::WorldSource* source) {
  std::vector<world::Diagnostic> diagnostics;
  if (!world::readWorldFile(sourceOf(name).string(), source, &diagnostics)) return false;
  if (plans > 0 && source->flightPlans.size() > plans) source->flightPlans.resize(plans);
  return true;
}

// velmor-bgl compile, then velmor-bgl check of what it wrote.
void compileAndCheck(benchmark::State& state, const std::string& name) {
  world::WorldSource source;
  if (!readSource(name, 0, &source)) {
    state.SkipWithError("the world source cannot be read");
    return;
  }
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
    state.counters["check_s"] = std::chrono::duration<double>(end - compiledAt).count();
    state.counters["plans"] = static_cast<double>(source.flightPlans.size());
  }
}

// velmor-bgl compile as its own process, on all cores. Its built-in check
// holds what velmor-bgl check holds, and more: the compile's peak is the
// higher.
void peakMemory(benchmark::State& state, const std::string& name) {
  const std::filesystem::path source = worldsRoot() / name / "world.json";
  for (auto _ : state) {
    const ScratchFolder directory;
    const std::filesystem::path report = directory.path() / "peak.txt";
    const auto start = std::chrono::steady_clock::now();
    const double peak =
        peakBytesOf({"compile", "-q", source.string(), "-o", directory.path().string()}, report);
    const auto end = std::chrono::steady_clock::now();
    if (peak <= 0) {
      state.SkipWithError("velmor-bgl compile could not be run under /usr/bin/time");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    state.counters["peak_bytes"] = peak;
  }
}

void compileOnOneCore(benchmark::State& state, world::TrackFollowing following) {
  world::WorldSource source;
  if (!readSource("medium", kSamplePlans, &source)) {
    state.SkipWithError("the world source cannot be read");
    return;
  }
  const tbb::global_control oneCore(tbb::global_control::max_allowed_parallelism, 1);
  for (auto _ : state) {
    world::CompiledWorld compiled;
    std::vector<world::Diagnostic> diagnostics;
    benchmark::DoNotOptimize(world::compileWorld(source, &compiled, &diagnostics, {}, following));
  }
  state.counters["plans"] = static_cast<double>(source.flightPlans.size());
}

}  // namespace

void registerCompileBenchmarks() {
  for (const char* name : {"medium", "timetables", "large"}) {
    if (!std::filesystem::exists(sourceOf(name))) continue;
    benchmark::RegisterBenchmark((std::string("compile_check/") + name).c_str(), compileAndCheck,
                                 std::string(name))
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    if (std::string(name) == "large") {
      benchmark::RegisterBenchmark("compile_memory/large", peakMemory, std::string(name))
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kSecond);
    }
  }
  if (!std::filesystem::exists(sourceOf("medium"))) return;
  benchmark::RegisterBenchmark("compile_one_core/crossings", compileOnOneCore,
                               world::TrackFollowing::kCrossings)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("compile_one_core/every_second", compileOnOneCore,
                               world::TrackFollowing::kEverySecond)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace velmor::bench
