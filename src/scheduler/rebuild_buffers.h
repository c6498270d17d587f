#pragma once
// Working storage of a rebuild besides the table and the sequence states,
// kept from one rebuild to the next: once the buffers have grown to the
// region, a rebuild allocates nothing more and writes into memory it has
// used before, instead of fresh zero-filled pages.
#include <cstdint>

#include "flights/active_flight_table.h"
#include "flights/carried_flight.h"
#include "flights/ground_sequence_state.h"

namespace velmor {

// One record of the new table during a rebuild: small, so that a busy
// region's slots stay in the caches; what a flight hands on is read from the
// old table when the new record takes it.
struct RebuildSlot {
  std::int32_t from;         // the old table's flight handing on its object; -1: none
  CarriedProgress progress;  // what it handed on, once taken
  bool placed;
};

class RebuildBuffers {
 public:
  RebuildBuffers() = default;
  ~RebuildBuffers();
  RebuildBuffers(const RebuildBuffers&) = delete;
  RebuildBuffers& operator=(const RebuildBuffers&) = delete;

  // Room for `count` slots, their contents left from before; null when the
  // heap cannot give it.
  RebuildSlot* slots(std::int32_t count);

  // Room for `count` entry indices; null when the heap cannot give it (or
  // `count` is beyond any table).
  std::uint32_t* entryList(std::uint64_t count);

  // Indexes the flights of `table` that have a host object by flight plan,
  // each plan's in table order. False when the heap cannot hold the index.
  bool indexShown(const ActiveFlightTable& table);
  // The table index of the first flight of the plan indexed and not yet
  // taken, and takes it; -1 when there is none. Constant time: a busy
  // region shows thousands of flights.
  std::int32_t takeShown(std::uint32_t planId);
  // The index takeShown would give, without taking it.
  std::int32_t peekShown(std::uint32_t planId);
  // Whether the flight at `index` of the table indexed was taken.
  bool taken(std::int32_t index) const { return taken_[index] != 0; }

  // The storage of a table no longer used (count 0, its host objects already
  // destroyed or handed on), kept for the next rebuild's table.
  void keepTableStorage(ActiveFlightTable& table);
  // The storage kept, empty, or an empty table when none was kept.
  ActiveFlightTable takeTableStorage();

  // The sequence states' block no longer used (`count` of them in use),
  // kept for the next table's; null: nothing.
  void keepSequenceStorage(GroundSequenceState* block, std::int32_t count);
  // The block kept when it holds `count` states (its contents left from
  // before), else null, the block released.
  GroundSequenceState* takeSequenceStorage(std::int32_t count);
  // A block of exactly `count` states allocated for the table.
  void noteSequenceStorage(GroundSequenceState* block, std::int32_t count);

  // Releases every buffer.
  void release();

 private:
  // One plan's first shown flight not yet taken; valid in the rebuild whose
  // stamp it carries.
  struct PlanHead {
    std::uint32_t planId;
    std::int32_t first;  // table index; -1 once all are taken
    std::uint32_t stamp;
  };
  PlanHead* findHead(std::uint32_t planId);

  RebuildSlot* slots_ = nullptr;
  std::int32_t slotCapacity_ = 0;
  std::uint32_t* entries_ = nullptr;
  std::int32_t entryCapacity_ = 0;
  PlanHead* heads_ = nullptr;
  std::uint32_t headMask_ = 0;         // head count less 1 (a power of two)
  std::int32_t* nextShown_ = nullptr;  // per table index: the plan's next shown flight
  std::uint8_t* taken_ = nullptr;      // per table index: 1 once taken
  std::int32_t nextCapacity_ = 0;
  std::int32_t takenCapacity_ = 0;
  std::uint32_t stamp_ = 0;
  ActiveFlightTable spare_;
  GroundSequenceState* spareSequences_ = nullptr;
  std::int32_t spareSequenceCapacity_ = 0;
  // The block last handed to the table, and how many states it holds (it
  // may hold more than the table uses).
  const GroundSequenceState* givenSequences_ = nullptr;
  std::int32_t givenSequenceCapacity_ = 0;
};

}  // namespace velmor
