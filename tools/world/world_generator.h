#pragma once
// A world source of any size for benchmarks and soak runs, realistic enough
// that the plug-in's costs are those of real data (the model is described
// where it is built). The same seed gives the same world everywhere.
#include <cstdint>
#include <memory>

#include "world_source.h"

namespace velmor::world {

// The benchmark shape mixes daily airliner rotations, some weekly ones,
// long haul and light aircraft on short periods, each leg as long as its
// flight; the timetable shape is that of worlds built from real airline
// schedules: nine plans in ten weekly, a week of every day's rotations (about
// 27 legs a plan), each leg some minutes longer than its flight.
enum class GeneratedShape { kBenchmark, kTimetables };

class WorldGenerator {
 public:
  WorldGenerator(int airportCount, int planCount, std::uint64_t seed,
                 GeneratedShape shape = GeneratedShape::kBenchmark);
  ~WorldGenerator();
  WorldGenerator(const WorldGenerator&) = delete;
  WorldGenerator& operator=(const WorldGenerator&) = delete;

  WorldSource generate();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmor::world
