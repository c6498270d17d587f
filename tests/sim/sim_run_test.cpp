// velmor-sim as a user runs it: the built program on a small world, with the
// built plug-in. The summary must agree with the trace and the events it
// writes, the flights must go through the phases the world gives them, and a
// bad scenario must end with status 2 and a message naming the field.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "sim/run_outputs.h"
#include "sim/small_world.h"
#include "support/temp_directory.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using Result = CommandResult;

// Output goes to fixed file names in `dir`, so runs that share a folder must follow one another;
// each Result keeps its own text.
Result runSim(const std::vector<std::string>& args, const TempDirectory& dir) {
  return runProgram(VELMOR_SIM_PATH, args, dir);
}

// Milestones read again from the phase column of the trace alone. A stop (a
// window ended) is passed over: the flight goes on from the phase before it.
std::map<std::string, int> milestonesFromTrace(const std::vector<std::map<std::string, std::string>>& trace) {
  // These sets name the phases a flight may be in just before or just after a milestone. Sets
  // rather than single phases let a milestone be found when a short phase falls between two rows:
  // base straight to taxi-in is still a touchdown.
  const std::set<std::string> pattern{"downwind", "base", "final"};
  const std::set<std::string> arrivalGround{"roll-out", "taxi-in"};
  const std::set<std::string> departureGround{"taxi-out", "take-off"};
  // `row` tells when the phase changes, `moving` tells what it changed from. After final, stopped
  // they hold "stopped" and "final", so a roll-out that follows still counts as a touchdown from
  // final.
  struct Last {
    std::string row;     // phase on the flight's previous row
    std::string moving;  // its last phase other than stopped
    std::string object;
  };
  std::map<std::string, Last> last;  // by registration
  std::map<std::string, int> counts;
  for (const auto& row : trace) {
    const std::string& phase = row.at("phase");
    // A flight's first row creates an empty entry. Its empty phase is in none of the sets, so a
    // flight that appears already parked or in roll-out counts no milestone.
    Last& previous = last[row.at("registration")];
    // Only a change of phase counts, so a phase held for a hundred rows is one event and not a
    // hundred.
    if (previous.row != phase) {
      // A reference, not a copy: `moving` must not be updated until the checks below are done.
      const std::string& before = previous.moving;
      if (phase == "stopped") ++counts["window-ended"];
      // For final, roll-out, taxi-in this counts once, at roll-out; at taxi-in the phase before is
      // already a ground phase.
      if (pattern.count(before) && arrivalGround.count(phase)) ++counts["touchdown"];
      if (arrivalGround.count(before) && phase == "parked") ++counts["taxi-in-finished"];
      if (departureGround.count(before) && phase == "climb-out") ++counts["taxi-out-finished"];
      // The object must be the one of the flight's previous row: a flight that turns up en route
      // as a new object has not advanced a leg.
      if (before == "climb-out" && phase == "en-route" && previous.object == row.at("object")) {
        ++counts["leg-advance"];
      }
      // `before` skips stops, so out-of-sight, stopped, out-of-sight counts once.
      if (phase == "out-of-sight" && before != phase) ++counts["out-of-sight"];
    }
    previous.row = phase;
    // A stop leaves `moving` alone, which is what lets the flight go on from the phase before it.
    if (phase != "stopped") previous.moving = phase;
    previous.object = row.at("object");
  }
  // Names that did not occur are absent rather than 0, so the caller has to look before reading.
  return counts;
}

// One run of the program serves all tests of the fixture, since it is made once for the suite and
// the tests only read its outputs. The members are static because the suite's set-up runs without
// an object.
class SimRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDirectory();
    writeSmallWorld(dir_->path() / "world");
    writeText(dir_->path() / "parked.json", kParkedAtHubScenario);
    // The world and the scenario must be on disk first: the scenario names the world by a path
    // relative to its own folder. The run is made without -q, so that the tests can look at what
    // it prints.
    result_ = new Result(runSim({"run", dir_->file("parked.json"), "-o", dir_->file("out")}, *dir_));
  }
  static void TearDownTestSuite() {
    delete result_;
    delete dir_;
  }
  static fs::path out(const std::string& name) { return dir_->path() / "out" / name; }

  static TempDirectory* dir_;
  static Result* result_;
};
TempDirectory* SimRun::dir_ = nullptr;
Result* SimRun::result_ = nullptr;

TEST_F(SimRun, WritesEveryOutput) {
  ASSERT_EQ(result_->status, 0) << result_->out << result_->err;
  for (const char* name : {"map.png", "timeline.png", "profile.png"}) {
    EXPECT_EQ(readText(out(name)).substr(0, 4), "\x89PNG") << name;
  }
  const Json geojson = Json::parse(readText(out("traffic.geojson")));
  EXPECT_EQ(geojson.at("type"), "FeatureCollection");
  EXPECT_GT(geojson.at("features").size(), 5u);
  EXPECT_NE(readText(out("traffic.kml")).find("<kml"), std::string::npos);
  EXPECT_NE(result_->out.find("touchdowns"), std::string::npos);
  // Standard error is a file here, not a terminal: no bar redrawn in place.
  EXPECT_EQ(result_->err.find('\r'), std::string::npos) << result_->err;
  // The plug-in's own lines go to their log, not into the summary.
  EXPECT_NE(readText(out("plugin.log")).find("Extracting TaxiPath database"), std::string::npos);
  EXPECT_EQ(result_->out.find("Extracting TaxiPath database"), std::string::npos) << result_->out;
  // No temporary file is left behind.
  for (const auto& entry : fs::directory_iterator(dir_->path() / "out")) {
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
  }
}

TEST_F(SimRun, SummaryAgreesWithTraceAndEvents) {
  ASSERT_EQ(result_->status, 0) << result_->out << result_->err;
  const Json summary = Json::parse(readText(out("summary.json")));
  const auto trace = readCsv(out("trace.csv"));
  const auto events = readCsv(out("events.csv"));
  ASSERT_FALSE(trace.empty());

  std::set<std::string> objects, registrations;
  for (const auto& row : trace) {
    objects.insert(row.at("object"));
    registrations.insert(row.at("registration"));
    for (const char* number : {"lat_deg", "lon_deg", "alt_ft", "heading_deg", "speed_ft_s"}) {
      const std::string& text = row.at(number);
      EXPECT_TRUE(std::isfinite(std::stod(text))) << number << " " << text;
    }
  }
  std::map<std::string, int> eventKinds;
  std::map<std::string, int> eventMilestones;
  for (const auto& row : events) {
    ++eventKinds[row.at("event")];
    std::stringstream names(row.at("milestones"));
    std::string name;
    while (std::getline(names, name, ';')) ++eventMilestones[name];
  }
  EXPECT_EQ(summary.at("objectsCreated").get<int>(), eventKinds["created"]);
  EXPECT_EQ(summary.at("objectsCreated").get<std::size_t>(), objects.size());
  EXPECT_EQ(summary.at("objectsDestroyed").get<int>(), eventKinds["destroyed"]);
  EXPECT_EQ(summary.at("flightsSeen").get<std::size_t>(), registrations.size());
  EXPECT_EQ(summary.at("hostCalls").at("HostCreateObject").get<int>(),
            summary.at("objectsCreated").get<int>());

  const auto fromTrace = milestonesFromTrace(trace);
  for (const auto& [name, count] : summary.at("milestones").items()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(count.get<int>(), eventMilestones[name]);
    if (name != "arrival-start" && name != "departure-start") {
      EXPECT_EQ(count.get<int>(), fromTrace.count(name) ? fromTrace.at(name) : 0);
    }
  }
  EXPECT_EQ(summary.at("outOfSight").size(), summary.at("milestones").at("out-of-sight").get<std::size_t>());
  // Rebuilds: the frames where objects were created or destroyed.
  std::set<std::string> rebuildFrames;
  for (const auto& row : events) {
    if (row.at("event") == "created" || row.at("event") == "destroyed") rebuildFrames.insert(row.at("frame"));
  }
  EXPECT_EQ(summary.at("rebuilds").get<std::size_t>(), rebuildFrames.size());
  // Jumps: one row each, its cause first in the detail, counted by cause.
  std::map<std::string, int> jumpsByCause;
  int shortReplacements = 0;  // those map.png leaves out
  for (const auto& row : events) {
    if (row.at("event") != "jump") continue;
    const std::string& detail = row.at("detail");
    ++jumpsByCause[detail.substr(0, detail.find(':'))];
    if (detail.rfind("en-route-replacement: ", 0) == 0 && std::stod(detail.substr(22)) < 3038.5) {
      ++shortReplacements;
    }
    EXPECT_NE(detail.find("ft flown since placed"), std::string::npos) << detail;
  }
  // The worst arrival stop: no further than its frame's flight and the
  // host's drift off the great circle (under 1 % of the flight since placed).
  const Json& stop = summary.at("arrivalStopWorst");
  EXPECT_LE(stop.at("feet").get<double>(), stop.at("flownInItsFrameFeet").get<double>() +
                                               0.01 * stop.at("flownSincePlacedFeet").get<double>())
      << stop.dump();
  for (const auto& [cause, count] : summary.at("jumps").items()) {
    EXPECT_EQ(count.get<int>(), jumpsByCause[cause]) << cause;
  }
  EXPECT_EQ(summary.at("enRouteReplacementsLeftOffMap").get<int>(), shortReplacements);
}

TEST_F(SimRun, FlightsGoThroughThePhasesOfTheirSchedule) {
  ASSERT_EQ(result_->status, 0) << result_->out << result_->err;
  std::map<std::string, std::set<std::string>> phases;
  // Gathers the phases of each flight without order or repeats; the order of the phases is checked
  // through the milestones below, which need one phase to follow another.
  for (const auto& row : readCsv(out("trace.csv"))) phases[row.at("registration")].insert(row.at("phase"));
  for (const char* phase : {"downwind", "base", "final", "roll-out", "taxi-in", "parked", "taxi-out",
                            "take-off", "climb-out", "en-route"}) {
    EXPECT_EQ(phases["SIM001"].count(phase), 1u) << phase;
  }
  EXPECT_EQ(phases["SIM002"].count("out-of-sight"), 1u);

  const Json summary = Json::parse(readText(out("summary.json")));
  // One complete visit gives one of each: landing, reaching the stand, leaving the ground and
  // joining the route.
  EXPECT_EQ(summary.at("milestones").at("touchdown"), 1);
  EXPECT_EQ(summary.at("milestones").at("taxi-in-finished"), 1);
  EXPECT_EQ(summary.at("milestones").at("taxi-out-finished"), 1);
  EXPECT_EQ(summary.at("milestones").at("leg-advance"), 1);
  // Asserted before the entry is read, since indexing an empty array would be invalid.
  ASSERT_EQ(summary.at("outOfSight").size(), 1u);
  EXPECT_EQ(summary.at("outOfSight")[0].at("registration"), "SIM002");
  const std::string cause = summary.at("outOfSight")[0].at("cause");
  // The cause must name the airport and the parking or runway detail as given here, not just say
  // that a path is absent.
  EXPECT_NE(cause.find("no arrival path VHUB 9"), std::string::npos) << cause;
  // One object per flight: rebuilds hand shown flights on. (The small
  // world's departure path starts away from where the arrival path ends, a
  // jump of the "other" kind at the departure start.)
  EXPECT_EQ(summary.at("objectsCreated"), summary.at("flightsSeen"));
  EXPECT_EQ(summary.at("jumps").at("new-object"), 0);
  // The same event as the leg-advance milestone above, seen this time as a jump in position.
  EXPECT_EQ(summary.at("jumps").at("leg-advance"), 1);
  EXPECT_EQ(summary.at("climbOutsEnded").at("legAdvance"), 1);
}

// Rows that leave out the last two fields test "run" and expect status 2.
struct BadRun {
  const char* fault;
  const char* scenario;  // written next to the small world
  const char* message;   // expected on standard error
  const char* command = "run";
  int status = 2;
};

const BadRun kBadRuns[] = {
    {"field of the wrong type",
     R"({"world": "world", "start": "07:00", "duration": 60, "route": {"type": "waypoints", "knots": 90,
        "waypoints": [{"latitude": 47, "longitude": 8, "altitudeFeet": 2000},
                      {"latitude": 47, "longitude": 9, "altitudeFeet": 2000},
                      {"latitude": true, "longitude": 9, "altitudeFeet": 2000}]}})",
     "bad.json: route.waypoints[2].latitude: expected a number, got a boolean"},
    {"airport not in the world",
     R"({"world": "world", "start": "07:00", "duration": 60, "route": {"type": "parked", "airport": "NONE"}})",
     "bad.json: route.airport: \"NONE\" is not an airport of the world's traffic file"},
    {"world folder missing",
     R"({"world": "nowhere", "start": "07:00", "duration": 60, "route": {"type": "parked", "airport": "VHUB"}})",
     "bad.json: world: "},
    {"not JSON", "{ \"world\": ", "bad.json: line 1, column 12: not valid JSON"},
    {"world without a traffic file",
     R"({"world": "empty", "start": "07:00", "duration": 60, "route": {"type": "parked", "latitude": 47,
        "longitude": 8}})",
     "empty/database/traffic.bgl cannot be opened"},
    {"world whose traffic file is a FIFO",
     R"({"world": "fifo", "start": "07:00", "duration": 60, "route": {"type": "parked", "latitude": 47,
        "longitude": 8}})",
     "fifo/database/traffic.bgl is a FIFO, not a regular file"},
    {"check: world whose traffic file is a FIFO",
     R"({"world": "fifo", "start": "07:00", "duration": 60, "route": {"type": "parked", "latitude": 47,
        "longitude": 8}})",
     "fifo/database/traffic.bgl is a FIFO, not a regular file", "check"},
    {"world with a cut traffic file",
     R"({"world": "cut", "start": "07:00", "duration": 60, "route": {"type": "parked", "latitude": 47,
        "longitude": 8}})",
     "cut/database/traffic.bgl ends inside a record"},
    {"world that is a file",
     R"({"world": "world/database/traffic.bgl", "start": "07:00", "duration": 60, "route": {"type": "parked",
        "airport": "VHUB"}})",
     "traffic.bgl is not a folder holding database/"},
    {"number beyond a double",
     R"({"world": "world", "start": "07:00", "duration": 1e400, "route": {"type": "parked", "airport": "VHUB"}})",
     "bad.json: duration: is a number too large for a double"},
    {"duration beyond any frame count",
     R"({"world": "world", "start": "07:00", "duration": 1e308, "route": {"type": "parked", "airport": "VHUB"}})",
     "bad.json: duration: the run would take 1e+308 frames"},
    {"key given twice",
     R"({"world": "world", "start": "07:00", "start": "08:00", "duration": 60, "route": {"type": "parked",
        "airport": "VHUB"}})",
     "bad.json: start: is given twice"},
    {"typo in a field",
     R"({"world": "world", "start": "07:00", "duration": 60, "timeRat": 10, "route": {"type": "parked",
        "airport": "VHUB"}})",
     "bad.json: timeRat: unknown field (did you mean \"timeRate\"?)"},
    {"check: world folder missing",
     R"({"world": "nowhere", "start": "07:00", "duration": 60, "route": {"type": "parked", "airport": "VHUB"}})",
     "nowhere does not exist", "check"},
    {"check: airport not in the world",
     R"({"world": "world", "start": "07:00", "duration": 60, "route": {"type": "parked", "airport": "NONE"}})",
     "bad.json: route.airport: \"NONE\" is not an airport of the world's traffic file", "check"},
    {"check: world without a traffic file",
     R"({"world": "empty", "start": "07:00", "duration": 60, "route": {"type": "parked", "latitude": 47,
        "longitude": 8}})",
     "traffic.bgl cannot be opened", "check"},
    {"check: an airport code in any case",
     R"({"world": "world", "start": "7:00", "duration": "999:00", "timeRate": 100,
        "route": {"type": "parked", "airport": "vhub"}})",
     "3596400 frames of 1 s", "check", 0},
    {"check: frames too far apart",
     R"({"world": "world", "start": "07:00", "duration": 600, "timeRate": 100, "frameRate": 10,
        "route": {"type": "parked", "airport": "VHUB"}})",
     "bad.json: frames are 10 simulated seconds apart", "check", 0},
};

TEST(SimCommandLine, ABadScenarioEndsWithStatus2NamingTheField) {
  TempDirectory dir;
  writeSmallWorld(dir.path() / "world");
  fs::create_directories(dir.path() / "empty");
  writeSmallWorld(dir.path() / "cut");
  fs::resize_file(dir.path() / "cut" / "database" / "traffic.bgl", 300);
  // Never written to: a reader that opened it would wait for good.
  writeSmallWorld(dir.path() / "fifo");
  fs::remove(dir.path() / "fifo" / "database" / "traffic.bgl");
  ASSERT_EQ(mkfifo((dir.path() / "fifo" / "database" / "traffic.bgl").c_str(), 0600), 0);
  for (const BadRun& bad : kBadRuns) {
    SCOPED_TRACE(bad.fault);
    writeText(dir.path() / "bad.json", bad.scenario);
    const bool run = std::string(bad.command) == "run";
    const Result result = run ? runSim({"run", dir.file("bad.json"), "-o", dir.file("out")}, dir)
                              : runSim({bad.command, dir.file("bad.json")}, dir);
    EXPECT_EQ(result.status, bad.status) << result.out << result.err;
    EXPECT_NE((result.out + result.err).find(bad.message), std::string::npos) << result.out << result.err;
  }
}

// A scenario, a world source or a plug-in that is not a regular file is refused at
// once, by name, with the status of a bad scenario: a FIFO no one writes to
// would hold the run for good (it is stopped after a while, so a regression
// fails, not hangs).
TEST(SimCommandLine, AScenarioWorldSourceOrPluginThatIsNotARegularFileIsRefusedAtOnce) {
  const struct {
    const char* what;
    void (*make)(const fs::path&);
    const char* message;  // after the file's name
  } kinds[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "is a FIFO, not a regular file"},
      {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "is a device, not a regular file"},
      // Told by the command line's own check or as not a file, in their words.
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, ""},
  };
  const struct {
    std::vector<std::string> args;  // files named relative to the test's folder
    const char* bad;
    const char* between;  // the file's name and the message
  } cases[] = {
      {{"run", "bad.json", "-o", "out"}, "bad.json", ": "},
      {{"check", "bad.json"}, "bad.json", ": "},
      {{"run", "source.json", "-o", "out"}, "world.json", " "},
      {{"check", "source.json"}, "world.json", " "},
      {{"check", "parked.json", "--world", "world.json"}, "world.json", " "},
      {{"run", "parked.json", "-o", "out", "--plugin", "plugin.so"}, "plugin.so", " "},
  };
  for (const auto& kind : kinds) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.what) + " as " + c.bad + ": " + c.args[0] + " " + c.args[1]);
      TempDirectory dir;
      writeSmallWorld(dir.path() / "world");
      writeText(dir.path() / "parked.json", kParkedAtHubScenario);
      writeText(dir.path() / "source.json", R"({"world": "world.json", "start": "00:00", "duration": 30,
        "route": {"type": "parked", "airport": "EDFE"}})");
      kind.make(dir.path() / c.bad);
      std::vector<std::string> args = {"--kill-after=5", "30", VELMOR_SIM_PATH};
      for (const std::string& arg : c.args) {
        const bool command = arg == "run" || arg == "check";
        args.push_back(command || arg[0] == '-' ? arg : dir.file(arg));
      }
      const Result result = runProgram("timeout", args, dir);
      EXPECT_NE(result.status, 124) << "stopped after 30 s: " << result.err;
      EXPECT_EQ(result.status, 2) << result.out << result.err;
      EXPECT_NE(result.err.find(dir.file(c.bad)), std::string::npos) << result.err;
      if (*kind.message != '\0') {
        EXPECT_NE(result.err.find(dir.file(c.bad) + c.between + kind.message), std::string::npos)
            << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      }
      EXPECT_FALSE(fs::exists(dir.path() / "out" / "summary.json"));
    }
  }
}

TEST(SimCommandLine, AnOutputFolderOfOtherFilesIsRefusedAndAPreviousRunReplacedWhole) {
  TempDirectory dir;
  writeSmallWorld(dir.path() / "world");
  writeText(dir.path() / "short.json", R"({"world": "world", "start": "07:00", "duration": 30,
    "route": {"type": "parked", "airport": "VHUB"}})");
  // A folder with one file and no list of a previous run's outputs, so nothing in it can be taken
  // for the program's own.
  fs::create_directories(dir.path() / "docs");
  writeText(dir.path() / "docs" / "notes.txt", "mine");
  const Result refused = runSim({"run", dir.file("short.json"), "-o", dir.file("docs")}, dir);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("holds files that are not a previous run's outputs (notes.txt)"),
            std::string::npos)
      << refused.err;
  // The refusal comes before anything is written.
  EXPECT_FALSE(fs::exists(dir.path() / "docs" / "summary.json"));
  // --force lifts the refusal but does not clear the folder: the user's file is read back
  // unchanged below.
  EXPECT_EQ(runSim({"run", dir.file("short.json"), "-o", dir.file("docs"), "--force"}, dir).status, 0);
  EXPECT_EQ(readText(dir.path() / "docs" / "notes.txt"), "mine");

  // A previous run's folder: its outputs are replaced, what it had that this
  // run does not write is removed, and a file of the user's stays.
  const fs::path previous = dir.path() / "previous";
  fs::create_directories(previous);
  // This file lists, one name to a line, what the previous run wrote. Of the two, summary.json is
  // written again and old-output.csv is not, so the latter must go; kept.txt is not listed and
  // must stay.
  writeText(previous / ".velmor-sim-run", "summary.json\nold-output.csv\n");
  writeText(previous / "summary.json", "{}");
  writeText(previous / "old-output.csv", "stale");
  writeText(previous / "kept.txt", "mine");
  // Not in the list either, yet it has to be removed: an unfinished temporary file belongs to the
  // program, not to the user.
  writeText(previous / ".trace.csv.partial-17-3", "cut short by a run killed while writing");
  const Result replaced = runSim({"run", dir.file("short.json"), "-o", previous.string()}, dir);
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_FALSE(fs::exists(previous / "old-output.csv"));
  EXPECT_FALSE(fs::exists(previous / ".trace.csv.partial-17-3"));
  EXPECT_EQ(readText(previous / "kept.txt"), "mine");
  // The old summary was "{}", in which at() would throw, so this also proves that the file was
  // replaced.
  EXPECT_EQ(Json::parse(readText(previous / "summary.json")).at("interrupted"), false);
}

TEST(SimCommandLine, AWorldSourceIsCompiledIntoTheOutputsAndReplacedWithThem) {
  TempDirectory dir;
  writeText(dir.path() / "source.json", std::string(R"({"world": ")") + VELMOR_SMALL_WORLD_SOURCE +
                                            R"(", "start": "00:00", "duration": 30,
    "route": {"type": "parked", "airport": "edfe"}})");
  // The source compiles with warnings: -q leaves them out, the summary in one
  // line; without it they are shown, and the world is named where it is put.
  for (int run = 0; run < 2; ++run) {
    const bool quiet = run == 0;
    std::vector<std::string> args{"run", dir.file("source.json"), "-o", dir.file("out")};
    if (quiet) args.push_back("-q");
    const Result result = runSim(args, dir);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ((result.out + result.err).find(".partial"), std::string::npos) << result.out << result.err;
    if (quiet) {
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
      EXPECT_NE(result.out.find("; outputs in " + dir.file("out")), std::string::npos) << result.out;
    } else {
      EXPECT_NE(result.err.find("warning: flight plan 2001"), std::string::npos) << result.err;
      EXPECT_NE(result.err.find("wrote " + dir.file("out/world/database/traffic.bgl")), std::string::npos)
          << result.err;
    }
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "out" / "world" / "database" / "traffic.bgl"));
    for (const auto& entry : fs::directory_iterator(dir.path() / "out")) {
      EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
    }
  }
}

// A world source that does not compile: -q still names each error, and only
// the errors, of the compiler's report.
TEST(SimCommandLine, QuietShowsTheErrorsOfAWorldSourceThatDoesNotCompile) {
  TempDirectory dir;
  std::string world = readText(VELMOR_SMALL_WORLD_SOURCE);
  const std::size_t at = world.find("\"aircraft\": 6,");
  ASSERT_NE(at, std::string::npos);
  world.replace(at, 14, "\"aircraft\": 99999,");
  writeText(dir.path() / "broken.json", world);
  writeText(dir.path() / "source.json", R"({"world": "broken.json", "start": "00:00", "duration": 30,
    "route": {"type": "parked", "airport": "EDFE"}})");
  const Result result = runSim({"run", dir.file("source.json"), "-o", dir.file("out"), "-q"}, dir);
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("error: flightPlans[0].aircraft"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
  EXPECT_LE(std::count(result.err.begin(), result.err.end(), '\n'), 5) << result.err;
  EXPECT_EQ(result.out, "");
}

// Every line of a CSV file has the header's number of fields and the file
// ends with a line end: nothing was cut.
void expectWholeCsv(const fs::path& path) {
  const std::string text = readText(path);
  ASSERT_FALSE(text.empty()) << path;
  // A file cut inside its last row would lack this line end, even if the row's commas happened to
  // add up.
  EXPECT_EQ(text.back(), '\n') << path;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  // The header's commas are counted plainly, so its column names must not hold any.
  const auto commas = std::count(line.begin(), line.end(), ',');
  std::size_t rows = 0;
  while (std::getline(lines, line)) {
    // Quoted fields hold no commas in these files' numeric rows; the counts
    // of unquoted commas must agree.
    std::size_t unquoted = 0;
    bool quoted = false;
    for (char c : line) {
      // A doubled quote flips the state twice and leaves it as it was. The row 7,"a,b",3 counts
      // two commas, not three.
      if (c == '"') quoted = !quoted;
      if (c == ',' && !quoted) ++unquoted;
    }
    EXPECT_EQ(static_cast<long>(unquoted), commas) << path << ": " << line;
    ++rows;
  }
  // A header alone would pass the checks above, so at least one row is required.
  EXPECT_GT(rows, 0u) << path;
}

TEST(SimCommandLine, AnInterruptedRunWritesEveryOutputWholeForThePartFlown) {
  TempDirectory dir;
  writeSmallWorld(dir.path() / "world");
  // A thousand simulated hours at one frame a second: far more than the
  // test waits for.
  writeText(dir.path() / "long.json", R"({"world": "world", "start": "07:00", "duration": "1000:00",
    "timeRate": 4, "route": {"type": "parked", "airport": "VHUB"}})");
  const std::string err = dir.file("stderr.txt");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (std::freopen(err.c_str(), "w", stderr) == nullptr ||
        std::freopen("/dev/null", "w", stdout) == nullptr) {
      _exit(99);
    }
    execl(VELMOR_SIM_PATH, VELMOR_SIM_PATH, "run", dir.file("long.json").c_str(), "-o",
          dir.file("out").c_str(), static_cast<char*>(nullptr));
    _exit(98);
  }
  // The run has begun once it names its frame count (the stop handlers are
  // in place from the program's start).
  for (int i = 0; i < 6000 && readText(err).find("frames\n") == std::string::npos; ++i) usleep(10000);
  ASSERT_NE(readText(err).find("frames\n"), std::string::npos) << readText(err);
  ASSERT_EQ(kill(child, SIGINT), 0);
  int raw = 0;
  ASSERT_EQ(waitpid(child, &raw, 0), child);
  ASSERT_TRUE(WIFEXITED(raw)) << readText(err);
  EXPECT_EQ(WEXITSTATUS(raw), 130) << readText(err);
  EXPECT_NE(readText(err).find("interrupted after"), std::string::npos) << readText(err);

  const fs::path out = dir.path() / "out";
  const Json summary = Json::parse(readText(out / "summary.json"));
  EXPECT_EQ(summary.at("interrupted"), true);
  EXPECT_EQ(summary.at("framesPlanned"), 3600000);
  EXPECT_GT(summary.at("frames").get<int>(), 0);
  EXPECT_LT(summary.at("frames").get<int>(), 3600000);
  expectWholeCsv(out / "trace.csv");
  expectWholeCsv(out / "events.csv");
  EXPECT_EQ(Json::parse(readText(out / "traffic.geojson")).at("type"), "FeatureCollection");
  const std::string kml = readText(out / "traffic.kml");
  EXPECT_NE(kml.find("</kml>"), std::string::npos);
  for (const char* name : {"map.png", "timeline.png", "profile.png"}) {
    EXPECT_EQ(readText(out / name).substr(0, 4), "\x89PNG") << name;
  }
}

TEST(SimCommandLine, HelpListsEveryCommandAndOption) {
  TempDirectory dir;
  const Result top = runSim({"--help"}, dir);
  EXPECT_EQ(top.status, 0);
  for (const char* word : {"run", "check", "Exit status", "--version"})
    EXPECT_NE(top.out.find(word), std::string::npos) << word;
  const Result run = runSim({"run", "--help"}, dir);
  for (const char* word : {"--output", "--plugin", "--compiler", "--quiet", "--force", "trace.csv", "map.png",
                           "plugin.log", "interrupted", "130"}) {
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
  }
  const Result version = runSim({"--version"}, dir);
  EXPECT_EQ(version.status, 0);
  // The version is joined to the text as a string literal when this is compiled. The comparison is
  // of the whole output, so nothing else may be printed.
  EXPECT_EQ(version.out, "velmor-sim " VELMOR_VERSION "\n");
  // check's help gives check's own statuses, not run's.
  const Result check = runSim({"check", "--help"}, dir);
  EXPECT_NE(check.out.find("Exit status: 0 the scenario can be run; 2"), std::string::npos) << check.out;
  // That phrase belongs to a status which "check" does not list.
  EXPECT_EQ(check.out.find("broke a host rule"), std::string::npos) << check.out;
}

TEST(SimCommandLine, EveryCommandLineMistakeEndsWithStatus2) {
  TempDirectory dir;
  // This file exists so that the rows using it are not about a missing file; nothere.json is not
  // created.
  writeText(dir.path() / "s.json", "{}");
  const std::vector<std::vector<std::string>> mistakes = {
      {"fly"},
      {"run"},
      {"run", dir.file("s.json")},
      {"run", dir.file("nothere.json"), "-o", dir.file("o")},
      {"run", dir.file("s.json"), "-o", dir.file("o"), "--unknown"},
      {"check"}};
  for (const auto& args : mistakes) {
    const Result result = runSim(args, dir);
    // Each row has at least one word, so args[0] can be read.
    EXPECT_EQ(result.status, 2) << args[0] << " " << result.err;
  }
}

}  // namespace
}  // namespace velmor::test
