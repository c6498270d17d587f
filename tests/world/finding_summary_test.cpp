// Findings told by kind: what makes two findings one kind, when a kind is
// told by airport, and that --verbose lists every finding as it stands.
#include "world/finding_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmor::world {
namespace {

Diagnostic warning(const std::string& where, const std::string& message) {
  return {Severity::Warning, where, message};
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(FindingSummary, AKindIsTheTextWithoutWhatVariesFromCaseToCase) {
  const struct {
    const char* name;
    Diagnostic a, b;
    bool sameKind;
  } cases[] = {
      {"numbers, codes and registrations",
       warning("flight plan 1 (HB-JVF) leg 0 (LSZH to EDDS)",
               "leaves 1128 s more than the flight needs: the aircraft waits over EDDS"),
       warning("flight plan 12217 (N5007E) leg 27 (KDFW to KOKC)",
               "leaves 95 s more than the flight needs: the aircraft waits over KOKC"),
       true},
      {"times and spans",
       warning("tile (24,26) entry 34 (plan 8298) window Wed 05:00:46-Wed 03:28:29",
               "spans 99% of the period"),
       warning("tile (186,63) entry 1064 (plan 12217) window 01:31:56-18:08:58", "spans 5% of the period"),
       true},
      {"quoted texts and file paths",
       warning("/data/A/AAR.xml: line 10301", "no aircraft of \"AAR-74Y\" is at ZSPD then"),
       warning("C:\\schedules\\KLM.xml: line 7", "no aircraft of \"KLM 77W\" is at EHAM then"), true},
      {"a finding added with a plain Diagnostic", warning("airport EDDF", "some new finding of 3 stands"),
       warning("airport KATL", "some new finding of 12 stands"), true},
      {"other words",
       warning("tile (1,2) entry 3 (plan 4) window 01:00-02:00", "ends inside the pattern of leg 2"),
       warning("tile (1,2) entry 3 (plan 4) window 01:00-02:00", "ends inside the departure of leg 2"),
       false},
      {"another record", warning("flight plan 1 (D-AONE)", "has no legs"),
       warning("taxi path AAAA A 1", "has no legs"), false},
      {"another severity", warning("flight plan 1 (D-AONE)", "has no legs"),
       Diagnostic{Severity::Error, "flight plan 1 (D-AONE)", "has no legs"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findingKind(c.a) == findingKind(c.b), c.sameKind) << findingKind(c.a) << "\n"
                                                                << findingKind(c.b);
  }
}

TEST(FindingSummary, TheAirportIsTheFirstCodeTheMessageNames) {
  EXPECT_EQ(
      findingAirport(warning("flight plan 3 (HB-JVA) leg 1 (LSZH to LSZR)", "no arrival path 1 at RKPC: x")),
      "RKPC");
  // Not a registration, a file name, a format's word or a number.
  EXPECT_EQ(findingAirport(warning("/t/AAL.xml: line 9",
                                   "after EI-DAF leaves at 0730, see /t/AAL.xml, "
                                   "repeat WEEK; the loop ends at EGSS.")),
            "EGSS");
  EXPECT_EQ(findingAirport(warning("KDFW", "13 aircraft share a stand")), "KDFW");
  EXPECT_EQ(findingAirport(warning("flight plan 1 (D-AONE)", "has no legs")), "");
}

// Per-leg findings at a few airports: one line for the kind, its first
// finding in full, then its count by airport, the most first.
TEST(FindingSummary, RepeatedFindingsOfAirportsAreToldOnceByAirport) {
  std::vector<Diagnostic> findings;
  const char* airports[] = {"RKSI", "RKPC", "RKPC", "RKSS", "RKPC", "RKSI"};
  for (int leg = 0; leg < 6; ++leg) {
    findings.push_back(
        warning("flight plan 7 (HL7413) leg " + std::to_string(leg) + " (RKSS to " + airports[leg] + ")",
                std::string("no arrival path 1 at ") + airports[leg] + ": parked out of sight"));
  }
  findings.push_back(Diagnostic{Severity::Error, "flight plan 8 (HL7414)", "has no legs"});
  EXPECT_EQ(
      joined(summariseFindings(findings, false)),
      "warning: flight plan 7 (HL7413) leg 0 (RKSS to RKSI): no arrival path 1 at RKSI: parked out of sight\n"
      "  6 of this kind, at 3 airports: RKPC (3), RKSI (2), RKSS (1)\n"
      "error: flight plan 8 (HL7414): has no legs\n"
      "7 findings of 2 kinds, each kind told once (--verbose prints every finding)\n");
  EXPECT_EQ(findingTotals(findings), "1 errors, 6 warnings");
}

// Findings without an airport, or each at its own: the count and the next
// few records, in the order found; kinds in the order of their first finding.
TEST(FindingSummary, OtherKindsNameTheirNextCases) {
  std::vector<Diagnostic> findings;
  for (int entry = 0; entry < 6; ++entry) {
    findings.push_back(warning("tile (1,2) entry " + std::to_string(entry),
                               "spans 9" + std::to_string(entry) + "% of the period"));
    if (entry == 0) findings.push_back(warning("flight plan 1 (D-AONE)", "is a loop"));
  }
  EXPECT_EQ(
      joined(summariseFindings(findings, false)),
      "warning: tile (1,2) entry 0: spans 90% of the period\n"
      "  6 of this kind, also tile (1,2) entry 1; tile (1,2) entry 2; tile (1,2) entry 3; \xE2\x80\xA6\n"
      "warning: flight plan 1 (D-AONE): is a loop\n"
      "7 findings of 2 kinds, each kind told once (--verbose prints every finding)\n");
}

// The records a summary names are shown as formatDiagnostic shows them:
// a control character in a registration does not reach the terminal.
TEST(FindingSummary, NamedRecordsArePrintable) {
  const std::vector<Diagnostic> findings = {warning("flight plan 1 (D-A)", "has no legs"),
                                            warning("flight plan 2 (D-\aB)", "has no legs")};
  const std::vector<std::string> lines = summariseFindings(findings, false);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "  2 of this kind, also flight plan 2 (D-\\x07B)");
}

TEST(FindingSummary, VerboseAndSingleFindingsAreEveryLineAsItStands) {
  std::vector<Diagnostic> findings;
  for (int leg = 0; leg < 3; ++leg) {
    findings.push_back(warning("flight plan 7 leg " + std::to_string(leg), "no arrival path 1 at RKPC"));
  }
  std::string every;
  for (const Diagnostic& d : findings) every += formatDiagnostic(d) + "\n";
  EXPECT_EQ(joined(summariseFindings(findings, true)), every);
  // Nothing folded: no count and no closing line.
  const std::vector<Diagnostic> one(findings.begin(), findings.begin() + 1);
  EXPECT_EQ(joined(summariseFindings(one, false)), formatDiagnostic(findings[0]) + "\n");
  EXPECT_TRUE(summariseFindings({}, false).empty());
}

}  // namespace
}  // namespace velmor::world
