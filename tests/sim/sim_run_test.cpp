// velmor-sim as a user runs it: the built program on a small world, with the
// built plug-in. The summary must agree with the trace and the events it
// writes, the flights must go through the phases the world gives them, and a
// bad scenario must end with status 2 and a message naming the field.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "sim/small_world.h"
#include "support/temp_directory.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct Result {
  int status;
  std::string out;
  std::string err;
};

std::string readText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

Result runSim(const std::vector<std::string>& args, const TempDirectory& dir) {
  std::string command = VELMOR_SIM_PATH;
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " >" + dir.file("stdout.txt") + " 2>" + dir.file("stderr.txt");
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readText(dir.file("stdout.txt")),
          readText(dir.file("stderr.txt"))};
}

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
}

// Rows of a CSV file as name -> value maps; quoted fields allowed.
std::vector<std::map<std::string, std::string>> readCsv(const fs::path& path) {
  std::ifstream file(path);
  std::string line;
  std::vector<std::string> header;
  std::vector<std::map<std::string, std::string>> rows;
  const auto split = [](const std::string& text) {
    std::vector<std::string> fields{""};
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
          fields.back() += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
      } else if (c == ',' && !quoted) {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    return fields;
  };
  while (std::getline(file, line)) {
    const auto fields = split(line);
    if (header.empty()) {
      header = fields;
      continue;
    }
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) row[header[i]] = fields[i];
    rows.push_back(row);
  }
  return rows;
}

// Milestones read again from the phase column of the trace alone. A stop (a
// window ended) is passed over: the flight goes on from the phase before it.
std::map<std::string, int> milestonesFromTrace(const std::vector<std::map<std::string, std::string>>& trace) {
  const std::set<std::string> pattern{"downwind", "base", "final"};
  const std::set<std::string> arrivalGround{"roll-out", "taxi-in"};
  const std::set<std::string> departureGround{"taxi-out", "take-off"};
  struct Last {
    std::string row;     // phase on the flight's previous row
    std::string moving;  // its last phase other than stopped
    std::string object;
  };
  std::map<std::string, Last> last;  // by registration
  std::map<std::string, int> counts;
  for (const auto& row : trace) {
    const std::string& phase = row.at("phase");
    Last& previous = last[row.at("registration")];
    if (previous.row != phase) {
      const std::string& before = previous.moving;
      if (phase == "stopped") ++counts["window-ended"];
      if (pattern.count(before) && arrivalGround.count(phase)) ++counts["touchdown"];
      if (arrivalGround.count(before) && phase == "parked") ++counts["taxi-in-finished"];
      if (departureGround.count(before) && phase == "climb-out") ++counts["taxi-out-finished"];
      if (before == "climb-out" && phase == "en-route" && previous.object == row.at("object")) {
        ++counts["leg-advance"];
      }
      if (phase == "out-of-sight" && before != phase) ++counts["out-of-sight"];
    }
    previous.row = phase;
    if (phase != "stopped") previous.moving = phase;
    previous.object = row.at("object");
  }
  return counts;
}

class SimRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDirectory();
    writeSmallWorld(dir_->path() / "world");
    // Parked at the hub from 07:01 to 07:33, one second of clock per frame:
    // both arrivals, SIM001's stand time, departure and leg advance, and two
    // periodic rebuilds.
    writeText(dir_->path() / "parked.json", R"({
      "name": "small world at the hub",
      "world": "world",
      "start": "07:01",
      "duration": "00:32",
      "timeRate": 10,
      "frameRate": 10,
      "route": {"type": "parked", "airport": "VHUB"}
    })");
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
  for (const char* name : {"map.png", "timeline.png"}) {
    EXPECT_EQ(readText(out(name)).substr(0, 4), "\x89PNG") << name;
  }
  const Json geojson = Json::parse(readText(out("traffic.geojson")));
  EXPECT_EQ(geojson.at("type"), "FeatureCollection");
  EXPECT_GT(geojson.at("features").size(), 5u);
  EXPECT_NE(readText(out("traffic.kml")).find("<kml"), std::string::npos);
  EXPECT_NE(result_->out.find("touchdowns"), std::string::npos);
  EXPECT_NE(result_->err.find("100%"), std::string::npos) << "progress bar";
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
}

TEST_F(SimRun, FlightsGoThroughThePhasesOfTheirSchedule) {
  ASSERT_EQ(result_->status, 0) << result_->out << result_->err;
  std::map<std::string, std::set<std::string>> phases;
  for (const auto& row : readCsv(out("trace.csv"))) phases[row.at("registration")].insert(row.at("phase"));
  for (const char* phase : {"downwind", "base", "final", "roll-out", "taxi-in", "parked", "taxi-out",
                            "take-off", "climb-out", "en-route"}) {
    EXPECT_EQ(phases["SIM001"].count(phase), 1u) << phase;
  }
  EXPECT_EQ(phases["SIM002"].count("out-of-sight"), 1u);

  const Json summary = Json::parse(readText(out("summary.json")));
  EXPECT_EQ(summary.at("milestones").at("touchdown"), 1);
  EXPECT_EQ(summary.at("milestones").at("taxi-in-finished"), 1);
  EXPECT_EQ(summary.at("milestones").at("taxi-out-finished"), 1);
  EXPECT_EQ(summary.at("milestones").at("leg-advance"), 1);
  ASSERT_EQ(summary.at("outOfSight").size(), 1u);
  EXPECT_EQ(summary.at("outOfSight")[0].at("registration"), "SIM002");
  const std::string cause = summary.at("outOfSight")[0].at("cause");
  EXPECT_NE(cause.find("no arrival path VHUB 9"), std::string::npos) << cause;
  // One object per flight: rebuilds hand shown flights on. (The small
  // world's departure path starts away from where the arrival path ends, a
  // jump of the "other" kind at the departure start.)
  EXPECT_EQ(summary.at("objectsCreated"), summary.at("flightsSeen"));
  EXPECT_EQ(summary.at("jumps").at("new-object"), 0);
  EXPECT_EQ(summary.at("jumps").at("leg-advance"), 1);
  EXPECT_EQ(summary.at("climbOutsEnded").at("legAdvance"), 1);
}

struct BadRun {
  const char* fault;
  const char* scenario;  // written next to the small world
  const char* message;   // expected on standard error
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
};

TEST(SimCommandLine, ABadScenarioEndsWithStatus2NamingTheField) {
  TempDirectory dir;
  writeSmallWorld(dir.path() / "world");
  for (const BadRun& bad : kBadRuns) {
    SCOPED_TRACE(bad.fault);
    writeText(dir.path() / "bad.json", bad.scenario);
    const Result result = runSim({"run", dir.file("bad.json"), "-o", dir.file("out")}, dir);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(bad.message), std::string::npos) << result.err;
  }
}

TEST(SimCommandLine, HelpListsEveryCommandAndOption) {
  TempDirectory dir;
  const Result top = runSim({"--help"}, dir);
  EXPECT_EQ(top.status, 0);
  for (const char* word : {"run", "check", "Exit status"})
    EXPECT_NE(top.out.find(word), std::string::npos) << word;
  const Result run = runSim({"run", "--help"}, dir);
  for (const char* word : {"--output", "--plugin", "--compiler", "--quiet", "trace.csv", "map.png"}) {
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
  }
  EXPECT_EQ(runSim({"fly"}, dir).status, 2);
}

}  // namespace
}  // namespace velmor::test
