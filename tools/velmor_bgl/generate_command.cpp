// placeholder until the command lands
#include "commands.h"

namespace velmor::tools {
void registerGenerateCommand(CLI::App&, int&) {}
}  // namespace velmor::tools
