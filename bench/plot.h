#pragma once
// The plot of the report: rebuild time of the busiest region against world
// size, indexed and with the linear walks, from the figures of this run.
#include <string>

namespace velmor::bench {

// Writes a PNG; false with `error` when there is nothing to draw or the file
// cannot be written.
bool drawRebuildPlot(const std::string& path, std::string* error);

}  // namespace velmor::bench
