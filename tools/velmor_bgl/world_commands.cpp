// placeholder until the command lands
#include "commands.h"

namespace velmor::tools {
void registerWorldCommands(CLI::App&, int&) {}
}  // namespace velmor::tools
