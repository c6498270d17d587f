// velmor-sim's output folder and the paths a run is handed, as a careless or
// hostile user meets them: what is not an earlier run's output, and what the
// run reads, stays untouched; a refusal comes before the run, names the
// place and ends with status 2; a stop while writing puts nothing in place.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

TEST(SimOutputFolder, OutputsAreRegularFilesInTheirPlaceNeverThroughALinkOrADevice) {
  TempDirectory dir;
  writeSmallWorld(dir.path() / "world");
  writeScenario(dir, "s.json", "world");
  writeText(dir.path() / "mine.txt", "mine");
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  // A previous run's folder whose trace is now a link to the user's file.
  const fs::path linked = dir.path() / "linked";
  fs::create_directories(linked);
  writeText(linked / ".velmor-sim-run", "trace.csv\n");
  fs::create_symlink(dir.path() / "mine.txt", linked / "trace.csv");
  // A folder whose list of outputs is a link to a list naming the user's file.
  const fs::path listed = dir.path() / "listed";
  fs::create_directories(listed);
  writeText(dir.path() / "list.txt", "notes.txt\n");
  writeText(listed / "notes.txt", "mine");
  fs::create_symlink(dir.path() / "list.txt", listed / ".velmor-sim-run");
  struct Case {
    const char* output;
    const char* message;
  };
  const Case cases[] = {
      {"", "the output folder is an empty path"},
      {"listed", "/listed: holds files that are not a previous run's outputs"},
      {"fifo", "/fifo: is a device or other special file, not a folder for the outputs"},
      {"mine.txt", "/mine.txt: is a file, not a folder for the outputs"},
      {"linked", "/linked/trace.csv: is not an output of an earlier run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const std::string output = *c.output == 0 ? std::string() : dir.file(c.output);
    const CommandResult result = runSim({"run", dir.file("s.json"), "-o", output, "-q"}, dir);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo"));
  EXPECT_TRUE(fs::is_symlink(linked / "trace.csv"));
  EXPECT_EQ(readText(dir.path() / "mine.txt"), "mine");
  EXPECT_FALSE(fs::exists(linked / "summary.json"));
  EXPECT_EQ(readText(listed / "notes.txt"), "mine");
  // A link to a folder is followed; the link stays a link.
  fs::create_directories(dir.path() / "real");
  fs::create_directory_symlink("real", dir.path() / "out");
  const CommandResult through = runSim({"run", dir.file("s.json"), "-o", dir.file("out"), "-q"}, dir);
  EXPECT_EQ(through.status, 0) << through.err;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "out"));
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "real" / "summary.json"));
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

// A run started in the background, its standard error in a file, that has
// begun flying once it names its frame count.
class BackgroundRun {
 public:
  BackgroundRun(const TempDirectory& dir, const std::string& scenario, const std::string& out,
                const std::string& errName)
      : err_(dir.file(errName)) {
    child_ = fork();
    if (child_ == 0) {
      if (std::freopen(err_.c_str(), "w", stderr) == nullptr ||
          std::freopen("/dev/null", "w", stdout) == nullptr) {
        _exit(99);
      }
      execl(VELMOR_SIM_PATH, VELMOR_SIM_PATH, "run", scenario.c_str(), "-o", out.c_str(),
            static_cast<char*>(nullptr));
      _exit(98);
    }
  }
  ~BackgroundRun() {
    if (child_ > 0 && !ended_) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
  }
  bool flying() const {
    for (int i = 0; i < 6000 && readText(err_).find("frames\n") == std::string::npos; ++i) usleep(10000);
    return readText(err_).find("frames\n") != std::string::npos;
  }
  // Sends `signal` and waits for the end: the exit status, -1 when killed.
  int stop(int signal) {
    kill(child_, signal);
    int raw = 0;
    waitpid(child_, &raw, 0);
    ended_ = true;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string err() const { return readText(err_); }

 private:
  std::string err_;
  pid_t child_ = -1;
  bool ended_ = false;
};

// A long run of the small world source: far more than a test waits for.
void writeLongScenario(const TempDirectory& dir) {
  writeSmallSource(dir);
  writeText(dir.path() / "long.json", R"({"world": "source.json", "start": "07:00", "duration": "1000:00",
    "timeRate": 4, "route": {"type": "parked", "airport": "EDFE"}})");
}

TEST(SimOutputFolder, ASecondRunIntoAFolderInUseIsRefusedAndTheFirstKeepsItsOutputs) {
  TempDirectory dir;
  writeLongScenario(dir);
  writeScenario(dir, "short.json", "source.json");
  BackgroundRun first(dir, dir.file("long.json"), dir.file("out"), "first.txt");
  ASSERT_TRUE(first.flying()) << first.err();
  const CommandResult second = runSim({"run", dir.file("short.json"), "-o", dir.file("out"), "-q"}, dir);
  EXPECT_EQ(second.status, 2);
  EXPECT_NE(second.err.find("/out: another run is writing into this folder"), std::string::npos)
      << second.err;
  EXPECT_EQ(first.stop(SIGINT), 130) << first.err();
  const fs::path out = dir.path() / "out";
  EXPECT_TRUE(fs::is_regular_file(out / "world" / "database" / "traffic.bgl"));
  EXPECT_EQ(Json::parse(readText(out / "summary.json")).at("interrupted"), true);
  for (const auto& entry : fs::directory_iterator(out)) {
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
  }
  // Once it has ended, the folder takes a run again.
  EXPECT_EQ(runSim({"run", dir.file("short.json"), "-o", dir.file("out"), "-q"}, dir).status, 0);
}

TEST(SimOutputFolder, APlaceTakenDuringTheRunFailsItTruthfullyWithNothingPutInPlace) {
  TempDirectory dir;
  writeLongScenario(dir);
  BackgroundRun run(dir, dir.file("long.json"), dir.file("out"), "run.txt");
  ASSERT_TRUE(run.flying()) << run.err();
  const fs::path out = dir.path() / "out";
  fs::create_directories(out / "world");
  writeText(out / "world" / "notes.txt", "mine");
  EXPECT_EQ(run.stop(SIGINT), 1) << run.err();
  EXPECT_NE(
      run.err().find("/out/world: is not an output of an earlier run, so it is left alone; move it away "
                     "or give another output folder (nothing of this run was put in place)"),
      std::string::npos)
      << run.err();
  EXPECT_EQ(readText(out / "world" / "notes.txt"), "mine");
  for (const auto& entry : fs::directory_iterator(out)) {
    EXPECT_EQ(entry.path().filename().string(), "world") << entry.path();
  }
}

// A scenario file may come from anyone: the plug-in it names is loaded
// only when it is one of this build; another is asked for with --plugin.
TEST(SimOutputFolder, AScenarioLoadsOnlyAPlugInOfThisBuild) {
  TempDirectory dir;
  writeSmallWorld(dir.path() / "world");
  fs::copy_file(VELMOR_PLUGIN_PATH, dir.path() / "copy.so");
  fs::create_symlink(VELMOR_PLUGIN_PATH, dir.path() / "link.so");
  struct Case {
    const char* plugin;  // the scenario's field
    bool onCommandLine;  // the copy given with --plugin too
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"copy.so", false, 2, "/s.json: plugin: "},
      {"copy.so", true, 0, ""},
      {VELMOR_PLUGIN_PATH, false, 0, ""},
      {"link.so", false, 0, ""},  // a link into the build
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.plugin) + (c.onCommandLine ? " and --plugin" : ""));
    writeText(dir.path() / "s.json", std::string(R"({"world": "world", "plugin": ")") + c.plugin +
                                         R"(", "start": "07:00", "duration": 5,
      "route": {"type": "parked", "airport": "VHUB"}})");
    std::vector<std::string> args = {"run", dir.file("s.json"), "-o", dir.file("out"), "-q"};
    if (c.onCommandLine) args.insert(args.end(), {"--plugin", dir.file("copy.so")});
    const CommandResult result = runSim(args, dir);
    EXPECT_EQ(result.status, c.status) << result.err;
    if (c.status != 0) {
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
      EXPECT_NE(result.err.find("copy.so is not a plug-in of this build"), std::string::npos) << result.err;
      EXPECT_NE(result.err.find("give it with --plugin to load it"), std::string::npos) << result.err;
    }
  }
}

// Whether a file of `folder` is being written under a temporary name.
bool writing(const fs::path& folder) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    if (entry.path().filename().string().find(".partial-") != std::string::npos) return true;
  }
  return false;
}

TEST(SimOutputFolder, AStopWhileTheOutputsAreWrittenEndsTheRunWithNothingPutInPlace) {
  TempDirectory dir;
  writeSmallWorld(dir.path() / "world");
  writeScenario(dir, "short.json", "world");
  // The small world's busy half hour at two frames a simulated second: its
  // outputs take a while to write.
  writeText(dir.path() / "parked.json", R"({"world": "world", "start": "07:01", "duration": "00:32",
    "timeRate": 5, "frameRate": 10, "route": {"type": "parked", "airport": "VHUB"}})");
  const fs::path out = dir.path() / "out";
  ASSERT_EQ(runSim({"run", dir.file("short.json"), "-o", out.string(), "-q"}, dir).status, 0);
  const std::string previous = readText(out / "summary.json");
  BackgroundRun run(dir, dir.file("parked.json"), out.string(), "run.txt");
  ASSERT_TRUE(run.flying()) << run.err();
  // The frames flown, the first output is being written: nine more follow.
  for (int i = 0; i < 600000 && !writing(out); ++i) usleep(50);
  ASSERT_TRUE(writing(out)) << run.err();
  EXPECT_EQ(run.stop(SIGTERM), 143) << run.err();
  EXPECT_NE(
      run.err().find("velmor-sim: stopped by SIGTERM while writing the outputs: nothing of this run was "
                     "put in place"),
      std::string::npos)
      << run.err();
  EXPECT_EQ(readText(out / "summary.json"), previous);
  EXPECT_FALSE(writing(out));
}

}  // namespace
}  // namespace velmor::test
