/*
 * Keeps a rebuild's working memory alive between rebuilds and matches old flights to new ones by
 * plan. Buffers grow but do not shrink until release. indexShown must succeed for the old table
 * before peekShown, takeShown and taken give answers about it; those three then share its heads,
 * links and flags. Table and sequence storage passes in and out by pointer, so each block has one
 * owner at a time.
 */
#include "scheduler/rebuild_buffers.h"

#include <cstring>

#include "os/heap.h"

namespace velmor {
namespace {

// Grows a buffer of `T` to at least `wanted` elements (contents kept, not
// needed); false, with the buffer as it was, when the heap refuses.
template <typename T>
bool growBuffer(T*& buffer, std::int32_t& capacity, std::int32_t wanted) {
  if (wanted <= capacity) return true;
  // Matters where size_t is 32 bits: the byte count below would otherwise wrap and yield a block
  // too small for the capacity recorded.
  if (static_cast<std::uint64_t>(wanted) > static_cast<std::size_t>(-1) / sizeof(T)) return false;
  void* grown = tryReallocateZeroed(buffer, static_cast<std::size_t>(wanted) * sizeof(T));
  if (grown == nullptr) return false;
  buffer = static_cast<T*>(grown);
  capacity = wanted;
  return true;
}

// The multiplier is odd, so plan ids that differ in their low bits still differ there after
// hashing, which are the bits headMask_ keeps.
std::uint32_t hashOf(std::uint32_t planId) { return planId * 0x9E3779B1u; }

}  // namespace

RebuildBuffers::~RebuildBuffers() { release(); }

void RebuildBuffers::release() {
  releaseBlock(slots_);
  slots_ = nullptr;
  slotCapacity_ = 0;
  releaseBlock(entries_);
  entries_ = nullptr;
  entryCapacity_ = 0;
  releaseBlock(heads_);
  heads_ = nullptr;
  headMask_ = 0;
  releaseBlock(nextShown_);
  nextShown_ = nullptr;
  nextCapacity_ = 0;
  releaseBlock(taken_);
  taken_ = nullptr;
  takenCapacity_ = 0;
  releaseActiveFlightTable(spare_);
  releaseBlock(spareSequences_);
  spareSequences_ = nullptr;
  spareSequenceCapacity_ = 0;
  // Only forgotten, not released: the block handed out belongs to the table's side until it is
  // given back.
  givenSequences_ = nullptr;
  givenSequenceCapacity_ = 0;
}

RebuildSlot* RebuildBuffers::slots(std::int32_t count) {
  if (!growBuffer(slots_, slotCapacity_, count)) return nullptr;
  return slots_;
}

std::uint32_t* RebuildBuffers::entryList(std::uint64_t count) {
  if (count > static_cast<std::uint64_t>(INT32_MAX)) return nullptr;
  if (!growBuffer(entries_, entryCapacity_, static_cast<std::int32_t>(count))) return nullptr;
  return entries_;
}

// Returns the plan's head, or the first stale one, where the plan can be entered. The probe ends
// because stale heads always remain; heads_ must not be null.
RebuildBuffers::PlanHead* RebuildBuffers::findHead(std::uint32_t planId) {
  // Open addressing at most half full: a few probes at most.
  std::uint32_t at = hashOf(planId) & headMask_;
  while (heads_[at].stamp == stamp_ && heads_[at].planId != planId) at = (at + 1) & headMask_;
  return &heads_[at];
}

bool RebuildBuffers::indexShown(const ActiveFlightTable& table) {
  std::int32_t shown = 0;
  for (std::int32_t i = 0; i < table.count; ++i) shown += table[i].hostHandle != nullptr ? 1 : 0;
  if (!growBuffer(nextShown_, nextCapacity_, table.count) ||
      !growBuffer(taken_, takenCapacity_, table.count)) {
    return false;
  }
  if (table.count > 0) std::memset(taken_, 0, static_cast<std::size_t>(table.count));
  // Twice the shown flights, rounded up to a power of two so the mask works: 20 shown need 40,
  // giving 64 heads.
  std::uint32_t heads = 16;
  while (heads < 2u * static_cast<std::uint32_t>(shown)) heads *= 2;
  if (heads > headMask_ + 1 || heads_ == nullptr) {
    auto* grown = static_cast<PlanHead*>(tryAllocateZeroed(std::size_t{heads} * sizeof(PlanHead)));
    if (grown == nullptr) return false;
    releaseBlock(heads_);
    heads_ = grown;
    headMask_ = heads - 1;
    // Fresh heads are zero-filled, so the increment below makes stamp_ 1 and all of them stale.
    stamp_ = 0;
  }
  // A new stamp empties the heads; once in four billion rebuilds they are
  // cleared instead.
  if (++stamp_ == 0) {
    std::memset(heads_, 0, std::size_t{headMask_ + 1} * sizeof(PlanHead));
    stamp_ = 1;
  }
  // From the end, so that each plan's list runs in table order.
  for (std::int32_t i = table.count - 1; i >= 0; --i) {
    if (table[i].hostHandle == nullptr) continue;
    const std::uint32_t planId = table[i].flightPlanId;
    PlanHead* head = findHead(planId);
    if (head->stamp != stamp_) *head = PlanHead{planId, -1, stamp_};
    // Pushes at the front: for a plan at indices 2 and 5, 5 goes in first, then 2 links to 5, so
    // takeShown gives 2, 5, then -1.
    nextShown_[i] = head->first;
    head->first = i;
  }
  return true;
}

std::int32_t RebuildBuffers::takeShown(std::uint32_t planId) {
  if (heads_ == nullptr) return -1;
  PlanHead* head = findHead(planId);
  if (head->stamp != stamp_ || head->first < 0) return -1;
  const std::int32_t index = head->first;
  // An exhausted head keeps its stamp with first at -1, so probes for other plans still pass over
  // it.
  head->first = nextShown_[index];
  taken_[index] = 1;
  return index;
}

std::int32_t RebuildBuffers::peekShown(std::uint32_t planId) {
  if (heads_ == nullptr) return -1;
  const PlanHead* head = findHead(planId);
  return head->stamp != stamp_ ? -1 : head->first;
}

void RebuildBuffers::keepTableStorage(ActiveFlightTable& table) {
  releaseActiveFlightTable(spare_);
  spare_ = table;
  spare_.count = 0;
  // Emptied because the copy shares its storage pointer; two owners would release it twice.
  table = ActiveFlightTable{};
}

ActiveFlightTable RebuildBuffers::takeTableStorage() {
  ActiveFlightTable table = spare_;
  spare_ = ActiveFlightTable{};
  return table;
}

void RebuildBuffers::keepSequenceStorage(GroundSequenceState* block, std::int32_t count) {
  // A null block leaves the spare in place; resetSequenceStates relies on this during a rebuild,
  // when it passes null and then takes the spare.
  if (block == nullptr) return;
  releaseBlock(spareSequences_);
  spareSequences_ = block;
  spareSequenceCapacity_ = block == givenSequences_ ? givenSequenceCapacity_ : count;
  givenSequences_ = nullptr;
  givenSequenceCapacity_ = 0;
}

GroundSequenceState* RebuildBuffers::takeSequenceStorage(std::int32_t count) {
  GroundSequenceState* block = spareSequences_;
  const std::int32_t capacity = spareSequenceCapacity_;
  spareSequences_ = nullptr;
  spareSequenceCapacity_ = 0;
  if (block == nullptr || capacity < count) {
    // Too small a block is released rather than grown, since its old states are not needed; the
    // caller allocates another and reports it through noteSequenceStorage.
    releaseBlock(block);
    return nullptr;
  }
  givenSequences_ = block;
  givenSequenceCapacity_ = capacity;
  return block;
}

void RebuildBuffers::noteSequenceStorage(GroundSequenceState* block, std::int32_t count) {
  givenSequences_ = block;
  givenSequenceCapacity_ = count;
}

}  // namespace velmor
