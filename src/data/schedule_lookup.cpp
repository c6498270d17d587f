/*
 * Builds sorted key-to-record tables for tiles, flight plans and aircraft types, and answers
 * lookups by binary search. Both build overloads empty the old tables, then fill the three in turn
 * through buildTable, except that plan notes already in strict key order become the table
 * themselves. If one table fails, all are released. The tables own their slot arrays but only
 * point at the records, which must outlive them.
 */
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

// The records of a list in list order with their keys, walked from the
// head, or taken from notes made as the list was built. `visit(key, record)`
// returns false to stop.
template <typename Record, typename KeyOf>
struct ListRecords {
  Record* head;
  KeyOf keyOf;
  template <typename Visit>
  void forEach(Visit visit) const {
    for (Record* record = head; record != nullptr; record = record->next) {
      if (!visit(keyOf(*record), record)) return;
    }
  }
};
// Lets the compiler deduce KeyOf, since a lambda's type has no name to write out.
template <typename Record, typename KeyOf>
ListRecords<Record, KeyOf> listRecords(Record* head, KeyOf keyOf) {
  return ListRecords<Record, KeyOf>{head, keyOf};
}

// Offers the same forEach as ListRecords, so buildTable takes either; the notes are read, not
// owned.
struct NotedRecords {
  const LookupSlot* notes;
  std::uint32_t count;
  template <typename Visit>
  void forEach(Visit visit) const {
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!visit(notes[i].key, notes[i].record)) return;
    }
  }
};

// Equal neighbours fail as well: keys 3, 5, 5 give false. No slots, or a single one, pass.
bool inKeyOrderEachOnce(const LookupSlot* slots, std::uint32_t count) {
  for (std::uint32_t i = 1; i < count; ++i) {
    if (slots[i].key <= slots[i - 1].key) return false;
  }
  return true;
}

}  // namespace

// Walks the records up to three times: to count them, to try copying them straight into slots and,
// when a key repeats or falls, to collect them for sorting. An empty list succeeds with an empty
// table; a refused allocation returns false and also leaves the table empty.
template <typename Records>
bool ScheduleLookup::buildTable(const Records& records, Table& table) {
  std::uint32_t count = 0;
  records.forEach([&](std::uint32_t, void*) { return ++count, true; });
  table = Table{};
  if (count == 0) return true;
  // A compiled world lists its tiles and plans in key order, each key once:
  // the slots are then the list itself, taken in one pass.
  auto* direct = static_cast<Slot*>(tryAllocateUninitialised(sizeof(Slot) * count));
  if (direct == nullptr) return false;
  std::uint32_t taken = 0;
  records.forEach([&](std::uint32_t key, void* record) {
    // Stopping here leaves taken below count, which sends the build on to sorting: keys 4, 7, 7
    // stop with 2 of 3 taken.
    if (taken > 0 && key <= direct[taken - 1].key) return false;
    direct[taken++] = Slot{key, record};
    return true;
  });
  if (taken == count) {
    table.slots = direct;
    table.count = count;
    return true;
  }
  // Given back before the second array is asked for, so the two are not held together.
  releaseBlock(direct);
  auto* ordered = static_cast<OrderedSlot*>(tryAllocateUninitialised(sizeof(OrderedSlot) * count));
  if (ordered == nullptr) return false;
  std::uint32_t order = 0;
  records.forEach([&](std::uint32_t key, void* record) {
    ordered[order] = OrderedSlot{key, order, record};
    ++order;
    return true;
  });
  // std::sort is not stable, so the list position breaks ties: keys 7, 4, 7 sort to 4, 7 (order
  // 0), 7 (order 2), and the two slots kept are 4 and the first 7.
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
  // The slot found may be the end or hold a larger key, so both are checked: with keys 4 and 9,
  // asking for 5 lands on 9 and gives null.
  const Slot* slot =
      std::lower_bound(begin, end, key, [](const Slot& s, std::uint32_t k) { return s.key < k; });
  return slot != end && slot->key == key ? slot->record : nullptr;
}

void releasePlanOrder(PlanOrder* order) {
  releaseBlock(order->slots);
  *order = PlanOrder{};
}

void ScheduleLookup::releaseTable(Table& table) {
  releaseBlock(table.slots);
  table = Table{};
}

ScheduleLookup::~ScheduleLookup() { release(); }

namespace {

const auto keyOfTile = [](const TileSchedule& tile) { return ScheduleLookup::tileKeyValue(tile.key); };
const auto keyOfType = [](const AircraftTypeRecord& type) { return std::uint32_t{type.typeId}; };

}  // namespace

bool ScheduleLookup::build(TileSchedule* tiles, FlightPlanRecord* plans, AircraftTypeRecord* types) {
  release();
  const auto keyOfPlan = [](const FlightPlanRecord& plan) { return plan.flightPlanId; };
  const bool built = buildTable(listRecords(tiles, keyOfTile), tiles_) &&
                     buildTable(listRecords(plans, keyOfPlan), plans_) &&
                     buildTable(listRecords(types, keyOfType), types_);
  if (!built) release();
  return built;
}

// Notes in strict key order are used up: plans comes back empty, even if the aircraft type table
// then fails. In the other cases the notes stay in plans, still the caller's to release.
bool ScheduleLookup::build(TileSchedule* tiles, PlanOrder& plans, AircraftTypeRecord* types) {
  release();
  bool built = buildTable(listRecords(tiles, keyOfTile), tiles_);
  if (built && inKeyOrderEachOnce(plans.slots, plans.count)) {
    if (plans.count > 0) {
      // Only as large as it is filled (kept as it is when the heap will not
      // give the smaller block).
      if (plans.count < plans.capacity) {
        if (void* fitted = tryReallocateZeroed(plans.slots, sizeof(Slot) * plans.count)) {
          plans.slots = static_cast<Slot*>(fitted);
        }
      }
      plans_.slots = plans.slots;
      plans_.count = plans.count;
      // Cleared so that releasePlanOrder resets the struct without freeing the array plans_ now
      // owns.
      plans.slots = nullptr;
    }
    releasePlanOrder(&plans);
  } else {
    built = built && buildTable(NotedRecords{plans.slots, plans.count}, plans_);
  }
  built = built && buildTable(listRecords(types, keyOfType), types_);
  if (!built) release();
  return built;
}

// Each table is emptied as it is released, so the destructor can call this again after a failed
// build.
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
