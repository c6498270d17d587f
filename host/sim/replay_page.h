#pragma once
// replay.html: the run as one self-contained web page that opens from disk
// with no network. The map library, the page's script and style and the
// run's data are inlined; the page replays the tracks, interpolating between
// the samples kept here.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "outputs.h"

namespace velmor::sim {

bool writeReplayPage(const std::filesystem::path& path, const PictureContext& context, std::string* error);

// Indices of the samples [first, last] of one track the page needs to give
// back every sample by interpolating linearly between the kept ones (position,
// altitude and heading within a small tolerance; phase and speed taken from
// the kept sample before). The ends are always kept.
std::vector<std::size_t> replaySamples(const std::vector<TrackSample>& samples, std::size_t first,
                                       std::size_t last);

}  // namespace velmor::sim
