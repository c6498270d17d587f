#include "soak.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "data/angles.h"
#include "emulated_host.h"
#include "host_interface/host_function_table.h"
#include "scheduler/traffic_manager.h"

namespace velmor::reliability {
namespace {

constexpr std::int32_t kReferenceNumber = 606;
constexpr double kDay = 86400.0;

// The day's script: the clock runs from midnight to midnight, but at 06:00
// it is set back to 04:30 and at 14:00 forward to 16:30.
struct ClockJump {
  double at, to;  // seconds of the day
};
constexpr ClockJump kJumps[] = {{6 * 3600.0, 4.5 * 3600.0}, {14 * 3600.0, 16.5 * 3600.0}};

// The tile column and row with the most tile index entries (first record of
// each key, as the plug-in reads them); the user circles around it.
void busiestTile(const TrafficManager& manager, double* latitude, double* longitude) {
  std::map<std::uint32_t, std::uint32_t> entries;
  for (const TileSchedule* t = manager.database.tileSchedules; t != nullptr; t = t->next) {
    entries.emplace(std::uint32_t{t->key.column} << 16 | t->key.row, t->entryCount);
  }
  std::uint32_t best = 0, bestKey = (192u << 16) | 64u;
  for (const auto& [key, count] : entries) {
    if (count > best) best = count, bestKey = key;
  }
  *longitude = -180.0 + ((bestKey >> 16) + 0.5) * 0.9375;
  *latitude = 90.0 - ((bestKey & 0xFFFF) + 0.5) * 0.703125;
}

// The user's position at a second of the day: a circle of one degree of
// latitude around the busiest tile, one lap every two hours, so the user
// crosses eight or more tiles a lap and has the busiest tile in view for
// about half of it.
host::Waypoint userAt(double latitude, double longitude, double secondsOfDay) {
  const double angle = 2 * kPi * std::fmod(secondsOfDay, 2 * 3600.0) / (2 * 3600.0);
  const double lat = std::clamp(latitude + std::sin(angle), -89.0, 89.0);
  const double lon = longitude + std::cos(angle) / std::max(0.2, std::cos(lat * kPi / 180.0));
  return host::Waypoint{lat, std::remainder(lon, 360.0), 9000.0};
}

}  // namespace

SoakResult runSoak(const SoakOptions& options, const std::function<void(const SoakDay&)>& onDay) {
  SoakResult result;
  result.heapBeforeLoad = heapUsage();
  // The emulated host keeps a record of every object it ever made (millions
  // a week here) and walks it every frame; each simulated hour therefore
  // runs in a host of its own. At the hour the manager destroys its objects
  // in the host that made them and rebuilds in the next frame, in the next
  // host; its database and heap carry on.
  std::unique_ptr<host::EmulatedHost> host;
  auto newHost = [&] {
    host = std::make_unique<host::EmulatedHost>();
    host->setGeodesy(host::GeodesyBackend::Spherical);
    host->setReferenceNumber(kReferenceNumber);
    installHostTable(host->functionTable(), kReferenceNumber);
    // One frame of `frameSeconds` of simulated time: rate 60 at 60 / frameSeconds fps.
    host->setTimeRate(60.0);
    host->setFrameRate(60.0 / options.frameSeconds);
    host->setClock(0.0);
  };
  // Counts what one host saw; called when it is done with.
  auto settleHost = [&](SoakDay& day) {
    day.created += static_cast<std::int64_t>(host->objects().size());
    for (const auto& o : host->objects()) day.destroyed += o.destroyed;
    for (const auto& v : host->violations()) {
      ++result.violationCount;
      if (result.violations.size() < 20) result.violations.push_back(v.what);
    }
    for (int trap : host->trapsHit()) {
      ++result.violationCount;
      if (result.violations.size() < 20) result.violations.push_back("trap entry " + std::to_string(trap));
    }
    result.created += static_cast<std::int64_t>(host->objects().size());
    for (const auto& o : host->objects()) result.neverDestroyed += !o.destroyed;
  };
  newHost();

  auto manager = std::make_unique<TrafficManager>(options.trafficPath.c_str(), options.taxiPathPath.c_str());
  double centreLatitude = 0.0, centreLongitude = 0.0;
  busiestTile(*manager, &centreLatitude, &centreLongitude);

  int hostHour = 0;
  for (int d = 1; d <= options.days; ++d) {
    SoakDay day;
    day.day = d;
    bool jumped[2] = {false, false};
    double t = 0.0;  // seconds of this day, as the script runs
    while (t < kDay) {
      for (int j = 0; j < 2; ++j) {
        if (!jumped[j] && t >= kJumps[j].at) {
          jumped[j] = true;
          t = kJumps[j].to;
        }
      }
      const int hour = static_cast<int>(t / 3600.0);
      if (hour != hostHour) {
        hostHour = hour;
        manager->clearActiveFlights();
        settleHost(day);
        newHost();
        manager->lastTileColumn = 65535;  // the first frame in the new host rebuilds
      }
      if (host->clock() != t) host->setClock(t);
      host->setUserPosition(userAt(centreLatitude, centreLongitude, t));
      const std::int32_t rebuildBefore = manager->lastRebuildTime;
      const std::uint16_t columnBefore = manager->lastTileColumn, rowBefore = manager->lastTileRow;
      const auto start = std::chrono::steady_clock::now();
      manager->runFrame();
      const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      day.pluginSeconds += spent;
      day.worstFrameSeconds = std::max(day.worstFrameSeconds, spent);
      // A rebuild sets the last tile and the rebuild time to this frame's.
      if (manager->lastRebuildTime != rebuildBefore || manager->lastTileColumn != columnBefore ||
          manager->lastTileRow != rowBefore) {
        ++day.rebuilds;
      }
      host->advanceFrame();
      host->clearCalls();
      ++day.frames;
      t += options.frameSeconds;
    }
    day.heap = heapUsage();
    for (const auto& o : host->objects()) day.liveAtEnd += !o.destroyed;
    if (d < options.days) {
      manager->clearActiveFlights();
      settleHost(day);
      newHost();
      manager->lastTileColumn = 65535;
      hostHour = 0;
    } else {
      // Unload: the manager destroys what is left.
      manager.reset();
      std::int64_t liveAfterUnload = 0;
      for (const auto& o : host->objects()) liveAfterUnload += !o.destroyed;
      result.destroyedByUnload = day.liveAtEnd - liveAfterUnload;
      settleHost(day);
    }
    day.violations = result.violationCount;
    result.days.push_back(day);
    if (onDay) onDay(day);
  }
  resetHostTable();
  host.reset();
  result.heapAfterUnload = heapUsage();
  return result;
}

std::string describeDay(const SoakDay& day) {
  char line[400];
  std::snprintf(
      line, sizeof line,
      "day %d: %lld frames, %lld rebuilds, %lld objects created, %lld destroyed, %lld alive at the end, "
      "heap %zu blocks / %zu bytes, plug-in %.2f s (worst frame %.2f ms), violations so far %lld",
      day.day, static_cast<long long>(day.frames), static_cast<long long>(day.rebuilds),
      static_cast<long long>(day.created), static_cast<long long>(day.destroyed),
      static_cast<long long>(day.liveAtEnd), day.heap.blocks, day.heap.bytes, day.pluginSeconds,
      day.worstFrameSeconds * 1e3, static_cast<long long>(day.violations));
  return line;
}

std::vector<std::string> soakFailures(const SoakResult& result) {
  std::vector<std::string> failures;
  if (result.violationCount > 0) {
    failures.push_back(std::to_string(result.violationCount) +
                       " host violations, first: " + result.violations.front());
  }
  if (result.neverDestroyed > 0) {
    failures.push_back(std::to_string(result.neverDestroyed) + " objects never destroyed");
  }
  for (const SoakDay& day : result.days) {
    if (day.heap.blocks != result.days.front().heap.blocks ||
        day.heap.bytes != result.days.front().heap.bytes) {
      failures.push_back("heap at the end of day " + std::to_string(day.day) + " (" +
                         std::to_string(day.heap.bytes) + " bytes in " + std::to_string(day.heap.blocks) +
                         " blocks) differs from day 1 (" + std::to_string(result.days.front().heap.bytes) +
                         " bytes in " + std::to_string(result.days.front().heap.blocks) + " blocks)");
    }
  }
  if (result.heapAfterUnload.blocks != result.heapBeforeLoad.blocks ||
      result.heapAfterUnload.bytes != result.heapBeforeLoad.bytes) {
    failures.push_back("the heap after unload (" + std::to_string(result.heapAfterUnload.bytes) +
                       " bytes) is not what it was before load (" +
                       std::to_string(result.heapBeforeLoad.bytes) + " bytes)");
  }
  return failures;
}

}  // namespace velmor::reliability
