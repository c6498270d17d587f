#pragma once
// Building the singly linked record lists: records appended at the tail
// through a kept reference to the last `next`, so a load stays linear in the
// number of records.

namespace velmor {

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

}  // namespace velmor
