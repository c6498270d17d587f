#pragma once
// A pair of data files read with the plug-in's own readers, for the checker
// and the decompiler.
#include <string>
#include <vector>

#include "data/record_arena.h"
#include "data/taxi_path_records.h"
#include "data/traffic_records.h"
#include "world_check.h"
#include "world_source.h"

namespace velmor::world {

class LoadedFiles {
 public:
  LoadedFiles() = default;
  ~LoadedFiles() = default;
  LoadedFiles(const LoadedFiles&) = delete;
  LoadedFiles& operator=(const LoadedFiles&) = delete;

  // Reads both files. A file that is missing or cannot be read whole is an
  // error diagnostic; what was read before a short read is kept. The taxi
  // path reader's progress lines are swallowed.
  bool load(const std::string& trafficPath, const std::string& taxiPathPath,
            std::vector<Diagnostic>* diagnostics);

  AirportRecord* airports = nullptr;
  AircraftTypeRecord* aircraftTypes = nullptr;
  FlightPlanRecord* flightPlans = nullptr;
  TileSchedule* tileSchedules = nullptr;
  TaxiPath* taxiPaths = nullptr;
  FlightProfile profile = FlightProfile::kWritten;  // as the traffic file's mark says

  CheckInput checkInput() const;

 private:
  RecordArena storage_;
};

// What a data file is, told from the sections its header lists: a traffic
// file has the first four, a taxi path file the fifth. A file that lists the
// sections of the kind asked for is of that kind, as its reader sees it,
// whatever the other descriptors hold. Unknown for a file too short for a
// header, or whose header lists neither.
enum class DataFileKind { Traffic, TaxiPaths, Unknown };
DataFileKind dataFileKind(const std::string& path, DataFileKind asked);
const char* dataFileKindName(DataFileKind kind);  // "a traffic file", ...

// The two file paths of a world folder (DIR/database/traffic.bgl and
// DIR/database/taxipark.bgl).
std::string trafficFileOf(const std::string& directory);
std::string taxiPathFileOf(const std::string& directory);

// The two files a reading command takes from a folder it is given: those of
// DIR/database, or, when DIR is a simulator's database folder itself (no
// database/ inside, but traffic.bgl or taxipark.bgl), those of DIR.
// IsDatabaseFolder tells the second case.
std::string trafficFileIn(const std::string& folder);
std::string taxiPathFileIn(const std::string& folder);
bool isDatabaseFolder(const std::string& folder);

// Turns read files back into a source: taxi paths as points, times as text.
// Compiling the source gives the same records; where that cannot hold (a
// longitude in the 0 to 1296000 form, a period code without a period) a
// warning says so.
WorldSource decompileWorld(const LoadedFiles& files, std::vector<Diagnostic>* diagnostics);

}  // namespace velmor::world
