#pragma once
// The data files, relative to the host's working directory. The host keeps
// them in its "database" folder; the separator is the operating system's.

namespace velmor {

const char* trafficFilePath();   // "database\traffic.bgl" on Windows
const char* taxiPathFilePath();  // "database\taxipark.bgl" on Windows

}  // namespace velmor
