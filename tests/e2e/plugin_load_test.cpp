// The built plug-in in the emulated host: what the host sees of the exports,
// the two blocks, the load-time messages, the frame callback and unloading.
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "emulated_host.h"
#include "gtest/gtest.h"
#include "library_loader.h"
#include "plugin_session.h"
#include "support/temp_directory.h"
#include "writer/bgl_writer.h"

namespace velmor::host {
namespace {

constexpr std::int32_t kReference = 4242;
// Text fields start every 128 bytes: five of them fill bytes 0 to 639, and the integer follows at
// 640.
constexpr std::size_t kTextField = 128;

// Gives each test a fresh world folder, host and session. Members are destroyed in reverse order,
// so the session goes before the host it was loaded into and the folder it ran in.
class PluginLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be recorded before any load, because a loaded session moves the process into the world
    // folder.
    startDirectory_ = currentWorkingDirectory();
    host_.setClock(10 * 3600);
    host_.setUserPosition(Waypoint{48.5, 2.5, 1500});
  }

  // Kept out of SetUp so that a test can write data files first; the plug-in reads them while it
  // loads. A failed ASSERT leaves only this helper, so the calling test is marked as failed but
  // goes on.
  void load(std::int32_t reference = kReference) {
    std::string error;
    ASSERT_TRUE(session_.load(VELMOR_PLUGIN_PATH, world_.path().string(), host_, reference, &error)) << error;
  }

  test::TempDirectory world_;  // no database/ folder: both data files are missing
  EmulatedHost host_;
  PluginSession session_;
  std::string startDirectory_;
};

TEST_F(PluginLoad, ExportsAnswerInTheHostsOrder) {
  load();
  EXPECT_EQ(session_.sdkVersion(), 200);
  // The number is 0 before DLLInitPrivate and the host's own afterwards, so the pair shows that
  // this call stored it.
  EXPECT_EQ(session_.referenceNumberBefore(), 0);
  EXPECT_EQ(session_.initPrivateResult(), kReference);
  EXPECT_EQ(session_.referenceNumberAfter(), kReference);
  EXPECT_EQ(session_.initResult(), 1);
}

// The host fills the info block with a pattern; only the texts with their
// NULs and the integer may differ from it afterwards.
TEST_F(PluginLoad, InfoBlockGetsTheTextsAndNothingElse) {
  load();
  const auto& info = session_.infoBlock();
  const auto* bytes = reinterpret_cast<const char*>(info.data());
  EXPECT_STREQ(bytes + 0, "Velmor_TRAFFIC DLL");
  EXPECT_STREQ(bytes + 384, "1.00, 03/03/03 2000Z");
  std::int32_t integer = 0;
  std::memcpy(&integer, info.data() + 640, sizeof(integer));
  EXPECT_EQ(integer, 100);

  for (std::size_t field = 0; field < 5; ++field) {
    SCOPED_TRACE("text field at " + std::to_string(field * kTextField));
    const unsigned char* begin = info.data() + field * kTextField;
    // The search stays within one field, so a text that runs into the next field gives null here.
    // "Velmor_TRAFFIC DLL" has its NUL at byte 18, so bytes 19 to 127 must still hold the fill;
    // padding the field with zeros would fail.
    const unsigned char* nul = static_cast<const unsigned char*>(std::memchr(begin, 0, kTextField));
    ASSERT_NE(nul, nullptr) << "text not terminated within its field";
    EXPECT_GT(nul, begin) << "empty text";
    for (const unsigned char* p = nul + 1; p < begin + kTextField; ++p) {
      ASSERT_EQ(*p, PluginSession::kInfoFill) << "byte " << (p - info.data()) << " written";
    }
  }
}

TEST_F(PluginLoad, CallbackBlockGetsOnlyWordsOneAndSix) {
  load();
  const auto& words = session_.callbackBlock();
  for (std::size_t word = 0; word < words.size(); ++word) {
    SCOPED_TRACE(word);
    if (word == 1 || word == 6) {
      // A word that still equals its fill was not written. The fill depends on the word's index,
      // so each word is compared with its own value.
      EXPECT_NE(words[word], PluginSession::callbackFill(word));
      EXPECT_NE(words[word], nullptr);
    } else {
      EXPECT_EQ(words[word], PluginSession::callbackFill(word));
    }
  }
  EXPECT_NE(words[1], words[6]);
}

// Read at library load, before the host's table exists: the reports are
// held and shown as soon as DLLInitPrivate hands the table over.
TEST_F(PluginLoad, MissingDataFilesAreReportedAtInitPrivate) {
  load();
  const std::vector<std::string> expected = {"ERR_UNABLE_TO_OPEN_FILE : traffic.bgl",
                                             "ERR_UNABLE_TO_OPEN_FILE : traffic.bgl",
                                             "ERR_UNABLE_TO_OPEN_FILE : TaxiPath.bgl"};
  // Compares the whole list, so an extra message, a lost one or a changed order fails. The missing
  // traffic file accounts for two of the three.
  EXPECT_EQ(host_.messages(), expected);  // before any frame
  for (const HostCall& call : host_.calls()) {
    if (call.name == "HostShowMessage") {
      EXPECT_EQ(call.integer, 35);
    }
  }
  // The progress file appears in the world folder even though TaxiPath.bgl could not be opened.
  EXPECT_TRUE(std::filesystem::exists(world_.path() / "__DDEBUG_TP.txt"));
}

TEST_F(PluginLoad, FrameCallbackRunsEveryFrameWithoutTraps) {
  load();
  host_.setUserRoute({{48.5, 2.5, 1500}, {48.5, 4.0, 3000}}, 250, false);
  // Drops the calls made during loading, so that the counts below cover frames only.
  host_.clearCalls();
  constexpr int kFrames = 40;
  for (int i = 0; i < kFrames; ++i) session_.frame();
  EXPECT_EQ(host_.frame(), kFrames);

  // Each frame starts with reading the user's position and the clock.
  std::vector<int> userReads(kFrames, 0), clockReads(kFrames, 0);
  for (const HostCall& call : host_.calls()) {
    // The frame number is used as an index below, so a value outside 0 to 39 has to end the test
    // first.
    ASSERT_GE(call.frame, 0);
    ASSERT_LT(call.frame, kFrames);
    if (call.name == "HostGetPosition" && call.object == kUserObjectId) userReads[call.frame] += 1;
    if (call.name == "HostGetTimeOfDay") clockReads[call.frame] += 1;
  }
  for (int f = 0; f < kFrames; ++f) {
    EXPECT_GE(userReads[f], 1) << "frame " << f;
    EXPECT_GE(clockReads[f], 1) << "frame " << f;
  }
  // Unloading comes before the checks so that traps and violations it causes are counted too.
  session_.unload();
  EXPECT_TRUE(host_.trapsHit().empty());
  for (const HostViolation& v : host_.violations()) ADD_FAILURE() << "frame " << v.frame << ": " << v.what;
}

TEST_F(PluginLoad, UnloadsForRealAndLoadsAgain) {
  load();
  // The world path is made canonical because the system reports the working directory with
  // symbolic links resolved.
  EXPECT_EQ(currentWorkingDirectory(), std::filesystem::canonical(world_.path()).string());
  session_.frame();
  session_.unload();
  EXPECT_FALSE(session_.loaded());
  EXPECT_EQ(currentWorkingDirectory(), startDirectory_);
  // Unmapped, so its static destructors have run.
  void* stillThere = dlopen(VELMOR_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD returns a handle only if the library is still mapped and never loads it, so null
  // proves that the unload was real.
  EXPECT_EQ(stillThere, nullptr);
  // A handle obtained this way holds a reference of its own, which would keep the library mapped.
  if (stillThere != nullptr) dlclose(stillThere);

  // A fresh library: nothing kept from the first load.
  load(77);
  EXPECT_EQ(session_.referenceNumberBefore(), 0);
  EXPECT_EQ(session_.referenceNumberAfter(), 77);
  // The host outlives both loads and keeps its messages: three from the first load and three from
  // the second.
  EXPECT_EQ(host_.messages().size(), 6u);
  session_.frame();
  session_.unload();
  EXPECT_TRUE(host_.trapsHit().empty());
  EXPECT_TRUE(host_.violations().empty());
}

// One daily flight between two airports near the user, in the air at ten
// o'clock, listed in the user's tile (48.5 N 2.5 E: column 194, row 59) with
// a window that opens once its first leg is under way.
void writeOneFlightWorld(const std::filesystem::path& world) {
  constexpr std::uint8_t kDaily = 6;
  writer::TrafficFileSource source;
  source.airports = {{"ZZAA", writer::packLatitude(48.0), writer::packLongitude(2.0), 100},
                     {"ZZBB", writer::packLatitude(49.5), writer::packLongitude(4.0), 50}};
  source.aircraft = {{1, 450, "Model One", std::nullopt}};
  writer::LegSource out{writer::packTime(9 * 3600, kDaily), writer::packTime(11 * 3600, kDaily), "ZZBB", 300,
                        1};
  writer::LegSource back{writer::packTime(12 * 3600, kDaily), writer::packTime(14 * 3600, kDaily), "ZZAA",
                         300, 2};
  source.flightPlans = {
      {1, 1, "N1AB", static_cast<std::uint16_t>((kDaily << 8) | 100), {out, back}, std::nullopt}};
  // With tiles 0.9375 degrees wide and 0.703125 high, (180 + 2.5) / 0.9375 is 194.67 and (90 -
  // 48.5) / 0.703125 is 59.02, which gives 194 and 59. The window runs from 33000 s (09:10) to
  // 50000 s (13:53:20), so it is open at ten o'clock, halfway through the first leg.
  source.tiles = {
      {194, 59, {{1, writer::packTime(33000, kDaily), writer::packTime(50000, kDaily)}}, std::nullopt}};
  std::string error;
  ASSERT_TRUE(writer::writeFile((world / "database" / "traffic.bgl").string(),
                                writer::encodeTrafficFile(source), &error))
      << error;
}

TEST_F(PluginLoad, UnloadDestroysEveryHostObjectOnce) {
  writeOneFlightWorld(world_.path());
  load();
  for (int i = 0; i < 3; ++i) session_.frame();
  // Without a placed object the loops below would have nothing to check and the test would pass
  // for no reason.
  ASSERT_FALSE(host_.liveObjects().empty()) << "the flight was not placed";
  session_.unload();

  // Object ids serve as indexes here. A count of 0 would mean an object left behind, 2 one
  // destroyed twice.
  std::vector<int> destroyed(host_.objects().size(), 0);
  for (const HostCall& call : host_.calls()) {
    if (call.name == "HostDestroyObject" && call.object >= 0) destroyed[call.object] += 1;
    if (call.name == "HostCreateObject") {
      EXPECT_EQ(call.integer, kReference);
    }
  }
  for (const HostObject& object : host_.objects()) {
    EXPECT_EQ(destroyed[object.id], 1) << "object " << object.id << " (" << object.title << ")";
  }
  EXPECT_TRUE(host_.liveObjects().empty());
  EXPECT_TRUE(host_.trapsHit().empty());
  for (const HostViolation& v : host_.violations()) ADD_FAILURE() << "frame " << v.frame << ": " << v.what;
}

TEST_F(PluginLoad, LoadFailuresLeaveTheWorkingDirectory) {
  struct Case {
    const char* what;
    std::string plugin;
    std::string world;
    const char* errorMentions;
  };
  // Each case pairs one good path with one that does not exist, so the error text must name the
  // missing one.
  const std::vector<Case> cases = {
      {"missing world folder", VELMOR_PLUGIN_PATH, (world_.path() / "absent").string(), "absent"},
      {"missing plug-in", (world_.path() / "libnothing.so").string(), world_.path().string(),
       "libnothing.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginSession session;
    std::string error;
    EXPECT_FALSE(session.load(c.plugin, c.world, host_, kReference, &error));
    EXPECT_NE(error.find(c.errorMentions), std::string::npos) << error;
    EXPECT_FALSE(session.loaded());
    EXPECT_EQ(currentWorkingDirectory(), startDirectory_);
    // After a failed load a frame must be harmless and return 0.
    EXPECT_EQ(session.frame(), 0.0);
  }
}

}  // namespace
}  // namespace velmor::host
