#pragma once
// Indices built once at load over the traffic lists: for each tile key, plan
// identifier and aircraft type identifier, the first record in file order.
// They give the same answers as walking the lists from their heads.
#include <cstdint>

#include "data/traffic_records.h"

namespace velmor {

// A key and the first record with it, as the lookups hold them.
struct LookupSlot {
  std::uint32_t key;
  void* record;
};

// The flight plans a read appended, in file order, each as its identifier
// and record, so that their index can be built without a walk of their list:
// the plan records lie between their legs all over the storage, and a walk
// costs a cache miss a plan. One heap block, taken when the plan section
// starts for as many plans as the rest of the file can hold. When the heap
// refuses it, `refused` is set and the list must be walked instead.
struct PlanOrder {
  LookupSlot* slots = nullptr;
  std::uint32_t count = 0;
  std::uint32_t capacity = 0;
  bool refused = false;
};
void releasePlanOrder(PlanOrder* order);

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
  // The same, the plans taken from the notes of the read that built their
  // list (every plan of it, in list order) instead of from a walk. Notes in
  // key order, each key once (a compiled world's), become the plans' index
  // as they are: the lookup takes their block and `plans` is left empty.
  bool build(TileSchedule* tiles, PlanOrder& plans, AircraftTypeRecord* types);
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
  using Slot = LookupSlot;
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
