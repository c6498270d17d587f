#pragma once
// Reader of the taxi path file. Writes progress lines to standard output and,
// when the file cannot be opened, the diagnostic file "__DDEBUG_TP.txt" in the
// working directory.
#include <cstdio>

#include "data/file_cursor.h"
#include "data/file_header.h"
#include "data/read_report.h"
#include "data/record_arena.h"
#include "data/taxi_path_records.h"

namespace velmor {

// Reads the whole taxi path file at `path`, appending to the list; the
// records are taken from `storage`. Returns kReadOk, kReadShort or
// kReadNotOpened (also in `report`); every failure adds
// "ERR_UNABLE_TO_OPEN_FILE : TaxiPath.bgl" to the report once (a path that is
// not a regular file, such as a FIFO, is not opened: it is refused at once,
// with a message saying what it is). A record whose size is below its
// header, or whose doubles are not all finite and within their ranges
// (data/value_ranges.h), ends the read as a short one; the paths before it
// stay. Running out of memory ends it too, with a message saying so and what
// was kept. `progress` receives the progress lines (null: standard output;
// tools pass their error stream to keep their output clean).
int readTaxiPathFile(const char* path, RecordArena& storage, TaxiPath** taxiPaths, ReadReport* report,
                     std::FILE* progress = nullptr);
// The same from a stream open for reading at its start (the fuzz targets read
// from memory). The stream stays open; `path` names it in messages.
int readTaxiPathStream(std::FILE* file, RecordArena& storage, TaxiPath** taxiPaths, ReadReport* report,
                       std::FILE* progress = nullptr, const char* path = "taxipark.bgl");

// The taxi path section of an open file; `path` names the file in messages.
int readTaxiPaths(FileCursor& cursor, const SectionDirectory& directory, RecordArena& storage,
                  TaxiPath** taxiPaths, std::FILE* progress, ReadReport* report, const char* path);

}  // namespace velmor
