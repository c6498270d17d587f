/*
 * Finds the size class, wingspan and cruise speed of an aircraft type from the various ways
 * schedules write it. A constant table holds one entry per type, and a second list leads further
 * codes to those entries. The first lookup joins both into one hash map from upper-case code to
 * entry, which later lookups only read. A code with a dash that is not found as written is tried
 * again without what follows the dash. The pointer handed out leads into the constant table, so it
 * stays valid and is not the caller's to free.
 */
#include "type_designators.h"

#include <cctype>
#include <string>
#include <unordered_map>

namespace velmor::import {
namespace {

using world::SizeClass;
// Short names keep each type on one row. The class is set by hand and does not follow from the
// span: the E195 at 94.3 feet is Regional, while the B712 at 93.3 feet is Narrowbody.
constexpr SizeClass L = SizeClass::Light;
constexpr SizeClass R = SizeClass::Regional;
constexpr SizeClass N = SizeClass::Narrowbody;
constexpr SizeClass W = SizeClass::Widebody;

// Spans of the common variant (with winglets where most fly them); cruise
// speeds as airlines plan them, rounded.
constexpr TypeDesignator kTypes[] = {
    // Light aircraft, light twins and business aircraft.
    {"C150", "", L, 33.3, 95},
    {"C152", "", L, 33.3, 100},
    {"C172", "", L, 36.1, 120},
    {"C177", "", L, 35.5, 130},
    {"C182", "", L, 36.0, 145},
    {"C206", "", L, 36.0, 145},
    {"C208", "", L, 52.1, 180},
    {"C310", "", L, 36.9, 190},
    {"C550", "", L, 52.2, 400},
    {"C56X", "", L, 56.3, 430},
    {"PA28", "", L, 35.0, 125},
    {"PA34", "", L, 38.9, 165},
    {"J3", "", L, 35.3, 65},
    {"SR22", "", L, 38.3, 180},
    {"DA40", "", L, 39.2, 140},
    {"BE58", "", L, 37.8, 200},
    {"BE20", "", L, 54.5, 290},
    {"PC12", "", L, 53.3, 270},
    {"DHC6", "DHT", L, 65.0, 160},
    {"BN2P", "BNI", L, 49.0, 140},
    {"GLF5", "", L, 93.5, 480},
    // Regional turboprops and jets.
    {"B190", "BEH", R, 57.8, 280},
    {"JS31", "J31", R, 52.0, 260},
    {"JS32", "J32", R, 52.0, 260},
    {"JS41", "J41", R, 60.4, 260},
    {"SF34", "SF3", R, 70.3, 250},
    {"SB20", "S20", R, 81.3, 340},
    {"E120", "EM2", R, 64.9, 300},
    {"D328", "D38", R, 69.6, 335},
    {"AT43", "AT4", R, 80.6, 265},
    {"AT45", "AT5", R, 80.6, 270},
    {"AT72", "AT7", R, 88.8, 275},
    {"AT76", "ATR", R, 88.8, 275},
    {"DH8A", "DH1", R, 85.0, 265},
    {"DH8B", "DH2", R, 85.0, 265},
    {"DH8C", "DH3", R, 90.0, 270},
    {"DH8D", "DH4", R, 93.3, 310},
    {"F50", "F50", R, 95.2, 260},
    {"F70", "F70", R, 92.1, 400},
    {"F100", "100", R, 92.1, 410},
    {"B462", "142", R, 86.4, 410},
    {"RJ85", "AR8", R, 86.4, 410},
    {"RJ1H", "AR1", R, 86.4, 410},
    {"CRJ1", "CR1", R, 69.6, 430},
    {"CRJ2", "CR2", R, 69.6, 430},
    {"CRJ7", "CR7", R, 76.3, 450},
    {"CRJ9", "CR9", R, 81.6, 450},
    {"CRJX", "CRK", R, 85.9, 450},
    {"E135", "ER3", R, 65.8, 430},
    {"E145", "ER4", R, 65.8, 430},
    {"E170", "E70", R, 85.3, 450},
    {"E75L", "E75", R, 85.3, 450},
    {"E190", "E90", R, 94.3, 450},
    {"E195", "E95", R, 94.3, 450},
    {"SU95", "SU9", R, 91.2, 450},
    // Narrow-bodied airliners.
    {"E290", "290", N, 110.6, 450},
    {"E295", "295", N, 115.2, 450},
    {"BCS1", "221", N, 115.1, 450},
    {"BCS3", "223", N, 115.1, 450},
    {"A318", "318", N, 111.9, 450},
    {"A319", "319", N, 111.9, 450},
    {"A320", "320", N, 111.9, 450},
    {"A321", "321", N, 111.9, 450},
    {"A19N", "31N", N, 117.5, 450},
    {"A20N", "32N", N, 117.5, 450},
    {"A21N", "32Q", N, 117.5, 450},
    {"B712", "717", N, 93.3, 440},
    {"B732", "732", N, 93.0, 430},
    {"B733", "733", N, 94.8, 430},
    {"B734", "734", N, 94.8, 430},
    {"B735", "735", N, 94.8, 430},
    {"B736", "736", N, 112.6, 450},
    {"B737", "73G", N, 117.4, 450},
    {"B738", "738", N, 117.4, 455},
    {"B739", "739", N, 117.4, 455},
    {"B37M", "7M7", N, 117.8, 455},
    {"B38M", "7M8", N, 117.8, 455},
    {"B39M", "7M9", N, 117.8, 455},
    {"B752", "752", N, 124.8, 460},
    {"B753", "753", N, 124.8, 460},
    {"MD82", "M82", N, 107.8, 440},
    {"MD83", "M83", N, 107.8, 440},
    {"MD88", "M88", N, 107.8, 440},
    {"MD90", "M90", N, 107.8, 440},
    {"T204", "T20", N, 137.8, 450},
    // Wide-bodied airliners.
    {"A306", "AB6", W, 147.1, 470},
    {"A30B", "AB4", W, 147.1, 470},
    {"A310", "310", W, 144.0, 460},
    {"A332", "332", W, 197.8, 470},
    {"A333", "333", W, 197.8, 470},
    {"A338", "338", W, 210.0, 470},
    {"A339", "339", W, 210.0, 470},
    {"A342", "342", W, 197.8, 475},
    {"A343", "343", W, 197.8, 475},
    {"A345", "345", W, 208.2, 475},
    {"A346", "346", W, 208.2, 475},
    {"A359", "359", W, 212.4, 488},
    {"A35K", "351", W, 212.4, 488},
    {"A388", "388", W, 261.8, 488},
    {"B762", "762", W, 156.1, 460},
    {"B763", "763", W, 156.1, 460},
    {"B764", "764", W, 170.3, 460},
    {"B744", "744", W, 211.4, 490},
    {"B748", "74H", W, 224.4, 490},
    {"B772", "772", W, 199.9, 490},
    {"B77L", "77L", W, 212.6, 490},
    {"B773", "773", W, 199.9, 490},
    {"B77W", "77W", W, 212.6, 490},
    {"B788", "788", W, 197.3, 488},
    {"B789", "789", W, 197.3, 488},
    {"B78X", "78X", W, 197.3, 488},
    {"MD11", "M11", W, 169.8, 480},
    {"DC10", "D10", W, 165.3, 470},
    {"IL96", "I93", W, 189.2, 460},
};

// Other codes of the same types: freighters and family codes, and the
// model names some schedules write.
constexpr struct {
  // Must be in upper case, since a lookup turns the text it is given to upper case before
  // comparing.
  const char* code;
  // Must be a code the map already holds when this row is reached, as the designators of kTypes
  // are: makeCodeTable fetches it with at(), which throws at the first lookup if it is missing.
  const char* icao;
} kAliases[] = {
    {"ABY", "A306"},           {"ABF", "A306"},      {"313", "A310"},    {"330", "A333"},
    {"33X", "A332"},           {"33Y", "A333"},      {"340", "A343"},    {"350", "A359"},
    {"35X", "A359"},           {"380", "A388"},      {"737", "B737"},    {"73H", "B738"},
    {"73W", "B737"},           {"73F", "B734"},      {"73Y", "B733"},    {"737-800", "B738"},
    {"737-900", "B739"},       {"757", "B752"},      {"75F", "B752"},    {"767", "B763"},
    {"76W", "B763"},           {"76X", "B763"},      {"76Y", "B763"},    {"747", "B744"},
    {"74Y", "B744"},           {"74F", "B744"},      {"74N", "B748"},    {"777", "B773"},
    {"77F", "B77L"},           {"787", "B789"},      {"M1F", "MD11"},    {"CS1", "BCS1"},
    {"CS3", "BCS3"},           {"ERJ", "E145"},      {"ERJ145", "E145"}, {"ERD", "E135"},
    {"CRJ", "CRJ2"},           {"E7W", "E75L"},      {"B1900D", "B190"}, {"CUB", "J3"},
    {"CITATIONBRAVO", "C550"}, {"BEECH200", "BE20"}, {"C182RG", "C182"}, {"A330", "A333"},
    {"A340", "A343"},          {"A350", "A359"},     {"A380", "A388"},
};

std::string upper(std::string_view text) {
  std::string out(text);
  // toupper needs a value in the range of unsigned char; passing a negative char, as bytes above
  // 127 can be, would be undefined behaviour.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

using CodeTable = std::unordered_map<std::string, const TypeDesignator*>;

// emplace keeps the first entry of a code, so the codes of kTypes go in before the aliases and
// cannot be displaced by them. "F50" is both codes of its type, and its second insertion does
// nothing.
CodeTable makeCodeTable() {
  CodeTable table;
  // By reference, so that &type is an address inside kTypes; the address of a copy would dangle
  // after each step of the loop.
  for (const TypeDesignator& type : kTypes) {
    table.emplace(type.icao, &type);
    // Without this test an empty text would find C150, the first type with no IATA code.
    if (type.iata[0] != '\0') table.emplace(type.iata, &type);
  }
  for (const auto& alias : kAliases) table.emplace(alias.code, table.at(alias.icao));
  return table;
}

}  // namespace

const TypeDesignator* findTypeDesignator(std::string_view code) {
  // Built once, at the first call; the language lets only one thread build it while others wait.
  static const CodeTable table = makeCodeTable();
  std::string key = upper(code);
  // "Airbus_A321", "Boeing 737-800": the maker's name is no part of the code.
  for (const char* maker : {"AIRBUS", "BOEING", "EMBRAER"}) {
    const std::size_t n = std::string(maker).size();
    // The length test keeps key[n] in range and asks for at least one character after the
    // separator. "AIRBUS_A321" has 11 characters and n is 6, so the text from position 7 is kept:
    // "A321".
    if (key.size() > n + 1 && key.compare(0, n, maker) == 0 && (key[n] == '_' || key[n] == ' '))
      key = key.substr(n + 1);
  }
  // The whole key is tried first because a longer code may have its own entry: "737-800" is an
  // alias of B738 at 455 knots, but cut at the dash it would be "737" and give B737 at 450.
  auto it = table.find(key);
  // "A320-214", "320-232": a variant of a type the table knows.
  if (it == table.end() && key.find('-') != std::string::npos) it = table.find(key.substr(0, key.find('-')));
  return it == table.end() ? nullptr : it->second;
}

}  // namespace velmor::import
