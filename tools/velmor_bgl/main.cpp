// velmor-bgl: compiles, decompiles, checks, dumps and generates the data
// files of the traffic plug-in.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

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
  velmor::tools::registerPlanCommand(app, exitCode);
  velmor::tools::registerImportCommands(app, exitCode);
  velmor::tools::registerBoardCommands(app, exitCode);
  try {
    app.parse(argc, argv);
  } catch (const CLI::RequiredError& e) {
    // The parser's words for a mistyped command ("A subcommand is
    // required") do not name it.
    const std::string first = argc > 1 ? argv[1] : "";
    if (!first.empty() && first[0] != '-' && app.get_subcommands().empty()) {
      std::string known;
      for (const CLI::App* command : app.get_subcommands({}))
        known += (known.empty() ? "" : ", ") + command->get_name();
      std::fprintf(stderr, "velmor-bgl: unknown command \"%s\" (the commands: %s)\n", first.c_str(),
                   known.c_str());
      return velmor::tools::kExitUsage;
    }
    return app.exit(e) == 0 ? 0 : velmor::tools::kExitUsage;
  } catch (const CLI::ParseError& e) {
    // Help and version end with 0; every mistake on the command line with
    // the one status for usage errors, whatever the parser's own code.
    return app.exit(e) == 0 ? 0 : velmor::tools::kExitUsage;
  }
  return exitCode;
}
