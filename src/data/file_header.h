#pragma once
// The header shared by both data files: a 168-byte prefix and the
// SectionDirectory that locates each section.
#include <cstdint>
#include <cstdio>

#include "data/flight_profile.h"

namespace velmor {

// Reader statuses.
constexpr int kReadOk = 0;
constexpr int kReadShort = 5;       // a read delivered fewer bytes than asked for
constexpr int kReadNotOpened = 10;  // the file could not be opened

struct SectionDescriptor {
  std::uint32_t recordCount;
  std::uint32_t recordSize;  // not used
  std::uint32_t unused;
  std::uint32_t sectionId;  // not used
  std::uint32_t position;   // file position of the section's header
};

struct SectionDirectory {
  std::uint32_t count;  // not used
  SectionDescriptor airports;
  SectionDescriptor aircraft;
  SectionDescriptor flightPlans;
  SectionDescriptor tiles;
  SectionDescriptor taxiPaths;  // used only in the taxi path file
};

constexpr long kPrefixBytes = 168;
constexpr long kDirectoryBytes = 104;

class FileCursor;

// Reads the prefix and the directory; kReadShort when either is short.
int readFileHeader(std::FILE* file, SectionDirectory* directory);
// The same through the cursor that goes on to read the sections.
int readFileHeader(FileCursor& cursor, SectionDirectory* directory);
// The same, and the profile the prefix's mark asks for (`profile` may be null).
int readFileHeader(FileCursor& cursor, SectionDirectory* directory, FlightProfile* profile);

}  // namespace velmor
