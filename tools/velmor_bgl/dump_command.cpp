// velmor-bgl dump traffic FILE / dump taxipaths FILE: runs the plug-in's own
// readers on FILE and prints one JSON object with the reader's status and
// every record read, in the readers' field names. Numbers print so that they
// read back to the same value (a 32-bit float as its shortest text).
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "commands.h"
#include "data/airport_index.h"
#include "data/record_arena.h"
#include "data/taxi_path_file.h"
#include "data/traffic_file.h"
#include "os/data_file.h"
#include "output/json_text.h"
#include "output/safe_text.h"
#include "world/world_files.h"

namespace velmor::tools {
namespace {

// Fields print in the order the records list them.
using json = nlohmann::ordered_json;

// The readers' messages and the records they refused, one per line on
// standard error.
void printMessages(const ReadReport& report) {
  // They quote codes as the file holds them.
  for (int i = 0; i < report.problemCount; ++i)
    std::fprintf(stderr, "refused: %s\n", output::printableText(report.problems[i]).c_str());
  for (int i = 0; i < report.messageCount; ++i)
    std::fprintf(stderr, "%s\n", output::printableText(report.messages[i]).c_str());
}

// A clear reason when `path` cannot be read as a file; none when it can.
std::optional<std::string> unreadable(const std::string& path) {
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(path, code);
  if (!std::filesystem::exists(status)) return "velmor-bgl dump: " + path + ": no such file";
  const OpenedDataFile opened = openDataFile(path.c_str());
  if (opened.refusal == DataFileRefusal::kNotRegular)
    return "velmor-bgl dump: " + path + ": is " + opened.what + ", not a regular file";
  if (opened.file == nullptr) return "velmor-bgl dump: " + path + ": cannot open: " + std::strerror(errno);
  std::fclose(opened.file);
  return std::nullopt;
}

// A file of the other kind reads as nonsense (a taxi path file as a traffic
// file gives a short read and empty lists): say what it is instead.
std::optional<std::string> wrongKind(const std::string& path, world::DataFileKind wanted,
                                     const char* command) {
  const world::DataFileKind kind = world::dataFileKind(path, wanted);
  if (kind == wanted || kind == world::DataFileKind::Unknown) return std::nullopt;
  return "velmor-bgl dump " + std::string(command) + ": " + path + " is " + world::dataFileKindName(kind) +
         ", not " + world::dataFileKindName(wanted) + ": use velmor-bgl dump " +
         (kind == world::DataFileKind::Traffic ? "traffic" : "taxipaths");
}

void reportShortRead(const std::string& path, int status) {
  if (status == kReadOk) return;
  std::cerr << "velmor-bgl dump: " << path << ": ends inside a record (reader status " << status
            << "): only the records before it are listed\n";
}

// The shortest text that reads back to the same float, as a JSON number.
json floatNumber(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  *result.ptr = '\0';
  return json(std::strtod(text, nullptr));
}

std::string fixedText(const char* field, std::size_t width) {
  return std::string(field, strnlen(field, width));
}

json airportsJson(const AirportRecord* airports) {
  json list = json::array();
  for (const AirportRecord* a = airports; a != nullptr; a = a->next) {
    list.push_back({{"icao", fixedText(a->icao, 4)},
                    {"latitudeDegrees", a->latitudeDegrees},
                    {"latitudeMinutes", floatNumber(a->latitudeMinutes)},
                    {"longitudeDegrees", a->longitudeDegrees},
                    {"longitudeMinutes", floatNumber(a->longitudeMinutes)},
                    {"elevation", a->elevation}});
  }
  return list;
}

json flightPlansJson(const FlightPlanRecord* plans) {
  json list = json::array();
  for (const FlightPlanRecord* p = plans; p != nullptr; p = p->next) {
    json legs = json::array();
    for (const FlightLeg* leg = p->legs; leg != p->legs + p->legCount; ++leg) {
      legs.push_back({{"departureTime", leg->departureTime},
                      {"arrivalTime", leg->arrivalTime},
                      {"altitude", leg->altitude},
                      {"number", leg->number},
                      {"destinationIcao", fixedText(leg->destinationIcao, 4)}});
    }
    list.push_back({{"flightPlanId", p->flightPlanId},
                    {"aircraftTypeId", p->aircraftTypeId},
                    {"periodCode", p->periodCode},
                    {"registration", fixedText(p->registration, sizeof p->registration)},
                    {"legs", legs}});
  }
  return list;
}

json tileSchedulesJson(const TileSchedule* tiles) {
  json list = json::array();
  for (const TileSchedule* t = tiles; t != nullptr; t = t->next) {
    json entries = json::array();
    for (std::uint32_t i = 0; i < t->entriesRead; ++i) {
      const TileScheduleEntry& e = t->entries[i];
      entries.push_back(
          {{"flightPlanId", e.flightPlanId}, {"startTime", e.startTime()}, {"endTime", e.endTime()}});
    }
    list.push_back(
        {{"key", {t->key.column, t->key.row}}, {"entryCount", t->entryCount}, {"entries", entries}});
  }
  return list;
}

void printJson(const json& document) {
  // Titles and codes are bytes from the file; a text that is not UTF-8 is
  // shown read as Latin-1 rather than stop the dump.
  std::cout << output::jsonText(document, 2) << '\n';
}

int dumpTraffic(const std::string& path) {
  if (auto reason = unreadable(path)) {
    std::cerr << *reason << '\n';
    return kExitUsage;
  }
  if (auto reason = wrongKind(path, world::DataFileKind::Traffic, "traffic")) {
    std::cerr << *reason << '\n';
    return 2;
  }
  AirportRecord* airports = nullptr;
  AircraftTypeRecord* aircraftTypes = nullptr;
  FlightPlanRecord* flightPlans = nullptr;
  TileSchedule* tileSchedules = nullptr;
  RecordArena storage;
  ReadReport report;
  const int status = readTrafficFile(
      path.c_str(), storage, TrafficLists{&airports, &aircraftTypes, &flightPlans, &tileSchedules}, &report);
  printMessages(report);
  AirportIndex index = buildAirportIndex(airports);

  json document;
  document["status"] = status;
  document["airports"] = airportsJson(airports);
  json order = json::array();
  for (std::int32_t i = 0; i < index.count; ++i) order.push_back(fixedText(index.records[i]->icao, 4));
  document["airportIndex"] = order;
  json types = json::array();
  for (const AircraftTypeRecord* t = aircraftTypes; t != nullptr; t = t->next) {
    types.push_back({{"typeId", t->typeId},
                     {"cruiseKnots", t->cruiseKnots},
                     {"title", fixedText(t->title, sizeof t->title)}});
  }
  document["aircraftTypes"] = types;
  document["flightPlans"] = flightPlansJson(flightPlans);
  document["tileSchedules"] = tileSchedulesJson(tileSchedules);
  printJson(document);

  reportShortRead(path, status);

  releaseAirportIndex(&index);
  return status == kReadOk ? 0 : 1;
}

int dumpTaxiPaths(const std::string& path) {
  if (auto reason = unreadable(path)) {
    std::cerr << *reason << '\n';
    return kExitUsage;
  }
  if (auto reason = wrongKind(path, world::DataFileKind::TaxiPaths, "taxipaths")) {
    std::cerr << *reason << '\n';
    return 2;
  }
  TaxiPath* taxiPaths = nullptr;
  RecordArena storage;
  ReadReport report;
  // The progress lines go to standard error so that standard output is JSON only.
  const int status = readTaxiPathFile(path.c_str(), storage, &taxiPaths, &report, stderr);
  printMessages(report);
  std::fputc('\n', stderr);

  json document;
  document["status"] = status;
  json list = json::array();
  for (const TaxiPath* p = taxiPaths; p != nullptr; p = p->next) {
    json nodes = json::array();
    for (const TaxiPathNode* n = p->nodes; n != nullptr; n = n->next) {
      nodes.push_back({{"kind", n->kind},
                       {"heading", n->heading},
                       {"length", n->length},
                       {"endLatitude", n->endLatitude},
                       {"endLongitude", n->endLongitude}});
    }
    list.push_back({{"icao", fixedText(p->icao, 4)},
                    {"number", p->number},
                    {"letter", std::string(1, p->letter)},
                    {"originLatitude", p->originLatitude},
                    {"originLongitude", p->originLongitude},
                    {"nodes", nodes}});
  }
  document["taxiPaths"] = list;
  printJson(document);

  reportShortRead(path, status);

  return status == kReadOk ? 0 : 1;
}

}  // namespace

void registerDumpCommands(CLI::App& app, int& exitCode) {
  CLI::App* dump = app.add_subcommand("dump", "Print what the plug-in reads from a data file, as JSON");
  dump->require_subcommand(1);
  dump->footer(
      "Exit status: 0 read whole; 1 the file ends inside a record (the records before it are printed); 2 "
      "the file cannot be read or is of the other kind, or a bad command line.");

  auto trafficPath = std::make_shared<std::string>();
  CLI::App* traffic =
      dump->add_subcommand("traffic", "Dump a traffic file (airports, aircraft, plans, tiles)");
  traffic->add_option("FILE", *trafficPath, "the traffic file")->required();
  traffic->callback([trafficPath, &exitCode] { exitCode = dumpTraffic(*trafficPath); });

  auto taxiPath = std::make_shared<std::string>();
  CLI::App* taxi = dump->add_subcommand("taxipaths", "Dump a taxi path file");
  taxi->add_option("FILE", *taxiPath, "the taxi path file")->required();
  taxi->callback([taxiPath, &exitCode] { exitCode = dumpTaxiPaths(*taxiPath); });
}

}  // namespace velmor::tools
