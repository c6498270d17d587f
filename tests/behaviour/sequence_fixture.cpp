#include "behaviour/sequence_fixture.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/LocalCartesian.hpp>
#include <cmath>
#include <cstdio>

#include "plugin/host_function_table.h"
#include "plugin/host_services.h"

namespace velmor::test {
namespace {

constexpr double kMetresPerFoot = 0.3048;

double latitudeDegrees(const HostPosition& p) { return p.latitude / 3600.0; }

double longitudeDegrees(const HostPosition& p) {
  double degrees = std::fmod(p.longitude / 3600.0, 360.0);
  if (degrees > 180.0) degrees -= 360.0;
  if (degrees <= -180.0) degrees += 360.0;
  return degrees;
}

}  // namespace

const TaxiPath& TaxiPathList::add(const PathSpec& spec, const HostPosition& origin,
                                  const host::EmulatedHost& host) {
  TaxiPath& path = paths_.emplace_back();
  path = TaxiPath{};
  std::snprintf(path.icao, sizeof path.icao, "%s", spec.icao.c_str());
  path.number = spec.number;
  path.letter = spec.letter;
  path.originLatitude = origin.latitude;
  path.originLongitude = origin.longitude;
  if (paths_.size() > 1) paths_[paths_.size() - 2].next = &path;

  HostPosition at = origin;
  TaxiPathNode* previous = nullptr;
  for (const NodeSpec& nodeSpec : spec.nodes) {
    TaxiPathNode& node = nodes_.emplace_back();
    node = TaxiPathNode{};
    node.kind = nodeSpec.kind;
    node.heading = nodeSpec.headingDegrees * kDegree;
    node.length = nodeSpec.lengthFeet;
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

LocalFeet localFeet(const HostPosition& reference, const HostPosition& position) {
  const GeographicLib::LocalCartesian frame(latitudeDegrees(reference), longitudeDegrees(reference), 0.0);
  double east = 0.0;
  double north = 0.0;
  double up = 0.0;
  frame.Forward(latitudeDegrees(position), longitudeDegrees(position), 0.0, east, north, up);
  return LocalFeet{east / kMetresPerFoot, north / kMetresPerFoot};
}

double distanceFeet(const HostPosition& a, const HostPosition& b) {
  double metres = 0.0;
  GeographicLib::Geodesic::WGS84().Inverse(latitudeDegrees(a), longitudeDegrees(a), latitudeDegrees(b),
                                           longitudeDegrees(b), metres);
  return metres / kMetresPerFoot;
}

HostPosition endOfNode(const TaxiPath& path, std::size_t nodeIndex) {
  const TaxiPathNode* node = path.nodes;
  for (std::size_t i = 0; i < nodeIndex; ++i) node = node->next;
  return HostPosition{node->endLatitude, node->endLongitude, 0.0};
}

SequenceTest::SequenceTest() {
  installHostTable(host.functionTable(), 0);
  void* block = HostCreateObject("Test Airliner", 0);
  object = reinterpret_cast<HostObjectRef*>(static_cast<char*>(block) + 8);
  HostInitObject(object);
  flight.hostHandle = block;
  flight.hostRef = object;
  table.storage = &flight;
  table.count = 1;
  table.capacity = 1;
  host.clearCalls();
}

void SequenceTest::TearDown() {
  for (const host::HostViolation& violation : host.violations()) ADD_FAILURE() << violation.what;
}

SequenceTest::~SequenceTest() {
  table.storage = nullptr;
  resetHostTable();
}

std::vector<std::string> SequenceTest::callNames() const {
  std::vector<std::string> names;
  for (const host::HostCall& call : host.calls()) {
    if (call.name != "HostOffsetPosition") names.push_back(call.name);
  }
  return names;
}

host::HostCall SequenceTest::lastCall(const std::string& name) const {
  const auto& calls = host.calls();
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
  const double ground = distanceFeet(actual, expected);
  const double height = std::fabs(actual.altitude - expected.altitude);
  if (ground <= feet && height <= altitudeFeet) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "position " << ground << " ft from the expected one (tolerance " << feet << "), altitude "
         << actual.altitude << " ft instead of " << expected.altitude;
}

}  // namespace velmor::test
