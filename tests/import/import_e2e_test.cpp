// Real traffic from a timetable, as a user makes it: velmor-bgl imports a
// hand-written timetable of three real airports with the open airport
// tables, compiles and checks the world, and velmor-sim flies it with the
// built plug-in for two hours with the user parked at Zurich, which lands on
// one runway and takes off from another. What the host saw: arrivals touch
// down and roll out on a landing runway, clear it within a minute and taxi
// to stands, departures roll along a take-off runway, no aircraft touches
// down onto a runway another is on, and parked aircraft stand on stands,
// never two on one.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <GeographicLib/Geodesic.hpp>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "airport/runway_configuration.h"
#include "data/angles.h"
#include "import/csv_table.h"
#include "import_fixture.h"
#include "planning/planned_airports.h"
#include "world/world_json.h"

namespace velmor::test {
namespace {

// Room on either side of the centre line that a rolling aircraft may use. It is a fixed tolerance,
// not a width read from the runway table.
constexpr double kRunwayHalfWidthMetres = 30.0;
constexpr double kStandToleranceMetres = 15.0;  // one frame of taxiing, and the host's own motion
constexpr double kHeadingToleranceDegrees = 1.0;

// Exit status of a program, or -1 if it did not exit normally, and its standard output and error
// in one text.
struct Result {
  int status;
  std::string output;
};

// Runs a program through the shell and waits for it. Arguments are put in single quotes, so none
// may contain one itself; the program and the output path go in bare and must be free of blanks.
// Each call overwrites output.txt, so the text returned belongs to this run alone.
Result run(const std::string& program, const std::vector<std::string>& args, const TempDirectory& dir) {
  std::string command = program;
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " >" + dir.file("output.txt") + " 2>&1";
  const int raw = std::system(command.c_str());
  std::ifstream in(dir.file("output.txt"));
  std::ostringstream text;
  text << in.rdbuf();
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

struct AirportGround {
  std::string icao;
  airport::RunwayConfiguration runways;
  std::vector<world::TaxiPointDef> stands;
};

// Geodesic distance on the WGS84 ellipsoid. The azimuth, if asked for, is the direction at `a`
// toward the other point, in degrees clockwise from north; the one at the far end is dropped.
double metresBetween(const world::TaxiPointDef& a, double latitude, double longitude,
                     double* azimuth = nullptr) {
  double metres = 0.0;
  double from = 0.0;
  double to = 0.0;
  GeographicLib::Geodesic::WGS84().Inverse(a.latitudeDegrees, a.longitudeDegrees, latitude, longitude, metres,
                                           from, to);
  if (azimuth != nullptr) *azimuth = from;
  return metres;
}

bool onRunway(const airport::RunwayDirection& runway, double latitude, double longitude) {
  double azimuth = 0.0;
  const double metres = metresBetween(runway.threshold, latitude, longitude, &azimuth);
  const double angle = (azimuth - runway.headingDegrees) * kRadiansPerDegree;
  return metres * std::cos(angle) >= -1.0 && metres * std::cos(angle) <= runway.lengthMetres + 1.0 &&
         std::fabs(metres * std::sin(angle)) <= kRunwayHalfWidthMetres;
}

// The smaller angle between two headings, 0 to 180 degrees. For 359.5 and 0.3 the plain difference
// of 359.2 folds to 0.8; without the fold, headings on both sides of north would seem far apart.
double headingOff(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180.0 ? 360.0 - d : d;
}

TEST(ImportEndToEnd, ArrivalsLandOnTheGeneratedRunwaysAndTaxiToStandsAndDeparturesTakeOffAlongThem) {
  TempDirectory dir;
  const std::string world = dir.file("world.json");
  Result r = run(VELMOR_BGL_PATH,
                 {"import", "timetable", importData("shuttles.csv"), "--airports", importData("airports.csv"),
                  "--runways", importData("runways.csv"), "--types", importData("types.csv"), "-o", world},
                 dir);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("4 flight plans (48 legs)"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("taxi paths at 3 airports"), std::string::npos) << r.output;
  r = run(VELMOR_BGL_PATH, {"compile", "-q", world, "-o", dir.file("world")}, dir);
  ASSERT_EQ(r.status, 0) << r.output;
  r = run(VELMOR_BGL_PATH, {"check", dir.file("world")}, dir);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("0 errors, 0 warnings"), std::string::npos) << r.output;

  writeText(dir.file("scenario.json"), R"({
    "name": "imported timetable at Zurich", "world": "world", "start": "06:50", "duration": "02:00",
    "timeRate": 10, "frameRate": 10, "route": {"type": "parked", "airport": "LSZH"}})");
  r = run(VELMOR_SIM_PATH, {"run", "-q", dir.file("scenario.json"), "-o", dir.file("out")}, dir);
  ASSERT_EQ(r.status, 0) << r.output;

  // The ground as the world source has it: the runways the planner chose
  // from the airport's runways, the stands its arrival paths end at.
  world::WorldSource source;
  std::vector<world::Diagnostic> diagnostics;
  ASSERT_TRUE(world::readWorldFile(world, &source, &diagnostics));
  std::vector<AirportGround> ground;
  for (const world::AirportDef& a : source.airports) {
    std::vector<airport::RunwaySurface> surfaces;
    for (const world::RunwayDef& r : a.runways) {
      surfaces.push_back(
          {{r.low.ident, r.low.latitudeDegrees, r.low.longitudeDegrees, r.low.displacedThresholdFeet},
           {r.high.ident, r.high.latitudeDegrees, r.high.longitudeDegrees, r.high.displacedThresholdFeet}});
    }
    const std::optional<airport::RunwayConfiguration> c = airport::configureRunways(surfaces, std::nullopt);
    ASSERT_TRUE(c) << a.icao;
    AirportGround g{a.icao, *c, {}};
    for (const world::TaxiPathDef& path : source.taxiPaths) {
      if (path.airport == a.icao && (path.letter == 'A' || path.letter == 'a'))
        g.stands.push_back(path.segments.back().to);
    }
    ground.push_back(g);
  }
  const AirportGround& zurich = ground.front();
  ASSERT_EQ(zurich.icao, "LSZH");
  ASSERT_EQ(zurich.runways.landing().size(), 1u);
  ASSERT_EQ(zurich.runways.takeOff().size(), 1u);
  ASSERT_NE(zurich.runways.landing(), zurich.runways.takeOff())
      << "Zurich lands on one runway, takes off from another";

  import::CsvTable trace;
  std::string error;
  ASSERT_TRUE(trace.read(dir.file("out/trace.csv"), &error)) << error;
  const auto column = [&](const char* name) { return trace.column(name); };
  const auto frame = column("frame"), registration = column("registration"), phase = column("phase"),
             latitude = column("lat_deg"), longitude = column("lon_deg"), heading = column("heading_deg");
  std::map<std::string, int> rollOuts, takeOffs, parkedAt;               // rows by airport
  std::map<std::string, std::set<std::string>> landed;                   // airport -> registrations
  std::map<std::string, std::map<std::size_t, std::string>> standTaken;  // frame -> stand -> registration
  // By frame: who is on which runway (airport * 100 + runway), and who touched down.
  std::map<long, std::multimap<int, std::string>> onRunwayAt;
  std::map<long, std::vector<std::pair<int, std::string>>> touchdownsAt;
  std::map<std::string, std::string> phaseBefore;
  std::map<std::string, long> touchdownFrame;
  std::map<std::string, long> lastOnLandingRunway;
  for (const import::CsvRecord& row : trace.records()) {
    const std::string p = trace.field(row, phase);
    const std::string reg = trace.field(row, registration);
    const std::string before = phaseBefore[reg];
    phaseBefore[reg] = p;
    if (p != "roll-out" && p != "take-off" && p != "parked" && p != "taxi-in" && p != "taxi-out") continue;
    const long f = std::stol(trace.field(row, frame));
    const double lat = std::stod(trace.field(row, latitude));
    const double lon = std::stod(trace.field(row, longitude));
    const AirportGround* at = nullptr;
    for (const AirportGround& g : ground) {
      if (metresBetween(g.runways.runways.front().direction.threshold, lat, lon) < 6000.0) at = &g;
    }
    ASSERT_NE(at, nullptr) << reg << " " << p << " away from every airport at " << lat << "," << lon;
    SCOPED_TRACE(reg + " " + p + " at " + at->icao + ", frame " + trace.field(row, frame));
    const int airportIndex = static_cast<int>(at - ground.data());
    for (std::size_t k = 0; k < at->runways.runways.size(); ++k) {
      if (onRunway(at->runways.runways[k].direction, lat, lon))
        onRunwayAt[f].emplace(airportIndex * 100 + static_cast<int>(k), reg);
    }
    if (p == "taxi-in" || p == "taxi-out") {
      if (p == "taxi-in" && touchdownFrame.count(reg) != 0 &&
          onRunway(at->runways.runways[at->runways.landing().front()].direction, lat, lon))
        lastOnLandingRunway[reg] = f;
      continue;
    }
    if (p == "parked") {
      std::size_t nearest = 0;
      double best = 1e300;
      for (std::size_t k = 0; k < at->stands.size(); ++k) {
        const double d = metresBetween(at->stands[k], lat, lon);
        if (d < best) {
          best = d;
          nearest = k;
        }
      }
      EXPECT_LT(best, kStandToleranceMetres);
      ++parkedAt[at->icao];
      std::string& other = standTaken[trace.field(row, frame)][nearest + 1000 * (at - ground.data())];
      EXPECT_TRUE(other.empty() || other == reg) << "stand " << nearest << " also holds " << other;
      other = reg;
      continue;
    }
    // Roll-outs on a landing runway, take-offs on a take-off runway, along it.
    const std::vector<std::size_t> uses = p == "roll-out" ? at->runways.landing() : at->runways.takeOff();
    bool along = false;
    for (const std::size_t k : uses) {
      const airport::RunwayDirection& r = at->runways.runways[k].direction;
      along = along || (onRunway(r, lat, lon) && headingOff(std::stod(trace.field(row, heading)),
                                                            r.headingDegrees) < kHeadingToleranceDegrees);
    }
    EXPECT_TRUE(along) << lat << "," << lon;
    if (p == "roll-out") {
      ++rollOuts[at->icao];
      landed[at->icao].insert(reg);
      lastOnLandingRunway[reg] = f;
      if (before != "roll-out") {
        touchdownFrame[reg] = f;
        touchdownsAt[f].push_back(
            {airportIndex * 100 + static_cast<int>(at->runways.landing().front()), reg});
      }
    } else {
      ++takeOffs[at->icao];
    }
  }
  for (const AirportGround& g : ground) {
    SCOPED_TRACE(g.icao);
    EXPECT_GT(rollOuts[g.icao], 0);
    EXPECT_GT(takeOffs[g.icao], 0);
    EXPECT_GT(parkedAt[g.icao], 0);
  }
  EXPECT_GE(landed["LSZH"].size(), 3u) << "three of the four aircraft land at Zurich in these two hours";
  // Frames are one second: a landing is off the runway within a minute,
  // and touches down onto a runway no other aircraft is on.
  for (const auto& [reg, first] : touchdownFrame) {
    EXPECT_LE(lastOnLandingRunway[reg] - first, 60) << reg << " keeps the runway";
  }
  for (const auto& [f, list] : touchdownsAt) {
    for (const auto& [runway, reg] : list) {
      const auto [from, to] = onRunwayAt[f].equal_range(runway);
      for (auto it = from; it != to; ++it)
        EXPECT_EQ(it->second, reg) << "touches down while " << it->second << " is on the runway";
    }
  }

  std::ifstream summaryFile(dir.file("out/summary.json"));
  std::ostringstream summary;
  summary << summaryFile.rdbuf();
  EXPECT_NE(summary.str().find("\"out-of-sight\": 0"), std::string::npos) << "every arrival finds its path";

  // One clock: the timetable's UTC departure of HB-JVA from Zurich at 08:15
  // (moved later by its turnaround, as the world source says) is the
  // taxi-out start board gives and the clock at which the host sees it.
  double departure = -1.0;
  for (const world::FlightPlanDef& plan : source.flightPlans) {
    if (plan.registration != "HB-JVA") continue;
    for (std::size_t j = 0; j < plan.legs.size(); ++j) {
      const std::string& from = plan.legs[j == 0 ? plan.legs.size() - 1 : j - 1].destination;
      const double d = plan.legs[j].departureSeconds;
      if (from == "LSZH" && d >= 8 * 3600.0 && d < 8.5 * 3600.0) departure = d;
    }
  }
  ASSERT_GE(departure, 8 * 3600.0);
  char text[64];
  const long whole = static_cast<long>(departure);
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  r = run(VELMOR_BGL_PATH, {"board", dir.file("world"), "LSZH", "--from", "08:00", "--to", "09:00"}, dir);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find(text), std::string::npos) << r.output;
  const auto clock = column("clock_s");
  double taxiOutStart = -1.0;
  for (const import::CsvRecord& row : trace.records()) {
    if (trace.field(row, registration) != "HB-JVA" || trace.field(row, phase) != "taxi-out") continue;
    const double seconds = std::stod(trace.field(row, clock));
    if (seconds >= 8 * 3600.0) {
      taxiOutStart = seconds;
      break;
    }
  }
  EXPECT_GE(taxiOutStart, std::floor(departure));
  EXPECT_LE(taxiOutStart, std::floor(departure) + 1.0);
}

// The least horizontal distance, feet, between N1 and N2 in the air within
// 300 ft of each other's height, flown by the plug-in from 11:55 for 20
// minutes over `world` (a world source), at 1 s frames; infinite when they
// never are.
double closestInTheAir(const world::WorldSource& world, const TempDirectory& dir, const std::string& name) {
  writeText(dir.file(name + ".json"), world::worldToJson(world));
  Result r = run(VELMOR_BGL_PATH, {"compile", "-q", dir.file(name + ".json"), "-o", dir.file(name)}, dir);
  EXPECT_EQ(r.status, 0) << r.output;
  writeText(dir.file(name + "-scenario.json"),
            R"({"name": "parallels", "world": ")" + name +
                R"(", "start": "11:55", "duration": "00:20", "timeRate": 10,
    "frameRate": 10, "route": {"type": "parked", "airport": "XPAR"}})");
  r = run(VELMOR_SIM_PATH, {"run", "-q", dir.file(name + "-scenario.json"), "-o", dir.file(name + "-out")},
          dir);
  EXPECT_EQ(r.status, 0) << r.output;
  import::CsvTable trace;
  std::string error;
  EXPECT_TRUE(trace.read(dir.file(name + "-out/trace.csv"), &error)) << error;
  const auto frame = trace.column("frame"), registration = trace.column("registration"),
             phase = trace.column("phase"), latitude = trace.column("lat_deg"),
             longitude = trace.column("lon_deg"), altitude = trace.column("alt_ft");
  const std::set<std::string> inTheAir = {"climb-out", "en-route", "downwind", "base", "final"};
  std::map<long, std::map<std::string, std::array<double, 3>>> at;  // frame -> registration -> lat, lon, alt
  for (const import::CsvRecord& row : trace.records()) {
    if (inTheAir.count(trace.field(row, phase)) == 0) continue;
    at[std::stol(trace.field(row, frame))][trace.field(row, registration)] = {
        std::stod(trace.field(row, latitude)), std::stod(trace.field(row, longitude)),
        std::stod(trace.field(row, altitude))};
  }
  double closest = HUGE_VAL;
  for (const auto& [f, flights] : at) {
    const auto a = flights.find("N1"), b = flights.find("N2");
    if (a == flights.end() || b == flights.end()) continue;
    if (std::fabs(a->second[2] - b->second[2]) >= 300.0) continue;
    const world::TaxiPointDef p{a->second[0], a->second[1]};
    closest = std::min(closest, metresBetween(p, b->second[0], b->second[1]) / 0.3048);
  }
  return closest;
}

// Two take-offs seconds apart from parallel runways, the east one's bound
// west and the west one's east: the plug-in flies them across each other a
// mile south of the field, as `check` says; planned, they keep apart.
TEST(ImportEndToEnd, ClimbOutsFromParallelsThatWouldCrossAreKeptApartAsTheHostSeesThem) {
  TempDirectory dir;
  std::uint32_t id = 1;
  world::WorldSource world = parallelsWorld();
  world.flightPlans.push_back(dayFromParallels("N1", "XWES", 12 * 3600.0, 0, &id));
  world.flightPlans.push_back(dayFromParallels("N2", "XEAS", 12 * 3600.0 + 86400.0 / 8192.0, 1, &id));
  std::vector<world::Diagnostic> diagnostics;
  planning::AirportPlanSummary planned;
  planning::planAirports(&world, {}, &planned, &diagnostics);
  ASSERT_EQ(planned.slots.moves.size(), 1u);
  EXPECT_GE(closestInTheAir(world, dir, "planned"), 500.0);

  for (world::FlightPlanDef& p : world.flightPlans) p.legs.front().departureSeconds = 12 * 3600.0;
  EXPECT_LT(closestInTheAir(world, dir, "unplanned"), 500.0);
  const Result r = run(VELMOR_BGL_PATH, {"check", dir.file("unplanned")}, dir);
  EXPECT_NE(r.output.find("climbs out of XPAR closer than 500 ft and 300 ft"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace velmor::test
