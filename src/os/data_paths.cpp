/*
 * Chooses the path separator at compile time. The results are string literals, so callers must not
 * release them.
 */
#include "os/data_paths.h"

namespace velmor {

#if defined(_WIN32)
const char* trafficFilePath() { return "database\\traffic.bgl"; }
const char* taxiPathFilePath() { return "database\\taxipark.bgl"; }
#else
const char* trafficFilePath() { return "database/traffic.bgl"; }
const char* taxiPathFilePath() { return "database/taxipark.bgl"; }
#endif

}  // namespace velmor
