// What the importers know of an aircraft type: the type table's row, each
// field it leaves empty from the built-in table of common designators, and
// nothing made up for a type neither knows.
#include "import/aircraft_types.h"

#include <gtest/gtest.h>

#include "import/type_designators.h"
#include "import_fixture.h"
#include "world_fixture.h"

namespace velmor::import {
namespace {

using world::SizeClass;

TEST(AircraftTypes, TheTypeTableOverridesTheBuiltInDesignators) {
  test::TempDirectory directory;
  test::writeText(directory.file("types.csv"),
                  "type,title,cruise_knots,size,span_feet\n"
                  "B738,Velmor 737,440,,\n"
                  "E190,,,narrowbody,99\n"
                  "X1,Homebuilt,90,light,\n"
                  "X2,Bad,,huge,\n");
  AircraftTypeTable table;
  std::string error;
  std::vector<world::Diagnostic> diagnostics;
  ASSERT_TRUE(table.read(directory.file("types.csv"), &error, &diagnostics)) << error;
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_NE(diagnostics[0].message.find("size \"huge\" is not one of light"), std::string::npos);

  const struct {
    const char* type;
    const char* title;
    std::uint16_t knots;
    std::optional<SizeClass> size;
    std::optional<double> span;
  } cases[] = {
      {"B738", "Velmor 737", 440, SizeClass::Narrowbody, 117.4},  // title and speed from the file
      {"E190", "", 450, SizeClass::Narrowbody, 99.0},             // size and span from the file
      {"738", "", 455, SizeClass::Narrowbody, 117.4},             // by its IATA code
      {"a320-214", "", 450, SizeClass::Narrowbody, 111.9},        // a variant, any case
      {"Airbus_A321", "", 450, SizeClass::Narrowbody, 111.9},
      {"77W", "", 490, SizeClass::Widebody, 212.6},
      {"DH4", "", 310, SizeClass::Regional, 93.3},
      {"c172", "", 120, SizeClass::Light, 36.1},
      {"X1", "Homebuilt", 90, SizeClass::Light, std::nullopt},  // the file alone
      {"X9", "", 0, std::nullopt, std::nullopt},                // nobody's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const AircraftType type = table.lookup(c.type);
    EXPECT_EQ(type.title, c.title);
    EXPECT_EQ(type.cruiseKnots, c.knots);
    EXPECT_EQ(type.size, c.size);
    EXPECT_EQ(type.spanFeet, c.span);
  }
  // Every built-in code is found again by itself.
  for (const char* code : {"A388", "388", "380", "B748", "74N", "CRJ9", "CR9", "AT76", "ATR"})
    EXPECT_NE(findTypeDesignator(code), nullptr) << code;
}

TEST(AircraftTypes, ImportedAircraftCarryTheSizeAndSpanOfTheirType) {
  // The fixture's type table gives E190 a title and 430 knots; B738 is
  // built in only; X1 is given its speed by the row.
  const std::string csv =
      "registration,type,cruise_knots,from,to,departure\n"
      "HB-AAA,E190,,LSZH,LSZR,07:00\n"
      "HB-AAA,E190,,LSZR,LSZH,09:00\n"
      "HB-BBB,B738,,LSZH,LSME,07:00\n"
      "HB-BBB,B738,,LSME,LSZH,09:00\n"
      "HB-CCC,X1,150,LSZH,LSME,07:00\n"
      "HB-CCC,X1,150,LSME,LSZH,09:00\n";
  std::vector<world::Diagnostic> diagnostics;
  const world::WorldSource world = test::importTimetableText(csv, &diagnostics);
  EXPECT_TRUE(diagnostics.empty()) << test::describe(diagnostics);
  ASSERT_EQ(world.aircraft.size(), 3u);
  const struct {
    const char* title;
    std::uint16_t knots;
    std::optional<SizeClass> size;
    std::optional<double> span;
  } expected[] = {
      {"CRJ-900 Velmor Regional", 430, SizeClass::Regional, 94.3},
      {"B738", 455, SizeClass::Narrowbody, 117.4},
      {"X1", 150, std::nullopt, std::nullopt},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].title);
    EXPECT_EQ(world.aircraft[i].title, expected[i].title);
    EXPECT_EQ(world.aircraft[i].cruiseKnots, expected[i].knots);
    EXPECT_EQ(world.aircraft[i].size, expected[i].size);
    EXPECT_EQ(world.aircraft[i].spanFeet, expected[i].span);
  }
}

}  // namespace
}  // namespace velmor::import
