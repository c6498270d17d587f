// Titles and registrations hold whatever bytes a data file gives them: a
// Latin-1 letter, a terminal's escape sequence, a line break, markup. Every
// program that shows or writes them (velmor-sim's files and summary,
// velmor-bgl's titles, board, at, check and decompile) must finish, write
// valid UTF-8 with no raw control character, keep its CSV rows and XML whole,
// and lose no letter.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <set>

#include "output/safe_text.h"
#include "sim/run_outputs.h"
#include "sim/small_world.h"
#include "support/temp_directory.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Latin-1 "ü", a screen-clearing escape sequence and a bell.
const std::string kTitle =
    "Cessna D\xFC"
    "bendorf \x1B[2J\x07";
const std::string kTitleRead =
    "Cessna D\xC3\xBC"
    "bendorf \\x1B[2J\\x07";  // as a terminal shows it
// Latin-1 "é", a line break, an escape and markup, in 8 bytes.
const std::string kRegistration = "S\xE9\r\n\x1B<&\x7F";
const std::string kRegistrationShown = "S\xC3\xA9\\r\\n\\x1B<&\\x7F";

// What a terminal or a text file may hold: valid UTF-8, no control
// character but the line break (and a tab), none of U+0080 to U+009F either.
void expectSafe(const std::string& text, const std::string& what) {
  EXPECT_TRUE(output::isUtf8(text)) << what << ": byte " << output::firstInvalidUtf8(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F || c1) {
      ADD_FAILURE() << what << " holds the control byte " << static_cast<int>(byte) << " at " << i;
      return;
    }
  }
}

class HostileTexts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDirectory();
    writeSmallWorld(dir_->path() / "world", {kTitle, kRegistration});
    // The scenario's name too, given by a person, may hold control characters.
    std::string scenario = kParkedAtHubScenario;
    const std::string name = "small world at the hub";
    scenario.replace(scenario.find(name), name.size(), "hub \\u001b[2J\\u0007 <b>");
    writeText(dir_->path() / "parked.json", scenario);
    run_ = new CommandResult(
        runProgram(VELMOR_SIM_PATH, {"run", dir_->file("parked.json"), "-o", dir_->file("out")}, *dir_));
  }
  static void TearDownTestSuite() {
    delete run_;
    delete dir_;
  }
  static fs::path out(const std::string& name) { return dir_->path() / "out" / name; }
  static CommandResult bgl(const std::vector<std::string>& args) {
    return runProgram(VELMOR_BGL_PATH, args, *dir_);
  }

  static TempDirectory* dir_;
  static CommandResult* run_;
};
TempDirectory* HostileTexts::dir_ = nullptr;
CommandResult* HostileTexts::run_ = nullptr;

TEST_F(HostileTexts, VelmorSimWritesEveryOutputWholeAndSafe) {
  ASSERT_EQ(run_->status, 0) << run_->err;
  expectSafe(run_->out, "the summary");
  EXPECT_NE(run_->out.find("hub \\x1B[2J\\x07 <b>"), std::string::npos) << run_->out;
  expectSafe(run_->err, "the messages");
  std::size_t texts = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir_->path() / "out")) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(".partial"), std::string::npos) << "left behind: " << name;
    const std::string extension = entry.path().extension().string();
    if (extension == ".csv" || extension == ".json" || extension == ".geojson" || extension == ".kml" ||
        extension == ".html") {
      expectSafe(readText(entry.path()), name);
      ++texts;
    }
  }
  EXPECT_GE(texts, 6u);

  // Each reads back with its parser, with the letters read as Latin-1.
  const Json geojson = Json::parse(readText(out("traffic.geojson")));
  std::set<std::string> models;
  for (const Json& feature : geojson.at("features")) {
    if (feature.at("properties").contains("model")) models.insert(feature.at("properties").at("model"));
  }
  EXPECT_EQ(models, (std::set<std::string>{"Cessna D\xC3\xBC"
                                           "bendorf \x1B[2J\x07"}));
  EXPECT_TRUE(Json::accept(readText(out("summary.json"))));
  pugi::xml_document kml;
  ASSERT_TRUE(kml.load_file(out("traffic.kml").c_str())) << "traffic.kml is not XML";
  std::set<std::string> folders;
  for (const auto& folder : kml.child("kml").child("Document").children("Folder")) {
    folders.insert(folder.child_value("name"));
    EXPECT_EQ(std::string(folder.child_value("description")), kTitleRead);
  }
  EXPECT_EQ(folders, (std::set<std::string>{kRegistrationShown, "SIM002"}));

  // A line break in a registration ends no row.
  for (const char* file : {"trace.csv", "events.csv"}) {
    std::set<std::string> registrations;
    for (const CsvRow& row : readCsv(out(file))) {
      if (!row.at("registration").empty()) registrations.insert(row.at("registration"));
    }
    EXPECT_EQ(registrations, (std::set<std::string>{kRegistrationShown, "SIM002"})) << file;
  }
}

TEST_F(HostileTexts, VelmorBglShowsAndWritesThemWithoutStopping) {
  const std::string world = dir_->file("world");
  struct Shown {
    std::vector<std::string> args;
    int status;
    bool json;
  };
  const Shown commands[] = {
      {{"titles", world}, 0, false},
      {{"dump", "traffic", world + "/database/traffic.bgl"}, 0, true},
      {{"board", world, "VHUB"}, 0, false},
      {{"board", world, "VHUB", "--json"}, 0, true},
      {{"at", world, "--time", "07:05", "--near", "VHUB"}, 0, false},
      {{"at", world, "--time", "07:05", "--near", "VHUB", "--json"}, 0, true},
      // The small world has findings of its own, errors among them.
      {{"check", world}, 2, false},
      {{"check", world, "--json"}, 2, true},
  };
  for (const Shown& c : commands) {
    SCOPED_TRACE(c.args[0] + (c.json ? " --json" : ""));
    const CommandResult result = bgl(c.args);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    expectSafe(result.out, "the output");
    expectSafe(result.err, "the messages");
    if (c.json) {
      EXPECT_TRUE(Json::accept(result.out)) << result.out;
    } else if (c.args[0] != "check") {
      EXPECT_NE(result.out.find(c.args[0] == "titles" ? kTitleRead : kRegistrationShown), std::string::npos)
          << result.out;
    }
  }
  // check says what is wrong with each text, naming its record.
  const CommandResult check = bgl({"check", world});
  EXPECT_NE(
      check.out.find("aircraft type 0: title \"" + kTitleRead + "\" is not valid UTF-8 (byte 9 is 0xFC)"),
      std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("flight plan 1 (" + kRegistrationShown + "): registration"), std::string::npos)
      << check.out;

  // decompile keeps every letter; the source, being JSON, holds them in
  // UTF-8 and says so.
  const CommandResult decompiled = bgl({"decompile", world, "-o", dir_->file("decompiled.json")});
  ASSERT_EQ(decompiled.status, 0) << decompiled.err;
  EXPECT_NE(decompiled.err.find("written read as Latin-1"), std::string::npos) << decompiled.err;
  const Json source = Json::parse(readText(dir_->path() / "decompiled.json"));
  EXPECT_EQ(source.at("aircraft")[0].at("title"),
            "Cessna D\xC3\xBC"
            "bendorf \x1B[2J\x07");
  EXPECT_EQ(source.at("flightPlans")[0].at("registration"), "S\xC3\xA9\r\n\x1B<&\x7F");
}

}  // namespace
}  // namespace velmor::test
