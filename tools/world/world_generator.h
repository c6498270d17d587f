#pragma once
// A world source of any size for benchmarks and soak runs, realistic enough
// that the plug-in's costs are those of real data (the model is described
// where it is built). The same seed gives the same world everywhere.
#include <cstdint>
#include <memory>

#include "world_source.h"

namespace velmor::world {

class WorldGenerator {
 public:
  WorldGenerator(int airportCount, int planCount, std::uint64_t seed);
  ~WorldGenerator();
  WorldGenerator(const WorldGenerator&) = delete;
  WorldGenerator& operator=(const WorldGenerator&) = delete;

  WorldSource generate();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmor::world
