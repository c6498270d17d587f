// replay.html in a real browser: velmor-sim flies the small world, headless
// Chromium opens the page it wrote at a time given in the address, and the
// state the page exposes (element "replay-state": the aircraft drawn, with
// phase and position) must be what trace.csv says at that second. No request
// may leave the page (Chromium's own network log, which names who asked) and
// no script may fail (the browser's console and the page's own record).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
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

// The browser from the distribution, on the PATH.
std::string findChromium() {
  const char* path = std::getenv("PATH");
  std::stringstream entries(path ? path : "");
  std::string entry;
  while (std::getline(entries, entry, ':')) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const fs::path candidate = fs::path(entry) / name;
      if (!entry.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
  }
  return "";
}

struct PageLoad {
  int status = -1;
  std::string dom;
  std::string log;                        // the browser's standard error
  std::vector<std::string> pageRequests;  // URLs the page asked the network for
  std::vector<std::string> consoleLines;  // what scripts wrote or threw
};

// Opens `url` in a fresh headless profile inside `dir`, lets it run and
// returns the DOM it ends with.
PageLoad openInBrowser(const std::string& chromium, const std::string& url, const fs::path& dir) {
  static int loads = 0;
  const fs::path run = dir / ("browser" + std::to_string(++loads));
  fs::create_directories(run);
  const fs::path netLog = run / "net-log.json";
  std::string command =
      "HOME=" + shellQuoted(run.string()) + " XDG_CONFIG_HOME=" + shellQuoted((run / "config").string()) +
      " XDG_CACHE_HOME=" + shellQuoted((run / "cache").string()) + " " + shellQuoted(chromium);
  // Chromium refuses to run as root inside its sandbox.
  if (geteuid() == 0) command += " --no-sandbox";
  command +=
      " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
      " --disable-component-update --disable-sync --window-size=1280,900 --virtual-time-budget=3000"
      " --enable-logging=stderr --v=0";
  command += " --user-data-dir=" + shellQuoted((run / "profile").string());
  command += " --log-net-log=" + shellQuoted(netLog.string());
  command += " --dump-dom " + shellQuoted(url);
  command +=
      " >" + shellQuoted((run / "dom.html").string()) + " 2>" + shellQuoted((run / "log.txt").string());
  PageLoad load;
  const int raw = std::system(command.c_str());
  load.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  load.dom = readText(run / "dom.html");
  load.log = readText(run / "log.txt");
  std::stringstream lines(load.log);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find(":CONSOLE") != std::string::npos) load.consoleLines.push_back(line);
  }
  // The browser's own requests (updates, time) have no origin; a page's
  // carry the page's, "null" for a file.
  const Json log = Json::parse(readText(netLog), nullptr, false);
  if (log.is_object() && log.contains("events")) {
    for (const Json& event : log.at("events")) {
      if (!event.contains("params")) continue;
      const Json& params = event.at("params");
      if (!params.is_object() || !params.contains("url") || !params.contains("initiator")) continue;
      if (params.at("initiator") != "not an origin") load.pageRequests.push_back(params.at("url"));
    }
  } else {
    load.pageRequests.push_back("(no readable network log at " + netLog.string() + ")");
  }
  return load;
}

// The page's state element, parsed.
Json pageState(const std::string& dom) {
  const std::string open = "id=\"replay-state\">";
  const std::size_t from = dom.find(open);
  if (from == std::string::npos) return Json();
  const std::size_t start = from + open.size();
  const std::size_t end = dom.find("</script>", start);
  return Json::parse(dom.substr(start, end - start), nullptr, false);
}

std::string fileUrl(const fs::path& path) { return "file://" + fs::absolute(path).string(); }

class ReplayPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDirectory();
    chromium_ = new std::string(findChromium());
    writeSmallWorld(dir_->path() / "world");
    writeText(dir_->path() / "parked.json", kParkedAtHubScenario);
    run_ = new CommandResult(runProgram(
        VELMOR_SIM_PATH, {"run", dir_->file("parked.json"), "-o", dir_->file("out"), "-q"}, *dir_));
  }
  static void TearDownTestSuite() {
    delete run_;
    delete chromium_;
    delete dir_;
  }
  void SetUp() override {
    ASSERT_FALSE(chromium_->empty()) << "chromium not found on the PATH (scripts/setup installs it)";
    ASSERT_EQ(run_->status, 0) << run_->out << run_->err;
  }
  static fs::path out(const std::string& name) { return dir_->path() / "out" / name; }

  static TempDirectory* dir_;
  static std::string* chromium_;
  static CommandResult* run_;
};
TempDirectory* ReplayPage::dir_ = nullptr;
std::string* ReplayPage::chromium_ = nullptr;
CommandResult* ReplayPage::run_ = nullptr;

// Seconds of the run at which every phase the small world goes through is
// on the map: the middle second of the first stretch of each phase.
std::vector<std::string> secondsCoveringEveryPhase(const std::vector<CsvRow>& trace) {
  std::map<std::string, std::vector<std::string>> clocksByPhase;
  for (const CsvRow& row : trace) clocksByPhase[row.at("phase")].push_back(row.at("clock"));
  std::set<std::string> chosen;
  for (auto& [phase, clocks] : clocksByPhase) {
    std::size_t end = 1;
    while (end < clocks.size() && clocks[end] != clocks[end - 1]) ++end;
    chosen.insert(clocks[end / 2]);
  }
  return {chosen.begin(), chosen.end()};
}

TEST_F(ReplayPage, ShowsWhatTheTraceSaysAtThatSecond) {
  const auto trace = readCsv(out("trace.csv"));
  const std::vector<std::string> seconds = secondsCoveringEveryPhase(trace);
  ASSERT_GE(seconds.size(), 8u);
  std::set<std::string> phasesSeen;
  for (const std::string& second : seconds) {
    SCOPED_TRACE(second);
    const PageLoad load =
        openInBrowser(*chromium_, fileUrl(out("replay.html")) + "#t=" + second, dir_->path());
    ASSERT_EQ(load.status, 0) << load.log;
    const Json state = pageState(load.dom);
    ASSERT_TRUE(state.is_object()) << "no state element in the page";
    ASSERT_EQ(state.value("ready", false), true);
    EXPECT_EQ(state.at("clock"), second);
    EXPECT_TRUE(state.at("errors").empty()) << state.at("errors").dump();
    EXPECT_TRUE(load.pageRequests.empty()) << load.pageRequests.front();
    EXPECT_TRUE(load.consoleLines.empty()) << load.consoleLines.front();

    std::map<std::string, const CsvRow*> expected;
    for (const CsvRow& row : trace) {
      if (row.at("clock") == second) expected[row.at("registration")] = &row;
    }
    std::map<std::string, Json> drawn;
    for (const Json& aircraft : state.at("aircraft")) drawn[aircraft.at("registration")] = aircraft;
    ASSERT_EQ(drawn.size(), expected.size());
    for (const auto& [registration, row] : expected) {
      SCOPED_TRACE(registration);
      ASSERT_EQ(drawn.count(registration), 1u);
      const Json& aircraft = drawn.at(registration);
      EXPECT_EQ(aircraft.at("phase"), row->at("phase"));
      phasesSeen.insert(row->at("phase"));
      EXPECT_NEAR(aircraft.at("latitude").get<double>(), std::stod(row->at("lat_deg")), 2e-5);
      EXPECT_NEAR(aircraft.at("longitude").get<double>(), std::stod(row->at("lon_deg")), 3e-5);
      EXPECT_NEAR(aircraft.at("altitudeFeet").get<double>(), std::stod(row->at("alt_ft")), 2.0);
      const double headingError = std::remainder(
          aircraft.at("headingDegrees").get<double>() - std::stod(row->at("heading_deg")), 360.0);
      EXPECT_LT(std::fabs(headingError), 1.0);
      EXPECT_NEAR(aircraft.at("speedFeetPerSecond").get<double>(), std::stod(row->at("speed_ft_s")), 0.05);
    }
  }
  for (const char* phase : {"downwind", "final", "roll-out", "taxi-in", "parked", "taxi-out", "climb-out",
                            "en-route", "out-of-sight"}) {
    EXPECT_EQ(phasesSeen.count(phase), 1u) << phase;
  }
}

TEST_F(ReplayPage, AFlightInTheAddressIsSelectedAndTheRestOfTheAddressKept) {
  const PageLoad load =
      openInBrowser(*chromium_, fileUrl(out("replay.html")) + "#t=07:20:00&flight=SIM001", dir_->path());
  ASSERT_EQ(load.status, 0) << load.log;
  const Json state = pageState(load.dom);
  ASSERT_TRUE(state.is_object());
  EXPECT_EQ(state.at("selected"), "SIM001");
  EXPECT_EQ(state.at("clock"), "07:20:00");
  // Its panel: the legs counted from 0 as the tools' messages count them,
  // and its altitude over the run drawn to a scale that holds its highest
  // point (out of sight left out).
  EXPECT_NE(load.dom.find("<td>0</td><td>VWST</td>"), std::string::npos) << "leg 0 first";
  EXPECT_EQ(load.dom.find("<td>2</td><td>"), std::string::npos) << "two legs, 0 and 1";
  double highest = 0.0;
  for (const CsvRow& row : readCsv(out("trace.csv"))) {
    if (row.at("registration") == "SIM001" && row.at("phase") != "out-of-sight") {
      highest = std::max(highest, std::stod(row.at("alt_ft")));
    }
  }
  const Json& profile = state.at("profile");
  EXPECT_EQ(profile.at("flight"), "SIM001");
  EXPECT_GT(profile.at("points").get<int>(), 10);
  EXPECT_GE(profile.at("maxFeet").get<double>(), highest);
  EXPECT_LT(profile.at("maxFeet").get<double>(), highest + 10000.0);
  // A time outside the run opens at its start.
  const Json outside =
      pageState(openInBrowser(*chromium_, fileUrl(out("replay.html")) + "#t=03:00", dir_->path()).dom);
  ASSERT_TRUE(outside.is_object());
  EXPECT_EQ(outside.at("clock"), "07:01:01");
}

// Bytes of `file` replaced, each `from` by a `to` of its length.
void patchFile(const fs::path& file, const std::string& from, const std::string& to) {
  std::string bytes = readText(file);
  std::size_t replaced = 0;
  for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
    bytes.replace(at, from.size(), to);
    ++replaced;
  }
  EXPECT_GT(replaced, 0u) << from;
  writeText(file, bytes);
}

// Texts that are markup, in every place the page shows them, and addresses
// typed or sent by anyone: the page must still come up, show the texts as
// text, and pass over what it cannot read.
TEST(ReplayPageEscaping, MarkupInTheDataAndMalformedAddressesLeaveThePageWorking) {
  const std::string chromium = findChromium();
  ASSERT_FALSE(chromium.empty()) << "chromium not found on the PATH (scripts/setup installs it)";
  TempDirectory dir;
  writeSmallWorld(dir.path() / "world");
  const fs::path traffic = dir.path() / "world" / "database" / "traffic.bgl";
  patchFile(traffic, "VWST", "<b>W");
  patchFile(traffic, "Sim Test Jet", "<!--<script>");
  writeText(dir.path() / "hostile.json", R"({"name": "<!--<script> a </script><i>name</i>",
    "description": "<!-- <script> and </script> and <script>", "world": "world", "start": "07:01",
    "duration": "00:25", "timeRate": 10, "frameRate": 10, "route": {"type": "parked", "airport": "VHUB"}})");
  const CommandResult run =
      runProgram(VELMOR_SIM_PATH, {"run", dir.file("hostile.json"), "-o", dir.file("out"), "-q"}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = fileUrl(dir.path() / "out" / "replay.html");
  const char* addresses[] = {
      "#t=07:20:00&flight=SIM001",
      "#t=07:20:00&flight=%E0%A4%A",        // a cut escape
      "#t=07:20:00&map=1e300,1e300,1e300",  // off every map
      "#t=07:20:00&map=47.5,8.5,1e300",     // beyond every zoom
      "#t=07:20:00&%&=%&flight",            // no fields at all
      "?q=%&x=%E0#t=07:20:00",              // a query the page does not read
  };
  for (const char* address : addresses) {
    SCOPED_TRACE(address);
    const PageLoad load = openInBrowser(chromium, page + address, dir.path());
    ASSERT_EQ(load.status, 0) << load.log;
    const Json state = pageState(load.dom);
    ASSERT_TRUE(state.is_object()) << "no state element in the page";
    EXPECT_EQ(state.value("ready", false), true);
    EXPECT_EQ(state.value("clock", ""), "07:20:00");
    EXPECT_TRUE(state.value("errors", Json::array()).empty()) << state.dump();
    EXPECT_TRUE(load.consoleLines.empty()) << load.consoleLines.front();
    EXPECT_TRUE(load.pageRequests.empty()) << load.pageRequests.front();
    // The texts are shown as they are, as text.
    EXPECT_NE(
        load.dom.find("velmor-sim replay: &lt;!--&lt;script&gt; a &lt;/script&gt;&lt;i&gt;name&lt;/i&gt;"),
        std::string::npos);
    EXPECT_NE(load.dom.find("&lt;b&gt;W"), std::string::npos) << "the airport's label";
    EXPECT_EQ(load.dom.find("<b>W"), std::string::npos);
    EXPECT_EQ(load.dom.find("<i>name"), std::string::npos);
  }
}

// A run that saw more flights than a canvas has rows for: the page's own
// timeline draws the first of them, within the browser's limit, and says so.
// The data is the small world's, its first flight copied under new names.
TEST_F(ReplayPage, ATimelineOfMoreFlightsThanACanvasHoldsIsCapped) {
  const std::string page = readText(out("replay.html"));
  const std::string open = "id=\"replay-data\">";
  const std::size_t start = page.find(open) + open.size();
  const std::size_t end = page.find("</script>", start);
  Json data = Json::parse(page.substr(start, end - start));
  // Two samples of its first segment are enough for a row.
  Json first = data.at("flights").at(0);
  Json segment = first.at("segments").at(0);
  for (auto& [key, value] : segment.items()) {
    if (value.is_array() && value.size() > 2) value.erase(value.begin() + 2, value.end());
  }
  first["segments"] = Json::array({segment});
  Json flights = Json::array();
  constexpr int kFlights = 3700;
  for (int i = 0; i < kFlights; ++i) {
    Json copy = first;
    copy["registration"] = "COPY" + std::to_string(i);
    flights.push_back(copy);
  }
  data["flights"] = flights;
  data["outOfSight"] = Json::array();
  writeText(dir_->path() / "many.html", page.substr(0, start) + data.dump() + page.substr(end));
  const PageLoad load =
      openInBrowser(*chromium_, fileUrl(dir_->path() / "many.html") + "#t=07:20:00", dir_->path());
  ASSERT_EQ(load.status, 0) << load.log;
  const Json state = pageState(load.dom);
  ASSERT_TRUE(state.is_object());
  EXPECT_EQ(state.value("ready", false), true);
  EXPECT_TRUE(state.value("errors", Json::array()).empty()) << state.dump();
  EXPECT_EQ(state.value("timelineRows", 0), (32767 - 4) / 9);
  EXPECT_NE(load.dom.find("the first 3,640 of 3,700 flights: a picture is at most 32,767 pixels high"),
            std::string::npos);
  // The small world's own page has a row for each of its flights.
  const Json small =
      pageState(openInBrowser(*chromium_, fileUrl(out("replay.html")) + "#t=07:20:00", dir_->path()).dom);
  ASSERT_TRUE(small.is_object());
  EXPECT_EQ(small.value("timelineRows", 0), 2);
}

// A busy hub: the default world's EDDF at noon, where the arrivals of one
// taxi path all stand on its end. However far out the map is zoomed, no two
// labels overlap and no standing aircraft's icon covers another's: those
// under an icon are dots, counted in its label ("D-ABC +3"); zoomed out, the
// standing aircraft lose their labels first.
TEST_F(ReplayPage, LabelsAndIconsStayLegibleAtABusyHub) {
  writeText(dir_->path() / "busy.json", std::string(R"({"name": "busy hub", "world": ")") +
                                            VELMOR_DEFAULT_WORLD_SOURCE + R"(", "start": "12:00",
    "duration": "00:03", "route": {"type": "parked", "airport": "EDDF"}})");
  const CommandResult busy =
      runProgram(VELMOR_SIM_PATH, {"run", dir_->file("busy.json"), "-o", dir_->file("busy"), "-q"}, *dir_);
  ASSERT_EQ(busy.status, 0) << busy.out << busy.err;
  std::map<int, std::size_t> labelsAtZoom;
  for (const int zoom : {10, 15}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    const PageLoad load = openInBrowser(*chromium_,
                                        fileUrl(dir_->path() / "busy" / "replay.html") +
                                            "#t=12:02:00&map=50.0365,8.566," + std::to_string(zoom),
                                        dir_->path());
    ASSERT_EQ(load.status, 0) << load.log;
    const Json state = pageState(load.dom);
    ASSERT_TRUE(state.is_object());
    EXPECT_TRUE(state.at("errors").empty()) << state.at("errors").dump();
    EXPECT_EQ(state.at("zoom"), zoom);
    std::vector<Json> labels, standingIcons;
    std::size_t drawnAsIcons = 0;
    bool counted = false;
    for (const Json& aircraft : state.at("aircraft")) {
      if (!aircraft.at("label").is_null()) labels.push_back(aircraft.at("label"));
      if (aircraft.at("icon") == "full") {
        drawnAsIcons += 1 + aircraft.at("standingUnder").get<std::size_t>();
        if (aircraft.at("phase") == "parked") standingIcons.push_back(aircraft.at("screen"));
      }
      if (aircraft.at("labelText").is_string() &&
          aircraft.at("labelText").get<std::string>().find(" +") != std::string::npos) {
        counted = true;
      }
    }
    EXPECT_EQ(drawnAsIcons, state.at("aircraft").size()) << "every aircraft an icon or counted under one";
    for (std::size_t i = 0; i < labels.size(); ++i) {
      for (std::size_t j = i + 1; j < labels.size(); ++j) {
        const Json& a = labels[i];
        const Json& b = labels[j];
        EXPECT_FALSE(a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3]) << a.dump() << " " << b.dump();
      }
    }
    for (std::size_t i = 0; i < standingIcons.size(); ++i) {
      for (std::size_t j = i + 1; j < standingIcons.size(); ++j) {
        const Json& a = standingIcons[i];
        const Json& b = standingIcons[j];
        EXPECT_TRUE(std::fabs(a[0].get<double>() - b[0].get<double>()) >= 16.0 ||
                    std::fabs(a[1].get<double>() - b[1].get<double>()) >= 16.0)
            << a.dump() << " " << b.dump();
      }
    }
    if (zoom == 15) {
      EXPECT_TRUE(counted) << "the stands' labels count the aircraft under them";
    }
    labelsAtZoom[zoom] = labels.size();
  }
  EXPECT_LT(labelsAtZoom[10], labelsAtZoom[15]);
}

// The checks above would pass on a browser that reports nothing: a page that
// asks for a map tile and throws must be caught by them.
// Two airports on either side of 180 degrees and a flight from one to the
// other, with the user flying across the line: the page fits the region
// around the user, not the whole world, and draws every aircraft, the user
// and the selected track where they lie beside each other.
constexpr const char* kDateLineWorld = R"({
  "airports": [
    {"icao": "NZFW", "latitude": -16.6, "longitude": 179.1, "elevation": 20},
    {"icao": "NZFE", "latitude": -16.4, "longitude": -179.2, "elevation": 20}
  ],
  "aircraft": [{"id": 1, "title": "Light Twin", "cruiseKnots": 180}],
  "flightPlans": [
    {"id": 1, "registration": "ZK-AAA", "aircraft": 1, "periodHours": 24,
     "legs": [{"departure": "07:00", "arrival": "auto", "destination": "NZFE", "altitude": 6000},
              {"departure": "10:00", "arrival": "auto", "destination": "NZFW", "altitude": 6000}]},
    {"id": 2, "registration": "ZK-AAB", "aircraft": 1, "periodHours": 24,
     "legs": [{"departure": "07:02", "arrival": "auto", "destination": "NZFW", "altitude": 5000},
              {"departure": "10:00", "arrival": "auto", "destination": "NZFE", "altitude": 5000}]}
  ]
})";

TEST(ReplayPageDateLine, TracksAndAircraftAcross180DegreesAreDrawnBesideTheRegion) {
  const std::string chromium = findChromium();
  ASSERT_FALSE(chromium.empty()) << "chromium not found on the PATH (scripts/setup installs it)";
  TempDirectory dir;
  writeText(dir.path() / "world.json", kDateLineWorld);
  writeText(dir.path() / "across.json", R"({"world": "world.json", "start": "07:00", "duration": "00:45",
    "timeRate": 10, "frameRate": 10,
    "route": {"type": "waypoints", "knots": 250, "loop": false,
              "waypoints": [{"latitude": -16.5, "longitude": 179.6, "altitudeFeet": 8000},
                            {"latitude": -16.5, "longitude": -179.6, "altitudeFeet": 8000}]}})");
  const CommandResult run =
      runProgram(VELMOR_SIM_PATH, {"run", dir.file("across.json"), "-o", dir.file("out"), "-q"}, dir);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  std::set<std::string> sides;  // of 180 degrees, where the trace has the user and the flights
  for (const CsvRow& row : readCsv(dir.path() / "out" / "trace.csv")) {
    sides.insert(row.at("registration") + (std::stod(row.at("lon_deg")) < 0 ? " west" : " east"));
  }
  for (const char* side : {"ZK-AAA east", "ZK-AAA west", "ZK-AAB east", "ZK-AAB west"}) {
    EXPECT_EQ(sides.count(side), 1u) << side << " of 180 degrees in the trace";
  }

  // A longitude as the map draws it: the turn nearest the middle of the view.
  const auto nearTo = [](double longitude, double middle) {
    return longitude + 360.0 * std::round((middle - longitude) / 360.0);
  };
  for (const char* second : {"07:04:00", "07:12:00", "07:30:00", "07:40:00"}) {
    SCOPED_TRACE(second);
    const PageLoad load = openInBrowser(
        chromium, fileUrl(dir.path() / "out" / "replay.html") + "#t=" + second + "&flight=ZK-AAA",
        dir.path());
    ASSERT_EQ(load.status, 0) << load.log;
    const Json state = pageState(load.dom);
    ASSERT_TRUE(state.is_object()) << "no state element in the page";
    EXPECT_TRUE(state.at("errors").empty()) << state.at("errors").dump();
    EXPECT_TRUE(load.consoleLines.empty()) << load.consoleLines.front();
    // The view is the region around the user's route, a few tiles wide.
    const Json& view = state.at("view");
    const double west = view[1].get<double>();
    const double east = view[3].get<double>();
    EXPECT_LT(east - west, 12.0) << view.dump();
    const double middle = (west + east) / 2;
    const Json& user = state.at("user");
    ASSERT_TRUE(user.is_object());
    const double userLongitude = nearTo(user.at("longitude").get<double>(), middle);
    EXPECT_GT(userLongitude, west);
    EXPECT_LT(userLongitude, east);
    // Mercator: across the map, x goes with the longitude.
    const double pixelsPerDegree = state.at("mapSize")[0].get<double>() / (east - west);
    const double userX = state.at("userScreen")[0].get<double>();
    ASSERT_FALSE(state.at("aircraft").empty());
    for (const Json& aircraft : state.at("aircraft")) {
      SCOPED_TRACE(aircraft.at("registration").get<std::string>());
      const double longitude = aircraft.at("longitude").get<double>();
      EXPECT_LE(std::fabs(longitude), 180.0) << "the page shows the position as it is";
      const double expectedX = userX + (nearTo(longitude, middle) - userLongitude) * pixelsPerDegree;
      EXPECT_NEAR(aircraft.at("screen")[0].get<double>(), expectedX, 3.0);
    }
    // The selected flight's whole track, from 179.1 E to its pattern at 179.2 W, beside them.
    const Json& track = state.at("track");
    ASSERT_TRUE(track.is_array());
    EXPECT_GT(track[1].get<double>() - track[0].get<double>(), 1.5) << track.dump();
    EXPECT_LT(track[1].get<double>() - track[0].get<double>(), 2.5) << track.dump();
    EXPECT_GT(track[0].get<double>(), west - 1.0);
    EXPECT_LT(track[1].get<double>(), east + 1.0);
  }
}

TEST_F(ReplayPage, TheChecksSeeARequestAndAScriptError) {
  writeText(dir_->path() / "probe.html",
            "<!DOCTYPE html><html><body><img src=\"http://tiles.example.invalid/1/2/3.png\">"
            "<script>undefinedFunction();</script></body></html>");
  const PageLoad load = openInBrowser(*chromium_, fileUrl(dir_->path() / "probe.html"), dir_->path());
  ASSERT_EQ(load.status, 0) << load.log;
  ASSERT_EQ(load.pageRequests.size(), 1u);
  EXPECT_EQ(load.pageRequests[0], "http://tiles.example.invalid/1/2/3.png");
  ASSERT_EQ(load.consoleLines.size(), 1u);
  EXPECT_NE(load.consoleLines[0].find("undefinedFunction"), std::string::npos);
}

}  // namespace
}  // namespace velmor::test
