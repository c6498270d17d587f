// placeholder until the command lands
#include "commands.h"

namespace velmor::tools {
void registerDumpCommands(CLI::App&, int&) {}
}  // namespace velmor::tools
