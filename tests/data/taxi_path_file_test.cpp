// The taxi path reader: whole reads, the progress lines, the diagnostic file
// of a missing file, and broken records.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>

#include "data/traffic_database.h"
#include "support/message_recorder.h"
#include "support/temp_directory.h"
#include "support/world_files.h"
#include "traffic_fixtures.h"

namespace velmor {
namespace {

using test::listLength;
using test::TaxiPathList;
using writer::TaxiPathFileSource;

// The text is fixed, not built from the path: the tests read taxipark.bgl or absent.bgl and still
// expect this name.
const char kTaxiMessage[] = "ERR_UNABLE_TO_OPEN_FILE : TaxiPath.bgl";

// Binary mode keeps line ends as they are on disk, so a "\r\n" would not pass for "\n". A file
// that cannot be opened gives an empty string.
std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each write replaces the same taxipark.bgl, so a list has to be read before the next write. The
// recorder collects messages for the whole test, so the loops clear it before each read.
class TaxiPathFileTest : public ::testing::Test {
 protected:
  std::string write(const TaxiPathFileSource& source) { return write(writer::encodeTaxiPathFile(source)); }
  std::string write(const std::vector<std::uint8_t>& bytes) {
    const std::string path = dir.file("taxipark.bgl");
    test::writeBytes(path, bytes);
    return path;
  }
  std::string progressPath() const { return dir.file("progress.txt"); }

  test::TempDirectory dir;
  test::MessageRecorder host;
};

TEST_F(TaxiPathFileTest, ReadsEveryFieldAsWritten) {
  TaxiPathFileSource source = test::smallTaxiPaths();
  source.paths[0].icao = "KSEAX";  // a 4-character code is followed directly by the letter
  const TaxiPathList list(write(source), progressPath());
  ASSERT_EQ(list.status, kReadOk);
  EXPECT_TRUE(host.messages().empty());
  const TaxiPath* path = list.paths;
  for (const writer::TaxiPathSource& written : source.paths) {
    ASSERT_NE(path, nullptr);
    // Only the first four characters of "KSEAX" may come back: "KSEA", ended by a terminator that
    // is not taken from the letter after it.
    EXPECT_EQ(std::string(path->icao), written.icao.substr(0, 4));
    EXPECT_EQ(path->letter, written.letter);
    EXPECT_EQ(path->number, written.number);
    // The doubles are compared exactly, because the reader must hand them on without converting or
    // rounding them.
    EXPECT_EQ(path->originLatitude, written.originLatitude);
    EXPECT_EQ(path->originLongitude, written.originLongitude);
    const TaxiPathNode* node = path->nodes;
    for (const writer::TaxiNodeSource& writtenNode : written.nodes) {
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->kind, writtenNode.kind);
      EXPECT_EQ(node->heading, writtenNode.heading);
      EXPECT_EQ(node->length, writtenNode.length);
      EXPECT_EQ(node->endLatitude, writtenNode.endLatitude);
      EXPECT_EQ(node->endLongitude, writtenNode.endLongitude);
      node = node->next;
    }
    EXPECT_EQ(node, nullptr);  // the size-27 path has none
    path = path->next;
  }
  EXPECT_EQ(path, nullptr);
}

TEST_F(TaxiPathFileTest, PrintsProgressLinesOnStandardOutput) {
  struct Case {
    int records;
    std::string expected;
  };
  std::string thirtyFour = "Extracting TaxiPath database now...\n  TaxiPaths 0\r";
  // One line opens the list and one follows for each record, by index from 0. Index 33 is printed
  // twice, so 34 records are the fewest that show it: 0, then 0 to 32, then 33 and 33 again. With
  // no records even the opening 0 is left out.
  for (int i = 0; i < 33; ++i) thirtyFour += "  TaxiPaths " + std::to_string(i) + "\r";
  thirtyFour += "  TaxiPaths 33\r  TaxiPaths 33\r";
  const Case cases[] = {
      {0, "Extracting TaxiPath database now...\n"},
      {3,
       "Extracting TaxiPath database now...\n  TaxiPaths 0\r  TaxiPaths 0\r  TaxiPaths 1\r  TaxiPaths 2\r"},
      {34, thirtyFour},
  };
  for (const Case& c : cases) {
    TaxiPathFileSource source;
    for (int i = 0; i < c.records; ++i) source.paths.push_back({"KSEA", 'A', 1, 0.0, 0.0, {}, std::nullopt});
    const std::string path = write(source);
    TaxiPath* paths = nullptr;
    RecordArena storage;
    ReadReport report;
    ::testing::internal::CaptureStdout();
    const int status = readTaxiPathFile(path.c_str(), storage, &paths, &report);
    // Fetching the output also ends the capture, which must happen before the next case starts
    // another.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.expected);
    EXPECT_EQ(status, kReadOk);
    EXPECT_EQ(listLength(paths), c.records);
  }
}

TEST_F(TaxiPathFileTest, MissingFileWritesTheDiagnosticFile) {
  // The diagnostic file goes to the working directory, so the test moves into its own directory,
  // where the file is looked for below and removed with the rest.
  const test::WorkingDirectoryGuard inside(dir.path());
  TaxiPath* paths = nullptr;
  RecordArena storage;
  ReadReport report;
  EXPECT_EQ(readTaxiPathFile("absent.bgl", storage, &paths, &report), kReadNotOpened);
  // The read leaves its message in the report; this call passes it to the host, so it must come
  // before the recorder is examined.
  showReadMessages(report);
  EXPECT_EQ(paths, nullptr);
  EXPECT_EQ(host.texts(), std::vector<std::string>{kTaxiMessage});
  EXPECT_EQ(host.messages().at(0).kind, 35);
  EXPECT_EQ(contentsOf(dir.file("__DDEBUG_TP.txt")), "ERR_UNABLE_TO_OPEN_FILE!\n");
}

TEST_F(TaxiPathFileTest, ExtraBytesAreReadAsTheNextHeader) {
  TaxiPathFileSource source = test::smallTaxiPaths();
  // The node count is the size less the 27-byte header, divided by 36 and rounded down: (134 - 27)
  // / 36 is 2, remainder 35. That is the largest excess that does not announce a third node.
  source.paths[0].sizeOverride = static_cast<std::uint32_t>(27 + 36 * 2 + 35);
  const TaxiPathList padded(write(source), progressPath());
  const TaxiPathList plain(write(test::smallTaxiPaths()), progressPath());
  EXPECT_EQ(padded.status, kReadOk);
  EXPECT_EQ(test::describe(padded.paths), test::describe(plain.paths));
}

TEST_F(TaxiPathFileTest, BrokenRecordsEndTheReadKeepingThePathsBefore) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* fault;
    std::function<void(TaxiPathFileSource&)> breakIt;
    int paths;
    // Nodes expected on the last path kept, which tells a path cut short from one read whole.
    int nodesOfLast;
  };
  // A bad value in a node drops its whole path, even when an earlier node was good: a fault in the
  // second node of path 0 leaves no path. Running out of file does not: size 0xFFFFFFFF announces
  // (4294967295 - 27) / 36 = 119304646 nodes, none is there, and path 2 is kept without nodes.
  const Case cases[] = {
      {"size below header", [](TaxiPathFileSource& s) { s.paths[1].sizeOverride = 26; }, 1, 2},
      {"non-finite origin", [&](TaxiPathFileSource& s) { s.paths[1].originLongitude = nan; }, 1, 2},
      {"non-finite heading", [&](TaxiPathFileSource& s) { s.paths[1].nodes[0].heading = nan; }, 1, 2},
      {"infinite length", [&](TaxiPathFileSource& s) { s.paths[1].nodes[0].length = infinity; }, 1, 2},
      {"non-finite end point", [&](TaxiPathFileSource& s) { s.paths[0].nodes[1].endLatitude = -infinity; }, 0,
       0},
      {"node count beyond the file", [](TaxiPathFileSource& s) { s.paths[2].sizeOverride = 0xFFFFFFFFu; }, 3,
       0},
      {"path count beyond the file", [](TaxiPathFileSource& s) { s.countOverride = 0xFFFFFFFFu; }, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    TaxiPathFileSource source = test::smallTaxiPaths();
    c.breakIt(source);
    host.clear();
    const TaxiPathList list(write(source), progressPath());
    EXPECT_EQ(list.status, kReadShort);
    EXPECT_EQ(host.texts(), std::vector<std::string>{kTaxiMessage});
    ASSERT_EQ(listLength(list.paths), c.paths);
    const TaxiPath* last = list.paths;
    while (last != nullptr && last->next != nullptr) last = last->next;
    // When the first path is the broken one the list is empty and there are no nodes to count.
    if (last != nullptr) {
      EXPECT_EQ(listLength(last->nodes), c.nodesOfLast);
    }
  }
}

TEST_F(TaxiPathFileTest, EveryTruncationFailsCleanlyKeepingAPrefix) {
  const std::vector<std::uint8_t> bytes = writer::encodeTaxiPathFile(test::smallTaxiPaths());
  const TaxiPathList whole(write(bytes), progressPath());
  ASSERT_EQ(whole.status, kReadOk);
  const std::vector<std::string> all = test::describe(whole.paths);
  // Cut 0 is an empty file, which opens and so counts as short, not as missing. The loop stops one
  // byte before the full size, the only length that reads whole.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    host.clear();
    const TaxiPathList list(write(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut)),
                            progressPath());
    ASSERT_EQ(list.status, kReadShort);
    ASSERT_EQ(host.messages().size(), 1u);
    const std::vector<std::string> read = test::describe(list.paths);
    // The length is asserted first because std::equal takes as many elements from the second range
    // as the first one has.
    ASSERT_LE(read.size(), all.size());
    ASSERT_TRUE(std::equal(read.begin(), read.end(), all.begin()));
  }
}

}  // namespace
}  // namespace velmor
