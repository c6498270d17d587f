// velmor-bgl: compiles, decompiles, checks, dumps and generates the data
// files of the traffic plug-in.
#include <CLI/CLI.hpp>

#include "commands.h"

int main(int argc, char** argv) {
  CLI::App app{"velmor-bgl: build and inspect the traffic and taxi path files of Velmor Traffic"};
  app.require_subcommand(1);
  int exitCode = 0;
  velmor::tools::registerDumpCommands(app, exitCode);
  velmor::tools::registerWorldCommands(app, exitCode);
  velmor::tools::registerGenerateCommand(app, exitCode);
  velmor::tools::registerBoardCommands(app, exitCode);
  CLI11_PARSE(app, argc, argv);
  return exitCode;
}
