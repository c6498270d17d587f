#include "finding_summary.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "output/safe_text.h"

namespace velmor::world {
namespace {

constexpr const char* kVaries = "\xE2\x80\xA6";  // "…" in UTF-8

bool splitsWords(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '(' || c == ')' || c == '[' || c == ']' ||
         c == ',' || c == ';' || c == ':';
}

// A word that differs from one case of a finding to the next: it holds a
// digit or a capital (codes, registrations, times, names), or is a path.
bool varies(const std::string& word) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(word[i]);
    if (std::isdigit(c) != 0 || std::isupper(c) != 0) return true;
    if (c == '/' || c == '\\' || c == '_' || c == '%' || c == '#' || c == '@' || c >= 0x80) return true;
    if (c == '.' && i + 1 < word.size()) return true;
  }
  return false;
}

// `text` with each run of varying words (and the separators between them)
// and each quoted text replaced by one mark.
std::string masked(const std::string& text) {
  std::string out;
  std::string pending;  // separators after a mark, dropped when another mark follows
  bool afterMark = false;
  const auto mark = [&] {
    if (!afterMark) out += kVaries;
    pending.clear();
    afterMark = true;
  };
  const auto keep = [&](const std::string& piece) {
    out += pending;
    pending.clear();
    out += piece;
    afterMark = false;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t close = text.find('"', i + 1);
      mark();
      i = close == std::string::npos ? text.size() : close + 1;
    } else if (splitsWords(c)) {
      if (afterMark) {
        pending += c;
      } else {
        out += c;
      }
      ++i;
    } else {
      std::size_t end = i;
      while (end < text.size() && !splitsWords(text[end]) && text[end] != '"') ++end;
      const std::string word = text.substr(i, end - i);
      if (varies(word)) {
        mark();
      } else {
        keep(word);
      }
      i = end;
    }
  }
  return out + pending;
}

bool isAirportCode(const std::string& word) {
  if (word.size() < 3 || word.size() > 4) return false;
  bool letter = false;
  for (const char c : word) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isupper(u) != 0) {
      letter = true;
    } else if (std::isdigit(u) == 0) {
      return false;
    }
  }
  // Words of the messages and of the formats they quote that look like codes.
  for (const char* known : {"JSON", "CSV", "XML", "UTC", "IATA", "ICAO", "WEEK"}) {
    if (word == known) return false;
  }
  return letter;
}

// The first airport code in `text`. Words run on through hyphens and path
// characters, so that neither a registration (EI-DAF) nor a file name
// (AAL.xml) is taken for one.
std::string firstAirportCode(const std::string& text) {
  const auto inWord = [&](std::size_t at) {
    const char c = text[at];
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '/' || c == '\\' ||
           c == '.' || c == '_';
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (!inWord(i)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && inWord(end)) ++end;
    std::size_t last = end;
    while (last > i && text[last - 1] == '.') --last;  // a sentence's full stop
    const std::string word = text.substr(i, last - i);
    if (isAirportCode(word)) return word;
    i = end;
  }
  return {};
}

struct Kind {
  const Diagnostic* first = nullptr;
  std::size_t count = 0;
  std::vector<const Diagnostic*> more;  // the next few cases
  std::unordered_map<std::string, std::size_t> airportIndex;
  std::vector<std::pair<std::string, std::size_t>> airports;  // in order of first appearance, with counts
};

std::string airportLine(const Kind& kind) {
  std::vector<std::pair<std::string, std::size_t>> most = kind.airports;
  std::stable_sort(most.begin(), most.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string line = "  " + std::to_string(kind.count) + " of this kind, at " + std::to_string(most.size()) +
                     (most.size() == 1 ? " airport: " : " airports: ");
  for (std::size_t i = 0; i < most.size() && i < kAirportsNamed; ++i) {
    line += (i == 0 ? "" : ", ") + most[i].first + " (" + std::to_string(most[i].second) + ")";
  }
  if (most.size() > kAirportsNamed) line += ", \xE2\x80\xA6";
  return output::printableText(line);
}

std::string casesLine(const Kind& kind) {
  std::string line = "  " + std::to_string(kind.count) + " of this kind, also ";
  for (std::size_t i = 0; i < kind.more.size(); ++i) line += (i == 0 ? "" : "; ") + kind.more[i]->where;
  if (kind.count - 1 > kind.more.size()) line += "; \xE2\x80\xA6";
  // Records quote titles, registrations and codes as the files hold them.
  return output::printableText(line);
}

}  // namespace

std::string findingKind(const Diagnostic& finding) {
  return std::string(finding.severity == Severity::Error ? "error|" : "warning|") + masked(finding.where) +
         "|" + masked(finding.message);
}

std::string findingAirport(const Diagnostic& finding) {
  std::string code = firstAirportCode(finding.message);
  if (code.empty() && isAirportCode(finding.where)) code = finding.where;
  return code;
}

std::vector<std::string> summariseFindings(const std::vector<Diagnostic>& findings, bool verbose) {
  std::vector<std::string> lines;
  if (verbose) {
    lines.reserve(findings.size());
    for (const Diagnostic& d : findings) lines.push_back(formatDiagnostic(d));
    return lines;
  }
  std::vector<Kind> kinds;
  std::unordered_map<std::string, std::size_t> kindIndex;
  for (const Diagnostic& d : findings) {
    const auto [at, added] = kindIndex.emplace(findingKind(d), kinds.size());
    if (added) kinds.emplace_back();
    Kind& kind = kinds[at->second];
    if (kind.first == nullptr) {
      kind.first = &d;
    } else if (kind.more.size() < kCasesNamed) {
      kind.more.push_back(&d);
    }
    ++kind.count;
    const std::string airport = findingAirport(d);
    if (airport.empty()) continue;
    const auto [where, fresh] = kind.airportIndex.emplace(airport, kind.airports.size());
    if (fresh) kind.airports.emplace_back(airport, 0);
    ++kind.airports[where->second].second;
  }
  bool folded = false;
  for (const Kind& kind : kinds) {
    lines.push_back(formatDiagnostic(*kind.first));
    if (kind.count == 1) continue;
    folded = true;
    // Findings of a few airports, each many times over, are told by airport.
    const bool byAirport = !findingAirport(*kind.first).empty() && kind.airports.size() < kind.count;
    lines.push_back(byAirport ? airportLine(kind) : casesLine(kind));
  }
  if (folded) {
    lines.push_back(std::to_string(findings.size()) + " findings of " + std::to_string(kinds.size()) +
                    (kinds.size() == 1 ? " kind" : " kinds") +
                    ", each kind told once (--verbose prints every finding)");
  }
  return lines;
}

void printFindings(std::FILE* out, const std::vector<Diagnostic>& findings, bool verbose) {
  // Every finding as it comes, without holding all their lines at once.
  if (verbose) {
    for (const Diagnostic& d : findings) std::fprintf(out, "%s\n", formatDiagnostic(d).c_str());
    return;
  }
  for (const std::string& line : summariseFindings(findings, false)) std::fprintf(out, "%s\n", line.c_str());
}

std::string findingTotals(const std::vector<Diagnostic>& findings) {
  std::size_t errors = 0;
  for (const Diagnostic& d : findings) errors += d.severity == Severity::Error ? 1 : 0;
  return std::to_string(errors) + " errors, " + std::to_string(findings.size() - errors) + " warnings";
}

}  // namespace velmor::world
