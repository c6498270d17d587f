// Real traffic from a timetable, as a user makes it: velmor-bgl imports a
// hand-written timetable of three real airports with the open airport
// tables, compiles and checks the world, and velmor-sim flies it with the
// built plug-in for two hours with the user parked at Zurich. What the host
// saw: arrivals touch down and roll out on the generated runways and taxi
// to stands, departures roll along the runways, and parked aircraft stand
// on stands, never two on one.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <GeographicLib/Geodesic.hpp>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "data/angles.h"
#include "import/csv_table.h"
#include "import/taxi_path_generator.h"
#include "import_fixture.h"

namespace velmor::test {
namespace {

constexpr double kRunwayHalfWidthMetres = 30.0;
constexpr double kStandToleranceMetres = 15.0;  // one frame of taxiing, and the host's own motion
constexpr double kHeadingToleranceDegrees = 1.0;

struct Result {
  int status;
  std::string output;
};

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
  import::RunwayInUse runway;
  std::vector<world::TaxiPointDef> stands;
};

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

bool onRunway(const import::RunwayInUse& runway, double latitude, double longitude) {
  double azimuth = 0.0;
  const double metres = metresBetween(runway.threshold, latitude, longitude, &azimuth);
  const double angle = (azimuth - runway.headingDegrees) * kRadiansPerDegree;
  return metres * std::cos(angle) >= -1.0 && metres * std::cos(angle) <= runway.lengthMetres + 1.0 &&
         std::fabs(metres * std::sin(angle)) <= kRunwayHalfWidthMetres;
}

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
  EXPECT_NE(r.output.find("4 flight plans (48 legs), 24 taxi paths at 3 airports"), std::string::npos)
      << r.output;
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

  std::vector<AirportGround> ground;
  const import::AirportTable airports = fixtureAirports();
  for (const char* icao : {"LSZH", "LSZR", "LSME"}) {
    AirportGround g{icao, *import::runwayInUse(*airports.find(icao)), {}};
    for (std::size_t k = 0; k < import::standCapacity(g.runway); ++k) {
      g.stands.push_back(import::standPosition(g.runway, k));
    }
    ground.push_back(g);
  }

  import::CsvTable trace;
  std::string error;
  ASSERT_TRUE(trace.read(dir.file("out/trace.csv"), &error)) << error;
  const auto column = [&](const char* name) { return trace.column(name); };
  const auto frame = column("frame"), registration = column("registration"), phase = column("phase"),
             latitude = column("lat_deg"), longitude = column("lon_deg"), heading = column("heading_deg");
  std::map<std::string, int> rollOuts, takeOffs, parkedAt;               // rows by airport
  std::map<std::string, std::set<std::string>> landed;                   // airport -> registrations
  std::map<std::string, std::map<std::size_t, std::string>> standTaken;  // frame -> stand -> registration
  for (const import::CsvRecord& row : trace.records()) {
    const std::string p = trace.field(row, phase);
    if (p != "roll-out" && p != "take-off" && p != "parked") continue;
    const double lat = std::stod(trace.field(row, latitude));
    const double lon = std::stod(trace.field(row, longitude));
    const std::string reg = trace.field(row, registration);
    const AirportGround* at = nullptr;
    for (const AirportGround& g : ground) {
      if (metresBetween(g.runway.threshold, lat, lon) < 5000.0) at = &g;
    }
    ASSERT_NE(at, nullptr) << reg << " " << p << " away from every airport at " << lat << "," << lon;
    SCOPED_TRACE(reg + " " + p + " at " + at->icao + ", frame " + trace.field(row, frame));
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
    EXPECT_TRUE(onRunway(at->runway, lat, lon)) << lat << "," << lon;
    EXPECT_LT(headingOff(std::stod(trace.field(row, heading)), at->runway.headingDegrees),
              kHeadingToleranceDegrees);
    if (p == "roll-out") {
      ++rollOuts[at->icao];
      landed[at->icao].insert(reg);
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

  std::ifstream summaryFile(dir.file("out/summary.json"));
  std::ostringstream summary;
  summary << summaryFile.rdbuf();
  EXPECT_NE(summary.str().find("\"out-of-sight\": 0"), std::string::npos) << "every arrival finds its path";

  // One clock: the timetable's UTC departure of HB-JVA from Zurich at 08:15
  // is the taxi-out start board gives and the clock at which the host sees it.
  r = run(VELMOR_BGL_PATH, {"board", dir.file("world"), "LSZH", "--from", "08:00", "--to", "09:00"}, dir);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("08:15:00"), std::string::npos) << r.output;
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
  EXPECT_GE(taxiOutStart, 8 * 3600.0 + 900.0);
  EXPECT_LE(taxiOutStart, 8 * 3600.0 + 900.0 + 1.0);
}

}  // namespace
}  // namespace velmor::test
