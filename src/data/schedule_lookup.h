#pragma once
// Indices built once at load over the traffic lists: for each tile key, plan
// identifier and aircraft type identifier, the first record in file order.
// They give the same answers as walking the lists from their heads.
#include <cstdint>

#include "data/traffic_records.h"

namespace velmor {

class ScheduleLookup {
 public:
  ScheduleLookup() = default;
  ~ScheduleLookup();
  ScheduleLookup(const ScheduleLookup&) = delete;
  ScheduleLookup& operator=(const ScheduleLookup&) = delete;

  // Builds the three indices from the list heads (replacing any built
  // before); O(n log n) in the number of records. False, with every index
  // empty, when the heap cannot give them.
  bool build(TileSchedule* tiles, FlightPlanRecord* plans, AircraftTypeRecord* types);
  // The same, the plans taken from `planCount` notes of every plan of the
  // list in list order (as a read takes them) instead of from a walk.
  bool build(TileSchedule* tiles, const NotedPlan* plansInOrder, std::uint32_t planCount,
             AircraftTypeRecord* types);
  void release();

  // The tile key as one number, column in the high half.
  static std::uint32_t tileKeyValue(TileKey key) { return (std::uint32_t{key.column} << 16) | key.row; }

  // First record with the key, or null.
  TileSchedule* firstTile(TileKey key) const;
  FlightPlanRecord* firstPlan(std::uint32_t flightPlanId) const;
  // `typeId` as a FlightPlanRecord's aircraftTypeId; the records' 16-bit
  // typeId is compared zero-extended, so values above 65535 match nothing.
  AircraftTypeRecord* firstAircraftType(std::uint32_t typeId) const;

 private:
  // One slot per distinct key, sorted by key, pointing at the first record of
  // that key in file order; a heap block, binary searched.
  struct Slot {
    std::uint32_t key;
    void* record;
  };
  struct Table {
    Slot* slots = nullptr;
    std::uint32_t count = 0;
  };
  template <typename Records>
  static bool buildTable(const Records& records, Table& table);
  static void* find(const Table& table, std::uint32_t key);
  static void releaseTable(Table& table);

  Table tiles_;
  Table plans_;
  Table types_;
};

}  // namespace velmor
