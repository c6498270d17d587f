// The CSV reader: quoted fields, line numbers of records after quoted line
// breaks, line endings, and the faults a file can have.
#include "import/csv_table.h"

#include <gtest/gtest.h>

namespace velmor::import {
namespace {

TEST(CsvTable, ReadsQuotedFieldsAndKeepsTheLineEachRecordStartsOn) {
  const std::string text =
      "\xEF\xBB\xBF"
      "ident, name ,elevation_ft\r\n"
      "LSZH,\"Zurich, \"\"Kloten\"\"\",1416\r\n"
      "\n"
      "LSGG,\"Geneva\nCointrin\",1411\n"
      "LSZB,Bern\n"
      "LSZR,\"St. Gallen\"  ,\n";
  CsvTable table;
  std::string error;
  ASSERT_TRUE(table.parse(text, "airports.csv", &error)) << error;
  EXPECT_EQ(table.header(), (std::vector<std::string>{"ident", "name", "elevation_ft"}));
  ASSERT_EQ(table.records().size(), 4u);
  const auto name = table.column("name");
  const auto elevation = table.column("elevation_ft");
  struct Expected {
    std::size_t line;
    const char* name;
    const char* elevation;
  };
  // Bern has two fields under a header of three; the missing one reads as empty, just like St.
  // Gallen's empty last field.
  const Expected expected[] = {{2, "Zurich, \"Kloten\"", "1416"},
                               {4, "Geneva\nCointrin", "1411"},
                               {6, "Bern", ""},
                               {7, "St. Gallen", ""}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table.records()[i].line, expected[i].line);
    EXPECT_EQ(table.field(table.records()[i], name), expected[i].name);
    EXPECT_EQ(table.field(table.records()[i], elevation), expected[i].elevation);
  }
  EXPECT_EQ(recordName(table, table.records()[1]), "airports.csv: line 4");
  EXPECT_FALSE(table.column("iata_code"));
  // An unknown column gives an empty optional, which field() accepts, so a caller can read an
  // optional column without testing for it first.
  EXPECT_EQ(table.field(table.records()[0], table.column("iata_code")), "");
}

TEST(CsvTable, RefusesAFileWithoutHeaderOrWithAnOpenQuote) {
  const struct {
    const char* name;
    const char* text;
    const char* error;
  } cases[] = {
      {"empty", "", "t.csv: has no header line"},
      {"blank_lines_only", "\n \n", "t.csv: has no header line"},
      {"open_quote", "a,b\n1,2\n3,\"four\n5,6\n", "t.csv: line 3: a quoted field is not closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CsvTable table;
    std::string error;
    EXPECT_FALSE(table.parse(c.text, "t.csv", &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(CsvTable, NumbersAreWholeFiniteFieldsOnly) {
  // A number followed by other text is refused rather than cut to its prefix, and 1e999 is refused
  // because it overflows a double.
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"47.458", 47.458},     {"-8.5", -8.5},        {"1416", 1416.0},      {"", std::nullopt},
               {"12ft", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parseNumber(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace velmor::import
