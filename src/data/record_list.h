#pragma once
// Building the singly linked record lists: each record a zero-filled heap
// block, appended at the tail through a kept reference to the last `next`, so
// a load stays linear in the number of records.
#include "os/heap.h"

namespace velmor {

template <typename Record>
Record* allocateRecord() {
  return static_cast<Record*>(allocateZeroed(sizeof(Record)));
}

template <typename Record>
class TailAppender {
 public:
  // Continues a list that may already hold records (found with one walk).
  explicit TailAppender(Record** head) : tail_(head) {
    while (*tail_ != nullptr) tail_ = &(*tail_)->next;
  }

  void append(Record* record) {
    *tail_ = record;
    tail_ = &record->next;
  }

  // The slot the next record goes into; lets a reader take back the record
  // it appended last (see the taxi path reader).
  Record** tail() const { return tail_; }
  void rewind(Record** slot) {
    *slot = nullptr;
    tail_ = slot;
  }

 private:
  Record** tail_;
};

template <typename Record>
void releaseList(Record* head) {
  while (head != nullptr) {
    Record* next = head->next;
    releaseBlock(head);
    head = next;
  }
}

}  // namespace velmor
