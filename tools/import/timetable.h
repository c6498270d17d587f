#pragma once
// A timetable as the importers read it, before it becomes flight plans: the
// aircraft, and one-way flights that name the aircraft by a chain key. Times
// are UTC seconds of the day; days of the week are a mask, bit 0 Monday to
// bit 6 Sunday.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "world/aircraft_size.h"

namespace velmor::import {

constexpr std::uint8_t kEveryDay = 0x7f;
constexpr std::uint32_t kSecondsPerDay = 86400;

struct ScheduledAircraft {
  std::string where;     // the record that defines it, for reports
  std::string chainKey;  // flights with this key are flown by the aircraft with it
  std::string registration;
  // False when the registration cannot be written (too long, empty, a
  // control character): the aircraft's loops get registrations made from it.
  bool registrationFits = true;
  std::string title;             // the model title the host creates objects by
  bool titleIsTypeCode = false;  // no title was given: the type code stands in
  std::uint16_t cruiseKnots = 0;
  // Where the aircraft is based, when the timetable says: of several
  // aircraft of one key, one based where a flight leaves starts its day
  // there first.
  std::string homePort;
  // The aircraft of one operator, type (as the built-in table resolves the
  // code), speed and size are one fleet, whose flights any of them may fly;
  // without an operator an aircraft is a fleet of its own.
  std::string operatorCode;
  std::string typeCode;
  // From the type table; unset, the class follows from the cruise speed.
  std::optional<world::SizeClass> size;
  std::optional<double> spanFeet;
};

struct ScheduledFlight {
  // The record, for reports: a line of one of the timetable's files.
  std::uint32_t file = 0;  // into Timetable::files
  std::uint32_t line = 0;
  std::string chainKey;
  std::string from;  // airport codes as written
  std::string to;
  std::uint32_t departureSeconds = 0;           // of the day
  std::optional<std::uint32_t> arrivalSeconds;  // of the day; below the departure past midnight
  std::uint8_t days = kEveryDay;
  std::optional<std::uint16_t> altitudeHundreds;  // hundreds of feet
};

struct Timetable {
  std::vector<ScheduledAircraft> aircraft;
  // A deque: a large timetable grows without a copy of all its flights.
  std::deque<ScheduledFlight> flights;
  std::vector<std::string> files;  // the files the flights were read from

  // "FILE: line N" of a flight.
  std::string where(const ScheduledFlight& flight) const;
};

// "Mon" .. "Sun" for day 0 .. 6.
const char* dayName(int day);
// Day 0 .. 6 of "Mon" .. "Sun" (any letter case), or nothing.
std::optional<int> dayOfName(const std::string& name);

// Why a registration or a model title cannot go into the traffic file as
// the host needs it, or empty: a registration has 1 to 8 bytes, a title 1
// to the 100 bytes the host gets, and neither a control character.
std::string registrationProblem(const std::string& registration);
std::string titleProblem(const std::string& title);

// "HH:MM" or "HH:MM:SS", 00:00 to 23:59:59.
std::optional<std::uint32_t> parseTimeOfDay(const std::string& text);
// Feet ("35000") or a flight level ("FL350"), whole hundreds, 0 to 102300.
std::optional<std::uint16_t> parseAltitude(const std::string& text);

}  // namespace velmor::import
