#pragma once
// Codes and titles in the files compared without regard to letter case. The
// records hold bytes, not text of any encoding: only A-Z fold.
#include <cstddef>

namespace velmor {

inline int lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// At most `limit` bytes of `a` and `b` compared with A-Z folded to a-z, up to
// and including the first NUL: negative, zero or positive, as strcmp.
inline int compareIgnoringAsciiCase(const unsigned char* a, const unsigned char* b, std::size_t limit) {
  for (std::size_t i = 0; i < limit; ++i) {
    const int l = lowerAscii(a[i]);
    const int r = lowerAscii(b[i]);
    if (l != r) return l - r;
    if (l == 0) return 0;
  }
  return 0;
}

}  // namespace velmor
