// velmor-bgl: compiles, decompiles, checks, dumps and generates the data
// files of the traffic plug-in.
#include <CLI/CLI.hpp>

#include "commands.h"

int main(int argc, char** argv) {
  CLI::App app{"velmor-bgl: build and inspect the traffic and taxi path files of Velmor Traffic"};
  app.require_subcommand(1);
  app.set_version_flag("--version", "velmor-bgl " VELMOR_VERSION);
  app.footer(
      "Exit status: 0 done; 1 warnings only (check, dump: a file read short); 2 errors, and every "
      "mistake on the command line.");
  int exitCode = 0;
  velmor::tools::registerDumpCommands(app, exitCode);
  velmor::tools::registerWorldCommands(app, exitCode);
  velmor::tools::registerGenerateCommand(app, exitCode);
  velmor::tools::registerImportCommands(app, exitCode);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version end with 0; every mistake on the command line with
    // the one status for usage errors, whatever the parser's own code.
    return app.exit(e) == 0 ? 0 : velmor::tools::kExitUsage;
  }
  return exitCode;
}
