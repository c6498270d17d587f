#pragma once
// The subcommands of velmor-bgl, each registered on the one command line.
#include <CLI/CLI.hpp>

namespace velmor::tools {

// The status of a command line the parser refuses (and of source errors).
constexpr int kExitUsage = 2;

// Each returns through `exitCode` the status the program ends with.
void registerDumpCommands(CLI::App& app, int& exitCode);
void registerWorldCommands(CLI::App& app, int& exitCode);
void registerGenerateCommand(CLI::App& app, int& exitCode);
void registerImportCommands(CLI::App& app, int& exitCode);
void registerBoardCommands(CLI::App& app, int& exitCode);
void registerPlanCommand(CLI::App& app, int& exitCode);

}  // namespace velmor::tools
