/*
 * Compares the host's objects with those already known after each frame and adds the difference to
 * the run record. New objects are registered first, then destroyed ones leave live_, and only the
 * rest are sampled, so the choice of a flight sees just the objects live at the frame's end.
 * Objects are tied to their lives and flights by index into the record's vectors, so the same
 * record has to be passed on every call and its entries must not be removed or reordered.
 */
#include "run_observer.h"

#include <cmath>

namespace velmor::sim {
namespace {

// Folds east longitudes past 180 to the west side: 684000 arcseconds are 190 degrees and give
// -170.
double longitudeDegrees(double arcseconds) { return std::remainder(arcseconds / 3600.0, 360.0); }

// A part missing from the object's map sets a bit in neither the shown nor the hidden mask, which
// keeps "not set yet" apart from "hidden". The eight known parts fill the byte; a ninth needs a
// wider type here and in TrackSample.
std::uint8_t partBits(const host::HostObject& object, bool visible) {
  std::uint8_t bits = 0;
  for (int i = 0; i < kKnownPartCount; ++i) {
    const auto found = object.parts.find(kKnownParts[i]);
    if (found != object.parts.end() && found->second == visible) bits |= 1u << i;
  }
  return bits;
}

TrackSample sampleOf(const host::HostObject& object, std::int64_t frame, const FrameRecord& frameRecord) {
  TrackSample sample;
  sample.frame = frame;
  sample.elapsedSeconds = frameRecord.elapsedSeconds;
  sample.clockSeconds = frameRecord.clockSeconds;
  sample.object = object.id;
  sample.latitudeDegrees = object.position.latitude / 3600.0;
  sample.longitudeDegrees = longitudeDegrees(object.position.longitude);
  sample.altitudeFeet = object.position.altitude;
  sample.headingRadians = object.orientation.heading;
  sample.pitchRadians = object.orientation.pitch;
  sample.speedFeetPerSecond = object.speed;
  sample.shownParts = partBits(object, true);
  sample.hiddenParts = partBits(object, false);
  return sample;
}

}  // namespace

void RunObserver::observe(const host::EmulatedHost& host, std::int64_t frame, FrameRecord& frameRecord,
                          const std::set<std::int64_t>& positioned, RunRecord& out) {
  recordMade(host, frame, frameRecord, out);
  recordDestroyed(host, frame, frameRecord, out);
  sampleLive(host, frame, frameRecord, positioned, out);
  const HostPosition user = host.userPosition();
  out.user.push_back(
      {frameRecord.elapsedSeconds, user.latitude / 3600.0, longitudeDegrees(user.longitude), user.altitude});
}

void RunObserver::recordMade(const host::EmulatedHost& host, std::int64_t frame, FrameRecord& frameRecord,
                             RunRecord& out) {
  const auto& objects = host.objects();
  // objectsSeen_ lasts between frames, so only objects added since the last call are visited. This
  // relies on the host's list growing at its end and keeping its destroyed entries. An object made
  // and destroyed within one frame gets a life but no sample.
  for (; objectsSeen_ < objects.size(); ++objectsSeen_) {
    const host::HostObject& object = objects[objectsSeen_];
    ObjectLife life;
    life.id = object.id;
    life.title = object.title;
    life.createdFrame = frame;
    life.createdElapsed = frameRecord.elapsedSeconds;
    life.createdClock = frameRecord.clockSeconds;
    lifeOf_[object.id] = out.objects.size();
    out.objects.push_back(life);
    live_.insert(object.id);
    ++frameRecord.created;
  }
}

void RunObserver::recordDestroyed(const host::EmulatedHost& host, std::int64_t frame,
                                  FrameRecord& frameRecord, RunRecord& out) {
  for (auto it = live_.begin(); it != live_.end();) {
    const host::HostObject* object = host.object(*it);
    // An object the host no longer returns counts as destroyed, just like one that is flagged so.
    if (object && !object->destroyed) {
      ++it;
      continue;
    }
    ObjectLife& life = out.objects[lifeOf_[*it]];
    life.destroyedFrame = frame;
    life.destroyedElapsed = frameRecord.elapsedSeconds;
    life.destroyedClock = frameRecord.clockSeconds;
    ++frameRecord.destroyed;
    it = live_.erase(it);
  }
}

void RunObserver::sampleLive(const host::EmulatedHost& host, std::int64_t frame,
                             const FrameRecord& frameRecord, const std::set<std::int64_t>& positioned,
                             RunRecord& out) {
  for (const std::int64_t id : live_) {
    // Dereferenced without a test because recordDestroyed() has just dropped the ids for which the
    // host returns null.
    const host::HostObject& object = *host.object(id);
    const std::string registration = object.name.empty() ? "#" + std::to_string(id) : object.name;
    // Written again every frame, so the life holds the latest name, while the flight stays the one
    // chosen when the object was first sampled.
    out.objects[lifeOf_[id]].registration = registration;
    const std::size_t flight = flightOf(id, registration, object.title, frame, out);
    TrackSample sample = sampleOf(object, frame, frameRecord);
    sample.positionSet = positioned.count(id) != 0;
    out.flights[flight].samples.push_back(sample);
  }
}

std::size_t RunObserver::flightOf(std::int64_t id, const std::string& registration, const std::string& title,
                                  std::int64_t frame, RunRecord& out) {
  const auto known = flightOf_.find(id);
  if (known != flightOf_.end()) return known->second;
  // The flight of this registration, unless another object of the same
  // name is already live (a registration used by two plans).
  std::size_t chosen = out.flights.size();
  bool nameTaken = false;  // another object of this name is live
  // For a new registration the lookup creates an empty list, the loop does not run, and a track is
  // started below.
  for (const std::size_t candidate : flightsByRegistration_[registration]) {
    const FlightTrack& track = out.flights[candidate];
    const bool busy = !track.samples.empty() && track.samples.back().frame == frame;
    const auto owner = objectOfFlight_.find(candidate);
    // A destroyed owner has already left live_, which is what hands the track on: if object 5 goes
    // and object 9 of the same name comes in one frame, 9 continues 5's track.
    const bool ownerLive = owner != objectOfFlight_.end() && live_.count(owner->second) != 0;
    if (!busy && !ownerLive) {
      chosen = candidate;
      break;
    }
    nameTaken = true;
  }
  // Counted once per new object, since later calls return early, and also when a further track of
  // the name turns out to be free.
  if (nameTaken) ++out.shownTwice[registration];
  // The size stands for "none found", and is also the index the new track gets from push_back.
  if (chosen == out.flights.size()) {
    FlightTrack track;
    const std::size_t twins = flightsByRegistration_[registration].size();
    // The first track keeps the plain name; with one present the next is "REG~2", then "REG~3".
    track.registration = twins == 0 ? registration : registration + "~" + std::to_string(twins + 1);
    track.title = title;
    out.flights.push_back(track);
    flightsByRegistration_[registration].push_back(chosen);
  }
  flightOf_.emplace(id, chosen);
  // Replaces the former owner, so that the next check asks about the object showing the flight
  // now.
  objectOfFlight_[chosen] = id;
  return chosen;
}

}  // namespace velmor::sim
