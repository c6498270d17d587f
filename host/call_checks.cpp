/*
 * Checks a service's arguments before it acts: a failed check records one violation under the
 * service's name and gives a result that tells the caller not to act. resolveTarget turns a
 * reference into an object of the registry, and validPosition judges a position with the help of
 * finite3.
 */
#include "call_checks.h"

#include <cmath>
#include <string>

#include "geodesy.h"

namespace velmor::host {
namespace {

constexpr double kLatitudeLimitArcseconds = 90.0 * kArcsecondsPerDegree;

}  // namespace

Target resolveTarget(CallLog& log, ObjectRegistry& registry, const char* service, const HostObjectRef* ref,
                     bool userAllowed) {
  Target target;
  if (ref == nullptr) {
    log.violation(std::string(service) + ": null object reference");
    return target;
  }
  std::int64_t id = 0;
  if (!registry.idOfRef(*ref, &id)) {
    log.violation(std::string(service) + ": an object reference the host never gave");
    return target;
  }
  target.id = id;
  // The user aircraft has an id but no object here: the pointer stays null even when the target is
  // usable.
  if (id == kUserObjectId) {
    target.usable = userAllowed;
    if (!userAllowed) log.violation(std::string(service) + ": called on the user aircraft");
    return target;
  }
  target.object = &registry.objects()[static_cast<std::size_t>(id)];
  if (target.object->destroyed) {
    log.violation(std::string(service) + ": object " + std::to_string(id) + " used after destroy");
    return target;
  }
  target.usable = true;
  return target;
}

bool validPosition(CallLog& log, const char* service, const HostPosition* position) {
  if (position == nullptr) {
    log.violation(std::string(service) + ": null position");
    return false;
  }
  // Must come before the latitude test: a NaN compares false with the limit and would pass it.
  if (!finite3(position->latitude, position->longitude, position->altitude)) {
    log.violation(std::string(service) + ": non-finite position");
    return false;
  }
  if (std::fabs(position->latitude) > kLatitudeLimitArcseconds) {
    log.violation(std::string(service) + ": latitude beyond a pole");
    return false;
  }
  return true;
}

bool finite3(double a, double b, double c) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

}  // namespace velmor::host
