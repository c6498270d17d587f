// The per-frame update driven through the manager against the emulated host:
// phases by window-relative time, the window normalisations, window over and
// fly-through, the part shows and hides, and the flags of each event.
#include "behaviour/flight_update.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "behaviour/active_phase.h"
#include "behaviour/behaviour_world.h"
#include "host_interface/host_function_table.h"
#include "scheduler/traffic_manager.h"
#include "support/temp_directory.h"
#include "support/world_files.h"

namespace velmor::test {
namespace {

// Arrival path 7 at KAAA: 30 s of roll-out and 15 s of taxi-in, so an arrival
// started 495 s or more after its arrival time is placed at the path's end.
const std::vector<TaxiNode> kArrivalNodes = {{0, 90.0, 1200.0}, {0, 180.0, 300.0}};

// KBBB -> KAAA from 300 to 900 (leg 7), back to KBBB from 1500 to 2100 (leg 8).
std::vector<writer::LegSource> returnLoop() {
  return {hourLeg(300, 900, "KAAA", 7), hourLeg(1500, 2100, "KBBB", 8)};
}

class FlightUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installHostTable(host.functionTable(), 0);
    host.setUserPosition(host::Waypoint{kAirportLatitude, kAirportLongitude, 3000.0});
  }

  void TearDown() override {
    manager.reset();
    for (const host::HostViolation& violation : host.violations()) ADD_FAILURE() << violation.what;
    resetHostTable();
  }

  void load(std::vector<writer::LegSource> legs, std::uint32_t entryStart, std::uint32_t entryEnd) {
    manager.reset();
    const std::vector<writer::TaxiPathSource> paths = {
        taxiPath("KAAA", 'A', 7, kArrivalNodes, host),
        taxiPath("KAAA", 'D', 7, {{0, 270.0, 300.0}, {30, 90.0, 3000.0}}, host),
        // Leg 9 arrives on a path whose second node holds the flight.
        taxiPath("KAAA", 'A', 9, {{0, 90.0, 1200.0}, {1, 180.0, 300.0}, {0, 270.0, 300.0}}, host),
    };
    const WorldFiles files =
        writeWorld(directory.path(), behaviourWorld(std::move(legs), entryStart, entryEnd), paths);
    manager = std::make_unique<TrafficManager>(files.trafficPath.c_str(), files.taxiPathPath.c_str());
  }

  // One frame of the plug-in at `clock` seconds of the day (the first hour, so
  // the clock is also the time in the period); calls recorded afresh.
  void frameAt(std::uint32_t clock) {
    host.setClock(clock);
    host.clearCalls();
    manager->checkForRebuild();
    manager->updateFlights();
  }

  ActiveFlight& flight() { return manager->activeFlights[0]; }
  GroundSequenceState& state() { return manager->sequences[0]; }

  int countCalls(const std::string& name) const {
    int count = 0;
    for (const host::HostCall& call : host.calls()) count += call.name == name ? 1 : 0;
    return count;
  }

  // "show gfront", "hide object1", ... in call order.
  std::vector<std::string> partCalls() const {
    std::vector<std::string> parts;
    for (const host::HostCall& call : host.calls()) {
      if (call.name == "HostShowPart") parts.push_back("show " + call.text);
      if (call.name == "HostHidePart") parts.push_back("hide " + call.text);
    }
    return parts;
  }

  TempDirectory directory;
  host::EmulatedHost host;
  std::unique_ptr<TrafficManager> manager;
};

// needsPush, arrivalArmed, advanceArmed, departureArmed, arrivalRunning,
// departureRunning, gearUp, as one text.
std::string flagsOf(const ActiveFlight& f) {
  std::string flags;
  for (std::uint8_t flag : {f.needsPush, f.arrivalArmed, f.advanceArmed, f.departureArmed, f.arrivalRunning,
                            f.departureRunning, f.gearUp}) {
    flags += static_cast<char>('0' + flag);
  }
  return flags;
}

const std::vector<std::string> kGearHidden = {"hide gfront", "hide gleft", "hide gright"};
const std::vector<std::string> kGearShown = {"show gfront", "show gleft",  "show gright",
                                             "show gear_l", "show gear_r", "show gear_n"};

std::vector<std::string> join(std::vector<std::string> first, const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

const std::vector<std::string> kObjectsHidden = {"hide object1", "hide object2"};

// The return loop seen in a window from 401 to 2600: window-relative arrival
// a = 499, next departure n = 1099, end e = 2199. Each case is the first frame
// (a rebuild) at its clock.
struct PhaseCase {
  const char* phase;  // as activePhaseName gives it after the frame
  const char* what;
  std::uint32_t clock;
  std::int32_t sequenceKind;  // started in this frame; 0 none
  std::uint32_t secondsAtStart;
  const char* flags;  // as flagsOf gives them after the frame
  std::vector<std::string> parts;
};

TEST_F(FlightUpdateTest, PhaseFollowsTheWindowRelativeClock) {
  const PhaseCase cases[] = {
      {"en-route", "en route", 600, kNoSequence, 0, "0111001", kGearHidden},
      {"pattern", "arrival in its first second", 900, kArrivalSequence, 0, "0011100",
       join(kGearShown, kObjectsHidden)},
      {"pattern", "arrival started late, on final", 1200, kArrivalSequence, 300, "0011100",
       join(kGearShown, kObjectsHidden)},
      // Placed past the end of the taxi path with the reset speed 0; the first
      // step after the parts gives it the last segment's speed.
      {"taxi-in", "arrival's last second before the departure", 1499, kArrivalSequence, 599, "0011100",
       kGearShown},
      // The departure start keeps the reset speed 0 and the gear as it was; its
      // first step, after the parts, gives the taxi speed and clears gearUp.
      {"taxi-out", "departure in its first second", 1500, kDepartureSequence, 0, "0110010", kGearHidden},
      {"taxi-out", "departure on the first node", 1510, kDepartureSequence, 10, "0110010", kGearHidden},
      // The path takes 20 s + 17.8 s: later starts are placed on the climb-out, not running.
      {"climb-out", "departure on the climb-out", 1700, kDepartureSequence, 200, "0110001",
       join(kGearHidden, kObjectsHidden)},
      {"climb-out", "departure's last second", 2399, kDepartureSequence, 899, "0110001",
       join(kGearHidden, kObjectsHidden)},
      {"next-leg", "leg advance", 2400, kNoSequence, 0, "0101001", kGearHidden},
      {"next-leg", "leg advance in the window's last second", 2599, kNoSequence, 0, "0101001", kGearHidden},
  };
  for (const PhaseCase& c : cases) {
    SCOPED_TRACE(c.what);
    load(returnLoop(), 400, 2600);
    frameAt(c.clock);
    ASSERT_EQ(manager->activeFlights.count, 1);
    ASSERT_NE(flight().hostHandle, nullptr);
    EXPECT_EQ(state().sequenceKind, c.sequenceKind);
    EXPECT_EQ(state().secondsAtStart, c.secondsAtStart);
    EXPECT_EQ(flagsOf(flight()), c.flags);
    EXPECT_EQ(partCalls(), c.parts);
    EXPECT_STREQ(activePhaseName(activePhase(flight(), state())), c.phase);
    if (c.sequenceKind != kNoSequence) {
      EXPECT_EQ(state().pathNumber, 7);
      // The base is the arrival airport's elevation, whichever field holds it.
      EXPECT_EQ(state().baseAltitude, kAirportBaseFeet);
    }
    EXPECT_EQ(manager->lastRebuildTime, static_cast<std::int32_t>(c.clock));
  }
}

TEST_F(FlightUpdateTest, PartsFollowTheSequenceSpeedOnLaterFrames) {
  load(returnLoop(), 400, 2600);
  frameAt(1500);  // departure start and first step: 15 ft/s
  frameAt(1501);
  EXPECT_EQ(partCalls(),
            (std::vector<std::string>{"show gfront", "show gleft", "show gright", "show gear_l",
                                      "show gear_r", "show gear_n", "hide object1", "hide object2"}));
}

// Placed before its arrival, the flight's departure elevation is the one of
// the airport it comes from (KBBB, 30 m). Sequences started without a rebuild
// since must still stand on the airport they are at.
TEST_F(FlightUpdateTest, SequencesStartOnTheGroundOfTheAirportTheFlightIsAt) {
  const struct {
    const char* name;
    std::uint32_t clock;
    std::int32_t sequenceKind;
  } cases[] = {
      {"arrival whose first second no frame saw", 901, kArrivalSequence},
      {"departure after a short turnaround", 1500, kDepartureSequence},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(returnLoop(), 400, 2600);
    frameAt(850);
    ASSERT_NE(flight().departureElevation, static_cast<double>(kAirportBaseFeet));
    frameAt(c.clock);
    EXPECT_EQ(countCalls("HostCreateObject"), 0);  // no rebuild in between
    EXPECT_EQ(state().sequenceKind, c.sequenceKind);
    EXPECT_EQ(state().baseAltitude, kAirportBaseFeet);
  }
}

TEST_F(FlightUpdateTest, LegAdvancePushesTheNewRouteOnce) {
  load(returnLoop(), 400, 2600);
  frameAt(2400);
  EXPECT_STREQ(flight().departureIcao, "KAAA");
  EXPECT_STREQ(flight().arrivalIcao, "KBBB");
  // One push at creation, one for the advance.
  EXPECT_EQ(countCalls("HostSetObjectName"), 2);
  const double eastward = flight().routeCourse;
  EXPECT_NEAR(eastward, 3.141592653589793 / 2, 1e-3);
  frameAt(2401);
  EXPECT_EQ(countCalls("HostSetObjectName"), 0);
  EXPECT_EQ(countCalls("HostSetPosition"), 0);
}

TEST_F(FlightUpdateTest, LegAdvanceToAnAirportMissingFromTheIndexKeepsTheRoute) {
  // The next leg's destination is unknown: the advance cannot route the flight.
  load({hourLeg(300, 900, "KAAA", 7), hourLeg(1500, 2100, "KZZZ", 8), hourLeg(2700, 3300, "KBBB", 9)}, 400,
       3500);
  frameAt(850);  // placed on its way in from KBBB, heading west
  const double course = flight().routeCourse;
  // Keep the rebuild away so the update alone meets the advance.
  manager->lastRebuildTime = 2400;
  frameAt(2400);
  EXPECT_STREQ(flight().arrivalIcao, "KZZZ");
  EXPECT_EQ(flight().routeCourse, course);
  EXPECT_EQ(countCalls("HostSetObjectName"), 1);
  for (const host::HostCall& call : host.calls()) {
    if (call.name == "HostSetOrientation") {
      EXPECT_EQ(call.values[1], course);
    }
  }
}

TEST_F(FlightUpdateTest, ArrivalWithoutPathParksTheFlightOutOfSight) {
  load({hourLeg(300, 900, "KAAA", 5), hourLeg(1500, 2100, "KBBB", 8)}, 400, 2600);
  frameAt(900);
  EXPECT_EQ(flagsOf(flight()), "0011000");
  EXPECT_EQ(host.object(0)->position.altitude, 50050.0);
  EXPECT_EQ(host.object(0)->speed, 0.0f);
}

TEST_F(FlightUpdateTest, ArrivalHeldOnItsTaxiPathIsNoLongerStepped) {
  load({hourLeg(300, 900, "KAAA", 9), hourLeg(1500, 2100, "KBBB", 8)}, 400, 2600);
  // 450 s of pattern, 30 s of roll-out: e = 490 is on the holding node.
  frameAt(900 + 490);
  EXPECT_EQ(state().nodeKind, 1);
  EXPECT_EQ(flight().arrivalRunning, 1);
  for (std::uint32_t clock = 1391; clock < 1420; ++clock) {
    frameAt(clock);
    // The rebuild check reads the user's position; nothing touches the flight's.
    for (const host::HostCall& call : host.calls()) {
      EXPECT_FALSE(call.object == 0 && (call.name == "HostSetPosition" || call.name == "HostGetPosition"))
          << clock;
    }
  }
  // The reset speed stays: the flight stands where it was placed.
  EXPECT_EQ(host.object(0)->speed, 0.0f);
}

// Windows that wrap past the end of the period, and flights that only fly
// through. Each case places the flight at `placeClock` and looks at the frame
// at `clock` (no rebuild in between unless said).
struct WindowCase {
  const char* name;
  std::vector<writer::LegSource> legs;
  std::uint32_t entryStart, entryEnd;
  std::uint32_t placeClock, clock;
  std::int32_t sequenceKind;  // last started, as the state holds it after the frame at `clock`; 0 none
  std::uint32_t secondsAtStart;
  bool flyThrough;     // object1 and object2 hidden before the gear parts
  int rebuildsForced;  // times lastRebuildTime was moved back in the frame
  bool stopped;        // given speed 0 in the frame
};

TEST_F(FlightUpdateTest, WindowNormalisationAndEnd) {
  // A wrapped window, 3101 to 1200, is one time line from 3101 to 4800: after
  // the wrap the clock and every leg time earlier than 3101 are one hour on.
  // From KBBB at 3000 to KAAA at 300, across the end of the period, then back.
  const std::vector<writer::LegSource> acrossTheHour = {hourLeg(3000, 300, "KAAA", 7),
                                                        hourLeg(900, 1500, "KBBB", 8)};
  // KBBB to KAAA 3000-3500, back 200-800.
  const std::vector<writer::LegSource> arrivesBeforeTheHour = {hourLeg(3000, 3500, "KAAA", 7),
                                                               hourLeg(200, 800, "KBBB", 8)};
  // KBBB -> KCCC -> KAAA -> KBBB: the leg after the current one does not return.
  const std::vector<writer::LegSource> triangle = {
      hourLeg(1800, 2400, "KCCC", 5), hourLeg(3000, 300, "KAAA", 7), hourLeg(900, 1500, "KBBB", 8)};
  // From KBBB at 3000 to KAAA at 600 of the next hour, seen in a plain window
  // 101-1400 after the hour's end: placed before its arrival, it keeps the
  // arrival raised to 4200; the update takes it back into the period, inside
  // the window.
  const std::vector<writer::LegSource> intoTheHour = {hourLeg(3000, 600, "KAAA", 7),
                                                      hourLeg(1200, 1800, "KBBB", 8)};
  // Arrives at 1500, after its window 3101-1200 has closed.
  const std::vector<writer::LegSource> arrivesLate = {hourLeg(3000, 1500, "KAAA", 7),
                                                      hourLeg(2000, 2500, "KBBB", 8)};
  const WindowCase cases[] = {
      {"wrapped, before the wrap: en route", acrossTheHour, 3100, 1200, 3200, 3200, 0, 0, false, 0, false},
      // The arrival raised by a period at placement stays at 3900 on the line.
      {"wrapped, after the wrap, return leg: arrival not yet", acrossTheHour, 3100, 1200, 3400, 200, 0, 0,
       false, 0, false},
      {"wrapped, after the wrap, return leg: arrival on time", acrossTheHour, 3100, 1200, 3400, 300,
       kArrivalSequence, 0, false, 0, false},
      // Placed past its arrival, the flight keeps the arrival 300 unraised.
      {"wrapped, after the wrap, return leg: arrival late", acrossTheHour, 3100, 1200, 400, 400,
       kArrivalSequence, 100, false, 0, false},
      {"wrapped, after the wrap, return leg: departure", acrossTheHour, 3100, 1200, 950, 950,
       kDepartureSequence, 50, false, 0, false},
      // Landed at 3500: 150 s after the wrap it has been on the ground 250 s.
      {"wrapped, arrival before the wrap, rebuilt after it", arrivesBeforeTheHour, 3100, 1200, 150, 150,
       kArrivalSequence, 250, false, 0, false},
      {"wrapped, after the wrap, not a return leg: en route", triangle, 3100, 1200, 200, 200, 0, 0, false, 0,
       false},
      {"wrapped, after the wrap, not a return leg: arrival on time", triangle, 3100, 1200, 200, 300,
       kArrivalSequence, 0, false, 0, false},
      {"wrapped, after the wrap, not a return leg: departure", triangle, 3100, 1200, 950, 950,
       kDepartureSequence, 50, false, 0, false},
      // Placed on its climb-out at 1100, 200 s after its departure.
      {"wrapped, last second of the window", triangle, 3100, 1200, 1100, 1200, kDepartureSequence, 200, false,
       0, false},
      {"wrapped, window over after the wrap", triangle, 3100, 1200, 1100, 1201, kDepartureSequence, 200,
       false, 1, true},
      // The clock is past the raw window end but not past the normalised one.
      {"wrapped, arriving after the window, before the wrap", arrivesLate, 3100, 1200, 3200, 3200, 0, 0, true,
       0, false},
      {"wrapped, arriving after the window, after the wrap", arrivesLate, 3100, 1200, 3200, 1200, 0, 0, true,
       0, false},
      {"wrapped, flown through to its end after the wrap", arrivesLate, 3100, 1200, 1100, 1201, 0, 0, true, 1,
       false},
      {"plain, after the hour's end, leg from before it: arrival", intoTheHour, 100, 1400, 500, 600,
       kArrivalSequence, 0, false, 0, false},
      {"plain, arriving after the window: flies through", returnLoop(), 400, 800, 600, 600, 0, 0, true, 0,
       false},
      {"plain, flown through to its end", returnLoop(), 400, 800, 700, 801, 0, 0, true, 1, false},
      {"plain, window over", returnLoop(), 400, 2600, 2500, 2601, 0, 0, false, 1, true},
      {"plain, last second of the window", returnLoop(), 400, 2600, 2500, 2600, 0, 0, false, 0, false},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.legs, c.entryStart, c.entryEnd);
    frameAt(c.placeClock);
    ASSERT_NE(flight().hostHandle, nullptr);
    if (c.clock != c.placeClock) {
      // Keep the periodic rebuild away: the frame at `clock` is an update only.
      manager->lastRebuildTime = static_cast<std::int32_t>(c.clock);
      frameAt(c.clock);
      EXPECT_EQ(countCalls("HostCreateObject"), 0);
    }
    // The rebuild (or the set-up above) left the clock there; each force moves it 900 s back.
    EXPECT_EQ(manager->lastRebuildTime, static_cast<std::int32_t>(c.clock) - 900 * c.rebuildsForced);
    EXPECT_EQ(state().sequenceKind, c.sequenceKind);
    EXPECT_EQ(state().secondsAtStart, c.secondsAtStart);
    const std::vector<std::string> parts = partCalls();
    const bool objectsFirst = !parts.empty() && parts.front() == "hide object1";
    EXPECT_EQ(objectsFirst, c.flyThrough);
    ASSERT_EQ(host.liveObjects().size(), 1u);
    const std::int64_t id = host.liveObjects().front()->id;
    bool stopped = false;
    for (const host::HostCall& call : host.calls()) {
      if (call.name == "HostSetSpeed" && call.values[0] == 0.0 && call.object == id) stopped = true;
    }
    EXPECT_EQ(stopped, c.stopped);
  }
}

// Flights that landed before the end of the period and stand at their gate
// across it: a rebuild just after the wrap starts the arrival with the time
// really spent since the landing, which puts them at the end of the taxi
// path, on the ground, whether or not their next leg returns.
TEST_F(FlightUpdateTest, ParkedAcrossTheWrapIsRebuiltAtItsStand) {
  const struct {
    const char* name;
    std::vector<writer::LegSource> legs;
  } cases[] = {
      {"return leg", {hourLeg(2400, 3000, "KAAA", 7), hourLeg(200, 800, "KBBB", 8)}},
      {"not a return leg",
       {hourLeg(1000, 1600, "KCCC", 5), hourLeg(2400, 3000, "KAAA", 7), hourLeg(200, 800, "KBBB", 8)}},
  };
  const writer::TaxiNodeSource stand = taxiPath("KAAA", 'A', 7, kArrivalNodes, host).nodes.back();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Window 2501 to 1200; the leg lands at 3000 and the next leaves at 200.
    load(c.legs, 2500, 1200);
    frameAt(3);
    ASSERT_NE(flight().hostHandle, nullptr);
    EXPECT_EQ(state().sequenceKind, kArrivalSequence);
    EXPECT_EQ(state().secondsAtStart, 603u);
    // Standing, not flying through: the objects stay visible until a sequence moves it.
    EXPECT_EQ(partCalls(), kGearShown);
    const host::HostObject* object = host.object(0);
    EXPECT_NEAR(object->position.latitude, stand.endLatitude, 1e-6);
    EXPECT_NEAR(std::remainder(object->position.longitude - stand.endLongitude, 1296000.0), 0.0, 1e-6);
    EXPECT_FLOAT_EQ(static_cast<float>(object->position.altitude), kAirportBaseFeet + 10.0f);
    frameAt(4);  // past the end of its path: stopped there
    EXPECT_EQ(flight().arrivalRunning, 0);
    EXPECT_EQ(object->speed, 0.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(object->position.altitude), kAirportBaseFeet + 10.0f);
  }
}

// An arrival that starts before the end of the period runs on across it
// without a rebuild: the clock of the sequence keeps counting from the
// landing instead of starting again at the wrap.
TEST_F(FlightUpdateTest, ArrivalRunsOnAcrossTheWrap) {
  // Lands at 3400 in the window 3101 to 2000; leaves again at 1000.
  load({hourLeg(2800, 3400, "KAAA", 7), hourLeg(1000, 1600, "KBBB", 8)}, 3100, 2000);
  frameAt(3300);
  ASSERT_NE(flight().hostHandle, nullptr);
  // Seconds of the day through the second hour, before the periodic rebuild
  // at 4200: the time in the period wraps from 3600 to 1 at 3601.
  for (std::uint32_t clock = 3301; clock < 4200; ++clock) {
    SCOPED_TRACE(clock);
    frameAt(clock);
    ASSERT_EQ(countCalls("HostCreateObject"), 0);
    if (clock < 3400) {
      EXPECT_EQ(state().sequenceKind, kNoSequence);
      continue;
    }
    EXPECT_EQ(state().sequenceKind, kArrivalSequence);
    EXPECT_EQ(state().secondsAtStart, 0u);
    if (flight().arrivalRunning != 0) {
      EXPECT_EQ(state().secondsElapsed, clock - 3400);
    }
    // Segments of 30.5 s and 15.5 s, each left at the first whole second past its end.
    EXPECT_EQ(flight().arrivalRunning, clock <= 3400 + 496 ? 1 : 0);
    if (clock >= 3400 + 450) {
      EXPECT_FLOAT_EQ(static_cast<float>(host.object(0)->position.altitude), kAirportBaseFeet + 10.0f);
    }
  }
}

TEST_F(FlightUpdateTest, EndedWindowIsRemovedByTheNextFrame) {
  load(returnLoop(), 400, 2600);
  frameAt(2500);
  frameAt(2601);
  EXPECT_EQ(host.liveObjects().size(), 1u);
  frameAt(2602);
  EXPECT_TRUE(host.liveObjects().empty());
  EXPECT_EQ(manager->lastRebuildTime, 2602);
}

TEST_F(FlightUpdateTest, EndedWindowAfterAClockSetBackTakesTwoFrames) {
  load(returnLoop(), 400, 2600);
  frameAt(2500);
  // As if the clock had been set back 300 s since the last rebuild.
  manager->lastRebuildTime = 2601 + 300;
  frameAt(2601);
  frameAt(2602);  // 2602 - (2901 - 900) = 601: not yet
  EXPECT_EQ(host.liveObjects().size(), 1u);
  frameAt(2603);  // moved back twice: 2603 - 1101 = 1502
  EXPECT_TRUE(host.liveObjects().empty());
}

}  // namespace
}  // namespace velmor::test
