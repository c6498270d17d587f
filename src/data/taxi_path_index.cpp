/*
 * Keeps an array of pointers to the taxi paths, sorted by code, number and file order, and answers
 * finds with a binary search followed by a short scan over the letters. When there is no array,
 * finds walk the list instead. The entries point into the caller's list, so it must outlive the
 * index, and paths added later are not found through the array until the next build.
 */
#include "data/taxi_path_index.h"

#include <algorithm>
#include <cstring>

#include "os/heap.h"

namespace velmor {

struct TaxiPathIndex::Entry {
  char code[4];  // up to the first terminator, zero-padded: what a 4-character comparison sees
  std::uint16_t number;
  std::uint32_t order;  // file order, among paths of one code and number
  const TaxiPath* path;
};

namespace {

void codeOf(const char* icao, char* code) {
  std::memset(code, 0, 4);
  for (int i = 0; i < 4 && icao[i] != '\0'; ++i) code[i] = icao[i];
}

// Zero padding makes comparing all 4 bytes valid for short codes. Building and finding must share
// this order, or the binary search misses entries.
int compareKeys(const char* codeA, std::uint16_t numberA, const char* codeB, std::uint16_t numberB) {
  const int byCode = std::memcmp(codeA, codeB, 4);
  if (byCode != 0) return byCode;
  return numberA < numberB ? -1 : (numberA > numberB ? 1 : 0);
}

}  // namespace

TaxiPathIndex::~TaxiPathIndex() { releaseBlock(entries_); }

void TaxiPathIndex::build(const TaxiPath* list) {
  releaseBlock(entries_);
  entries_ = nullptr;
  count_ = 0;
  list_ = list;
  std::size_t count = 0;
  for (const TaxiPath* p = list; p != nullptr; p = p->next) ++count;
  // File order is held in 32 bits, so a longer list is left to the walk.
  if (count == 0 || count > UINT32_MAX) return;
  entries_ = static_cast<Entry*>(tryAllocateZeroed(count * sizeof(Entry)));
  if (entries_ == nullptr) return;
  std::uint32_t order = 0;
  for (const TaxiPath* p = list; p != nullptr; p = p->next, ++order) {
    Entry& e = entries_[order];
    codeOf(p->icao, e.code);
    e.number = p->number;
    e.order = order;
    e.path = p;
  }
  count_ = count;
  std::sort(entries_, entries_ + count_, [](const Entry& a, const Entry& b) {
    const int key = compareKeys(a.code, a.number, b.code, b.number);
    // std::sort does not keep equal elements in order, so file order breaks the ties.
    return key != 0 ? key < 0 : a.order < b.order;
  });
}

const TaxiPath* TaxiPathIndex::find(const char* icao, std::uint16_t number, char upperLetter,
                                    char lowerLetter) const {
  const auto matches = [&](const TaxiPath& p) { return p.letter == upperLetter || p.letter == lowerLetter; };
  if (entries_ == nullptr) {
    for (const TaxiPath* p = list_; p != nullptr; p = p->next) {
      if (matches(*p) && p->number == number && std::strncmp(p->icao, icao, 4) == 0) return p;
    }
    return nullptr;
  }
  char code[4];
  codeOf(icao, code);
  // The 0 is a dummy: the comparison uses the captured code and number instead.
  const Entry* first = std::lower_bound(entries_, entries_ + count_, 0, [&](const Entry& e, int) {
    return compareKeys(e.code, e.number, code, number) < 0;
  });
  for (const Entry* e = first; e != entries_ + count_ && compareKeys(e->code, e->number, code, number) == 0;
       ++e) {
    // The letter is not part of the key. For a run with letters D, A, a in file order, a find for
    // 'A' or 'a' passes over the first and returns the second.
    if (matches(*e->path)) return e->path;
  }
  return nullptr;
}

}  // namespace velmor
