#pragma once
// Writes a small world for a test: the two data files where the plug-in looks
// for them, relative to a folder that then serves as working directory.
#include <filesystem>
#include <string>
#include <vector>

#include "writer/bgl_writer.h"

namespace velmor::test {

struct WorldFiles {
  std::string trafficPath;   // dir/database/traffic.bgl
  std::string taxiPathPath;  // dir/database/taxipark.bgl
};

// Writes dir/database/traffic.bgl and dir/database/taxipark.bgl; a failed
// write fails the running test.
WorldFiles writeWorld(const std::filesystem::path& dir, const writer::TrafficFileSource& traffic,
                      const std::vector<writer::TaxiPathSource>& taxiPaths);

// Writes `bytes` to `path` (parent folders created); a failed write fails the
// running test.
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace velmor::test
