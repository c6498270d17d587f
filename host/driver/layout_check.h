#pragma once
// Checks, byte for byte, that the host and the loaded plug-in agree on the
// records they exchange: what DLLInit wrote into the info and callback
// blocks (and nothing else), the width of the function table and of the
// records. Run right after PluginSession::load, once more after the run for
// what only the calls can show.
#include <cstddef>
#include <string>
#include <vector>

#include "emulated_host.h"
#include "plugin_session.h"

namespace velmor::host {

struct LayoutReport {
  std::vector<std::string> lines;     // what was checked, one line each
  std::vector<std::string> failures;  // empty when everything agrees
};

// `expectedPointerBytes`: 4 on the 32-bit build the host really runs, so the
// callback words must sit at bytes 4 and 24; 0 accepts this build's width.
LayoutReport checkPluginLayout(const PluginSession& session, std::int32_t referenceNumber,
                               std::size_t expectedPointerBytes);

// After the run: every call went to one of the services (no trap, so the
// plug-in indexed the table with the host's entry width) and every reference
// named an object the host gave (so the 12-byte reference was found 8 bytes
// into each block).
// `callCount`: every call recorded over the run (the host's record is
// emptied as it is written out).
void checkCallsAgree(const EmulatedHost& host, std::size_t callCount, LayoutReport* report);

}  // namespace velmor::host
