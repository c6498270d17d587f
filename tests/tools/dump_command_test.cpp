// `velmor-bgl dump traffic|taxipaths FILE`: every field of writer-made files,
// broken files (status and exit code), and paths that cannot be read.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "data/traffic_file.h"
#include "support/temp_directory.h"
#include "support/world_files.h"
#include "writer/bgl_writer.h"

namespace velmor {
namespace {

using nlohmann::json;

// Runs the built tool's dump command on files made by the writer library and checks its exit code,
// its JSON on standard output and its messages on standard error. A test builds a source
// structure, encodes it to bytes, lets the fixture write them into a temporary folder and run the
// tool there, then compares the parsed output with the source. The source doubles as the list of
// expected values, so a new field needs a value there and a check here. The tests fix three
// outcomes: exit code 0 with status 0, 1 with a partial document and a non-zero status, and 2 with
// no document.
struct ToolRun {
  int exitCode;
  std::string out;
  std::string err;
};

// Binary mode and stream iterators keep each byte, line ends included, so tests can count
// newlines. A file that cannot be opened gives an empty string.
std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DumpCommand : public ::testing::Test {
 protected:
  // Runs in the test's folder, so a diagnostic file would land there.
  ToolRun dump(const std::string& kind, const std::string& file) {
    const std::string out = dir.file("stdout.txt");
    const std::string err = dir.file("stderr.txt");
    // The && keeps the tool from running when the folder cannot be entered. The single quotes let
    // paths hold spaces, but not a single quote.
    const std::string command = "cd '" + dir.path().string() + "' && '" + VELMOR_BGL + "' dump " + kind +
                                " '" + file + "' >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    // WEXITSTATUS means something only after a normal exit, so any other end becomes -1, which no
    // test expects. Both files are read here because the next run overwrites them.
    return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, contentsOf(out), contentsOf(err)};
  }
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = dir.file(name);
    test::writeBytes(path, bytes);
    return path;
  }

  test::TempDirectory dir;
};

// Source values lie at the edges: 2147483647 is the largest signed 32-bit number, 65535 the
// largest 16-bit type id, 1023 and 16383 are all ones in 10 and 14 bits, and the registration, the
// second tile and one elevation cover eight letters, no entries and a negative number.
writer::TrafficFileSource traffic() {
  using writer::packTime;
  writer::TrafficFileSource source;
  source.airports = {
      {"KSEA", 5000875, 2147483647, 132}, {"EDDF", -10001750, -12345678, -4}, {"K12", 1, 453357659, 0}};
  source.aircraft = {{4, 450, "Airliner House", std::nullopt}, {65535, 90, "Glider", std::nullopt}};
  // Leg times lose precision when packed: 3600 / 10.546875 is 341.33, so step 341 is kept, and 341
  // * 10.546875 = 3596.48 comes back as 3596.
  source.flightPlans = {{77,
                         4,
                         "ABCDEFGH",
                         0x0664,
                         {{packTime(3600, 6), packTime(7200, 6), "EDDF", 350, 12, 0},
                          {packTime(80000, 6), packTime(1000, 6), "KSEA", 1023, 16383, 3}},
                         std::nullopt}};
  source.tiles = {{62, 90, {{77, 0xC001, 0xDFFF}}, std::nullopt}, {1, 2, {}, std::nullopt}};
  return source;
}

TEST_F(DumpCommand, TrafficReproducesEveryField) {
  const writer::TrafficFileSource source = traffic();
  const ToolRun run = dump("traffic", write("traffic.bgl", writer::encodeTrafficFile(source)));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json document = json::parse(run.out);
  EXPECT_EQ(document["status"], 0);

  // Airports in list order (sorted by code), each decoded as the reader does.
  const json& airports = document["airports"];
  ASSERT_EQ(airports.size(), 3u);
  // Maps each place in the sorted output to its place in the source list, so output 0 is compared
  // with source 1. Change it together with the airports in traffic().
  const int sourceOf[] = {1, 2, 0};  // EDDF, K12, KSEA
  for (int i = 0; i < 3; ++i) {
    const writer::AirportSource& written = source.airports[sourceOf[i]];
    const DecodedCoordinates expected = decodeCoordinates(written.packedLatitude, written.packedLongitude);
    EXPECT_EQ(airports[i]["icao"], written.icao);
    EXPECT_EQ(airports[i]["latitudeDegrees"], expected.latitudeDegrees);
    // The parser reads the short text as a double, which differs from the float widened to a
    // double, so the comparison has to be made as float.
    EXPECT_EQ(airports[i]["latitudeMinutes"].get<float>(), expected.latitudeMinutes);
    EXPECT_EQ(airports[i]["longitudeDegrees"], expected.longitudeDegrees);
    EXPECT_EQ(airports[i]["longitudeMinutes"].get<float>(), expected.longitudeMinutes);
    EXPECT_EQ(airports[i]["elevation"], written.elevationMetres);
  }
  // A float prints as its shortest text, not as the double it widens to.
  EXPECT_NE(run.out.find("\"longitudeMinutes\": 59.999996"), std::string::npos);
  EXPECT_NE(run.out.find("\"longitudeMinutes\": -2.0881665"), std::string::npos);
  EXPECT_EQ(document["airportIndex"], json::parse(R"(["K12", "KSEA", "EDDF"])"));

  // Type ids are shown one higher than in the source, within 16 bits: 4 becomes 5, and 65535 wraps
  // round to 0. The plan's aircraft type below shifts the same way.
  EXPECT_EQ(document["aircraftTypes"],
            json::parse(R"([{"typeId": 5, "cruiseKnots": 450, "title": "Airliner House"},
                                                        {"typeId": 0, "cruiseKnots": 90, "title": "Glider"}])"));
  const json plan = document["flightPlans"].at(0);
  EXPECT_EQ(plan["flightPlanId"], 77);
  EXPECT_EQ(plan["aircraftTypeId"], 5);
  EXPECT_EQ(plan["periodCode"], 6);
  EXPECT_EQ(plan["registration"], "ABCDEFGH");
  // One-day times come in steps of 10.55 seconds: the nearest are shown.
  EXPECT_EQ(plan["legs"], json::parse(R"([
      {"departureTime": 3596, "arrivalTime": 7204, "altitude": 350, "number": 12, "destinationIcao": "EDDF"},
      {"departureTime": 79998, "arrivalTime": 1002, "altitude": 1023, "number": 16383, "destinationIcao": "KSEA"}])"));
  // 0xC001 has 6 in its top three bits and step 1 in the lower thirteen, and 1 * 10.546875 is
  // shown as 11. 0xDFFF has the same top bits and step 8191, which is 86389.45 and shown as 86389.
  EXPECT_EQ(document["tileSchedules"], json::parse(R"([
      {"key": [62, 90], "entryCount": 1, "entries": [{"flightPlanId": 77, "startTime": 11, "endTime": 86389}]},
      {"key": [1, 2], "entryCount": 0, "entries": []}])"));
}

TEST_F(DumpCommand, BrokenTrafficFileShowsWhatWasReadAndFails) {
  writer::TrafficFileSource source = traffic();
  source.tiles[0].sizeOverride = 8 + 8 * 3;  // announces two entries more than follow before the end
  // The shortened tile has to be the last one, or the reader could take the next tile's bytes for
  // the missing entries.
  source.tiles.pop_back();
  const ToolRun run = dump("traffic", write("broken.bgl", writer::encodeTrafficFile(source)));
  EXPECT_EQ(run.exitCode, 1);
  const json document = json::parse(run.out);
  EXPECT_EQ(document["status"], 5);
  EXPECT_EQ(document["airports"].size(), 3u);
  EXPECT_EQ(document["flightPlans"].size(), 1u);
  // The count is the announced one, (32 - 8) / 8 = 3, while the list holds only the entry that was
  // really read.
  EXPECT_EQ(document["tileSchedules"].at(0)["entryCount"], 3);
  EXPECT_EQ(document["tileSchedules"].at(0)["entries"].size(), 1u);
  // This line carries a fixed file name, not the one given; the line checked next names the actual
  // file.
  EXPECT_NE(run.err.find("ERR_UNABLE_TO_OPEN_FILE : traffic.bgl\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("broken.bgl: ends inside a record (reader status 5)"), std::string::npos) << run.err;
}

// The doubles need all their digits or a large exponent to survive being printed as text, such as
// 3.141592653589793 and 1e-300. The second path has no nodes, so an empty list is covered too.
writer::TaxiPathFileSource taxiPaths() {
  writer::TaxiPathFileSource source;
  source.paths = {
      {"KSEA",
       'A',
       12,
       170820.123456789,
       -440312.987654321,
       {{1, 0, 3.141592653589793, 5200.25, 170900.1, -440312.0}, {30, 7, 0.1, 1e-9, 1e-300, -0.0}},
       std::nullopt},
      {"EDDF", 'd', 16383, 0.0, 0.0, {}, std::nullopt}};
  return source;
}

TEST_F(DumpCommand, TaxiPathsReproduceEveryField) {
  const writer::TaxiPathFileSource source = taxiPaths();
  const ToolRun run = dump("taxipaths", write("taxipark.bgl", writer::encodeTaxiPathFile(source)));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json document = json::parse(run.out);  // progress lines stay off standard output
  EXPECT_EQ(document["status"], 0);
  const json& paths = document["taxiPaths"];
  // The sizes are asserted, not just expected, because the loops index both lists with the same
  // counter.
  ASSERT_EQ(paths.size(), source.paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const writer::TaxiPathSource& written = source.paths[i];
    EXPECT_EQ(paths[i]["icao"], written.icao);
    EXPECT_EQ(paths[i]["number"], written.number);
    // A plain char would turn into a JSON number, so the letter is made a one-character string
    // first.
    EXPECT_EQ(paths[i]["letter"], std::string(1, written.letter));
    EXPECT_EQ(paths[i]["originLatitude"].get<double>(), written.originLatitude);
    EXPECT_EQ(paths[i]["originLongitude"].get<double>(), written.originLongitude);
    ASSERT_EQ(paths[i]["nodes"].size(), written.nodes.size());
    for (std::size_t n = 0; n < written.nodes.size(); ++n) {
      const json& node = paths[i]["nodes"][n];
      EXPECT_EQ(node["kind"], written.nodes[n].kind);
      EXPECT_EQ(node["heading"].get<double>(), written.nodes[n].heading);
      EXPECT_EQ(node["length"].get<double>(), written.nodes[n].length);
      EXPECT_EQ(node["endLatitude"].get<double>(), written.nodes[n].endLatitude);
      EXPECT_EQ(node["endLongitude"].get<double>(), written.nodes[n].endLongitude);
    }
  }
}

// The plug-in reads a taxi path file by its own section alone, so what the
// traffic sections' descriptors hold does not make it a traffic file.
TEST_F(DumpCommand, TaxiPathsAreJudgedByTheirOwnSection) {
  const writer::TaxiPathFileSource source = taxiPaths();
  std::vector<std::uint8_t> bytes = writer::encodeTaxiPathFile(source);
  // Count and position of the airports' and the tiles' descriptors.
  for (const std::size_t at :
       {writer::kPrefixBytes + 4, writer::kPrefixBytes + 4 + 16, writer::kPrefixBytes + 4 + 3 * 20 + 16}) {
    // The bytes are changed after encoding, so the file keeps its length and its taxi path
    // section. The last offset is the second moved on by three descriptors of 20 bytes, from 20 to
    // 80 past the prefix.
    bytes[at] = 0x2A;
  }
  const ToolRun run = dump("taxipaths", write("taxipark.bgl", bytes));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json document = json::parse(run.out);
  EXPECT_EQ(document["status"], 0);
  EXPECT_EQ(document["taxiPaths"].size(), source.paths.size());
}

TEST_F(DumpCommand, NonFiniteTaxiPathValueEndsTheDump) {
  writer::TaxiPathFileSource source = taxiPaths();
  // The second path is the one spoiled, so that the first shows that paths read before the fault
  // are still printed.
  source.paths[1].originLatitude = std::numeric_limits<double>::quiet_NaN();
  const ToolRun run = dump("taxipaths", write("taxipark.bgl", writer::encodeTaxiPathFile(source)));
  EXPECT_EQ(run.exitCode, 1);
  const json document = json::parse(run.out);
  EXPECT_EQ(document["status"], 5);
  EXPECT_EQ(document["taxiPaths"].size(), 1u);
  EXPECT_NE(run.err.find("ERR_UNABLE_TO_OPEN_FILE : TaxiPath.bgl\n"), std::string::npos);
}

TEST_F(DumpCommand, UnreadablePathsGiveOneLineNamingThem) {
  const std::string missing = dir.file("missing.bgl");
  const std::string folder = dir.file("folder");
  std::filesystem::create_directory(folder);
  const std::string locked = write("locked.bgl", writer::encodeTaxiPathFile(taxiPaths()));
  // This replaces all permission bits, so the file exists but its owner cannot open it.
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  std::vector<std::string> paths = {missing, folder};
  // A user who may read anything (root) cannot be kept out by permissions.
  if (std::FILE* probe = std::fopen(locked.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    paths.push_back(locked);
  }
  // Both kinds must refuse each path alike: nothing on standard output and exactly one finished
  // line on standard error.
  for (const char* kind : {"traffic", "taxipaths"}) {
    for (const std::string& path : paths) {
      SCOPED_TRACE(std::string(kind) + " " + path);
      const ToolRun run = dump(kind, path);
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_TRUE(run.out.empty());
      EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
  }
  // The name is looked up in the test's folder because dump() makes that the tool's working
  // directory.
  EXPECT_FALSE(std::filesystem::exists(dir.file("__DDEBUG_TP.txt")));
}

}  // namespace
}  // namespace velmor
