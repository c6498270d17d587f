#pragma once
// Function addresses as the pointer-sized words the host's function table and
// the callback block hold, and back. Code and data pointers have one size on
// every platform we build for; copying the bits is defined both ways, where a
// cast between them is not.
#include <cstring>

namespace velmor {

template <typename Fn>
void* codeAddress(Fn fn) {
  void* address = nullptr;
  static_assert(sizeof(fn) == sizeof(address), "code and data pointers have one size");
  std::memcpy(&address, &fn, sizeof(address));
  return address;
}

template <typename Fn>
Fn functionAt(void* address) {
  Fn fn = nullptr;
  static_assert(sizeof(fn) == sizeof(address), "code and data pointers have one size");
  std::memcpy(&fn, &address, sizeof(fn));
  return fn;
}

}  // namespace velmor
