/*
 * Sets up an emulated host with one object for each sequence test, builds linked taxi path
 * records, and answers questions about the calls the host recorded. The constructor installs the
 * host's function table before it creates and initialises the object, then clears the call log so
 * that a test sees only later calls. TearDown turns host violations into test failures, and the
 * destructor resets the table after that.
 */
#include "behaviour/sequence_fixture.h"

#include <cmath>
#include <cstdio>

#include "host_interface/host_function_table.h"
#include "host_interface/host_services.h"

namespace velmor::test {

const TaxiPath& TaxiPathList::add(const PathShape& shape, const HostPosition& origin,
                                  const host::EmulatedHost& host) {
  // A deque keeps references to its elements valid as it grows at the end, so the next and nodes
  // pointers and the returned reference survive later add calls.
  TaxiPath& path = paths_.emplace_back();
  path = TaxiPath{};
  std::snprintf(path.icao, sizeof path.icao, "%s", shape.icao.c_str());
  path.number = shape.number;
  path.letter = shape.letter;
  path.originLatitude = origin.latitude;
  path.originLongitude = origin.longitude;
  if (paths_.size() > 1) paths_[paths_.size() - 2].next = &path;

  HostPosition at = origin;
  TaxiPathNode* previous = nullptr;
  for (const NodeShape& nodeShape : shape.nodes) {
    TaxiPathNode& node = nodes_.emplace_back();
    node = TaxiPathNode{};
    node.kind = nodeShape.kind;
    node.heading = nodeShape.headingDegrees * kRadiansPerDegree;
    node.length = nodeShape.lengthFeet;
    // East goes in the first component and north in the third: heading 90 degrees and 100 ft give
    // about (100, 0, 0). Each offset starts at the end of the node before.
    const HostVector along{node.length * std::sin(node.heading), 0.0, node.length * std::cos(node.heading)};
    at = host.offsetPosition(at, along);
    node.endLatitude = at.latitude;
    node.endLongitude = at.longitude;
    if (previous == nullptr) {
      path.nodes = &node;
    } else {
      previous->next = &node;
    }
    previous = &node;
  }
  return path;
}

// Index 0 gives the end of the first node; nodeIndex must be below the path's node count.
HostPosition endOfNode(const TaxiPath& path, std::size_t nodeIndex) {
  const TaxiPathNode* node = path.nodes;
  for (std::size_t i = 0; i < nodeIndex; ++i) node = node->next;
  return HostPosition{node->endLatitude, node->endLongitude, 0.0};
}

SequenceTest::SequenceTest() {
  installHostTable(host.functionTable(), 0);
  void* block = HostCreateObject("Test Airliner", 0);
  // The object reference lies 8 bytes into the created block; the flight keeps both pointers.
  object = reinterpret_cast<HostObjectRef*>(static_cast<char*>(block) + 8);
  HostInitObject(object);
  flight.hostHandle = block;
  flight.hostRef = object;
  host.clearCalls();
}

void SequenceTest::TearDown() {
  for (const host::HostViolation& violation : host.violations()) ADD_FAILURE() << violation.what;
}

SequenceTest::~SequenceTest() { resetHostTable(); }

std::vector<std::string> SequenceTest::callNames() const {
  std::vector<std::string> names;
  for (const host::HostCall& call : host.calls()) {
    if (call.name != "HostOffsetPosition") names.push_back(call.name);
  }
  return names;
}

host::HostCall SequenceTest::lastCall(const std::string& name) const {
  const auto& calls = host.calls();
  // Searches backwards so that the newest match wins. Without a match the failure is non-fatal,
  // and the test goes on with a default HostCall.
  for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
    if (it->name == name) return *it;
  }
  ADD_FAILURE() << "no call of " << name;
  return host::HostCall{};
}

int SequenceTest::countCalls(const std::string& name) const {
  int count = 0;
  for (const host::HostCall& call : host.calls()) count += call.name == name ? 1 : 0;
  return count;
}

const host::HostObject& SequenceTest::hostObject() const { return *host.object(0); }

::testing::AssertionResult nearPosition(const HostPosition& actual, const HostPosition& expected, double feet,
                                        double altitudeFeet) {
  // distanceFeet ignores altitude, so height gets its own tolerance; both limits are inclusive.
  const double ground = distanceFeet(actual, expected);
  const double height = std::fabs(actual.altitude - expected.altitude);
  if (ground <= feet && height <= altitudeFeet) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "position " << ground << " ft from the expected one (tolerance " << feet << "), altitude "
         << actual.altitude << " ft instead of " << expected.altitude;
}

}  // namespace velmor::test
