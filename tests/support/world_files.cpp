/*
 * Encodes the two sources and writes each to its fixed name under dir/database. A failed write is
 * recorded without stopping, so the second file is still attempted and the paths are returned
 * either way.
 */
#include "support/world_files.h"

#include <gtest/gtest.h>

namespace velmor::test {

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::string error;
  if (!writer::writeFile(path, bytes, &error)) ADD_FAILURE() << error;
}

WorldFiles writeWorld(const std::filesystem::path& dir, const writer::TrafficFileSource& traffic,
                      const std::vector<writer::TaxiPathSource>& taxiPaths) {
  WorldFiles files{(dir / "database" / "traffic.bgl").string(), (dir / "database" / "taxipark.bgl").string()};
  writeBytes(files.trafficPath, writer::encodeTrafficFile(traffic));
  writer::TaxiPathFileSource taxiSource;
  taxiSource.paths = taxiPaths;
  writeBytes(files.taxiPathPath, writer::encodeTaxiPathFile(taxiSource));
  return files;
}

}  // namespace velmor::test
