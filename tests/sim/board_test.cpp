// velmor-bgl board and at, from the flight model alone, against what the
// host saw when velmor-sim flew the same small world: the board's times
// against the phase events of the run, its reasons for flights parked out of
// sight against the run's summary, and the flights shown at a second against
// the trace at that second.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "sim/run_outputs.h"
#include "sim/small_world.h"
#include "support/temp_directory.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

double clockOf(const std::string& text) {
  int h = 0, m = 0, s = 0;
  EXPECT_EQ(std::sscanf(text.c_str(), "%d:%d:%d", &h, &m, &s), 3) << text;
  return h * 3600.0 + m * 60.0 + s;
}

class Boards : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDirectory();
    writeSmallWorld(dir_->path() / "world");
    writeText(dir_->path() / "parked.json", kParkedAtHubScenario);
    run_ = new CommandResult(runProgram(
        VELMOR_SIM_PATH, {"run", dir_->file("parked.json"), "-o", dir_->file("out"), "-q"}, *dir_));
  }
  static void TearDownTestSuite() {
    delete run_;
    delete dir_;
  }
  void SetUp() override { ASSERT_EQ(run_->status, 0) << run_->out << run_->err; }
  static fs::path out(const std::string& name) { return dir_->path() / "out" / name; }
  static CommandResult bgl(const std::vector<std::string>& args) {
    return runProgram(VELMOR_BGL_PATH, args, *dir_);
  }

  // The clock of the first event of `registration` that marks `milestone`,
  // or that enters phase `phase`; -1 when none.
  static double eventClock(const std::vector<CsvRow>& events, const std::string& registration,
                           const std::string& milestone, const std::string& phase = "") {
    for (const CsvRow& row : events) {
      if (row.at("registration") != registration) continue;
      const bool marks = !milestone.empty() && row.at("milestones").find(milestone) != std::string::npos;
      const bool enters = !phase.empty() && row.at("to_phase") == phase;
      if (marks || enters) return clockOf(row.at("clock"));
    }
    return -1.0;
  }

  static TempDirectory* dir_;
  static CommandResult* run_;
};
TempDirectory* Boards::dir_ = nullptr;
CommandResult* Boards::run_ = nullptr;

TEST_F(Boards, TheBoardGivesTheTimesTheHostSaw) {
  const CommandResult board =
      bgl({"board", dir_->file("world"), "VHUB", "--from", "07:01", "--to", "07:33", "--json"});
  ASSERT_EQ(board.status, 0) << board.err;
  const Json json = Json::parse(board.out);
  const auto events = readCsv(out("events.csv"));

  std::map<std::string, Json> arrivals, departures;
  for (const Json& a : json.at("arrivals")) arrivals[a.at("registration")] = a;
  for (const Json& d : json.at("departures")) departures[d.at("registration")] = d;
  ASSERT_EQ(arrivals.size(), 2u) << board.out;
  ASSERT_EQ(departures.size(), 2u) << board.out;

  // SIM001 lands, taxis in, stands, taxis out and climbs away: every step
  // within a frame of what the host saw.
  const Json& landing = arrivals.at("SIM001");
  EXPECT_EQ(landing.at("from"), "VWST");
  EXPECT_EQ(landing.at("type"), "Sim Test Jet");
  EXPECT_EQ(landing.at("taxiPath"), "A1");
  EXPECT_TRUE(landing.at("outOfSight").is_null());
  // The model walks a taxi path continuously; the plug-in switches segments
  // at whole frames, so what ends a walk is seen up to a frame per segment
  // later (three segments in, three before the take-off roll).
  struct Step {
    const char* field;
    const Json* entry;
    const char* milestone;
    const char* phase;
    double seconds;  // how far the host may be behind
  };
  const Json& leaving = departures.at("SIM001");
  const Step steps[] = {
      {"patternStart", &landing, "arrival-start", "", 1}, {"touchdown", &landing, "touchdown", "", 1},
      {"atStand", &landing, "taxi-in-finished", "", 4},   {"standUntil", &landing, "departure-start", "", 1},
      {"taxiOut", &leaving, "departure-start", "", 1},    {"takeOff", &leaving, "", "take-off", 4},
      {"enRoute", &leaving, "leg-advance", "", 1},        {"standSince", &leaving, "taxi-in-finished", "", 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.field);
    const double seen = eventClock(events, "SIM001", step.milestone, step.phase);
    ASSERT_GE(seen, 0.0) << "the run shows no such event";
    const double board = clockOf(step.entry->at(step.field));
    EXPECT_LE(board - 1.0, seen);
    EXPECT_LE(seen, board + step.seconds);
  }
  EXPECT_EQ(leaving.at("to"), "VWST");
  EXPECT_EQ(leaving.at("taxiPath"), "D1");

  // SIM002 has no path of its number: out of sight, for the reason the run
  // gives, from the time the run shows it so.
  const Json summary = Json::parse(readText(out("summary.json")));
  ASSERT_EQ(summary.at("outOfSight").size(), 1u);
  const Json& parked = arrivals.at("SIM002");
  EXPECT_EQ(parked.at("outOfSight"), summary.at("outOfSight")[0].at("cause"));
  EXPECT_TRUE(parked.at("touchdown").is_null());
  EXPECT_NEAR(clockOf(parked.at("patternStart")), eventClock(events, "SIM002", "out-of-sight"), 1.0);
  EXPECT_NE(departures.at("SIM002").at("outOfSight").get<std::string>().find("no departure path VHUB 9"),
            std::string::npos);
}

TEST_F(Boards, AtGivesTheFlightsOfTheTraceWithTheirPhases) {
  const auto trace = readCsv(out("trace.csv"));
  // The middle second of the first stretch of every phase the run shows.
  std::map<std::string, std::vector<std::string>> clocksByPhase;
  for (const CsvRow& row : trace) clocksByPhase[row.at("phase")].push_back(row.at("clock"));
  std::set<std::string> seconds;
  for (const auto& [phase, clocks] : clocksByPhase) {
    std::size_t end = 1;
    while (end < clocks.size() && clocks[end] != clocks[end - 1]) ++end;
    seconds.insert(clocks[end / 2]);
  }
  ASSERT_GE(seconds.size(), 8u);
  for (const std::string& second : seconds) {
    SCOPED_TRACE(second);
    const CommandResult at = bgl({"at", dir_->file("world"), "--time", second, "--near", "VHUB", "--json"});
    ASSERT_EQ(at.status, 0) << at.err;
    std::map<std::string, Json> shown;
    const Json report = Json::parse(at.out);
    for (const Json& flight : report.at("flights")) shown[flight.at("registration")] = flight;
    std::map<std::string, const CsvRow*> seen;
    for (const CsvRow& row : trace) {
      if (row.at("clock") == second) seen[row.at("registration")] = &row;
    }
    ASSERT_EQ(shown.size(), seen.size()) << at.out;
    for (const auto& [registration, row] : seen) {
      SCOPED_TRACE(registration);
      ASSERT_EQ(shown.count(registration), 1u);
      const Json& flight = shown.at(registration);
      EXPECT_EQ(flight.at("phase"), row->at("phase"));
      if (row->at("phase") == "out-of-sight") continue;  // high above, wherever it stood
      // The host moves an en-route aircraft on a rhumb line from where the
      // last rebuild placed it, and the plug-in switches taxi segments at
      // whole frames; the model flies the great circle and walks paths
      // continuously: at most a few hundred feet apart in this world.
      EXPECT_NEAR(flight.at("latitude").get<double>(), std::stod(row->at("lat_deg")), 3e-3);
      EXPECT_NEAR(flight.at("longitude").get<double>(), std::stod(row->at("lon_deg")), 3e-3);
    }
  }
}

TEST_F(Boards, TheWindowKeepsWhatStartsInItPastMidnightToo) {
  struct Window {
    const char* from;
    const char* to;
    std::vector<std::string> arrivals;
    std::vector<std::string> departures;
  };
  // Arrivals at the hub at 07:02 and 07:06, departures at 07:15 and 07:25.
  const Window windows[] = {
      {"00:00", "24:00", {"SIM001", "SIM002"}, {"SIM001", "SIM002"}},
      {"07:03", "07:20", {"SIM002"}, {"SIM001"}},
      {"23:00", "07:03", {"SIM001"}, {}},
      {"07:20", "07:01", {}, {"SIM002"}},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(std::string(w.from) + "-" + w.to);
    const CommandResult board =
        bgl({"board", dir_->file("world"), "vhub", "--from", w.from, "--to", w.to, "--json"});
    ASSERT_EQ(board.status, 0) << board.err;
    const Json json = Json::parse(board.out);
    std::vector<std::string> arrivals, departures;
    for (const Json& a : json.at("arrivals")) arrivals.push_back(a.at("registration"));
    for (const Json& d : json.at("departures")) departures.push_back(d.at("registration"));
    EXPECT_EQ(arrivals, w.arrivals);
    EXPECT_EQ(departures, w.departures);
  }
}

TEST_F(Boards, WrongInputEndsWithStatus2AndSaysWhat) {
  struct Bad {
    std::vector<std::string> args;
    const char* message;
  };
  const Bad bad[] = {
      {{"board", dir_->file("world"), "NONE"}, "NONE is not an airport of"},
      {{"board", dir_->file("world"), "VHUB", "--from", "7h"}, "--from 7h"},
      {{"at", dir_->file("world"), "--time", "07:10", "--near", "somewhere"},
       "--near somewhere: neither an airport"},
      {{"at", dir_->file("nowhere"), "--time", "07:10", "--near", "VHUB"}, "cannot be opened"},
      {{"at", dir_->file("world"), "--time", "25:00", "--near", "VHUB"},
       "--time 25:00: \"25:00\" is not a time of day: a time of day runs from 00:00 to 23:59:59"},
      {{"board", dir_->file("world"), "VHUB", "--to", "24:30"}, "--to 24:30: \"24:30\" is not a time of day"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.message);
    const CommandResult result = bgl(b.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(b.message), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace velmor::test
