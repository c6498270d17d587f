// velmor-sim's output folder as a careless or hostile user meets it: what
// is not an earlier run's output, and what the run reads, stays untouched;
// a refusal comes before the run, names the place and ends with status 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim/run_outputs.h"
#include "sim/small_world.h"
#include "support/temp_directory.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

CommandResult runSim(const std::vector<std::string>& args, const TempDirectory& dir) {
  return runProgram(VELMOR_SIM_PATH, args, dir);
}

// A short scenario flying `world`: a folder of the small world, or the
// small world source (source.json) or a world compiled from it, parked at an
// airport of either.
void writeScenario(const TempDirectory& dir, const std::string& name, const std::string& world) {
  const bool source = world.find(".json") != std::string::npos || world.find("out/") == 0;
  writeText(dir.path() / name, R"({"world": ")" + world + R"(", "start": "07:00", "duration": 20,
    "route": {"type": "parked", "airport": ")" +
                                   (source ? "EDFE" : kHubIcao) + "\"}}");
}

void writeSmallSource(const TempDirectory& dir) {
  fs::copy_file(VELMOR_SMALL_WORLD_SOURCE, dir.path() / "source.json");
}

TEST(SimOutputFolder, WhatIsNotAnEarlierRunsOutputIsNeverReplaced) {
  struct Case {
    const char* name;
    const char* userFile;  // in the output folder before the run
    const char* world;     // what the scenario flies
    bool force;
    const char* message;
  };
  const Case cases[] = {
      {"a user's world folder, with --force", "world/notes.txt", "source.json", true,
       "/out/world: is not an output of an earlier run, so it is left alone"},
      {"a user's world folder in a previous run's folder", "world/notes.txt", "source.json", false,
       "/out/world: is not an output of an earlier run"},
      {"a user's file of an output's name, with --force", "trace.csv", "world", true,
       "/out/trace.csv: is not an output of an earlier run"},
      {"a folder of an output's name", "summary.json/mine.txt", "world", true,
       "/out/summary.json: is not an output of an earlier run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory dir;
    writeSmallWorld(dir.path() / "world");
    writeSmallSource(dir);
    writeScenario(dir, "s.json", c.world);
    const fs::path out = dir.path() / "out";
    fs::create_directories((out / c.userFile).parent_path());
    writeText(out / c.userFile, "mine");
    // A manifest naming the place (an old one, or one sent along) does not
    // make the user's file ours.
    if (!c.force) writeText(out / ".velmor-sim-run", "summary.json\nworld\n");
    std::vector<std::string> args = {"run", dir.file("s.json"), "-o", out.string(), "-q"};
    if (c.force) args.push_back("--force");
    const CommandResult result = runSim(args, dir);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(readText(out / c.userFile), "mine");
    if (std::string(c.userFile) != "summary.json/mine.txt") {
      EXPECT_FALSE(fs::exists(out / "summary.json"));
    }
  }
}

TEST(SimOutputFolder, AWorldCompiledIntoTheFolderCanBeFlownFromThereAndIsKept) {
  TempDirectory dir;
  writeSmallSource(dir);
  writeScenario(dir, "compile.json", "source.json");
  writeScenario(dir, "fly.json", "out/world");
  const fs::path world = dir.path() / "out" / "world" / "database" / "traffic.bgl";
  ASSERT_EQ(runSim({"run", dir.file("compile.json"), "-o", dir.file("out"), "-q"}, dir).status, 0);
  ASSERT_TRUE(fs::is_regular_file(world));
  // Flying it again, into the same folder, neither deletes it nor forgets it.
  for (int run = 0; run < 2; ++run) {
    const CommandResult again = runSim({"run", dir.file("fly.json"), "-o", dir.file("out"), "-q"}, dir);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(fs::is_regular_file(world));
    EXPECT_NE(readText(dir.path() / "out" / ".velmor-sim-run").find("world\n"), std::string::npos);
  }
  // A run of the source replaces it, as its own output.
  const CommandResult replaced = runSim({"run", dir.file("compile.json"), "-o", dir.file("out"), "-q"}, dir);
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_TRUE(fs::is_regular_file(world));
  // A run writing no world removes the one it no longer needs.
  writeSmallWorld(dir.path() / "other");
  writeScenario(dir, "other.json", "other");
  EXPECT_EQ(runSim({"run", dir.file("other.json"), "-o", dir.file("out"), "-q"}, dir).status, 0);
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "world"));
}

}  // namespace
}  // namespace velmor::test
