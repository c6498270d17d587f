/*
 * Finds the known name closest to a mistyped one by counting single-character edits, and words the
 * hint for an unknown field from it. Nothing is suggested when even the best candidate is too far
 * off.
 */
#include "input/nearest_name.h"

#include <algorithm>
#include <cctype>

namespace velmor::input {
namespace {

std::size_t editDistance(const std::string& a, const std::string& b) {
  const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  std::vector<std::size_t> row(b.size() + 1);
  // Building the first j letters of b from an empty text takes j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // The one row is overwritten in place, so the value up and to the left is saved before it is
    // lost.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t change = diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, change});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::optional<std::string> nearestName(const std::string& unknown, const std::vector<std::string>& known) {
  std::optional<std::string> best;
  std::size_t bestDistance = 0;
  for (const std::string& name : known) {
    const std::size_t distance = editDistance(unknown, name);
    // Strictly smaller, so the earliest name in the list wins a tie.
    if (!best || distance < bestDistance) {
      best = name;
      bestDistance = distance;
    }
  }
  // A third of the name's letters, at least two: "elevaton" and
  // "flightplans" are typos, "colour" for "kind" is not.
  if (best && bestDistance <= std::max<std::size_t>(2, best->size() / 3)) return best;
  return std::nullopt;
}

std::string unknownFieldMessage(const std::string& unknown, const std::vector<std::string>& known) {
  const auto nearest = nearestName(unknown, known);
  return nearest ? "unknown field (did you mean \"" + *nearest + "\"?)" : "unknown field";
}

}  // namespace velmor::input
