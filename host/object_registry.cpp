/*
 * Hands out blocks for created objects and maps blocks and refs back to their records. An id is
 * the object's index in objects_, and destroying only flags the record and drops the id from
 * live_, so ids stay valid indexes. Each block has its own allocation and keeps its address as the
 * vectors grow, but a HostObject pointer or reference may dangle after the next create().
 */
#include "object_registry.h"

#include <cstring>
#include <utility>

namespace velmor::host {
namespace {

constexpr std::size_t kBlockWords = 8;  // 64 bytes
constexpr std::size_t kRefOffset = 8;
constexpr std::uint32_t kLiveMark = 0x4556494cu;  // "LIVE"
constexpr std::uint32_t kRefMark = 0x46455248u;   // "HREF"

// Within a block the mark fills bytes 8 to 11 and the id bytes 12 to 19, which is not aligned for
// a 64-bit integer, hence memcpy.
void writeRef(unsigned char* ref, std::int64_t id) {
  std::memcpy(ref, &kRefMark, sizeof(kRefMark));
  std::memcpy(ref + sizeof(kRefMark), &id, sizeof(id));
}

}  // namespace

void* ObjectRegistry::create(const std::string& title, std::int64_t frame) {
  const auto id = static_cast<std::int64_t>(objects_.size());
  // make_unique zeroes the array, so the bytes not written below are 0.
  auto block = std::make_unique<std::uint64_t[]>(kBlockWords);
  auto* bytes = reinterpret_cast<unsigned char*>(block.get());
  std::memcpy(bytes, &kLiveMark, sizeof(kLiveMark));
  writeRef(bytes + kRefOffset, id);
  HostObject object;
  object.id = id;
  object.title = title;
  object.createdFrame = frame;
  object.block = bytes;
  objects_.push_back(std::move(object));
  live_.insert(id);
  blocks_.push_back(std::move(block));
  blockIds_[bytes] = id;
  return bytes;
}

HostObject* ObjectRegistry::objectOfBlock(const void* block) {
  const auto found = blockIds_.find(block);
  if (found == blockIds_.end()) return nullptr;
  return &objects_[static_cast<std::size_t>(found->second)];
}

bool ObjectRegistry::liveMarkCleared(const void* block) {
  std::uint32_t firstWord = 0;
  std::memcpy(&firstWord, block, sizeof(firstWord));
  return firstWord == 0;
}

void ObjectRegistry::markDestroyed(HostObject& object, std::int64_t frame) {
  object.destroyed = true;
  object.destroyedFrame = frame;
  live_.erase(object.id);
}

// `id` is written even when the result is false, so check the result first. With three objects
// made, 0 to 2 and -2 pass while -1 and 3 fail; a destroyed object's id still passes.
bool ObjectRegistry::idOfRef(const HostObjectRef& ref, std::int64_t* id) const {
  std::uint32_t mark = 0;
  std::memcpy(&mark, ref.bytes, sizeof(mark));
  std::memcpy(id, ref.bytes + sizeof(mark), sizeof(*id));
  return mark == kRefMark &&
         (*id == kUserObjectId || (*id >= 0 && *id < static_cast<std::int64_t>(objects_.size())));
}

void ObjectRegistry::writeUserRef(HostObjectRef& ref) { writeRef(ref.bytes, kUserObjectId); }

}  // namespace velmor::host
