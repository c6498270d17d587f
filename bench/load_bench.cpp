// Load: what the plug-in does when it is loaded (the database read from the
// two files, then each plan's legs indexed by time), against reading the
// same bytes raw; and the heap that holds against the files' size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_worlds.h"
#include "noop_host.h"
#include "os/heap.h"
#include "scheduler/traffic_manager.h"
#include "support/resident_memory.h"

namespace velmor::bench {
namespace {

using test::residentBytes;

void loadDatabase(benchmark::State& state, const BenchWorld& world) {
  installNoopHost();
  QuietStandardOutput quiet;
  // Loads one after another: the C library would hand the largest blocks
  // back to the system at each release and fault them in again at the next
  // load, a cost of the loop, not of the load, and one that changes with
  // what ran before. Kept, the pages are reused as the raw read reuses its
  // buffer. A first load in a fresh process is timed apart (below).
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto manager = std::make_unique<TrafficManager>(world.trafficPath.c_str(), world.taxiPathPath.c_str());
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(manager->database.airportIndex.count);
    manager.reset();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * world.fileBytes));
}

std::size_t readWhole(const std::string& path, std::vector<unsigned char>& buffer) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
  std::fclose(file);
  return got;
}

void rawRead(benchmark::State& state, const BenchWorld& world) {
  std::vector<unsigned char> buffer(world.fileBytes);
  for (auto _ : state) {
    std::size_t got = readWhole(world.trafficPath, buffer);
    got += readWhole(world.taxiPathPath, buffer);
    benchmark::DoNotOptimize(got);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * world.fileBytes));
}

// What the load adds to the resident memory of a fresh process, as the host
// would see it: the allocator's headers, rounding and slack included. The
// benchmark program runs itself anew for it: a child forked from this one
// would start from this process's heap, whose freed pages the load would
// partly reuse and partly add to.
std::uint64_t residentBytesOfLoad(const BenchWorld& world) {
  int channel[2];
  if (pipe(channel) != 0) return 0;
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    dup2(channel[1], STDOUT_FILENO);
    close(channel[1]);
    const char* arguments[] = {"velmor-bench", kResidentOfLoadOption, world.trafficPath.c_str(),
                               world.taxiPathPath.c_str(), nullptr};
    execv("/proc/self/exe", const_cast<char* const*>(arguments));
    _exit(127);
  }
  close(channel[1]);
  char text[96] = {};
  std::size_t got = 0;
  for (ssize_t n = 1; n > 0 && got + 1 < sizeof text; got += static_cast<std::size_t>(n)) {
    n = read(channel[0], text + got, sizeof text - 1 - got);
    if (n <= 0) break;
  }
  close(channel[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  char* rest = nullptr;
  const std::uint64_t added = std::strtoull(text, &rest, 10);
  const double loadSeconds = std::strtod(rest, &rest);
  const double rawSeconds = std::strtod(rest, nullptr);
  setFigure("first_load/" + world.name, loadSeconds * 1e9);
  setFigure("first_raw_read/" + world.name, rawSeconds * 1e9);
  return added;
}

void memoryAfterLoad(benchmark::State& state, const BenchWorld& world) {
  installNoopHost();
  QuietStandardOutput quiet;
  for (auto _ : state) {
    const HeapUsage before = heapUsage();
    auto manager = std::make_unique<TrafficManager>(world.trafficPath.c_str(), world.taxiPathPath.c_str());
    const HeapUsage after = heapUsage();
    const WorldSize size = measureWorld(manager->database);
    state.counters["heap_bytes"] = static_cast<double>(after.bytes - before.bytes);
    state.counters["heap_blocks"] = static_cast<double>(after.blocks - before.blocks);
    state.counters["file_bytes"] = static_cast<double>(world.fileBytes);
    state.counters["heap_per_file_byte"] =
        static_cast<double>(after.bytes - before.bytes) / static_cast<double>(world.fileBytes);
    const std::uint64_t resident = residentBytesOfLoad(world);
    state.counters["resident_bytes"] = static_cast<double>(resident);
    state.counters["resident_per_file_byte"] =
        static_cast<double>(resident) / static_cast<double>(world.fileBytes);
    state.counters["plans"] = static_cast<double>(size.plans);
    state.counters["tile_entries"] = static_cast<double>(size.tileEntries);
    setFigure("size/" + world.name + ":plans", static_cast<double>(size.plans));
    setFigure("size/" + world.name + ":tile_entries", static_cast<double>(size.tileEntries));
  }
}

}  // namespace

int printResidentOfLoad(const char* trafficPath, const char* taxiPathPath) {
  installNoopHost();
  std::uint64_t added = 0;
  double loadSeconds = 0.0, rawSeconds = 0.0;
  {
    QuietStandardOutput quiet;
    // The raw read into memory as fresh as the load's, first, so that both
    // find the files in the system's cache.
    std::FILE* sizes[] = {std::fopen(trafficPath, "rb"), std::fopen(taxiPathPath, "rb")};
    std::size_t bytes = 0;
    for (std::FILE* file : sizes) {
      if (file == nullptr) continue;
      std::fseek(file, 0, SEEK_END);
      bytes += static_cast<std::size_t>(std::ftell(file));
      std::fclose(file);
    }
    const auto rawStart = std::chrono::steady_clock::now();
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[bytes + 1]);
    std::size_t got = 0;
    for (const char* path : {trafficPath, taxiPathPath}) {
      std::FILE* file = std::fopen(path, "rb");
      if (file == nullptr) continue;
      got += std::fread(buffer.get() + got, 1, bytes + 1 - got, file);
      std::fclose(file);
    }
    rawSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - rawStart).count();
    benchmark::DoNotOptimize(got);
    buffer.reset();
    malloc_trim(0);

    const std::uint64_t before = residentBytes();
    const auto start = std::chrono::steady_clock::now();
    auto manager = std::make_unique<TrafficManager>(trafficPath, taxiPathPath);
    loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    added = residentBytes() - before;
    benchmark::DoNotOptimize(manager->database.airportIndex.count);
  }
  std::printf("%llu %.9f %.9f\n", static_cast<unsigned long long>(added), loadSeconds, rawSeconds);
  return 0;
}

void registerLoadBenchmarks() {
  for (const BenchWorld& world : benchWorlds()) {
    benchmark::RegisterBenchmark(("memory/" + world.name).c_str(), memoryAfterLoad, world)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("load/" + world.name).c_str(), loadDatabase, world)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(world.name == "large" ? 2.0 : 0.5);
    benchmark::RegisterBenchmark(("raw_read/" + world.name).c_str(), rawRead, world)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace velmor::bench
