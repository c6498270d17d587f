/*
 * Packs code, number and kind into one 64-bit key and keeps a sorted array with one slot per
 * distinct key, holding the first path in file order. Building sorts a temporary array of all
 * arrivals and departures, then copies the first of each run of equal keys. Until a build
 * succeeds, lookups walk the remembered list. Slots point at the caller's records, so these must
 * outlive the index.
 */
#include "data/taxi_path_lookup.h"

#include <algorithm>
#include <cstring>

#include "os/heap.h"

namespace velmor {
namespace {

bool ofKind(char letter, GroundPathKind kind) {
  return kind == GroundPathKind::kArrival ? letter == 'A' || letter == 'a' : letter == 'D' || letter == 'd';
}

// The code's first 4 characters up to a terminating zero, zeros after it:
// two codes give one value exactly when a comparison of at most 4
// characters finds them equal.
std::uint32_t codeValue(const char* icao) {
  std::uint32_t value = 0;
  // Once a terminator is seen, later characters are neither read nor used: "AB" gives 0x41420000.
  bool ended = false;
  for (int i = 0; i < 4; ++i) {
    ended = ended || icao[i] == '\0';
    value = value << 8 | (ended ? 0u : static_cast<unsigned char>(icao[i]));
  }
  return value;
}

std::uint64_t keyOf(const char* icao, std::uint16_t number, GroundPathKind kind) {
  // Kind is bit 0, number bits 1 to 16 and code bits 17 to 48, so no field overlaps another.
  // Number 5 for a departure gives 5 * 2 + 1 = 11 in the low 17 bits.
  return std::uint64_t{codeValue(icao)} << 17 | std::uint64_t{number} << 1 |
         (kind == GroundPathKind::kDeparture ? 1u : 0u);
}

// While building, each slot also remembers its place in the list, so that of
// several paths with one key the first in file order is kept.
struct OrderedSlot {
  std::uint64_t key;
  std::uint32_t order;
  const TaxiPath* path;
};

}  // namespace

TaxiPathLookup::~TaxiPathLookup() { release(); }

// Forgets the list as well, so a lookup after this finds nothing until the next build.
void TaxiPathLookup::release() {
  releaseBlock(slots_);
  slots_ = nullptr;
  count_ = 0;
  list_ = nullptr;
  built_ = false;
}

bool TaxiPathLookup::build(const TaxiPath* paths) {
  release();
  list_ = paths;
  std::uint32_t count = 0;
  for (const TaxiPath* p = paths; p != nullptr; p = p->next) {
    if (ofKind(p->letter, GroundPathKind::kArrival) || ofKind(p->letter, GroundPathKind::kDeparture)) ++count;
  }
  if (count == 0) {
    // With no arrival or departure the empty index is complete: searches over no slots give null
    // without a walk.
    built_ = true;
    return true;
  }
  auto* ordered = static_cast<OrderedSlot*>(tryAllocateUninitialised(sizeof(OrderedSlot) * count));
  if (ordered == nullptr) return false;
  std::uint32_t order = 0;
  for (const TaxiPath* p = paths; p != nullptr; p = p->next) {
    const GroundPathKind kind =
        ofKind(p->letter, GroundPathKind::kArrival) ? GroundPathKind::kArrival : GroundPathKind::kDeparture;
    // Anything that is not an arrival was taken for a departure above, so other letters drop out
    // here. The test must accept the same paths as the counting loop, which sized the block.
    if (!ofKind(p->letter, kind)) continue;
    ordered[order] = OrderedSlot{keyOf(p->icao, p->number, kind), order, p};
    ++order;
  }
  const auto before = [](const OrderedSlot& a, const OrderedSlot& b) {
    return a.key != b.key ? a.key < b.key : a.order < b.order;
  };
  // A list already in key order costs one linear pass and no sort.
  if (!std::is_sorted(ordered, ordered + count, before)) std::sort(ordered, ordered + count, before);
  // Counting the distinct keys first lets the lasting block be exactly as large as needed.
  std::uint32_t distinct = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i == 0 || ordered[i].key != ordered[i - 1].key) ++distinct;
  }
  slots_ = static_cast<Slot*>(tryAllocateUninitialised(sizeof(Slot) * distinct));
  if (slots_ == nullptr) {
    releaseBlock(ordered);
    return false;
  }
  // Equal keys are adjacent with the lowest file order in front: keys 11, 11, 14 with orders 2, 7,
  // 0 keep orders 2 and 0.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i == 0 || ordered[i].key != ordered[i - 1].key)
      slots_[count_++] = Slot{ordered[i].key, ordered[i].path};
  }
  releaseBlock(ordered);
  built_ = true;
  return true;
}

const TaxiPath* TaxiPathLookup::first(const char* icao, std::uint16_t number, GroundPathKind kind) const {
  if (!built_) {
    for (const TaxiPath* p = list_; p != nullptr; p = p->next) {
      if (ofKind(p->letter, kind) && p->number == number && std::strncmp(p->icao, icao, 4) == 0) return p;
    }
    return nullptr;
  }
  const std::uint64_t key = keyOf(icao, number, kind);
  const Slot* begin = slots_;
  const Slot* end = begin + count_;
  const Slot* slot =
      std::lower_bound(begin, end, key, [](const Slot& s, std::uint64_t k) { return s.key < k; });
  // The search stops at the first key not below the wanted one, which may be the end or a larger
  // key, so both are ruled out.
  return slot != end && slot->key == key ? slot->path : nullptr;
}

std::uint64_t TaxiPathLookup::bytes() const { return built_ ? std::uint64_t{count_} * sizeof(Slot) : 0u; }

}  // namespace velmor
