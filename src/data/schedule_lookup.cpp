#include "data/schedule_lookup.h"

#include <algorithm>

#include "os/heap.h"

namespace velmor {
namespace {

// While building, each slot also remembers its place in the list, so that of
// several records with one key the first in file order is kept.
struct OrderedSlot {
  std::uint32_t key;
  std::uint32_t order;
  void* record;
};

}  // namespace

template <typename Record, typename KeyOf>
bool ScheduleLookup::buildTable(Record* head, KeyOf keyOf, Table& table) {
  std::uint32_t count = 0;
  for (Record* record = head; record != nullptr; record = record->next) ++count;
  table = Table{};
  if (count == 0) return true;
  // A compiled world lists its tiles and plans in key order, each key once:
  // the slots are then the list itself, taken in one walk.
  auto* direct = static_cast<Slot*>(tryAllocateUninitialised(sizeof(Slot) * count));
  if (direct == nullptr) return false;
  std::uint32_t taken = 0;
  for (Record* record = head; record != nullptr; record = record->next) {
    const std::uint32_t key = keyOf(*record);
    if (taken > 0 && key <= direct[taken - 1].key) break;
    direct[taken++] = Slot{key, record};
  }
  if (taken == count) {
    table.slots = direct;
    table.count = count;
    return true;
  }
  releaseBlock(direct);
  auto* ordered = static_cast<OrderedSlot*>(tryAllocateUninitialised(sizeof(OrderedSlot) * count));
  if (ordered == nullptr) return false;
  std::uint32_t order = 0;
  for (Record* record = head; record != nullptr; record = record->next, ++order) {
    ordered[order] = OrderedSlot{keyOf(*record), order, record};
  }
  const auto before = [](const OrderedSlot& a, const OrderedSlot& b) {
    return a.key != b.key ? a.key < b.key : a.order < b.order;
  };
  if (!std::is_sorted(ordered, ordered + count, before)) std::sort(ordered, ordered + count, before);
  std::uint32_t distinct = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i == 0 || ordered[i].key != ordered[i - 1].key) ++distinct;
  }
  table.slots = static_cast<Slot*>(tryAllocateUninitialised(sizeof(Slot) * distinct));
  if (table.slots == nullptr) {
    releaseBlock(ordered);
    return false;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i == 0 || ordered[i].key != ordered[i - 1].key) {
      table.slots[table.count++] = Slot{ordered[i].key, ordered[i].record};
    }
  }
  releaseBlock(ordered);
  return true;
}

void* ScheduleLookup::find(const Table& table, std::uint32_t key) {
  const Slot* begin = table.slots;
  const Slot* end = begin + table.count;
  const Slot* slot =
      std::lower_bound(begin, end, key, [](const Slot& s, std::uint32_t k) { return s.key < k; });
  return slot != end && slot->key == key ? slot->record : nullptr;
}

void ScheduleLookup::releaseTable(Table& table) {
  releaseBlock(table.slots);
  table = Table{};
}

ScheduleLookup::~ScheduleLookup() { release(); }

bool ScheduleLookup::build(TileSchedule* tiles, FlightPlanRecord* plans, AircraftTypeRecord* types) {
  release();
  const bool built =
      buildTable(
          tiles, [](const TileSchedule& tile) { return tileKeyValue(tile.key); }, tiles_) &&
      buildTable(
          plans, [](const FlightPlanRecord& plan) { return plan.flightPlanId; }, plans_) &&
      buildTable(
          types, [](const AircraftTypeRecord& type) { return std::uint32_t{type.typeId}; }, types_);
  if (!built) release();
  return built;
}

void ScheduleLookup::release() {
  releaseTable(tiles_);
  releaseTable(plans_);
  releaseTable(types_);
}

TileSchedule* ScheduleLookup::firstTile(TileKey key) const {
  return static_cast<TileSchedule*>(find(tiles_, tileKeyValue(key)));
}

FlightPlanRecord* ScheduleLookup::firstPlan(std::uint32_t flightPlanId) const {
  return static_cast<FlightPlanRecord*>(find(plans_, flightPlanId));
}

AircraftTypeRecord* ScheduleLookup::firstAircraftType(std::uint32_t typeId) const {
  if (typeId > 0xFFFFu) return nullptr;
  return static_cast<AircraftTypeRecord*>(find(types_, typeId));
}

}  // namespace velmor
