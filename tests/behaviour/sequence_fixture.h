#pragma once
// Shared set-up of the ground sequence tests: an emulated host with one
// object, one flight, taxi path records built in memory, and the
// local geometry to check positions against.
//
// The test airport lies on the equator, where the local east/north frames of
// points some nautical miles apart are parallel to within 1e-5 rad, so a
// pattern can be checked with plane geometry to a few feet.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "behaviour/local_geometry.h"
#include "data/angles.h"
#include "data/taxi_path_records.h"
#include "flights/active_flight.h"
#include "flights/ground_sequence_state.h"
#include "host/emulated_host.h"

namespace velmor::test {

constexpr double kFullCircleArcseconds = 1296000.0;

// The touchdown point / taxi-out start of the test paths: 0.5 deg N, 10 deg E,
// with longitudes written as a full circle plus east, as the plug-in does.
inline HostPosition testOrigin() {
  return HostPosition{0.5 * 3600.0, kFullCircleArcseconds + 10.0 * 3600.0, 0.0};
}

struct NodeShape {
  std::uint16_t kind;
  double headingDegrees;
  double lengthFeet;
};

struct PathShape {
  std::string icao;
  char letter;
  std::uint16_t number;
  std::vector<NodeShape> nodes;
};

// Taxi path records in file order, each node's end point `length` feet from
// its start along its heading, placed by the host's own offsets.
class TaxiPathList {
 public:
  const TaxiPath& add(const PathShape& shape, const HostPosition& origin, const host::EmulatedHost& host);
  const TaxiPath* head() const { return paths_.empty() ? nullptr : &paths_.front(); }
  const TaxiPath& path(std::size_t index) const { return paths_.at(index); }

 private:
  std::deque<TaxiPath> paths_;
  std::deque<TaxiPathNode> nodes_;
};

// End point of a node list walked from `origin`, as the records hold it.
HostPosition endOfNode(const TaxiPath& path, std::size_t nodeIndex);

class SequenceTest : public ::testing::Test {
 protected:
  SequenceTest();
  ~SequenceTest() override;

  // Whatever the host found wrong with the calls fails the test.
  void TearDown() override;

  // Calls the plug-in made since the last clearCalls(), by name only; the
  // geodesy queries (HostOffsetPosition) are left out.
  std::vector<std::string> callNames() const;
  // The last call of that name since clearCalls(); fails the test when none.
  host::HostCall lastCall(const std::string& name) const;
  int countCalls(const std::string& name) const;
  const host::HostObject& hostObject() const;

  host::EmulatedHost host;
  TaxiPathList paths;
  ActiveFlight flight{};  // its running flags are cleared as the update clears them
  GroundSequenceState state = freshSequenceState();
  HostObjectRef* object = nullptr;
  static constexpr float kBaseAltitude = 1000.0f;  // feet
};

// Positions within `feet` on the ground and `altitudeFeet` in height.
::testing::AssertionResult nearPosition(const HostPosition& actual, const HostPosition& expected, double feet,
                                        double altitudeFeet);

}  // namespace velmor::test
