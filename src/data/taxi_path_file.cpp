#include "data/taxi_path_file.h"

#include <cmath>

#include "data/file_cursor.h"
#include "data/record_list.h"
#include "host_interface/host_services.h"

namespace velmor {
namespace {

constexpr char kTaxiPathFileMessage[] = "ERR_UNABLE_TO_OPEN_FILE : TaxiPath.bgl";
constexpr char kDiagnosticFile[] = "__DDEBUG_TP.txt";

constexpr std::size_t kSectionHeaderBytes = 12;
constexpr std::size_t kPathHeaderBytes = 27;
constexpr std::size_t kNodeBytes = 36;
// Every 33rd record also prints its line before it is read.
constexpr std::uint32_t kProgressEvery = 33;

void releasePath(TaxiPath* path) {
  releaseList(path->nodes);
  releaseBlock(path);
}

}  // namespace

int readTaxiPaths(std::FILE* file, const SectionDirectory& directory, TaxiPath** taxiPaths,
                  std::FILE* progress) {
  std::FILE* out = progress != nullptr ? progress : stdout;
  std::fputs("Extracting TaxiPath database now...\n", out);
  FileCursor cursor(file);
  const SectionDescriptor& descriptor = directory.taxiPaths;
  cursor.seek(descriptor.position);
  unsigned char sectionHeader[kSectionHeaderBytes];
  if (!cursor.read(sectionHeader, sizeof sectionHeader)) {
    std::fflush(out);
    return kReadShort;
  }
  cursor.seek(loadU32(sectionHeader + 4));

  int status = kReadOk;
  TailAppender<TaxiPath> list(taxiPaths);
  for (std::uint32_t i = 0; i < descriptor.recordCount && status == kReadOk; ++i) {
    if (i % kProgressEvery == 0) std::fprintf(out, "  TaxiPaths %d\r", static_cast<int>(i));
    unsigned char header[kPathHeaderBytes];
    if (!cursor.read(header, sizeof header)) {
      status = kReadShort;
    } else {
      const std::uint32_t size = loadU32(header);
      const double originLatitude = loadF64(header + 11);
      const double originLongitude = loadF64(header + 19);
      // A size below the header would wrap to an enormous node count; a
      // non-finite position must never reach the host.
      if (size < kPathHeaderBytes || !std::isfinite(originLatitude) || !std::isfinite(originLongitude)) {
        status = kReadShort;
      } else {
        TaxiPath** slot = list.tail();
        auto* path = allocateRecord<TaxiPath>();
        copyText(path->icao, header + 4, 4);
        path->letter = static_cast<char>(header[8]);
        path->number = loadU16(header + 9);
        path->originLatitude = originLatitude;
        path->originLongitude = originLongitude;
        list.append(path);
        const std::uint32_t nodeCount = (size - static_cast<std::uint32_t>(kPathHeaderBytes)) / kNodeBytes;
        TailAppender<TaxiPathNode> nodes(&path->nodes);
        for (std::uint32_t n = 0; n < nodeCount; ++n) {
          unsigned char bytes[kNodeBytes];
          if (!cursor.read(bytes, sizeof bytes)) {
            status = kReadShort;  // the path keeps the nodes read so far
            break;
          }
          const double heading = loadF64(bytes + 4);
          const double length = loadF64(bytes + 12);
          const double endLatitude = loadF64(bytes + 20);
          const double endLongitude = loadF64(bytes + 28);
          if (!std::isfinite(heading) || !std::isfinite(length) || !std::isfinite(endLatitude) ||
              !std::isfinite(endLongitude)) {
            // The whole record is broken: it is taken back out of the list.
            list.rewind(slot);
            releasePath(path);
            status = kReadShort;
            break;
          }
          auto* node = allocateRecord<TaxiPathNode>();
          node->kind = loadU16(bytes);
          node->heading = heading;
          node->length = length;
          node->endLatitude = endLatitude;
          node->endLongitude = endLongitude;
          nodes.append(node);
        }
      }
    }
    std::fprintf(out, "  TaxiPaths %d\r", static_cast<int>(i));
  }
  std::fflush(out);
  return status;
}

int readTaxiPathStream(std::FILE* file, TaxiPath** taxiPaths, std::FILE* progress) {
  SectionDirectory directory{};
  int status = readFileHeader(file, &directory);
  if (status == kReadOk) status = readTaxiPaths(file, directory, taxiPaths, progress);
  if (status != kReadOk) HostShowMessage(kTaxiPathFileMessage, kMessageKind);
  return status;
}

int readTaxiPathFile(const char* path, TaxiPath** taxiPaths, std::FILE* progress) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    if (std::FILE* diagnostic = std::fopen(kDiagnosticFile, "w")) {
      std::fputs("ERR_UNABLE_TO_OPEN_FILE!\n", diagnostic);
      std::fclose(diagnostic);
    }
    HostShowMessage(kTaxiPathFileMessage, kMessageKind);
    return kReadNotOpened;
  }
  const int status = readTaxiPathStream(file, taxiPaths, progress);
  std::fclose(file);
  return status;
}

void releaseTaxiPaths(TaxiPath* taxiPaths) {
  while (taxiPaths != nullptr) {
    TaxiPath* next = taxiPaths->next;
    releasePath(taxiPaths);
    taxiPaths = next;
  }
}

}  // namespace velmor
