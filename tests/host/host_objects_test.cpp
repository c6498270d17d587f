// The host's table as the plug-in sees it: services called through the
// entries, object lifecycle checks, traps, and motion between frames.
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "emulated_host.h"
#include "geodesy.h"
#include "gtest/gtest.h"
#include "host_interface/host_function_table.h"
#include "os/code_address.h"

namespace velmor::host {
namespace {

// Calls the host's services through its function table and checks what the host keeps of them:
// objects, calls, violations, trap hits and snapshots. The cast from an untyped slot is unchecked,
// so Fn must belong to the index. Plugin wraps the calls in the plug-in's conventions, and the
// tests read the outcome from EmulatedHost. Creation returns a block with a reference inside;
// destroy takes the block, while the other object services take the reference. Misuse leaves a
// violation for the test to read, and objects move only when the test advances time.
template <typename Fn>
Fn entry(EmulatedHost& host, int index) {
  return functionAt<Fn>(host.functionTable()[index]);
}

// Calls the table the way the plug-in's wrappers do.
struct Plugin {
  EmulatedHost& host;

  // Returns null when the host declines the title, so pass the result to ref only where creation
  // is expected to succeed.
  void* create(const char* title, std::int32_t number = 0) {
    return entry<HostCreateObjectFn>(host, kHostCreateObject)(title, number);
  }
  // The reference lies 8 bytes into the block, and the pointer returned aims into the block
  // itself.
  static HostObjectRef* ref(void* block) {
    return reinterpret_cast<HostObjectRef*>(static_cast<unsigned char*>(block) + 8);
  }
  // As the plug-in does: first word to 0, then destroy.
  void destroy(void* block, bool zeroFirstWord = true) {
    // A second destroy writes here too, and tests use the reference of a destroyed block, so the
    // host must keep that memory valid after destroy.
    if (zeroFirstWord) std::memset(block, 0, 4);
    entry<HostDestroyObjectFn>(host, kHostDestroyObject)(block);
  }
  void setPosition(HostObjectRef* r, HostPosition p) {
    entry<HostSetPositionFn>(host, kHostSetPosition)(r, &p);
  }
  HostPosition getPosition(HostObjectRef* r) {
    // Starts at -1 so that a call which writes nothing cannot pass for a real position.
    HostPosition p{-1, -1, -1};
    entry<HostGetPositionFn>(host, kHostGetPosition)(r, &p);
    return p;
  }
  void setOrientation(HostObjectRef* r, HostOrientation o) {
    entry<HostSetOrientationFn>(host, kHostSetOrientation)(r, &o);
  }
  void setSpeed(HostObjectRef* r, const float* speed) {
    entry<HostSetSpeedFn>(host, kHostSetSpeed)(r, speed);
  }
  void show(HostObjectRef* r, const char* part) { entry<HostPartFn>(host, kHostShowPart)(r, part); }
  void hide(HostObjectRef* r, const char* part) { entry<HostPartFn>(host, kHostHidePart)(r, part); }
  void name(HostObjectRef* r, const char* text) {
    entry<HostSetObjectNameFn>(host, kHostSetObjectName)(r, text, text);
  }
  void init(HostObjectRef* r) { entry<HostRefFn>(host, kHostInitObject)(r); }
  HostObjectRef user() {
    HostObjectRef r{};
    entry<HostRefFn>(host, kHostGetUserObject)(&r);
    return r;
  }
};

// Tests compare the whole list, so an extra, missing or reordered violation fails as well as a
// wrong text.
std::vector<std::string> violationTexts(const EmulatedHost& host) {
  std::vector<std::string> texts;
  for (const HostViolation& v : host.violations()) texts.push_back(v.what);
  return texts;
}

TEST(HostObjects, CreatedBlockCarriesMarkAndRefThatMapsBack) {
  EmulatedHost host;
  Plugin plugin{host};
  void* block = plugin.create("Model A", 7);
  ASSERT_NE(block, nullptr);
  std::uint32_t firstWord = 0;
  std::memcpy(&firstWord, block, 4);
  EXPECT_NE(firstWord, 0u);

  // A copy of the ref names the same object as the ref inside the block.
  HostObjectRef copy = *Plugin::ref(block);
  // The host must know the object by what the reference holds, not by where it lies, since this
  // copy sits on the stack.
  plugin.init(&copy);
  plugin.setPosition(Plugin::ref(block), HostPosition{1000, 1296000 + 2000, 300});
  const HostPosition back = plugin.getPosition(&copy);
  EXPECT_EQ(back.latitude, 1000);
  // Stored as given: the extra turn in the longitude is not folded away.
  EXPECT_EQ(back.longitude, 1296000 + 2000);
  EXPECT_EQ(back.altitude, 300);

  plugin.name(&copy, "N123AB");
  plugin.show(&copy, "gear_l");
  plugin.hide(&copy, "gear_l");
  plugin.show(&copy, "object1");
  const float speed = 250.5f;
  plugin.setSpeed(&copy, &speed);
  plugin.setOrientation(&copy, HostOrientation{0.1, 1.2, 0.0});

  const HostObject* object = host.object(0);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->title, "Model A");
  EXPECT_EQ(object->name, "N123AB");
  EXPECT_TRUE(object->initialised);
  EXPECT_EQ(object->speed, 250.5f);
  EXPECT_EQ(object->orientation.heading, 1.2);
  // One entry per part name, holding the last request: gear_l was shown and then hidden, so it
  // ends false.
  EXPECT_EQ(object->parts, (std::map<std::string, bool>{{"gear_l", false}, {"object1", true}}));
  EXPECT_EQ(object->block, block);
  EXPECT_TRUE(host.violations().empty());

  ASSERT_FALSE(host.calls().empty());
  const HostCall& created = host.calls().front();
  EXPECT_EQ(created.name, "HostCreateObject");
  EXPECT_EQ(created.index, kHostCreateObject);
  EXPECT_EQ(created.text, "Model A");
  EXPECT_EQ(created.integer, 7);
  // Objects are numbered from 0 in order of creation, and the recorded call carries the number of
  // the object it made.
  EXPECT_EQ(created.object, 0);
}

TEST(HostObjects, SpeedIsReadThroughThePointerAtCallTime) {
  EmulatedHost host;
  Plugin plugin{host};
  void* block = plugin.create("A");
  float speed = 100.0f;
  plugin.setSpeed(Plugin::ref(block), &speed);
  speed = 999.0f;  // later changes of the plug-in's float do not reach the host
  EXPECT_EQ(host.object(0)->speed, 100.0f);
  EXPECT_EQ(host.calls().back().values[0], 100.0);
}

// Each misuse a real host would not forgive, and the violation it leaves.
TEST(HostObjects, LifecycleMisuseIsRecorded) {
  struct Case {
    const char* what;
    // A plain function pointer, which the lambdas below convert to because they capture nothing;
    // whatever a misuse needs, it makes itself or takes from the Plugin.
    void (*misuse)(Plugin&);
    const char* violation;
  };
  const std::vector<Case> cases = {
      {"destroy without zeroing the first word", [](Plugin& p) { p.destroy(p.create("A"), false); },
       "HostDestroyObject: object 0 destroyed without its first word zeroed"},
      {"double destroy",
       [](Plugin& p) {
         void* b = p.create("A");
         p.destroy(b);
         p.destroy(b);
       },
       "HostDestroyObject: object 0 destroyed twice"},
      {"position after destroy",
       [](Plugin& p) {
         void* b = p.create("A");
         p.destroy(b);
         p.setPosition(Plugin::ref(b), HostPosition{0, 0, 0});
       },
       "HostSetPosition: object 0 used after destroy"},
      {"part after destroy",
       [](Plugin& p) {
         void* b = p.create("A");
         p.destroy(b);
         p.show(Plugin::ref(b), "gfront");
       },
       "HostShowPart: object 0 used after destroy"},
      {"a ref the host never gave",
       [](Plugin& p) {
         HostObjectRef made{};
         p.setPosition(&made, HostPosition{0, 0, 0});
       },
       "HostSetPosition: an object reference the host never gave"},
      {"destroy a block the host never gave",
       [](Plugin& p) {
         // Large enough that zeroing the first word, or a look at the reference's offset, stays
         // inside the array.
         unsigned char own[64] = {};
         p.destroy(own);
       },
       "HostDestroyObject: a block the host never gave"},
      {"non-finite position",
       [](Plugin& p) {
         p.setPosition(Plugin::ref(p.create("A")), HostPosition{std::nan(""), 0, 0});
       },
       "HostSetPosition: non-finite position"},
      {"infinite speed",
       [](Plugin& p) {
         const float speed = std::numeric_limits<float>::infinity();
         p.setSpeed(Plugin::ref(p.create("A")), &speed);
       },
       "HostSetSpeed: non-finite speed"},
      {"non-finite heading",
       [](Plugin& p) {
         p.setOrientation(Plugin::ref(p.create("A")), HostOrientation{0, std::nan(""), 0});
       },
       "HostSetOrientation: non-finite orientation"},
      {"moving the user aircraft",
       [](Plugin& p) {
         HostObjectRef user = p.user();
         p.setPosition(&user, HostPosition{0, 0, 0});
       },
       "HostSetPosition: called on the user aircraft"},
      {"wrong reference number",
       [](Plugin& p) {
         // The number is compared only once one has been set: other tests create objects with 0 or
         // 7 and no violation follows.
         p.host.setReferenceNumber(42);
         p.create("A", 41);
       },
       "HostCreateObject: reference number 41, expected 42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedHost host;
    Plugin plugin{host};
    c.misuse(plugin);
    // One misuse must leave exactly one violation. A double destroy, for instance, does not also
    // complain about the first word, which was zeroed.
    EXPECT_EQ(violationTexts(host), std::vector<std::string>{c.violation});
  }
}

TEST(HostObjects, RejectedValuesLeaveTheObjectAsItWas) {
  EmulatedHost host;
  Plugin plugin{host};
  HostObjectRef* ref = Plugin::ref(plugin.create("A"));
  plugin.setPosition(ref, HostPosition{10, 20, 30});
  plugin.setPosition(ref, HostPosition{10, std::numeric_limits<double>::infinity(), 30});
  // 400 degrees is 1440000 arcseconds, while a pole lies at 324000. The position is refused as a
  // whole, so the valid longitude and altitude beside it are not taken either.
  plugin.setPosition(ref, HostPosition{400 * 3600.0, 20, 30});  // beyond a pole
  const HostPosition p = host.object(0)->position;
  EXPECT_EQ(p.latitude, 10);
  EXPECT_EQ(p.longitude, 20);
  EXPECT_EQ(violationTexts(host).size(), 2u);
}

TEST(HostObjects, DestroyedObjectsStayListedButNotLive) {
  EmulatedHost host;
  Plugin plugin{host};
  void* a = plugin.create("A");
  plugin.create("B");
  // Moves to frame 1 first, so the recorded frame of destruction can be told from a zero.
  host.advanceFrame();
  plugin.destroy(a);
  EXPECT_TRUE(host.violations().empty());
  // Destroyed objects keep their place in the list, so the numbers of later objects do not shift.
  ASSERT_EQ(host.objects().size(), 2u);
  EXPECT_TRUE(host.objects()[0].destroyed);
  EXPECT_EQ(host.objects()[0].destroyedFrame, 1);
  ASSERT_EQ(host.liveObjects().size(), 1u);
  EXPECT_EQ(host.liveObjects()[0]->title, "B");
}

TEST(HostObjects, CatalogAndRefusalMakeCreationFail) {
  EmulatedHost host;
  Plugin plugin{host};
  // Refused is in the catalog too, so only the callback can turn it down; Unknown fails on the
  // catalog alone.
  host.setModelCatalog({"Known", "Refused"});
  host.setCreateRefusal([](const std::string& title) { return title == "Refused"; });
  EXPECT_EQ(plugin.create("Unknown"), nullptr);
  EXPECT_EQ(plugin.create("Refused"), nullptr);
  EXPECT_NE(plugin.create("Known"), nullptr);
  EXPECT_EQ(host.objects().size(), 1u);
  ASSERT_EQ(host.calls().size(), 3u);
  // A failed creation is still logged, with -1 for the object, though it adds nothing to the
  // object list.
  EXPECT_EQ(host.calls()[0].object, -1);
  EXPECT_EQ(host.calls()[0].text, "Unknown");
  EXPECT_TRUE(host.violations().empty());  // a refusal is the host's right
}

TEST(HostObjects, EveryOtherEntryIsADistinctTrapThatRecordsItsIndex) {
  EmulatedHost host;
  void** table = host.functionTable();
  const std::set<int> services = {
      kHostCreateObject,   kHostDestroyObject,  kHostGetUserObject,     kHostGetPosition, kHostSetPosition,
      kHostSetOrientation, kHostSetSpeed,       kHostShowPart,          kHostHidePart,    kHostSetObjectName,
      kHostInitObject,     kHostOffsetPosition, kHostOrientationToward, kHostShowMessage, kHostGetTimeOfDay};
  // The set drops duplicates, so its size proves that no two entries share an address. A shared
  // trap could not tell which index was called.
  std::set<void*> distinct(table, table + kHostFunctionCount);
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kHostFunctionCount));
  EXPECT_EQ(distinct.count(nullptr), 0u);

  std::vector<int> called;
  for (int index = 0; index < kHostFunctionCount; ++index) {
    if (services.count(index) != 0) continue;
    // Traps are called with no arguments and must return normally, or the loop would end at the
    // first one.
    entry<void (*)()>(host, index)();
    called.push_back(index);
  }
  // The loop runs upward, so the host's list must match in order as well as content.
  EXPECT_EQ(host.trapsHit(), called);
  EXPECT_EQ(host.violations().size(), called.size());
  EXPECT_EQ(host.violations().front().what, "table entry 0 called: the host has no service there");
  EXPECT_EQ(host.calls().back().name, "trap");
  // The last slot is a trap as well, so the table is filled to its end.
  EXPECT_EQ(host.calls().back().index, kHostFunctionCount - 1);
}

TEST(HostObjects, MessagesAndTimeAreRecorded) {
  EmulatedHost host;
  // This is 47109.75 s; the reported second is 9 because the fraction is dropped.
  host.setClock(13 * 3600 + 5 * 60 + 9.75);
  entry<HostShowMessageFn>(host, kHostShowMessage)("hello", 35);
  const HostTimeOfDay time = entry<HostGetTimeOfDayFn>(host, kHostGetTimeOfDay)();
  EXPECT_EQ(host.messages(), std::vector<std::string>{"hello"});
  EXPECT_EQ(host.calls()[0].integer, 35);
  EXPECT_EQ(time.hours, 13);
  EXPECT_EQ(time.minutes, 5);
  EXPECT_EQ(time.seconds, 9);
  // The returned time is kept with the call as hours, minutes and seconds.
  EXPECT_EQ(host.calls()[1].result, (std::array<double, 3>{13, 5, 9}));
}

TEST(HostObjects, OffsetAndTowardThroughTheTableMatchTheHostGeodesy) {
  EmulatedHost host;
  const HostPosition from{174600, 1296000 + 9000, 1500};
  const HostVector offset{1000, -50, 2000};
  const HostPosition got = entry<HostOffsetPositionFn>(host, kHostOffsetPosition)(&from, &offset);
  const HostPosition want = host.offsetPosition(from, offset);
  // Exact equality holds because the entry and the direct method must run the same calculation on
  // the same input.
  EXPECT_EQ(got.latitude, want.latitude);
  EXPECT_EQ(got.longitude, want.longitude);
  EXPECT_EQ(got.altitude, want.altitude);
  const HostOrientation toward = entry<HostOrientationTowardFn>(host, kHostOrientationToward)(&from, &got);
  EXPECT_EQ(toward.heading, host.orientationToward(from, got).heading);
  const HostPosition bad{std::nan(""), 0, 0};
  entry<HostOrientationTowardFn>(host, kHostOrientationToward)(&from, &bad);
  // The only violation in the list, so the valid calls before it left none.
  EXPECT_EQ(violationTexts(host), std::vector<std::string>{"HostOrientationToward: non-finite position"});
}

// Between frames an object flies its rhumb line and sinks at speed * tan(pitch).
TEST(HostMotion, ObjectsMoveAlongHeadingAndDescendByPitch) {
  for (GeodesyBackend backend : {GeodesyBackend::GeographicLib, GeodesyBackend::Spherical}) {
    SCOPED_TRACE(backend == GeodesyBackend::GeographicLib ? "GeographicLib" : "Spherical");
    EmulatedHost host;
    host.setGeodesy(backend);
    host.setTimeRate(1);
    host.setFrameRate(20);
    Plugin plugin{host};
    HostObjectRef* ref = Plugin::ref(plugin.create("A"));
    const HostPosition start{174600, 1296000 + 9000, 3000};
    plugin.setPosition(ref, start);
    const double descentFeetPerSecond = 12.5;
    const float speed = 200.0f;
    // Working back from the wanted sink rate: atan(12.5 / 200) is about 0.0624 radians, and 200 *
    // tan of that is 12.5 ft/s again.
    plugin.setOrientation(ref, HostOrientation{std::atan(descentFeetPerSecond / speed), 0.7, 0});
    plugin.setSpeed(ref, &speed);
    for (int i = 0; i < 200; ++i) host.advanceFrame();  // 10 s

    const HostPosition now = host.object(0)->position;
    // Speed counts along the ground and pitch does not shorten it: 200 ft/s for 10 s is the full
    // 2000 ft. Two hundred short steps match one long move because a rhumb line keeps its heading.
    // The altitude falls 125 ft, to 2875.
    const HostPosition straight = host.rhumbMove(start, 0.7, 2000.0);
    EXPECT_NEAR(now.latitude, straight.latitude, 1e-6);
    EXPECT_NEAR(now.longitude, straight.longitude, 1e-6);
    EXPECT_GT(now.longitude, 1296000.0);  // still in the form the plug-in used
    EXPECT_NEAR(now.altitude, 3000 - 10 * descentFeetPerSecond, 1e-6);
  }
}

TEST(HostMotion, StoppedAndDestroyedObjectsStayPut) {
  EmulatedHost host;
  Plugin plugin{host};
  // Never given a speed, so it must stay where it was put.
  HostObjectRef* stopped = Plugin::ref(plugin.create("A"));
  void* gone = plugin.create("B");
  plugin.setPosition(stopped, HostPosition{100, 200, 300});
  plugin.setPosition(Plugin::ref(gone), HostPosition{100, 200, 300});
  const float speed = 300.0f;
  // At 300 ft/s the minute below would carry it 18000 ft if destroyed objects still moved.
  plugin.setSpeed(Plugin::ref(gone), &speed);
  plugin.destroy(gone);
  host.advance(60);
  EXPECT_EQ(host.object(0)->position.latitude, 100);
  EXPECT_EQ(host.object(1)->position.latitude, 100);
}

TEST(HostMotion, SnapshotsListLiveObjectsEachFrameWhenEnabled) {
  EmulatedHost host;
  Plugin plugin{host};
  plugin.create("A");
  host.advanceFrame();
  // Recording is off until asked for, so frame 1 leaves nothing behind.
  EXPECT_TRUE(host.snapshots().empty());
  host.setRecordStates(true);
  void* b = plugin.create("B");
  host.advanceFrame();
  plugin.destroy(b);
  host.advanceFrame();
  // One snapshot per live object per frame: A and B in frame 2, then A alone in frame 3. Within a
  // frame they follow the order of creation.
  ASSERT_EQ(host.snapshots().size(), 3u);
  EXPECT_EQ(host.snapshots()[0].frame, 2);
  EXPECT_EQ(host.snapshots()[1].object, 1);
  EXPECT_EQ(host.snapshots()[2].frame, 3);
  EXPECT_EQ(host.snapshots()[2].object, 0);
}

}  // namespace
}  // namespace velmor::host
