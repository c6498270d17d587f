#pragma once
// The objects the plug-in created, their blocks, and the refs that name them.
//
// Object blocks are 64 bytes: the first 32-bit word is the host's "live" mark
// (the plug-in zeroes it before destroying), the HostObjectRef starts at byte
// 8 and carries a mark and the object id, so any copy of a ref maps back to
// its object. Blocks stay allocated until the host dies, so a call on a
// destroyed object is caught instead of touching freed memory.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host_interface/host_types.h"
#include "host_records.h"

namespace velmor::host {

class ObjectRegistry {
 public:
  // A new live object titled `title`, made in `frame`; its block.
  void* create(const std::string& title, std::int64_t frame);
  // The object `block` belongs to; null for a block the host never gave.
  HostObject* objectOfBlock(const void* block);
  // Whether the plug-in zeroed the block's first word, as it must before a destroy.
  static bool liveMarkCleared(const void* block);
  void markDestroyed(HostObject& object, std::int64_t frame);

  // The id a ref names (an object's or kUserObjectId); false for a ref the
  // host never gave.
  bool idOfRef(const HostObjectRef& ref, std::int64_t* id) const;
  static void writeUserRef(HostObjectRef& ref);

  std::vector<HostObject>& objects() { return objects_; }
  const std::vector<HostObject>& objects() const { return objects_; }  // objects()[id].id == id
  // Ids of the objects not yet destroyed, in id order: motion and snapshots
  // walk these, not every object ever made.
  const std::set<std::int64_t>& live() const { return live_; }

 private:
  std::vector<HostObject> objects_;
  std::set<std::int64_t> live_;
  std::vector<std::unique_ptr<std::uint64_t[]>> blocks_;
  std::map<const void*, std::int64_t> blockIds_;
};

}  // namespace velmor::host
