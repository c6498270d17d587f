/*
 * Decodes the taxi path section of a data file into a linked list of paths, with the nodes of a
 * path chained inside one array taken from the record arena. Opening by name leads to reading the
 * stream, which reads the file header for the section directory and then hands its cursor to the
 * section reader. Paths join the caller's list as they are read, so a failure part way leaves the
 * earlier ones in place. The read status stops the loop, and the stream reader turns it into the
 * general failure message.
 */
#include "data/taxi_path_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/file_cursor.h"
#include "data/record_list.h"
#include "data/value_ranges.h"
#include "os/data_file.h"

namespace velmor {
namespace {

constexpr char kTaxiPathFileMessage[] = "ERR_UNABLE_TO_OPEN_FILE : TaxiPath.bgl";
constexpr char kDiagnosticFile[] = "__DDEBUG_TP.txt";

constexpr std::size_t kSectionHeaderBytes = 12;
// Size (4 bytes), code (4), letter (1), number (2) and two doubles (16), packed without padding:
// 27 bytes.
constexpr std::size_t kPathHeaderBytes = 27;
// The kind takes 2 bytes, the next 2 are not read, and four doubles start at byte 4: 4 + 4 * 8 =
// 36.
constexpr std::size_t kNodeBytes = 36;
// Every 33rd record also prints its line before it is read.
constexpr std::uint32_t kProgressEvery = 33;
// Nodes are decoded from the file in batches of this many.
constexpr std::size_t kNodeBatch = 256;

bool originInRange(double latitude, double longitude) {
  return latitudeInRange(latitude) && longitudeInRange(longitude);
}

// The first value of a node the host cannot be given (a double not finite
// or out of its range).
struct NodeFault {
  const char* field;  // null when the node is fine
  double value;
};

// Fields are checked in file order and the first bad one is returned, so a node with several bad
// values gives one message.
NodeFault nodeFault(const TaxiPathNode& node) {
  if (!headingInRange(node.heading)) return NodeFault{"heading", node.heading};
  if (!nodeLengthInRange(node.length)) return NodeFault{"length", node.length};
  if (!latitudeInRange(node.endLatitude)) return NodeFault{"end latitude", node.endLatitude};
  if (!longitudeInRange(node.endLongitude)) return NodeFault{"end longitude", node.endLongitude};
  return NodeFault{nullptr, 0.0};
}

void pathName(char* out, std::size_t bytes, const unsigned char* header, std::uint32_t record) {
  char code[5];
  copyText(code, header + 4, 4);
  // A letter outside printable ASCII is shown as '?', so a damaged record cannot put control bytes
  // into the message.
  std::snprintf(out, bytes, "taxi path %s %c %u (record %u)", code,
                header[8] >= 32 && header[8] < 127 ? header[8] : '?',
                static_cast<unsigned>(loadU16(header + 9)), static_cast<unsigned>(record));
}

// The line "  TaxiPaths %d\r" of the record number as an int, written
// without a format parsed for every record.
void printProgress(std::FILE* out, std::uint32_t record) {
  static constexpr char kPrefix[] = "  TaxiPaths ";
  // The prefix is 12 characters and an int takes at most 11, so with the carriage return 24 of the
  // 29 bytes are used. The limit passed to to_chars keeps the last byte free for that carriage
  // return.
  char line[sizeof kPrefix + 16];
  std::memcpy(line, kPrefix, sizeof kPrefix - 1);
  char* end = std::to_chars(line + sizeof kPrefix - 1, line + sizeof line - 1, static_cast<int>(record)).ptr;
  *end++ = '\r';
  std::fwrite(line, 1, static_cast<std::size_t>(end - line), out);
}

void reportOutOfMemory(ReadReport& report, const char* path, std::uint64_t paths, std::uint64_t nodes) {
  report.addFormatted(
      "%s: memory ran out while reading the taxi paths; kept %llu taxi paths (%llu nodes), the rest is not "
      "read",
      path, static_cast<unsigned long long>(paths), static_cast<unsigned long long>(nodes));
}

}  // namespace

// Reads records until the announced count is reached or the status stops being kReadOk. The
// directory must already be filled from the file header; `report` must not be null, while
// `progress` may be.
int readTaxiPaths(FileCursor& cursor, const SectionDirectory& directory, RecordArena& storage,
                  TaxiPath** taxiPaths, std::FILE* progress, ReadReport* report, const char* path) {
  std::FILE* out = progress != nullptr ? progress : stdout;
  std::fputs("Extracting TaxiPath database now...\n", out);
  const SectionDescriptor& descriptor = directory.taxiPaths;
  cursor.seek(descriptor.position);
  unsigned char sectionHeader[kSectionHeaderBytes];
  if (!cursor.read(sectionHeader, sizeof sectionHeader)) {
    std::fflush(out);
    return kReadShort;
  }
  // Bytes 4 to 7 of the section header give the position of the first record, which need not
  // follow the header directly.
  cursor.seek(loadU32(sectionHeader + 4));

  int status = kReadOk;
  std::uint64_t keptPaths = 0;
  std::uint64_t keptNodes = 0;
  unsigned char batch[kNodeBatch * kNodeBytes];
  // Finds the end of whatever the caller's list already holds, so new paths go after it.
  TailAppender<TaxiPath> list(taxiPaths);
  for (std::uint32_t i = 0; i < descriptor.recordCount && status == kReadOk; ++i) {
    if (i % kProgressEvery == 0) printProgress(out, i);
    unsigned char header[kPathHeaderBytes];
    const bool headerRead = cursor.read(header, sizeof header);
    // Zeros stand in for the values when the header was not read, so its uninitialised bytes are
    // never decoded.
    const std::uint32_t size = headerRead ? loadU32(header) : 0;
    const double originLatitude = headerRead ? loadF64(header + 11) : 0.0;
    const double originLongitude = headerRead ? loadF64(header + 19) : 0.0;
    // A size below the header would wrap to an enormous node count; a
    // position out of range (or not finite) must never reach the host.
    if (!headerRead || size < kPathHeaderBytes || !originInRange(originLatitude, originLongitude)) {
      // Only a complete header with a plausible size can name the record in a message; the other
      // cases just end the read as short.
      if (headerRead && size >= kPathHeaderBytes) {
        char name[64];
        pathName(name, sizeof name, header, i);
        report->addProblem("%s: origin %.17g, %.17g arcseconds is out of range or not a number", name,
                           originLatitude, originLongitude);
      }
      status = kReadShort;
    } else if (auto* taxiPath = storage.make<TaxiPath>(); taxiPath == nullptr) {
      reportOutOfMemory(*report, path, keptPaths, keptNodes);
      status = kReadShort;
    } else {
      // Remembers the link this path is about to fill: rewinding to it removes the path, and a
      // null there later shows that it was removed.
      TaxiPath** slot = list.tail();
      copyText(taxiPath->icao, header + 4, 4);
      taxiPath->letter = static_cast<char>(header[8]);
      taxiPath->number = loadU16(header + 9);
      taxiPath->originLatitude = originLatitude;
      taxiPath->originLongitude = originLongitude;
      list.append(taxiPath);
      // As many nodes as the file holds; the path keeps the nodes read
      // before a short read.
      const std::uint32_t nodeCount = (size - static_cast<std::uint32_t>(kPathHeaderBytes)) / kNodeBytes;
      const std::uint64_t available = cursor.remaining() / kNodeBytes;
      // A size of 10827 announces (10827 - 27) / 36 = 300 nodes. With 3600 bytes left only 100
      // fit, so 100 are allocated and read, and the check after the node loop then ends the read
      // as short. This also keeps a false size from asking for a huge array.
      const std::uint64_t held = nodeCount < available ? nodeCount : available;
      TaxiPathNode* nodes = held > 0 ? storage.makeArray<TaxiPathNode>(held) : nullptr;
      if (held > 0 && nodes == nullptr) {
        // This path is already in the list but not yet counted, hence the + 1; its nodes are not
        // kept.
        reportOutOfMemory(*report, path, keptPaths + 1, keptNodes);
        status = kReadShort;
      }
      for (std::uint64_t first = 0; first < held && status == kReadOk; first += kNodeBatch) {
        // 600 nodes are read as 256, 256 and 88.
        const std::size_t n = static_cast<std::size_t>(held - first < kNodeBatch ? held - first : kNodeBatch);
        if (!cursor.read(batch, n * kNodeBytes)) {
          status = kReadShort;
          break;
        }
        for (std::size_t k = 0; k < n; ++k) {
          const unsigned char* bytes = batch + k * kNodeBytes;
          TaxiPathNode& node = nodes[first + k];
          node.kind = loadU16(bytes);
          node.heading = loadF64(bytes + 4);
          node.length = loadF64(bytes + 12);
          node.endLatitude = loadF64(bytes + 20);
          node.endLongitude = loadF64(bytes + 28);
          // Checked before the node is linked, and a fault anywhere drops the whole path, so no
          // path stays in the list with part of its chain rejected.
          if (const NodeFault fault = nodeFault(node); fault.field != nullptr) {
            char name[64];
            pathName(name, sizeof name, header, i);
            report->addProblem("%s: node %llu %s %.17g is out of range or not a number", name,
                               static_cast<unsigned long long>(first + k), fault.field, fault.value);
            // The whole record is broken: it is taken back out of the list.
            list.rewind(slot);
            status = kReadShort;
            break;
          }
          // The index runs over the whole array, so the first node of a batch is linked from the
          // last one of the batch before.
          if (first + k > 0) nodes[first + k - 1].next = &node;
        }
      }
      // True unless the path was rewound out of the list. A path cut off by the end of the file
      // still gets its nodes and is counted.
      if (status == kReadOk || *slot != nullptr) {
        taxiPath->nodes = held > 0 ? nodes : nullptr;
        ++keptPaths;
        keptNodes += held;
      }
      if (status == kReadOk && held < nodeCount) status = kReadShort;
    }
    // Printed after a failed record too, so the last progress line names the record where the read
    // stopped.
    printProgress(out, i);
  }
  std::fflush(out);
  return status;
}

// The section is read only after a good file header. Either failure adds the same message here,
// once, so the section reader does not add it itself.
int readTaxiPathStream(std::FILE* file, RecordArena& storage, TaxiPath** taxiPaths, ReadReport* report,
                       std::FILE* progress, const char* path) {
  ReadReport& out = *report;
  SectionDirectory directory{};
  FileCursor cursor(file);
  out.status = readFileHeader(cursor, &directory);
  if (out.status == kReadOk)
    out.status = readTaxiPaths(cursor, directory, storage, taxiPaths, progress, report, path);
  if (out.status != kReadOk) out.add(kTaxiPathFileMessage);
  return out.status;
}

int readTaxiPathFile(const char* path, RecordArena& storage, TaxiPath** taxiPaths, ReadReport* report,
                     std::FILE* progress) {
  const OpenedDataFile opened = openDataFile(path);
  std::FILE* file = opened.file;
  if (file == nullptr) {
    // A FIFO or a device is not waited on: the load goes on without it.
    if (opened.refusal == DataFileRefusal::kNotRegular)
      report->addFormatted("%s: is %s, not a regular file; it is not read", path, opened.what);
    // Mode "w" replaces an earlier diagnostic file. If this one cannot be created either, the
    // failure is still reported below.
    if (std::FILE* diagnostic = std::fopen(kDiagnosticFile, "w")) {
      std::fputs("ERR_UNABLE_TO_OPEN_FILE!\n", diagnostic);
      std::fclose(diagnostic);
    }
    // Set here because the stream reader, which otherwise fills in the status, is not reached.
    report->status = kReadNotOpened;
    report->add(kTaxiPathFileMessage);
    return kReadNotOpened;
  }
  const int status = readTaxiPathStream(file, storage, taxiPaths, report, progress, path);
  // The stream reader leaves the file open, so it is closed here whatever the status.
  std::fclose(file);
  return status;
}

}  // namespace velmor
