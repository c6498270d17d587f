// velmor-bench-compile: compiles a large world source with the world
// library's own compiler, on shards of its flight plans in parallel threads,
// and writes the files one compile of the whole source would write. The
// compiler follows each plan second by second, so a world of 100,000 plans
// takes it most of an hour on one core; the benchmarks need it once.
//
// Why the merge is exact: the compiler's tile index is plan by plan (a plan's
// windows depend on that plan and the airports, types and taxi paths alone), its tile records come out in key
// order with each key's entries in plan order. Shards of consecutive plans, merged key by key in shard order,
// give the same records.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "world/world_compiler.h"
#include "world/world_json.h"

namespace world = velmor::world;
namespace writer = velmor::writer;

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: velmor-bench-compile WORLD.json -o DIR [JOBS]\n");
    return 2;
  }
  const std::string sourcePath = argv[1], directory = argv[3];
  const unsigned jobs = argc == 5 ? static_cast<unsigned>(std::atoi(argv[4]))
                                  : std::max(1u, std::thread::hardware_concurrency());
  world::WorldSource source;
  std::vector<world::Diagnostic> diagnostics;
  if (!world::readWorldFile(sourcePath, &source, &diagnostics)) {
    for (const auto& d : diagnostics) std::fprintf(stderr, "%s\n", world::formatDiagnostic(d).c_str());
    return 2;
  }
  const std::size_t shardCount =
      std::max<std::size_t>(1, std::min<std::size_t>(jobs * 4, source.flightPlans.size()));
  std::vector<world::WorldSource> shards(shardCount);
  std::vector<world::CompiledWorld> compiled(shardCount);
  std::vector<std::vector<world::Diagnostic>> found(shardCount);
  std::vector<char> ok(shardCount, 0);
  for (std::size_t s = 0; s < shardCount; ++s) {
    shards[s].airports = source.airports;
    shards[s].aircraft = source.aircraft;
    shards[s].taxiPaths = source.taxiPaths;  // the tracks follow the taxi paths
    const std::size_t begin = source.flightPlans.size() * s / shardCount;
    const std::size_t end = source.flightPlans.size() * (s + 1) / shardCount;
    shards[s].flightPlans.assign(source.flightPlans.begin() + static_cast<std::ptrdiff_t>(begin),
                                 source.flightPlans.begin() + static_cast<std::ptrdiff_t>(end));
  }
  std::vector<std::thread> workers;
  std::size_t next = 0;
  for (unsigned j = 0; j < jobs; ++j) {
    workers.emplace_back([&, j] {
      (void)j;
      for (;;) {
        std::size_t s;
        {
          static std::mutex lock;
          std::lock_guard<std::mutex> guard(lock);
          if (next == shardCount) return;
          s = next++;
          std::fprintf(stderr, "\rcompiling shard %zu of %zu", s + 1, shardCount);
        }
        ok[s] = world::compileWorld(shards[s], &compiled[s], &found[s]) ? 1 : 0;
      }
    });
  }
  for (auto& w : workers) w.join();
  std::fprintf(stderr, "\n");
  bool failed = false;
  std::size_t warnings = 0;
  for (std::size_t s = 0; s < shardCount; ++s) {
    for (const auto& d : found[s]) {
      if (d.severity == world::Severity::Error) {
        std::fprintf(stderr, "%s\n", world::formatDiagnostic(d).c_str());
      } else {
        ++warnings;
      }
    }
    failed |= ok[s] == 0;
  }
  if (failed) return 2;

  world::CompiledWorld merged;
  merged.traffic.airports = compiled[0].traffic.airports;
  merged.traffic.aircraft = compiled[0].traffic.aircraft;
  merged.taxiPaths = compiled[0].taxiPaths;
  std::map<std::uint32_t, writer::TileSource> tiles;
  std::size_t entries = 0;
  for (std::size_t s = 0; s < shardCount; ++s) {
    for (auto& plan : compiled[s].traffic.flightPlans) merged.traffic.flightPlans.push_back(std::move(plan));
    for (auto& tile : compiled[s].traffic.tiles) {
      auto [slot, fresh] = tiles.try_emplace(std::uint32_t{tile.column} << 16 | tile.row, tile);
      entries += tile.entries.size();
      if (!fresh)
        slot->second.entries.insert(slot->second.entries.end(), tile.entries.begin(), tile.entries.end());
    }
  }
  for (auto& [key, tile] : tiles) {
    (void)key;
    merged.traffic.tiles.push_back(std::move(tile));
  }
  std::string error;
  if (!world::writeCompiledWorld(merged, directory, &error)) {
    std::fprintf(stderr, "velmor-bench-compile: %s\n", error.c_str());
    return 2;
  }
  std::printf("wrote %s: %zu flight plans, %zu tiles, %zu tile entries (%zu warnings, %zu shards)\n",
              directory.c_str(), merged.traffic.flightPlans.size(), merged.traffic.tiles.size(), entries,
              warnings, shardCount);
  return 0;
}
