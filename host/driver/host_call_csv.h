#pragma once
// The host-call record as a CSV file: one row per call the plug-in made, in
// call order, with every number at full precision so that two runs (one per
// platform) can be compared afterwards.
//
// Columns: frame, clock, index, name, object, integer, text, then the three
// values, the three second-argument values and the three result values.
// Text fields are always quoted; a quote inside is doubled.
#include <iosfwd>
#include <string>
#include <vector>

#include "emulated_host.h"

namespace velmor::host {

void writeHostCallsCsv(std::ostream& out, const std::vector<HostCall>& calls);

// Reads a file written by writeHostCallsCsv. False with `error` naming the
// line and the field when the file is not one.
bool readHostCallsCsv(std::istream& in, std::vector<HostCall>* calls, std::string* error);

}  // namespace velmor::host
