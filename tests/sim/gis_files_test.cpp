// The time in traffic.kml (gx:Track with a time per point, time spans on the
// points) and traffic.geojson (ISO 8601 start and end of every feature), read
// back with an XML and a JSON parser: every time stamped position must be
// the one trace.csv gives at that time. The run jumps the clock back, so a
// clock time comes twice; the second day keeps times going forward.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <set>

#include "sim/run_outputs.h"
#include "sim/small_world.h"
#include "support/temp_directory.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The trace gives altitude in feet, while both output files are read as metres; expectAt converts
// the trace's value with this.
constexpr double kMetresPerFoot = 0.3048;

// Seconds from 2000-01-01T00:00:00Z of "2000-01-DDTHH:MM:SS[.mmm]Z"; -1 when
// malformed or not in that month.
double isoSeconds(const std::string& text) {
  int year = 0, month = 0, day = 0, hours = 0, minutes = 0;
  double seconds = 0.0;
  char zone = 0;
  // All seven conversions must succeed, so a text that ends before its zone letter is malformed.
  // The seconds are read as a double, with or without a fraction.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%lf%c", &year, &month, &day, &hours, &minutes, &seconds,
                  &zone) != 7 ||
      zone != 'Z' || year != 2000 || month != 1) {
    return -1.0;
  }
  // The first of the month counts as day zero: 2000-01-02T07:12:00Z gives 86400 + 25200 + 720 =
  // 112320.
  return (day - 1) * 86400.0 + hours * 3600.0 + minutes * 60.0 + seconds;
}

struct TracePoint {
  double latitude, longitude, altitudeFeet;
  std::string phase;
};

// The trace by registration and time on the run's calendar: a day more each
// time the clock went back.
using TraceByTime = std::map<std::string, std::map<long long, TracePoint>>;

// Works in two passes: the first gives every frame its time on the calendar, the second files
// every row under that time. Days can only be counted once the frames are in order, hence the
// separate pass.
TraceByTime traceByTime(const std::vector<CsvRow>& trace) {
  std::map<long long, double> clockOfFrame;
  // Rows of the same frame collapse into one entry, and the map sorts by frame number, so the
  // order of rows in the file does not matter here.
  for (const CsvRow& row : trace) clockOfFrame[std::stoll(row.at("frame"))] = std::stod(row.at("clock_s"));
  std::map<long long, long long> timeOfFrame;
  int day = 0;
  double previous = -1.0;
  for (const auto& [frame, clock] : clockOfFrame) {
    // Only a clock that really went back starts a day; equal clocks do not. The jump from 07:25
    // (26700) to 07:12 (25920) makes the day 1 and the time 86400 + 25920 = 112320.
    if (clock < previous) ++day;
    previous = clock;
    // The cast drops the fraction, so frames within one second share a key.
    timeOfFrame[frame] = day * 86400LL + static_cast<long long>(clock);
  }
  TraceByTime byTime;
  for (const CsvRow& row : trace) {
    // When several frames fall in one second, the last row read for that aircraft replaces the
    // earlier ones.
    byTime[row.at("registration")][timeOfFrame.at(std::stoll(row.at("frame")))] = {
        std::stod(row.at("lat_deg")), std::stod(row.at("lon_deg")), std::stod(row.at("alt_ft")),
        row.at("phase")};
  }
  return byTime;
}

class GisFiles : public ::testing::Test {
 protected:
  // The simulator runs once for the suite; the tests only read its output and the parsed trace.
  static void SetUpTestSuite() {
    dir_ = new TempDirectory();
    writeSmallWorld(dir_->path() / "world");
    // The jump back is what gives the run its second day. Without it the KML test would find day 0
    // alone and fail. The world's name has to match the folder written above.
    writeText(dir_->path() / "jump.json", R"({
      "world": "world",
      "start": "07:01",
      "duration": "00:32",
      "timeRate": 10,
      "frameRate": 10,
      "clockJumps": [{"at": "07:25", "to": "07:12"}],
      "route": {"type": "parked", "airport": "VHUB"}
    })");
    run_ = new CommandResult(
        runProgram(VELMOR_SIM_PATH, {"run", dir_->file("jump.json"), "-o", dir_->file("out"), "-q"}, *dir_));
    trace_ = new TraceByTime(traceByTime(readCsv(dir_->path() / "out" / "trace.csv")));
  }
  static void TearDownTestSuite() {
    delete trace_;
    delete run_;
    delete dir_;
  }
  // A failed assertion here keeps the test body from running, so a broken run is reported with its
  // own output.
  void SetUp() override { ASSERT_EQ(run_->status, 0) << run_->out << run_->err; }
  static fs::path out(const std::string& name) { return dir_->path() / "out" / name; }

  // The trace point of `registration` at `isoTime`, or null.
  static const TracePoint* traceAt(const std::string& registration, const std::string& isoTime) {
    // A malformed time is reported and then looked up as -1, which no trace time equals, so the
    // caller gets null. ASSERT cannot be used in a function that returns a value.
    const double seconds = isoSeconds(isoTime);
    EXPECT_GE(seconds, 0.0) << isoTime;
    const auto flight = trace_->find(registration);
    if (flight == trace_->end()) return nullptr;
    // The trace is keyed by whole seconds, so a stamp with a fraction is rounded to the nearest
    // one: 112320.4 looks up 112320.
    const auto found = flight->second.find(std::llround(seconds));
    return found == flight->second.end() ? nullptr : &found->second;
  }

  static TempDirectory* dir_;
  static CommandResult* run_;
  static TraceByTime* trace_;
};
TempDirectory* GisFiles::dir_ = nullptr;
CommandResult* GisFiles::run_ = nullptr;
TraceByTime* GisFiles::trace_ = nullptr;

// Takes longitude first, the order of KML and GeoJSON, whereas TracePoint holds latitude first.
// The assertion on null leaves only this function, so callers test the pointer again before they
// read the phase. A tolerance of 1e-6 degrees is about 0.1 m of latitude.
void expectAt(const TracePoint* point, double longitude, double latitude, double altitudeMetres) {
  ASSERT_NE(point, nullptr) << "no trace row at that time";
  EXPECT_NEAR(longitude, point->longitude, 1e-6);
  EXPECT_NEAR(latitude, point->latitude, 1e-6);
  EXPECT_NEAR(altitudeMetres, point->altitudeFeet * kMetresPerFoot, 0.1);
}

TEST_F(GisFiles, KmlTracksAreTimeStampedWithWhereTheHostHadEachAircraft) {
  pugi::xml_document kml;
  const pugi::xml_parse_result parsed = kml.load_file(out("traffic.kml").c_str());
  ASSERT_TRUE(parsed) << parsed.description();
  const pugi::xml_node document = kml.child("kml").child("Document");
  ASSERT_TRUE(document);
  // pugixml does not resolve namespaces: elements are found by their literal "gx:" names, and the
  // declaration is compared as an ordinary attribute.
  EXPECT_STREQ(kml.child("kml").attribute("xmlns:gx").value(), "http://www.google.com/kml/ext/2.2");
  std::size_t tracks = 0, spans = 0;
  std::set<int> days;
  for (const pugi::xml_node folder : document.children("Folder")) {
    const std::string registration = folder.child_value("name");
    SCOPED_TRACE(registration);
    for (const pugi::xml_node placemark : folder.children("Placemark")) {
      // The style reference is "#" followed by the phase name. An empty one would make substr
      // throw, which fails the test.
      const std::string phase = std::string(placemark.child_value("styleUrl")).substr(1);
      if (const pugi::xml_node track = placemark.child("gx:Track")) {
        ++tracks;
        std::vector<std::string> whens;
        for (const pugi::xml_node when : track.children("when")) whens.push_back(when.child_value());
        std::vector<std::string> coords;
        for (const pugi::xml_node coord : track.children("gx:coord")) coords.push_back(coord.child_value());
        // Times and coordinates are separate lists paired by position, so their counts must agree
        // before one index serves both.
        ASSERT_EQ(whens.size(), coords.size());
        ASSERT_GE(whens.size(), 2u);
        for (std::size_t i = 0; i < whens.size(); ++i) {
          SCOPED_TRACE(whens[i]);
          if (i > 0) {
            // Times must strictly increase, even if a track were to span the jump, because the
            // calendar moves on a day there.
            EXPECT_LT(isoSeconds(whens[i - 1]), isoSeconds(whens[i]));
          }
          days.insert(static_cast<int>(isoSeconds(whens[i]) / 86400));
          double longitude = 0, latitude = 0, altitude = 0;
          ASSERT_EQ(std::sscanf(coords[i].c_str(), "%lf %lf %lf", &longitude, &latitude, &altitude), 3);
          const TracePoint* point = traceAt(registration, whens[i]);
          expectAt(point, longitude, latitude, altitude);
          if (point) {
            EXPECT_EQ(point->phase, phase);
          }
        }
      } else {
        // A placemark without a track must be a point with a time span. Its position is compared
        // at the beginning of the span; the end only has to be no earlier.
        const pugi::xml_node span = placemark.child("TimeSpan");
        ASSERT_TRUE(span) << "a point without a time span";
        ++spans;
        const std::string begin = span.child_value("begin");
        EXPECT_LE(isoSeconds(begin), isoSeconds(span.child_value("end")));
        double longitude = 0, latitude = 0, altitude = 0;
        ASSERT_EQ(std::sscanf(placemark.child("Point").child_value("coordinates"), "%lf,%lf,%lf", &longitude,
                              &latitude, &altitude),
                  3);
        const TracePoint* point = traceAt(registration, begin);
        expectAt(point, longitude, latitude, altitude);
        if (point) {
          EXPECT_EQ(point->phase, phase);
        }
      }
    }
  }
  // These minimums keep the test from passing when the loops above found little or nothing to
  // compare.
  EXPECT_GT(tracks, 5u);
  EXPECT_GT(spans, 1u);
  EXPECT_EQ(days, (std::set<int>{0, 1})) << "the jump back begins a second day";
  // The user's track lies directly under the document instead of in a folder. Its times only have
  // to be well formed; its positions are not compared.
  std::size_t userWhens = 0;
  for (const pugi::xml_node placemark : document.children("Placemark")) {
    if (std::string(placemark.child_value("name")) != "user") continue;
    for (const pugi::xml_node when : placemark.child("gx:Track").children("when")) {
      EXPECT_GE(isoSeconds(when.child_value()), 0.0);
      ++userWhens;
    }
  }
  EXPECT_GT(userWhens, 2u);
}

TEST_F(GisFiles, GeoJsonFeaturesStartAndEndWhereTheTraceDoes) {
  const Json geojson = Json::parse(readText(out("traffic.geojson")));
  std::size_t checked = 0;
  bool userTimed = false;
  for (const Json& feature : geojson.at("features")) {
    const Json& properties = feature.at("properties");
    const std::string start = properties.at("start");
    const std::string end = properties.at("end");
    SCOPED_TRACE(start);
    ASSERT_GE(isoSeconds(start), 0.0);
    EXPECT_LE(isoSeconds(start), isoSeconds(end));
    // A feature without a registration is taken as the user's: its times have been checked above,
    // and the trace lookup is skipped.
    if (!properties.contains("registration")) {
      userTimed = true;
      continue;
    }
    const std::string registration = properties.at("registration");
    const Json& geometry = feature.at("geometry");
    // A Point holds a single position, other geometries a list of them, so the first position is
    // reached differently.
    const Json& first =
        geometry.at("type") == "Point" ? geometry.at("coordinates") : geometry.at("coordinates")[0];
    const TracePoint* point = traceAt(registration, start);
    expectAt(point, first[0], first[1], first[2]);
    if (point) {
      EXPECT_EQ(point->phase, properties.at("phase"));
    }
    // A line is also compared at its other end, where position and altitude count but the phase
    // does not.
    if (geometry.at("type") == "LineString") {
      const Json& last = geometry.at("coordinates").back();
      expectAt(traceAt(registration, end), last[0], last[1], last[2]);
    }
    ++checked;
  }
  EXPECT_GT(checked, 10u);
  EXPECT_TRUE(userTimed);
}

}  // namespace
}  // namespace velmor::test
