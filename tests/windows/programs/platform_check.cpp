// velmor-platform-check PLUGIN: the platform layer as the Windows build has
// it: blocks of the process heap, the data file paths, opening a data file
// (only a regular one), and loading a library by a path written with
// forward slashes. Prints one line per check
// and exits 1 when one fails.
// velmor-platform-check --exhaust: asks allocateZeroed for more than a
// 32-bit process can have. The heap must raise its out-of-memory exception
// (0xC0000017) and the call never return.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "library_loader.h"
#include "os/data_file.h"
#include "os/data_paths.h"
#include "os/heap.h"

namespace {

// Still fits an unsigned 32-bit size, so the request reaches the allocator unchanged. The checks
// that use it rely on a 32-bit address space; a 64-bit process might be granted this much.
constexpr std::size_t kMoreThanTheProcessHas = 0xC0000000u;  // 3 GiB

// Raised by check and read once at the end of main, where it decides the exit code.
int gFailures = 0;

// A failure is counted and the run goes on, so one run reports every failing check it reaches.
void check(bool ok, const std::string& what) {
  std::printf("%s  %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++gFailures;
}

// Tests the half-open range from..to, and an empty range passes. It reads the block without a null
// test, so callers put theirs first in the same && chain.
bool allBytes(const void* block, std::size_t from, std::size_t to, unsigned char value) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (std::size_t i = from; i < to; ++i) {
    if (bytes[i] != value) return false;
  }
  return true;
}

// Follows one block through growing, shrinking and failed requests. Usage is compared with the
// reading taken at the start, so blocks already held by the process do not matter.
void checkHeap() {
  const velmor::HeapUsage before = velmor::heapUsage();
  void* block = velmor::tryAllocateZeroed(1000);
  check(block != nullptr && allBytes(block, 0, 1000, 0), "a new block is zero-filled");
  check(reinterpret_cast<std::uintptr_t>(block) % 8 == 0, "a block is aligned for doubles");
  // A non-zero pattern, so that kept bytes can be told from zero-filled ones.
  std::memset(block, 0xCD, 1000);
  void* grown = velmor::tryReallocateZeroed(block, 100000);
  check(grown != nullptr && allBytes(grown, 0, 1000, 0xCD) && allBytes(grown, 1000, 100000, 0),
        "growing keeps the contents and zero-fills the rest");
  block = grown;
  // Bytes 10 to 999 held 0xCD before the shrink. After growing to 2000 they must read as zero,
  // which fails if the resize only clears what lies beyond the block's earlier, larger extent.
  block = velmor::tryReallocateZeroed(block, 10);
  block = velmor::tryReallocateZeroed(block, 2000);
  check(block != nullptr && allBytes(block, 0, 10, 0xCD) && allBytes(block, 10, 2000, 0),
        "shrinking then growing brings back no old byte");
  // One block and 2000 bytes more than at the start: usage follows the last requested size, not
  // the sum of the resizes and not a header.
  const velmor::HeapUsage held = velmor::heapUsage();
  check(held.blocks == before.blocks + 1 && held.bytes == before.bytes + 2000, "usage counts the block");

  check(velmor::tryAllocateZeroed(kMoreThanTheProcessHas) == nullptr, "3 GiB: tryAllocateZeroed gives null");
  // The largest size there is: adding even one byte for a header wraps to 0, which without an
  // overflow check would look like a tiny request.
  check(velmor::tryAllocateZeroed(static_cast<std::size_t>(-1)) == nullptr,
        "a size that overflows with the block header gives null");
  // The result is not assigned to block, because a failed resize leaves the old block with the
  // caller, who still has to release it below.
  check(velmor::tryReallocateZeroed(block, kMoreThanTheProcessHas) == nullptr && allBytes(block, 0, 10, 0xCD),
        "3 GiB: tryReallocateZeroed gives null and leaves the block");
  velmor::releaseBlock(block);
  void* small = velmor::allocateZeroed(64);
  check(small != nullptr && allBytes(small, 0, 64, 0), "allocateZeroed gives a zero-filled block");
  velmor::releaseBlock(small);
  // Releasing null must be accepted and must leave the counts alone, which the final comparison
  // also covers.
  velmor::releaseBlock(nullptr);
  const velmor::HeapUsage after = velmor::heapUsage();
  check(after.blocks == before.blocks && after.bytes == before.bytes,
        "releasing returns every block and byte");
}

void checkPaths(const std::string& plugin) {
  check(std::string(velmor::trafficFilePath()) == "database\\traffic.bgl",
        std::string("traffic file ") + velmor::trafficFilePath());
  check(std::string(velmor::taxiPathFilePath()) == "database\\taxipark.bgl",
        std::string("taxi path file ") + velmor::taxiPathFilePath());
  check(velmor::pluginFileName("velmor_traffic") == "velmor_traffic.dll",
        velmor::pluginFileName("velmor_traffic"));

  velmor::LoadedLibrary library;
  const bool opened = library.open(plugin);
  // The symbols are looked up only once the library has opened. The second name must not be found,
  // so a build that exports its internals fails here.
  check(opened && library.symbol("DLLGetSDKVersion") != nullptr && library.symbol("FrameCallback") == nullptr,
        "loads " + plugin + " and finds its exports only" + (opened ? "" : ": " + library.error()));
  library.close();
  velmor::LoadedLibrary missing;
  const bool openedMissing = missing.open("Z:/no/such/folder/velmor_none.dll");
  check(!openedMissing && !missing.error().empty(), "a missing library is an error: " + missing.error());

  // The starting folder is restored before the function goes on, since checkDataFiles later
  // creates and opens files by relative name.
  const std::string here = velmor::currentWorkingDirectory();
  check(!here.empty() && velmor::changeWorkingDirectory("..") && velmor::changeWorkingDirectory(here) &&
            velmor::currentWorkingDirectory() == here,
        "working directory " + here + " left and entered again");
  check(!velmor::changeWorkingDirectory("Z:/no/such/folder"), "a missing folder cannot be entered");
}

// A regular file opens; a folder and a device are refused as what they are,
// and a missing file as not opened.
void checkDataFiles() {
  const char* name = "velmor-platform-check.bgl";
  if (std::FILE* out = std::fopen(name, "wb")) {
    std::fputs("data", out);
    std::fclose(out);
  }
  velmor::OpenedDataFile opened = velmor::openDataFile(name);
  // One byte more than is read and zero-filled, so the four bytes form a terminated string.
  char bytes[5] = {};
  const bool read = opened.file != nullptr && std::fread(bytes, 1, 4, opened.file) == 4;
  // The caller owns the opened file. It is closed before the removal because Windows normally
  // refuses to delete a file that is still open.
  if (opened.file != nullptr) std::fclose(opened.file);
  std::remove(name);
  check(read && std::string(bytes) == "data" && opened.refusal == velmor::DataFileRefusal::kNone,
        "a regular data file opens and reads");
  // A null description means that the result must carry none either.
  const struct {
    const char* path;
    velmor::DataFileRefusal refusal;
    const char* what;
  } refused[] = {{".", velmor::DataFileRefusal::kNotRegular, "a directory"},
                 {"NUL", velmor::DataFileRefusal::kNotRegular, "a device"},
                 {"no-such-file.bgl", velmor::DataFileRefusal::kNotOpened, nullptr}};
  for (const auto& c : refused) {
    opened = velmor::openDataFile(c.path);
    if (opened.file != nullptr) std::fclose(opened.file);
    // Null is handled apart because a std::string cannot be built from it; otherwise the text is
    // compared, not the pointer.
    const bool sameWhat = c.what == nullptr ? opened.what == nullptr
                                            : opened.what != nullptr && std::string(opened.what) == c.what;
    check(opened.file == nullptr && opened.refusal == c.refusal && sameWhat,
          std::string("data file ") + c.path + " refused" +
              (opened.what ? std::string(": ") + opened.what : ""));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Needs a run of its own, as the expected outcome is that the process does not get past the
  // call. Reaching the next line is itself the failure.
  if (argc == 2 && std::string(argv[1]) == "--exhaust") {
    void* block = velmor::allocateZeroed(kMoreThanTheProcessHas);
    std::printf("FAIL  allocateZeroed returned %p for 3 GiB\n", block);
    return 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmor-platform-check PLUGIN.dll | --exhaust\n");
    // Exit code 2 keeps a wrong command line apart from a failed check, which gives 1.
    return 2;
  }
  checkHeap();
  checkPaths(argv[1]);
  checkDataFiles();
  return gFailures == 0 ? 0 : 1;
}
