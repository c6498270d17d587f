/*
 * Reads a data file's fixed-size header blocks whole, then decodes their little-endian fields from
 * memory; the shorter overloads all end in the one that can also report the flight profile.
 */
#include "data/file_header.h"

#include "data/file_cursor.h"

namespace velmor {
namespace {

SectionDescriptor decodeDescriptor(const unsigned char* bytes) {
  return SectionDescriptor{loadU32(bytes), loadU32(bytes + 4), loadU32(bytes + 8), loadU32(bytes + 12),
                           loadU32(bytes + 16)};
}

}  // namespace

// The temporary cursor reads ahead, so the stream may be left well past the header.
int readFileHeader(std::FILE* file, SectionDirectory* directory) {
  FileCursor cursor(file);
  return readFileHeader(cursor, directory);
}

int readFileHeader(FileCursor& cursor, SectionDirectory* directory) {
  return readFileHeader(cursor, directory, nullptr);
}

int readFileHeader(FileCursor& cursor, SectionDirectory* directory, FlightProfile* profile) {
  unsigned char prefix[kPrefixBytes];
  unsigned char bytes[kDirectoryBytes];
  // Both reads are attempted, as the file is laid out; either short fails.
  const bool prefixRead = cursor.read(prefix, sizeof prefix);
  const bool directoryRead = cursor.read(bytes, sizeof bytes);
  // Nothing is stored before this check, so a short header leaves the caller's directory and
  // profile untouched.
  if (!prefixRead || !directoryRead) return kReadShort;
  if (profile != nullptr) *profile = profileOfPrefix(prefix);
  directory->count = loadU32(bytes);
  // Five descriptors of 20 bytes follow the 4-byte count: 4 + 5 * 20 = 104, exactly
  // kDirectoryBytes.
  directory->airports = decodeDescriptor(bytes + 4);
  directory->aircraft = decodeDescriptor(bytes + 24);
  directory->flightPlans = decodeDescriptor(bytes + 44);
  directory->tiles = decodeDescriptor(bytes + 64);
  directory->taxiPaths = decodeDescriptor(bytes + 84);
  return kReadOk;
}

}  // namespace velmor
