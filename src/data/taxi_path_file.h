#pragma once
// Reader of the taxi path file. Writes progress lines to standard output and,
// when the file cannot be opened, the diagnostic file "__DDEBUG_TP.txt".
#include <cstdio>

#include "data/file_header.h"
#include "data/taxi_path_records.h"

namespace velmor {

// Reads the whole taxi path file at `path`, appending to the list. Returns
// kReadOk, kReadShort or kReadNotOpened; every failure is reported once with
// "ERR_UNABLE_TO_OPEN_FILE : TaxiPath.bgl".
int readTaxiPathFile(const char* path, TaxiPath** taxiPaths);

int readTaxiPaths(std::FILE* file, const SectionDirectory& directory, TaxiPath** taxiPaths);

void releaseTaxiPaths(TaxiPath* taxiPaths);

}  // namespace velmor
