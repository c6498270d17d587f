/*
 * Packs a flight's host object and progress into a CarriedFlight and unpacks them into another
 * record. The carry functions set the progress value to match the fields they fill, and
 * takeCarriedFlight switches on that value to decide which fields to write back. A field copied on
 * one side therefore needs its counterpart on the other.
 */
#include "flights/carried_flight.h"

#include <cstring>

namespace velmor {
namespace {

void copyFlags(CarriedFlight& carried, const ActiveFlight& shown) {
  carried.needsPush = shown.needsPush;
  carried.arrivalArmed = shown.arrivalArmed;
  carried.advanceArmed = shown.advanceArmed;
  carried.departureArmed = shown.departureArmed;
  carried.arrivalRunning = shown.arrivalRunning;
  carried.departureRunning = shown.departureRunning;
  carried.gearUp = shown.gearUp;
}

void takeArmedAndRunning(ActiveFlight& flight, const CarriedFlight& carried) {
  flight.arrivalArmed = carried.arrivalArmed;
  flight.advanceArmed = carried.advanceArmed;
  flight.departureArmed = carried.departureArmed;
  flight.arrivalRunning = carried.arrivalRunning;
  flight.departureRunning = carried.departureRunning;
}

}  // namespace

CarriedFlight carryHostObject(const ActiveFlight& shown) {
  // Zeroes the flags, airports and sequence, so a carry that stops here holds no stray values.
  CarriedFlight carried{};
  carried.hostHandle = shown.hostHandle;
  carried.hostRef = shown.hostRef;
  carried.progress = CarriedProgress::kNone;
  return carried;
}

CarriedFlight carrySequence(const ActiveFlight& shown, const GroundSequenceState& state) {
  CarriedFlight carried = carryHostObject(shown);
  carried.progress = CarriedProgress::kSequence;
  copyFlags(carried, shown);
  // takeCarriedFlight does not write this back: sequence states lie outside the flight record, at
  // the same index, and have to be restored there separately.
  carried.sequence = state;
  return carried;
}

CarriedFlight carryLegAdvance(const ActiveFlight& shown) {
  CarriedFlight carried = carryHostObject(shown);
  carried.progress = CarriedProgress::kLegAdvanced;
  copyFlags(carried, shown);
  std::memcpy(carried.departureIcao, shown.departureIcao, sizeof carried.departureIcao);
  std::memcpy(carried.arrivalIcao, shown.arrivalIcao, sizeof carried.arrivalIcao);
  return carried;
}

void takeCarriedFlight(ActiveFlight& flight, const CarriedFlight& carried) {
  flight.hostHandle = carried.hostHandle;
  flight.hostRef = carried.hostRef;
  switch (carried.progress) {
    case CarriedProgress::kNone:
      break;
    case CarriedProgress::kSequence:
      takeArmedAndRunning(flight, carried);
      flight.needsPush = carried.needsPush;
      flight.gearUp = carried.gearUp;
      break;
    case CarriedProgress::kLegAdvanced:
      takeArmedAndRunning(flight, carried);
      // The size is the record's here but the carried copy's in carryLegAdvance, so both arrays
      // must keep the same length.
      std::memcpy(flight.departureIcao, carried.departureIcao, sizeof flight.departureIcao);
      std::memcpy(flight.arrivalIcao, carried.arrivalIcao, sizeof flight.arrivalIcao);
      break;
  }
}

// Plan ids are not compared: records of two different plans with equal leg values would also
// match, so the caller must pair them by plan first.
bool sameLeg(const ActiveFlight& a, const ActiveFlight& b) {
  return a.legDeparture == b.legDeparture && a.legArrival == b.legArrival &&
         a.nextDeparture == b.nextDeparture && a.legNumber == b.legNumber;
}

}  // namespace velmor
