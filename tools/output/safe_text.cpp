/*
 * Text is walked one UTF-8 sequence at a time by a single decoder that answers 0 for a byte that
 * starts no valid sequence. The check for validity stops at that 0, and the repair turns the byte
 * into a Latin-1 character. The walks that look for control characters run only on repaired or
 * checked text, where the decoder's length is at least 1 and so the loops end. Escaping finished
 * JSON works on plain bytes instead and makes no repair, so it relies on being given valid UTF-8.
 */
#include "output/safe_text.h"

#include <cstdint>
#include <cstdio>

namespace velmor::output {
namespace {

// The length of the valid UTF-8 sequence at `i`, or 0.
std::size_t sequenceAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t low = 0;  // the smallest value of a sequence this long
  std::uint32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    low = 0x80;
    value = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    low = 0x800;
    value = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    low = 0x10000;
    value = lead & 0x07u;
  } else {
    return 0;
  }
  // Needs `i` below the size, or the subtraction would wrap. A sequence cut off by the end of the
  // text counts as invalid.
  if (text.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i + k) & 0x3Fu);
  }
  // The bit patterns alone let too much through: C0 AF decodes to 0x2F, below the 0x80 a two-byte
  // form must reach, and ED A0 80 decodes to the surrogate 0xD800.
  if (value < low || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

void appendLatin1(std::string& out, unsigned char c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    // 0xE9 becomes C3 A9: the top two bits go into the lead byte, the low six into the next.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code point of a control character at `i` of valid UTF-8 text (with
// its length), or -1.
int controlAt(std::string_view text, std::size_t i, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (length == 1) return lead < 0x20 || lead == 0x7F ? lead : -1;
  // C2 leads U+0080 to U+00BF, so the second byte is itself the code point; from A0 on these are
  // printable characters.
  if (length == 2 && lead == 0xC2) {
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (next < 0xA0) return next;  // U+0080 to U+009F
  }
  return -1;
}

std::string escapeOf(int control) {
  switch (control) {
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    default:
      break;
  }
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(control));
  return text;
}

}  // namespace

std::size_t firstInvalidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = sequenceAt(text, i);
    if (length == 0) return i;
    i += length;
  }
  return std::string_view::npos;
}

std::string utf8Text(std::string_view text) {
  std::size_t i = firstInvalidUtf8(text);
  if (i == std::string_view::npos) return std::string(text);
  // A message may quote a text that is not UTF-8 beside its own that is:
  // what is valid stays, each byte that is not is read as Latin-1.
  std::string out(text.substr(0, i));
  // A byte grows to two at most, so this is room enough for the whole result.
  out.reserve(text.size() * 2);
  while (i < text.size()) {
    const std::size_t length = sequenceAt(text, i);
    if (length == 0) {
      // Only one byte is consumed, so what follows a broken lead is judged afresh: E2 41 gives
      // U+00E2 and then a plain A.
      appendLatin1(out, static_cast<unsigned char>(text[i++]));
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

bool hasControlCharacter(std::string_view text) {
  // A lone byte 0x85 becomes U+0085 here and so counts as a control character.
  const std::string valid = utf8Text(text);
  for (std::size_t i = 0; i < valid.size();) {
    const std::size_t length = sequenceAt(valid, i);
    if (controlAt(valid, i, length) >= 0) return true;
    i += length;
  }
  return false;
}

std::string printableText(std::string_view text) {
  const std::string valid = utf8Text(text);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    const std::size_t length = sequenceAt(valid, i);
    const int control = controlAt(valid, i, length);
    if (control >= 0) {
      out += escapeOf(control);
    } else {
      out.append(valid, i, length);
    }
    i += length;
  }
  return out;
}

std::string escapeRawControls(std::string text) {
  std::size_t i = 0;
  // Gives the length in bytes of the control at `k`, or 0. Stepping bytewise is sound because 7F
  // and C2 never occur inside a longer valid sequence.
  const auto raw = [&text](std::size_t k) {
    const auto byte = static_cast<unsigned char>(text[k]);
    if (byte == 0x7F) return 1;
    const bool c1 = byte == 0xC2 && k + 1 < text.size() && static_cast<unsigned char>(text[k + 1]) < 0xA0;
    return c1 ? 2 : 0;
  };
  for (; i < text.size() && raw(i) == 0; ++i) {
  }
  if (i == text.size()) return text;
  std::string out(text, 0, i);
  out.reserve(text.size() + 16);
  while (i < text.size()) {
    const int length = raw(i);
    if (length == 0) {
      out += text[i++];
      continue;
    }
    const unsigned value = length == 1 ? 0x7Fu : static_cast<unsigned char>(text[i + 1]);
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", value);
    out += escape;
    i += static_cast<std::size_t>(length);
  }
  return out;
}

std::string textProblem(std::string_view text) {
  const std::size_t invalid = firstInvalidUtf8(text);
  if (invalid != std::string_view::npos) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(text[invalid])));
    // Counted from 1: offset 11 is reported as byte 12.
    return "is not valid UTF-8 (byte " + std::to_string(invalid + 1) + " is " + byte + ")";
  }
  const std::string valid(text);
  for (std::size_t i = 0; i < valid.size();) {
    const std::size_t length = sequenceAt(valid, i);
    const int control = controlAt(valid, i, length);
    if (control >= 0) return "holds a control character (" + escapeOf(control) + ")";
    i += length;
  }
  return "";
}

}  // namespace velmor::output
