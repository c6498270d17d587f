// Model: the host moves an en-route object along its heading at the speed
// last given, so a flight's position is computed only when it is placed and
// the host carries it on from there.
#include "behaviour/flight_route.h"

#include <cmath>
#include <cstring>

#include "behaviour/ground_path.h"
#include "data/angles.h"
#include "flight_model/approach_pattern.h"
#include "flight_model/en_route.h"
#include "flight_model/flown_route.h"
#include "flight_model/great_circle.h"
#include "flight_model/schedule_line.h"
#include "flights/schedule_clock.h"
#include "host_interface/host_function_table.h"
#include "host_interface/host_services.h"

namespace velmor {
namespace {

// One less than the field, to leave room for the terminator.
constexpr std::size_t kModelTitleCharacters = sizeof(ActiveFlight::modelTitle) - 1;
// Distance from the handle to the object reference that the other host calls take;
// createHostObject adds it.
constexpr std::size_t kHostRefOffsetBytes = 8;

// Copies at most kModelTitleCharacters of `title` (itself at most `capacity`
// bytes, NUL not guaranteed) and a terminator.
void copyModelTitle(char* destination, const char* title, std::size_t capacity) {
  // The search for the terminator stops at the smaller of the two sizes, so a title that fills its
  // record without a NUL is neither read past its end nor written past the destination.
  const std::size_t limit = capacity < kModelTitleCharacters ? capacity : kModelTitleCharacters;
  const void* end = std::memchr(title, '\0', limit);
  const std::size_t length =
      end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - title) : limit;
  std::memcpy(destination, title, length);
  destination[length] = '\0';
}

// Five bytes: the four letters and the terminator.
void copyNullTitle(char* destination) { std::memcpy(destination, "NULL", 5); }

// The host reads the speed during the call; a flight standing over its
// arrival airport is given none.
const float kStandingSpeed = 0.0f;
// Returns an address, so what it points to has to outlive the call: a field of the flight or the
// constant above, not a local. A flown profile carries its own speed, and `standing` is not asked.
const float* placedSpeed(const ActiveFlight& flight) {
  if (flight.profile == FlightProfile::kFlown) return &flight.flownSpeed;
  return flight.standing != 0 ? &kStandingSpeed : &flight.cruiseSpeed;
}

// The times are laid out from legDeparture, and clockOnFlightsLeg puts the clock on a line from
// the same departure. Only so can the clock be compared with the leg's departure and arrival.
EnRouteLeg enRouteLeg(const ActiveFlight& flight) {
  const std::uint32_t period = static_cast<std::uint32_t>(flight.periodHours) * 3600u;
  const LegOnLine onLine = layLegOnLine(flight.legDeparture, flight.legArrival, 0, period);
  return EnRouteLeg{flight.departurePoint, flight.routeDistance, flight.routeCourse,
                    flight.cruiseSpeed,    onLine.departure,     onLine.arrival};
}

std::int64_t clockOnFlightsLeg(const ActiveFlight& flight, std::uint32_t secondsInPeriod) {
  // Hours to seconds: a period of 168 hours is 604800.
  const std::uint32_t period = static_cast<std::uint32_t>(flight.periodHours) * 3600u;
  return clockOnLeg(secondsInPeriod, flight.legDeparture, period);
}

}  // namespace

// A missing type counts as 0 knots, so the field is always written and no old speed stays behind.
void loadCruiseSpeed(ActiveFlight& flight, const AircraftTypeRecord* type) {
  flight.cruiseSpeed = knotsToFeetPerSecond(type != nullptr ? type->cruiseKnots : 0);
}

// A missing type gives the word NULL as title, not an empty string.
void loadModelTitle(ActiveFlight& flight, const AircraftTypeRecord* type) {
  if (type != nullptr) {
    copyModelTitle(flight.modelTitle, type->title, sizeof(type->title));
  } else {
    copyNullTitle(flight.modelTitle);
  }
}

// The lookup may find no type; the overload above deals with that.
void loadCruiseSpeed(ActiveFlight& flight, const ScheduleLookup& lookup) {
  loadCruiseSpeed(flight, lookup.firstAircraftType(flight.aircraftTypeId));
}

void loadModelTitle(ActiveFlight& flight, const ScheduleLookup& lookup) {
  loadModelTitle(flight, lookup.firstAircraftType(flight.aircraftTypeId));
}

namespace {

bool routeBetween(ActiveFlight& flight, const AirportLookup& departure, const AirportLookup& arrival) {
  // Checked before anything is written, so a failed lookup leaves the flight's old route whole.
  if (departure.status != kAirportFound || arrival.status != kAirportFound) return false;

  flight.departurePoint = airportPoint(*departure.airport);
  flight.departureElevation = elevationFeet(*departure.airport);
  const GeoPoint arrivalPoint = airportPoint(*arrival.airport);
  flight.arrivalElevation = elevationFeet(*arrival.airport);
  const DistanceAndCourse route = computeDistanceAndCourse(flight.departurePoint, arrivalPoint);
  flight.routeDistance = route.distance;
  flight.routeCourse = route.course;
  // Level on the initial course. The written profile's placement later changes only the heading,
  // so pitch and bank stay 0 from here.
  flight.orientation = HostOrientation{0.0, route.course, 0.0};
  return true;
}

}  // namespace

// False for an empty index or an airport that is not found; the flight is then unchanged.
bool computeRoute(ActiveFlight& flight, const AirportIndex& index) {
  if (index.records == nullptr || index.count <= 0) return false;
  return routeBetween(flight, findAirport(flight.departureIcao, index.records, index.count),
                      findAirport(flight.arrivalIcao, index.records, index.count));
}

// The same route by way of the cache; only the way the two airports are found differs.
bool computeRoute(ActiveFlight& flight, const AirportIndex& index, AirportCodeCache& cache) {
  if (index.records == nullptr || index.count <= 0) return false;
  return routeBetween(flight, cache.find(flight.departureIcao, index), cache.find(flight.arrivalIcao, index));
}

namespace {

// Two times of the flight's schedule that are one time of its period (a
// placement may hold one a period on).
bool sameInPeriod(std::uint32_t a, std::uint32_t b, const ActiveFlight& flight) {
  const std::uint32_t period = static_cast<std::uint32_t>(flight.periodHours) * 3600u;
  // With a period of 604800, the times 610000 and 5200 are the same. A period of 0 must be
  // compared directly, as the remainder by zero is undefined.
  return period == 0 ? a == b : a % period == b % period;
}

// The flown route from the taxi paths and the route fields.
void workOutFlownRoute(ActiveFlight& flight, const TaxiPathLookup* taxiPaths, std::uint32_t departure,
                       std::uint32_t arrival, std::uint16_t altitudeHundreds, std::uint16_t departureNumber,
                       std::uint16_t arrivalNumber);

}  // namespace

void planFlownLeg(ActiveFlight& flight, const TaxiPathLookup* taxiPaths, std::uint32_t departure,
                  std::uint32_t arrival, std::uint16_t altitudeHundreds, std::uint16_t departureNumber,
                  std::uint16_t arrivalNumber, const ActiveFlight* shown) {
  // The route's times stand on the line of `departure`; the clock is put on it.
  flight.flownJoining = 0;
  // A change time from an earlier plan would hold followFlownLeg back, since it returns early
  // while the clock is below that time.
  flight.flownNextChange = 0;
  if (shown != nullptr && shown->flownPlanned != 0 &&
      sameInPeriod(shown->flownDeparture, departure, flight) &&
      sameInPeriod(shown->flownArrival, arrival, flight) && shown->flownAltitude == altitudeHundreds &&
      shown->flownDepartureNumber == departureNumber && shown->flownArrivalNumber == arrivalNumber &&
      shown->cruiseSpeed == flight.cruiseSpeed &&
      std::strncmp(shown->flownFrom, flight.departureIcao, 5) == 0 &&
      std::strncmp(shown->flownTo, flight.arrivalIcao, 5) == 0) {
    // On the shown record's own time line, which may lie a period off this one's.
    flight.flown = shown->flown;
    // The copied route counts its seconds on the shown record's line, so its departure and arrival
    // must come along. If the shown record left at 610000 and this one says 5200, 610000 is kept;
    // otherwise the clock would be a whole period away from the route.
    departure = shown->flownDeparture;
    arrival = shown->flownArrival;
  } else {
    // Any difference in times, altitude, path numbers, speed or airports means that the shown
    // route no longer fits, and it is worked out anew.
    workOutFlownRoute(flight, taxiPaths, departure, arrival, altitudeHundreds, departureNumber,
                      arrivalNumber);
  }
  // From here on the inputs of the plan are recorded. They are what the comparison above reads
  // when this flight is the shown one at a later planning.
  flight.flownPlanned = 1;
  flight.flownDeparture = departure;
  flight.flownArrival = arrival;
  flight.flownAltitude = altitudeHundreds;
  flight.flownDepartureNumber = departureNumber;
  flight.flownArrivalNumber = arrivalNumber;
  std::memcpy(flight.flownFrom, flight.departureIcao, sizeof flight.flownFrom);
  std::memcpy(flight.flownTo, flight.arrivalIcao, sizeof flight.flownTo);
}

namespace {

void workOutFlownRoute(ActiveFlight& flight, const TaxiPathLookup* taxiPaths, std::uint32_t departure,
                       std::uint32_t arrival, std::uint16_t altitudeHundreds, std::uint16_t departureNumber,
                       std::uint16_t arrivalNumber) {
  const std::uint32_t period = static_cast<std::uint32_t>(flight.periodHours) * 3600u;
  const LegOnLine onLine = layLegOnLine(departure, arrival, 0, period);
  // The altitude is in hundreds of feet: 350 becomes 35000.
  const double cruiseAltitude = static_cast<double>(static_cast<std::int32_t>(altitudeHundreds) * 100);
  // routeBetween keeps only distance and course of the route, so the arrival point is worked out
  // again from the departure.
  const GeoPoint arrivalPoint =
      pointAlongCourse(flight.departurePoint, flight.routeDistance, flight.routeCourse);
  // The fallback for a departure without a usable path. The start heading stays null then, and is
  // set only together with a start taken from a path.
  HostPosition start = flownStartWithoutPath(flight.departurePoint, flight.departureElevation);
  double climbHeading = 0.0;
  const double* startHeading = nullptr;
  const TaxiPath* leaving = taxiPaths != nullptr ? taxiPaths->first(flight.departureIcao, departureNumber,
                                                                    GroundPathKind::kDeparture)
                                                 : nullptr;
  if (leaving != nullptr && leaving->nodes != nullptr) {
    const HostPosition stand{leaving->originLatitude, leaving->originLongitude, 0.0};
    // With a path the route begins where the departure sequence hands over, so the two join in
    // position and heading.
    start = departurePhaseEnd(stand, LinkedNodes(leaving->nodes), leaving->letter,
                              static_cast<float>(flight.departureElevation), cruiseAltitude, arrivalPoint,
                              &offsetGround, &climbHeading);
    startHeading = &climbHeading;
  }
  // The arrival end follows the same scheme: a plain end first, replaced together with its heading
  // when there is a path with nodes.
  HostPosition end = flownEndWithoutPath(arrivalPoint, flight.arrivalElevation);
  double downwind = 0.0;
  const double* endHeading = nullptr;
  const TaxiPath* landing =
      taxiPaths != nullptr ? taxiPaths->first(flight.arrivalIcao, arrivalNumber, GroundPathKind::kArrival)
                           : nullptr;
  if (landing != nullptr && landing->nodes != nullptr) {
    const HostPosition touchdown{landing->originLatitude, landing->originLongitude, 0.0};
    end = flownEndOnPath(touchdown, landing->nodes->heading, flight.arrivalElevation, &offsetGround);
    // The pattern begins downwind, opposite to the landing: for a landing heading of pi/2 (east)
    // this is -pi/2 (west).
    downwind = landing->nodes->heading - kPi;
    endHeading = &downwind;
  }
  // The end heading goes in before the start heading, although start comes before end in the
  // positions.
  const FlownLeg leg = flownLegBetween(start, end, altitudeHundreds, flight.cruiseSpeed, onLine.departure,
                                       onLine.arrival, endHeading, startHeading);
  flight.flown = velmor::planFlownRoute(leg, &offsetGround);
}

// The host's drift from the profile, at the frame `t`: all of it where the
// settling began, none where the pattern starts.
void takeOutDrift(const ActiveFlight& flight, std::int64_t t, HostPosition& position) {
  // 0 means that no drift has been measured, so flownDrift holds nothing to apply.
  if (flight.flownJoining == 0) return;
  const FlownRoute& route = flight.flown;
  // Window 1 runs from the route's start to the hand-over, window 2 from the start of the settling
  // to the route's end.
  const double from = flight.flownJoining == 1 ? 0.0 : route.settleSeconds;
  const double span = (flight.flownJoining == 1 ? route.handOverSeconds : route.atEnd) - from;
  // A window without length counts as finished, which avoids a division by zero and drops the
  // drift.
  const double done = span > 0.0 ? (static_cast<double>(t - route.leg.startTime) - from) / span : 1.0;
  // The weight falls evenly from 1 to 0 and is held at those ends outside the window. With a
  // window from 1000 to 1200 seconds, second 1050 is a quarter through: 0.75 of the drift is left,
  // so 40 feet have become 30.
  const double weight = done < 0.0 ? 1.0 : (done < 1.0 ? 1.0 - done : 0.0);
  position.latitude += flight.flownDrift[0] * weight;
  position.longitude += flight.flownDrift[1] * weight;
  position.altitude += flight.flownDrift[2] * weight;
}

// Counts from flownDeparture, not legDeparture: a route taken over from a shown record may stand a
// period away from the leg's own times.
FlownPoint flownPointNow(const ActiveFlight& flight, std::uint32_t secondsInPeriod) {
  const std::uint32_t period = static_cast<std::uint32_t>(flight.periodHours) * 3600u;
  return flownPointAt(flight.flown, clockOnLeg(secondsInPeriod, flight.flownDeparture, period),
                      &offsetGround);
}

}  // namespace

void followFlownLeg(ActiveFlight& flight, std::uint32_t secondsInPeriod) {
  const std::uint32_t period = static_cast<std::uint32_t>(flight.periodHours) * 3600u;
  const std::int64_t t = clockOnLeg(secondsInPeriod, flight.flownDeparture, period);
  // Until the next change the host carries the object on with what it was last given, so the frame
  // has nothing to compute.
  if (t < flight.flownNextChange) return;
  FlownPoint at = flownPointAt(flight.flown, t, &offsetGround);
  flight.flownNextChange = at.nextChange;
  flight.orientation = at.orientation;
  flight.flownSpeed = at.speed;
  // The orientation, speed and next change are stored before this, so a flight without a host
  // object still keeps them up to date.
  if (flight.hostRef == nullptr) return;
  if (at.piece == FlownPiece::kJoin || at.piece == FlownPiece::kDepart) {
    // Measured once in each window: 1 at the hand-over, 2 at the pattern.
    const std::uint8_t window = at.piece == FlownPiece::kDepart ? 1 : 2;
    // The drift is taken on the first frame of a window only. Measured again later, it would
    // contain the correction already applied and no longer fade out evenly.
    if (flight.flownJoining != window) {
      HostPosition here{0.0, 0.0, 0.0};
      HostGetPosition(flight.hostRef, &here);
      double east = here.longitude - at.position.longitude;
      // Takes out whole turns, as the two longitudes may be a full circle apart. Host 1295990
      // against 10 gives 1295980, which becomes -20 arcseconds and not nearly a trip round the
      // earth.
      east -= kArcsecondsFullCircle * std::round(east / kArcsecondsFullCircle);
      flight.flownDrift[0] = here.latitude - at.position.latitude;
      flight.flownDrift[1] = east;
      flight.flownDrift[2] = here.altitude - at.position.altitude;
      flight.flownJoining = window;
    }
    // As the window opens the weight is about 1, so the position given is close to where the host
    // already has the object and there is no visible jump.
    takeOutDrift(flight, t, at.position);
  }
  // Only these pieces are placed by position; on the others the host moves the object by
  // orientation and speed alone.
  if (at.piece == FlownPiece::kHold || at.piece == FlownPiece::kJoin || at.piece == FlownPiece::kDepart) {
    flight.position = at.position;
    HostSetPosition(flight.hostRef, &flight.position);
  }
  HostSetOrientation(flight.hostRef, &flight.orientation);
  HostSetSpeed(flight.hostRef, &flight.flownSpeed);
}

// A flown profile is placed from its planned route and returns early; a written one is placed on
// the great circle at the leg's altitude. `shown` may be null, in which case nothing is carried
// over.
void computeEnRoutePosition(ActiveFlight& flight, const TaxiPathLookup* taxiPaths,
                            const ActiveFlight* shown) {
  if (flight.profile == FlightProfile::kFlown) {
    // The departure path is looked up by the previous leg's number and the arrival path by this
    // leg's own.
    planFlownLeg(flight, taxiPaths, flight.legDeparture, flight.legArrival, flight.legAltitude,
                 flight.previousLegNumber, flight.legNumber, shown);
    FlownPoint at = flownPointNow(flight, timeInPeriod(flight));
    const std::uint32_t period = static_cast<std::uint32_t>(flight.periodHours) * 3600u;
    // Uses flownDeparture again, because the plan just made may have taken over the shown record's
    // time line.
    if (clockOnLeg(timeInPeriod(flight), flight.flownDeparture, period) >= flight.flown.leg.endTime) {
      // Past its arrival the clock belongs to a flight that has not left
      // yet: it waits on the ground of its departure airport, as the
      // sequences take it from there.
      at.position = flownStartWithoutPath(flight.departurePoint, flight.departureElevation);
      at.orientation = HostOrientation{0.0, flight.routeCourse, 0.0};
      at.speed = 0.0f;
      at.piece = FlownPiece::kWaiting;
    }
    // Settling onto the pattern's start: the drift the shown record was
    // taking out goes on being taken out.
    if ((at.piece == FlownPiece::kJoin || at.piece == FlownPiece::kDepart) && shown != nullptr &&
        shown->flownJoining == (at.piece == FlownPiece::kDepart ? 1 : 2) &&
        sameInPeriod(shown->flownDeparture, flight.flownDeparture, flight) && shown->flownPlanned != 0) {
      // Taking over the window number along with the drift also keeps followFlownLeg from
      // measuring a second time in the same window.
      flight.flownJoining = shown->flownJoining;
      for (int i = 0; i < 3; ++i) flight.flownDrift[i] = shown->flownDrift[i];
      // Applied before the position is copied into the flight, so that the position and
      // currentPoint both include the drift.
      takeOutDrift(flight, clockOnLeg(timeInPeriod(flight), flight.flownDeparture, period), at.position);
    }
    flight.position = at.position;
    flight.currentPoint = geoPointOf(at.position);
    flight.orientation = at.orientation;
    flight.flownSpeed = at.speed;
    flight.flownNextChange = at.nextChange;
    // Standing belongs to the written profile; a value left from there must not remain.
    flight.standing = 0;
    return;
  }
  // The written profile: the route fields must have been filled by computeRoute, as the placement
  // rests on departure point, distance and course.
  const EnRoutePlacement placed =
      placeEnRoute(enRouteLeg(flight), clockOnFlightsLeg(flight, timeInPeriod(flight)));
  flight.currentPoint = placed.point;
  flight.orientation.heading = placed.heading;
  flight.standing = placed.standing ? 1 : 0;

  flight.position.latitude = flight.currentPoint.latitude * kArcsecondsPerRadian;
  // A full circle is added, so western longitudes come out positive: 10 degrees west is 1296000 -
  // 36000 = 1260000 arcseconds.
  flight.position.longitude = kArcsecondsFullCircle + flight.currentPoint.longitude * kArcsecondsPerRadian;
  flight.position.altitude = static_cast<double>(static_cast<std::int32_t>(flight.legAltitude) * 100);
}

// Writes to the flight only when it returns true; each refusal comes before the first change.
bool placeInArrivalPattern(ActiveFlight& flight, const TaxiPathLookup* taxiPaths) {
  if (flight.profile != FlightProfile::kFlown || taxiPaths == nullptr) return false;
  const std::uint32_t period = static_cast<std::uint32_t>(flight.periodHours) * 3600u;
  const LegOnLine onLine = layLegOnLine(flight.legDeparture, flight.legArrival, 0, period);
  // Seconds since the scheduled arrival, the clock that the arrival sequence runs on. With the
  // arrival at 36000 and the clock at 36120, e is 120.
  const std::int64_t e = clockOnFlightsLeg(flight, timeInPeriod(flight)) - onLine.arrival;
  // Both ends are left out: at 0 the flight is still at the end of its route, and from touchdown
  // on it is on the taxi path. The test also makes the cast to unsigned below sound.
  if (e <= 0 || e >= static_cast<std::int64_t>(kTouchdownSeconds)) return false;
  const TaxiPath* landing = taxiPaths->first(flight.arrivalIcao, flight.legNumber, GroundPathKind::kArrival);
  if (landing == nullptr || landing->nodes == nullptr) return false;
  // The ground is the arrival airport's, as the sequence takes it: placement
  // past the arrival left its elevation in the departure field.
  const HostPosition touchdown{landing->originLatitude, landing->originLongitude, 0.0};
  const FlownPatternPoint at =
      flownPatternPointAt(touchdown, landing->nodes->heading, static_cast<std::uint32_t>(e),
                          static_cast<float>(flight.departureElevation), &offsetGround);
  flight.position = at.point.position;
  // The same place in the other form; the two fields have to change together.
  flight.currentPoint = geoPointOf(at.point.position);
  flight.orientation = HostOrientation{at.pitch, at.point.heading, 0.0};
  flight.flownSpeed = at.speed;
  flight.standing = 0;
  return true;
}

// True only on the way from flying to standing: once a placement has set `standing`, the answer is
// false again.
bool reachesArrivalAirport(const ActiveFlight& flight, std::uint32_t secondsInPeriod) {
  return flight.profile == FlightProfile::kWritten && flight.standing == 0 &&
         standsOverArrival(enRouteLeg(flight), clockOnFlightsLeg(flight, secondsInPeriod));
}

void createHostObject(ActiveFlight& flight) {
  // The title must have been loaded before this, since the object is created from it.
  flight.hostHandle = HostCreateObject(flight.modelTitle, referenceNumber());
  if (flight.hostHandle == nullptr) {
    // Both fields are null after a refusal, and the push and reposition functions test them before
    // any host call.
    flight.hostRef = nullptr;
    return;
  }
  // Points into the handle's own block and so is valid only as long as the handle is;
  // destroyHostObject clears both.
  flight.hostRef =
      reinterpret_cast<HostObjectRef*>(static_cast<unsigned char*>(flight.hostHandle) + kHostRefOffsetBytes);
  // Comes before the push, which already uses the reference for name, position and speed.
  HostInitObject(flight.hostRef);
  pushToHost(flight);
}

void destroyHostObject(ActiveFlight& flight) {
  if (flight.hostHandle == nullptr) return;
  const std::uint32_t zero = 0;
  // Clears the first four bytes of the handle's block. This has to happen while the handle is
  // still valid, so before the destroy call.
  std::memcpy(flight.hostHandle, &zero, sizeof(zero));
  HostDestroyObject(flight.hostHandle);
  // With the handle null a second call returns at once, and no later push can reach the destroyed
  // object.
  flight.hostHandle = nullptr;
  flight.hostRef = nullptr;
}

// Like pushToHost but without the name, for an object that already has one.
void repositionHostObject(ActiveFlight& flight) {
  if (flight.hostHandle == nullptr || flight.hostRef == nullptr) return;
  HostSetPosition(flight.hostRef, &flight.position);
  HostSetOrientation(flight.hostRef, &flight.orientation);
  HostSetSpeed(flight.hostRef, placedSpeed(flight));
  // Reached only after the calls to the host; without an object the early return leaves the flag
  // as it was.
  flight.needsPush = 0;
}

void pushToHost(ActiveFlight& flight) {
  // A flight the host refused an object has nothing to push to.
  if (flight.hostHandle == nullptr || flight.hostRef == nullptr) return;
  // The registration serves for both name arguments.
  HostSetObjectName(flight.hostRef, flight.registration, flight.registration);
  HostSetPosition(flight.hostRef, &flight.position);
  HostSetOrientation(flight.hostRef, &flight.orientation);
  HostSetSpeed(flight.hostRef, placedSpeed(flight));
  flight.needsPush = 0;
}

}  // namespace velmor
