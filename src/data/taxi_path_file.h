#pragma once
// Reader of the taxi path file. Writes progress lines to standard output and,
// when the file cannot be opened, the diagnostic file "__DDEBUG_TP.txt" in the
// working directory.
#include <cstdio>

#include "data/file_header.h"
#include "data/taxi_path_records.h"

namespace velmor {

// Reads the whole taxi path file at `path`, appending to the list. Returns
// kReadOk, kReadShort or kReadNotOpened; every failure is reported once with
// "ERR_UNABLE_TO_OPEN_FILE : TaxiPath.bgl". A record whose size is below its
// header, or whose doubles are not all finite, ends the read as a short one;
// the paths before it stay. `progress` receives the progress lines (null:
// standard output; tools pass their error stream to keep their output clean).
int readTaxiPathFile(const char* path, TaxiPath** taxiPaths, std::FILE* progress = nullptr);
// The same from a stream open for reading at its start (the fuzz targets read
// from memory). The stream stays open.
int readTaxiPathStream(std::FILE* file, TaxiPath** taxiPaths, std::FILE* progress = nullptr);

int readTaxiPaths(std::FILE* file, const SectionDirectory& directory, TaxiPath** taxiPaths,
                  std::FILE* progress = nullptr);

void releaseTaxiPaths(TaxiPath* taxiPaths);

}  // namespace velmor
