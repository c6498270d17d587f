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

  void build(TileSchedule* tiles, FlightPlanRecord* plans, AircraftTypeRecord* types);
  void release();

  // First record with the key, or null.
  TileSchedule* firstTile(TileKey key) const;
  FlightPlanRecord* firstPlan(std::uint32_t flightPlanId) const;
  AircraftTypeRecord* firstAircraftType(std::uint32_t typeId) const;

 private:
  // Sorted (key, record) arrays in heap blocks; binary searched.
  struct TileSlot {
    std::uint32_t key;
    TileSchedule* tile;
  };
  struct PlanSlot {
    std::uint32_t key;
    FlightPlanRecord* plan;
  };
  struct TypeSlot {
    std::uint32_t key;
    AircraftTypeRecord* type;
  };
  TileSlot* tiles_ = nullptr;
  std::uint32_t tileCount_ = 0;
  PlanSlot* plans_ = nullptr;
  std::uint32_t planCount_ = 0;
  TypeSlot* types_ = nullptr;
  std::uint32_t typeCount_ = 0;
};

}  // namespace velmor
