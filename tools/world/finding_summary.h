#pragma once
// Findings told by kind, for the tools that report thousands of them (a
// compile or check of a real schedule, an import of a whole schedule set):
// each kind once, as its first finding in full, then how many there are and
// the first few of the others, or, for findings that name an airport, the
// airports with the most. The kind of a finding is found from its text
// alone, so findings added anywhere with a plain Diagnostic{severity, where,
// message} are grouped without being told how.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "world_source.h"

namespace velmor::world {

// What two findings of one kind share: the severity and the words of the
// record and of the message, with every part that varies from case to case
// (numbers, times, airport codes, registrations, quoted texts, file paths)
// taken out.
std::string findingKind(const Diagnostic& finding);

// The airport a finding is about: the first code of 3 or 4 capitals and
// digits (not only digits) its message names, else its record when that is
// such a code; empty when there is none.
std::string findingAirport(const Diagnostic& finding);

// How many cases a summary names besides the first, and how many airports.
constexpr std::size_t kCasesNamed = 3;
constexpr std::size_t kAirportsNamed = 5;

// The lines that tell `findings`: with `verbose` one per finding, as
// formatDiagnostic gives it, in their order; else one per kind, in the
// order of its first finding, each followed by a line of its count and
// further cases when it has more than one, and last, when any kind was
// folded, a line saying how many findings of how many kinds were told.
std::vector<std::string> summariseFindings(const std::vector<Diagnostic>& findings, bool verbose);

// The same lines written to `out`, each with its newline.
void printFindings(std::FILE* out, const std::vector<Diagnostic>& findings, bool verbose);

// "E errors, W warnings".
std::string findingTotals(const std::vector<Diagnostic>& findings);

}  // namespace velmor::world
