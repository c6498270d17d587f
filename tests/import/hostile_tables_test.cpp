// The importers on tables a careless or hostile source hands them: text in
// Latin-1 that says nothing of it, and rows whose values the plug-in or the
// compiler cannot take. Each such row is reported by file and line and left
// out; the rest is imported, read as the file meant it.
#include <gtest/gtest.h>

#include "import/flightgear_schedule.h"
#include "import/timetable_csv.h"
#include "import_fixture.h"
#include "output/safe_text.h"

namespace velmor::import {
namespace {

std::string messagesOf(const std::vector<world::Diagnostic>& diagnostics) {
  std::string text;
  for (const world::Diagnostic& d : diagnostics) text += world::formatDiagnostic(d) + "\n";
  return text;
}

// A Latin-1 letter in a spreadsheet's CSV and in a schedule file without an
// encoding: read as the letter, with one warning naming the line.
TEST(HostileTables, TextThatIsNotUtf8IsReadAsLatin1AndTheLineNamed) {
  std::vector<world::Diagnostic> diagnostics;
  const world::WorldSource world = test::importTimetableText(
      "registration,title,cruise_knots,from,to,departure\n"
      "HB-ABC,Cessna D\xFC"
      "bendorf,120,LSZH,LSZR,07:00\n"
      "HB-ABC,Cessna D\xFC"
      "bendorf,120,LSZR,LSZH,09:00\n",
      &diagnostics);
  ASSERT_EQ(world.aircraft.size(), 1u) << messagesOf(diagnostics);
  EXPECT_EQ(world.aircraft[0].title,
            "Cessna D\xC3\xBC"
            "bendorf");
  const world::Diagnostic* note = test::findingAt(diagnostics, "line 2");
  ASSERT_NE(note, nullptr) << messagesOf(diagnostics);
  EXPECT_NE(note->message.find("read as Latin-1"), std::string::npos);

  const struct {
    const char* declaration;
    bool warned;
  } files[] = {
      {"", true},
      {"<?xml version=\"1.0\"?>\n", true},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", true},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", false},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.declaration);
    const std::string text = std::string(file.declaration) +
                             "<trafficlist>\n<aircraft><required-aircraft>K</required-aircraft>\n"
                             "<actype>Cessna D\xFC"
                             "bendorf</actype><registration>HB-\xC4"
                             "BC</registration>\n"
                             "</aircraft></trafficlist>\n";
    Timetable timetable;
    std::vector<world::Diagnostic> found;
    ASSERT_TRUE(readFlightGearSchedule("f.xml", text, AircraftTypeTable{}, &timetable, &found))
        << messagesOf(found);
    ASSERT_EQ(timetable.aircraft.size(), 1u) << messagesOf(found);
    EXPECT_EQ(timetable.aircraft[0].title,
              "Cessna D\xC3\xBC"
              "bendorf");
    EXPECT_EQ(timetable.aircraft[0].registration,
              "HB-\xC3\x84"
              "BC");
    const std::string line = file.declaration[0] == '\0' ? "f.xml: line 3" : "f.xml: line 4";
    bool named = false;
    for (const world::Diagnostic& d : found) named = named || d.where == line;
    EXPECT_EQ(named, file.warned) << messagesOf(found);
  }
}

}  // namespace
}  // namespace velmor::import
