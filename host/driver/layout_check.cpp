/*
 * Compares what a loaded plug-in wrote into the host's blocks with the layout the host expects,
 * and after the run looks at how its calls went. Results go through expect, which adds a line to
 * the report and repeats it in the failures when the check did not hold, so one failure does not
 * hide the next. checkPluginLayout uses the values the session kept from loading and hands the
 * info and callback blocks to their own helpers. checkCallsAgree adds to the same report later,
 * from the host's own records.
 */
#include "layout_check.h"

#include <cstdint>
#include <cstring>

#include "host_interface/host_function_table.h"
#include "host_interface/host_types.h"

namespace velmor::host {
namespace {

// The host's fixed layout of the info block: five 128-byte texts, then a
// 32-bit integer.
constexpr std::size_t kTextBytes = 128;
constexpr std::size_t kTextCount = 5;
// Follows from the texts: 5 × 128 = 640, and the four bytes of the integer end the block at 644.
constexpr std::size_t kIntegerOffset = 640;
constexpr std::size_t kInfoBytes = 644;

// Callback block words the plug-in writes: the no-op callback and the frame
// callback.
constexpr std::size_t kNoOpWord = 1;
// Counted in pointers, not bytes: word 6 lies at byte 24 with 4-byte pointers and at byte 48 with
// 8-byte ones.
constexpr std::size_t kFrameWord = 6;

struct ExpectedText {
  std::size_t offset;
  const char* text;  // null where the text is the plug-in's own choice
};

constexpr ExpectedText kTexts[kTextCount] = {
    {0, "Velmor_TRAFFIC DLL"}, {128, nullptr}, {256, nullptr}, {384, "1.00, 03/03/03 2000Z"}, {512, nullptr}};

void expect(LayoutReport* report, bool ok, const std::string& line) {
  report->lines.push_back(std::string(ok ? "ok    " : "FAIL  ") + line);
  if (!ok) report->failures.push_back(line);
}

void checkInfoBlock(const std::array<unsigned char, 644>& info, LayoutReport* report) {
  static_assert(sizeof(info) == kInfoBytes, "the info block is 644 bytes");
  for (const ExpectedText& field : kTexts) {
    const unsigned char* begin = info.data() + field.offset;
    // The search stops at the field's end, so a missing NUL is reported here and not taken from
    // the next text.
    const void* nul = std::memchr(begin, '\0', kTextBytes);
    const std::string at = "info block text at byte " + std::to_string(field.offset);
    if (nul == nullptr) {
      expect(report, false, at + ": no NUL within its 128 bytes");
      // Without a NUL there is no length, so neither the text nor the bytes after it can be
      // judged; the other fields still are.
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - begin);
    const std::string text(reinterpret_cast<const char*>(begin), length);
    if (field.text != nullptr) {
      expect(report, text == field.text, at + ": \"" + text + "\" (expected \"" + field.text + "\")");
    } else {
      // A text of the plug-in's own choosing only has to be non-empty.
      expect(report, length > 0, at + ": \"" + text + "\"");
    }
    std::size_t touched = 0;
    // Bytes after the NUL must still hold the host's fill, so a plug-in that pads its text with
    // zeros fails unless zero is the fill. For the first text, 18 characters long, bytes 19 to 127
    // are looked at.
    for (std::size_t i = length + 1; i < kTextBytes; ++i) {
      if (begin[i] != PluginSession::kInfoFill) ++touched;
    }
    expect(report, touched == 0,
           at + ": " + std::to_string(touched) + " bytes after the NUL differ from what the host gave");
  }
  std::int32_t integer = 0;
  // Copied out because a byte array promises no alignment for a 32-bit integer.
  std::memcpy(&integer, info.data() + kIntegerOffset, sizeof integer);
  expect(report, integer == 100,
         "info block integer at byte 640: " + std::to_string(integer) + " (expected 100)");
}

void checkCallbackBlock(const std::array<void*, 16>& words, std::size_t expectedPointerBytes,
                        LayoutReport* report) {
  const std::size_t width = sizeof(void*);
  expect(report, expectedPointerBytes == 0 || expectedPointerBytes == width,
         "pointer width " + std::to_string(width) + " bytes" +
             (expectedPointerBytes == 0 ? std::string()
                                        : " (expected " + std::to_string(expectedPointerBytes) + ")"));

  // Compare byte by byte with the host's fill, so the offsets found are the
  // ones the plug-in really wrote, whatever its idea of a word.
  std::array<void*, 16> fill{};
  for (std::size_t word = 0; word < fill.size(); ++word) fill[word] = PluginSession::callbackFill(word);
  unsigned char given[sizeof(fill)];
  unsigned char left[sizeof(words)];
  std::memcpy(given, fill.data(), sizeof given);
  std::memcpy(left, words.data(), sizeof left);
  std::vector<std::size_t> changedWords;
  bool outside = false;
  for (std::size_t byte = 0; byte < sizeof left; ++byte) {
    if (left[byte] == given[byte]) continue;
    const std::size_t word = byte / width;
    // A changed byte is allowed only in the two callback words: with 8-byte pointers, byte 9 is in
    // word 1 and passes, while byte 20 is in word 2 and sets the flag.
    if (word != kNoOpWord && word != kFrameWord) outside = true;
    if (changedWords.empty() || changedWords.back() != word) changedWords.push_back(word);
  }
  // The loop above finds stray writes but not missing ones. Each callback word must therefore
  // differ from its fill and not be null.
  const bool bothWritten = words[kNoOpWord] != fill[kNoOpWord] && words[kNoOpWord] != nullptr &&
                           words[kFrameWord] != fill[kFrameWord] && words[kFrameWord] != nullptr;
  const std::size_t noOpByte = kNoOpWord * width;
  const std::size_t frameByte = kFrameWord * width;
  bool atHostOffsets = true;
  // Holds only when a word is 4 bytes wide: 1 × 4 = 4 and 6 × 4 = 24. An 8-byte build asked for 4
  // fails here as well as in the width check.
  if (expectedPointerBytes == 4) atHostOffsets = noOpByte == 4 && frameByte == 24;
  expect(report, bothWritten && !outside && atHostOffsets,
         "callback block: code addresses written at bytes " + std::to_string(noOpByte) + " and " +
             std::to_string(frameByte) +
             (outside ? ", and bytes elsewhere changed" : ", every other byte as given"));
}

}  // namespace

LayoutReport checkPluginLayout(const PluginSession& session, std::int32_t referenceNumber,
                               std::size_t expectedPointerBytes) {
  LayoutReport report;
  // These sizes are settled when the program is built, so a mismatch stops the build and never
  // reaches the report.
  static_assert(sizeof(HostObjectRef) == 12, "the host's object reference is 12 bytes");
  static_assert(sizeof(HostPosition) == 24 && sizeof(HostOrientation) == 24 && sizeof(HostVector) == 24,
                "three doubles, no padding");
  static_assert(sizeof(HostTimeOfDay) == 16, "four 32-bit integers");
  // Passed as true because it only states the sizes in use; it cannot fail.
  expect(&report, true,
         "function table: " + std::to_string(kHostFunctionCount) + " entries of " +
             std::to_string(sizeof(void*)) + " bytes (" + std::to_string(kHostFunctionCount * sizeof(void*)) +
             " bytes); object reference " + std::to_string(sizeof(HostObjectRef)) +
             " bytes at byte 8 of its block");
  expect(
      &report, session.sdkVersion() == 200,
      "DLLGetSDKVersion before anything else: " + std::to_string(session.sdkVersion()) + " (expected 200)");
  // Zero beforehand shows that a non-zero number read after DLLInitPrivate was set in between.
  expect(&report, session.referenceNumberBefore() == 0,
         "DLLGetReferenceNumber before DLLInitPrivate: " + std::to_string(session.referenceNumberBefore()) +
             " (expected 0)");
  // Both the call's own result and the later getter must give the number that was handed in.
  expect(&report,
         session.initPrivateResult() == referenceNumber && session.referenceNumberAfter() == referenceNumber,
         "DLLInitPrivate returned " + std::to_string(session.initPrivateResult()) +
             ", DLLGetReferenceNumber after it " + std::to_string(session.referenceNumberAfter()) +
             " (expected " + std::to_string(referenceNumber) + ")");
  expect(&report, session.initResult() == 1,
         "DLLInit returned " + std::to_string(session.initResult()) + " (expected 1)");
  checkInfoBlock(session.infoBlock(), &report);
  checkCallbackBlock(session.callbackBlock(), expectedPointerBytes, &report);
  return report;
}

void checkCallsAgree(const EmulatedHost& host, std::size_t callCount, LayoutReport* report) {
  std::string traps;
  for (int index : host.trapsHit()) traps += " " + std::to_string(index);
  // The call count is only printed; what decides the check is whether the list of traps is empty.
  expect(report, host.trapsHit().empty(),
         "calls through the table: " + std::to_string(callCount) +
             " recorded, traps hit:" + (traps.empty() ? std::string(" none") : traps));
  const std::size_t violations = host.violations().size();
  // The first violation is read only when there is one, since front() on an empty vector is
  // undefined.
  expect(report, violations == 0,
         "object references: " + std::to_string(host.objects().size()) + " objects created, " +
             std::to_string(violations) + " violations" +
             (violations == 0 ? std::string() : " (first: " + host.violations().front().what + ")"));
}

}  // namespace velmor::host
