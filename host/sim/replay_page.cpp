// replay.html: the map library, the page's own script, style and body, and
// the run's data, all inlined into one file. The data keeps only the samples
// that linear interpolation cannot give back, so two hours of a busy region
// stay a few megabytes; the page interpolates between them.
#include "replay_page.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>

#include "data/angles.h"
#include "output/json_text.h"
#include "tile_grid.h"

namespace velmor::sim {

// The files inlined at build time (embed_files.cmake).
std::string_view leafletScript();
std::string_view leafletStyle();
std::string_view replayScript();
std::string_view replayStyle();
std::string_view replayBody();

namespace {

using Json = nlohmann::json;

// What the page may be off by between two kept samples.
constexpr double kToleranceDegrees = 1e-5;  // about 1 m
constexpr double kToleranceFeet = 1.0;
constexpr double kToleranceHeadingDegrees = 0.5;
// Speed is not interpolated but held from the kept sample before, so an accelerating flight keeps
// many more samples than a steady one.
constexpr double kToleranceSpeed = 0.01;  // feet per second
// Kept samples are at most this far apart, so a click between them is never
// far from a real one.
constexpr double kLongestGapSeconds = 120.0;
// Whichever limit is reached first applies. With frames of 0.5 s both come to 120 s; with frames
// of 0.1 s the count ends a gap after 24 s.
constexpr std::size_t kLongestGapSamples = 240;

// One sample as the page sees it.
struct Point {
  double t;  // elapsed seconds
  double latitude, longitude, altitude;
  double heading;  // degrees
  double speed;
  // The number of the ObservedPhase, which is also the index into the "phases" list of the page's
  // data.
  int phase;
};

Point pointOf(const TrackSample& s) {
  return {s.elapsedSeconds,
          s.latitudeDegrees,
          s.longitudeDegrees,
          s.altitudeFeet,
          s.headingRadians * kDegreesPerRadian,
          static_cast<double>(s.speedFeetPerSecond),
          static_cast<int>(s.phase)};
}

// The signed turn by the shorter way, from -180 to 180: from 350 to 10 it is 20, not -340.
double angleBetween(double from, double to) { return std::remainder(to - from, 360.0); }

// Whether every point strictly between a and b is what the page interpolates.
bool linearBetween(const std::vector<Point>& points, std::size_t a, std::size_t b) {
  // Phase and speed are compared with those of a, not of b, so b may already belong to a new
  // phase. Neighbours have nothing between them and pass.
  const Point& p = points[a];
  const Point& q = points[b];
  const double span = q.t - p.t;
  const double cosLat = std::cos(p.latitude / kDegreesPerRadian);
  // A track crossing the 180 degree meridian from 179.9 to -179.9 moves by 0.2 degrees, not by
  // -359.8, which would sweep it around the globe.
  const double dLon = std::remainder(q.longitude - p.longitude, 360.0);
  const double dHeading = angleBetween(p.heading, q.heading);
  for (std::size_t k = a + 1; k < b; ++k) {
    const Point& m = points[k];
    if (m.phase != p.phase || std::fabs(m.speed - p.speed) > kToleranceSpeed) return false;
    const double f = span > 0.0 ? (m.t - p.t) / span : 0.0;
    if (std::fabs(p.latitude + f * (q.latitude - p.latitude) - m.latitude) > kToleranceDegrees) return false;
    const double lonError = std::remainder(p.longitude + f * dLon - m.longitude, 360.0);
    // The cosine makes the tolerance the same distance on the ground at every latitude: at 60
    // degrees north an error of 1.5e-5 degrees of longitude counts as 0.75e-5 and passes.
    if (std::fabs(lonError) * cosLat > kToleranceDegrees) return false;
    if (std::fabs(p.altitude + f * (q.altitude - p.altitude) - m.altitude) > kToleranceFeet) return false;
    if (std::fabs(angleBetween(p.heading + f * dHeading, m.heading)) > kToleranceHeadingDegrees) return false;
  }
  return true;
}

// Goes through the track once, stretching a line from the anchor to each later sample until one in
// between no longer fits. With samples 0 to 5 and a bend at 3, the line from 0 to 4 misses sample
// 3, so 3 is kept and becomes the anchor; the line from 3 to 5 fits, and the result is 0, 3, 5.
// Both first and last are inclusive.
std::vector<std::size_t> keptPoints(const std::vector<Point>& points, std::size_t first, std::size_t last) {
  std::vector<std::size_t> kept{first};
  std::size_t anchor = first;
  for (std::size_t end = first + 1; end <= last; ++end) {
    const bool tooFar =
        end - anchor > kLongestGapSamples || points[end].t - points[anchor].t > kLongestGapSeconds;
    if (tooFar || !linearBetween(points, anchor, end)) {
      // The line to the sample before end passed in the previous round, so that sample is the
      // furthest that can be kept. A gap of 241 samples thus leaves one of 240.
      anchor = end - 1;
      kept.push_back(anchor);
    }
  }
  // The check keeps a track of a single sample from listing it twice.
  if (kept.back() != last) kept.push_back(last);
  return kept;
}

// Applied after the kept samples are chosen, so it adds up to half a step to the tolerances above:
// 5e-7 degrees for positions.
double rounded(double value, double step) { return std::round(value / step) * step; }

// A flight's samples from one object without a gap: what the page draws
// without a break.
struct Segment {
  std::size_t first;
  std::size_t last;
};

std::vector<Segment> segmentsOf(const FlightTrack& flight, double frameSeconds) {
  std::vector<Segment> segments;
  const auto& samples = flight.samples;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // At frames of 0.5 s the limit is 0.75 s: the normal step stays in the segment, while one
    // missing frame makes 1 s and splits it. The small extra absorbs rounding in the times.
    const bool split = i == 0 || samples[i].object != samples[i - 1].object ||
                       samples[i].elapsedSeconds - samples[i - 1].elapsedSeconds > 1.5 * frameSeconds + 1e-9;
    if (split) {
      segments.push_back({i, i});
    } else {
      segments.back().last = i;
    }
  }
  return segments;
}

Json segmentJson(const std::vector<Point>& points, const std::vector<std::size_t>& kept) {
  // One array per quantity instead of one object per sample, which spares repeating the key names.
  // Entry n of each array belongs to the same sample, so they must grow together.
  Json t = Json::array(), lat = Json::array(), lon = Json::array(), alt = Json::array(),
       heading = Json::array(), speed = Json::array(), phase = Json::array();
  for (const std::size_t i : kept) {
    const Point& p = points[i];
    t.push_back(rounded(p.t, 0.001));
    lat.push_back(rounded(p.latitude, 1e-6));
    lon.push_back(rounded(p.longitude, 1e-6));
    alt.push_back(rounded(p.altitude, 0.1));
    heading.push_back(rounded(p.heading, 0.01));
    speed.push_back(rounded(p.speed, 0.01));
    phase.push_back(p.phase);
  }
  return {{"t", t},         {"lat", lat},   {"lon", lon}, {"alt", alt},
          {"hdg", heading}, {"spd", speed}, {"ph", phase}};
}

// Runs of frames whose clock moves with the elapsed time: [elapsed, clock]
// at the start of each. A clock jump starts a new one.
Json clockRuns(const RunRecord& record) {
  Json runs = Json::array();
  const FrameRecord* previous = nullptr;
  for (const FrameRecord& frame : record.frames) {
    bool starts = previous == nullptr;
    if (!starts) {
      // The remainder keeps midnight from looking like a jump: from 86399.5 to 0 in a frame of 0.5
      // s the difference is -86400, which becomes 0. Each frame is compared with the one before
      // it, not with the start of the run.
      const double drift = std::remainder(
          (frame.clockSeconds - previous->clockSeconds) - (frame.elapsedSeconds - previous->elapsedSeconds),
          86400.0);
      starts = std::fabs(drift) > 1e-3;
    }
    if (starts) runs.push_back({rounded(frame.elapsedSeconds, 0.001), rounded(frame.clockSeconds, 0.001)});
    previous = &frame;
  }
  return runs;
}

// Collects everything the page shows in one JSON object. The order matters in two places: the
// plans come before the flights, which refer to them by index through planOf, and the flights
// before outOfSight, which finds its flight in flightIndex.
Json pageData(const PictureContext& context) {
  const RunRecord& record = context.record;
  const WorldInfo& world = context.world;
  Json data;
  data["name"] = context.scenario.name;
  data["description"] = context.scenario.description;
  data["frameSeconds"] = record.frameSeconds;
  data["start"] = record.frames.empty() ? 0.0 : rounded(record.frames.front().elapsedSeconds, 0.001);
  data["end"] = record.frames.empty() ? 0.0 : rounded(record.frames.back().elapsedSeconds, 0.001);
  data["clock"] = clockRuns(record);
  data["tile"] = {kTileWidthDegrees, kTileHeightDegrees};

  Json phases = Json::array();
  // Listed in the order of the enum's numbers, because the samples carry only the number.
  for (int p = 0; p < kPhaseCount; ++p) {
    const auto phase = static_cast<ObservedPhase>(p);
    phases.push_back({{"name", phaseName(phase)}, {"colour", hexColour(phase)}});
  }
  data["phases"] = phases;

  Json airports = Json::array();
  for (const WorldAirport& a : world.airports) {
    // A brace list becomes a JSON object only when each item is a pair starting with a string.
    // This one becomes an array, so the order of its fields is what gives them meaning.
    airports.push_back({a.icao, rounded(a.latitudeDegrees, 1e-6), rounded(a.longitudeDegrees, 1e-6)});
  }
  data["airports"] = airports;
  Json paths = Json::array();
  for (const WorldTaxiPath& path : world.taxiPaths) {
    Json points = Json::array();
    for (const auto& [lat, lon] : path.points) points.push_back({rounded(lat, 1e-6), rounded(lon, 1e-6)});
    paths.push_back({{"icao", path.icao},
                     {"name", std::string(1, path.letter) + std::to_string(path.number)},
                     {"points", points}});
  }
  data["taxiPaths"] = paths;

  // The region the plug-in kept traffic in: the 3 x 3 tiles around every
  // tile the user was in.
  std::set<std::pair<int, int>> region;
  std::vector<Point> user;
  for (const UserSample& s : record.user) {
    // Heading, speed and phase are constant zeros, so only position, altitude and the gap limits
    // decide which user samples are kept. They are left out of the output below.
    user.push_back({s.elapsedSeconds, s.latitudeDegrees, s.longitudeDegrees, s.altitudeFeet, 0.0, 0.0, 0});
    const TileKey tile = tileOfDegrees(s.latitudeDegrees, s.longitudeDegrees);
    for (int dc = -1; dc <= 1; ++dc) {
      for (int dr = -1; dr <= 1; ++dr) region.insert({tile.column + dc, tile.row + dr});
    }
  }
  Json regionJson = Json::array();
  for (const auto& [column, row] : region) regionJson.push_back({column, row});
  data["region"] = regionJson;
  // On an empty track size() - 1 would wrap round to a huge index.
  if (!user.empty()) {
    const Json track = segmentJson(user, keptPoints(user, 0, user.size() - 1));
    data["user"] = {{"t", track["t"]}, {"lat", track["lat"]}, {"lon", track["lon"]}, {"alt", track["alt"]}};
  }

  std::map<std::string, std::size_t> planOf;
  Json plans = Json::array();
  for (const WorldPlan& plan : world.plans) {
    Json legs = Json::array();
    for (std::size_t i = 0; i < plan.legs.size(); ++i) {
      const WorldLeg& leg = plan.legs[i];
      // A leg stores only its destination; its origin is where the leg before it ended. The plan
      // repeats, so leg 0 of three takes the destination of leg 2, and a single leg takes its own.
      const WorldLeg& before = plan.legs[(i + plan.legs.size() - 1) % plan.legs.size()];
      legs.push_back(
          {leg.departureSeconds, leg.arrivalSeconds, before.destination, leg.destination, leg.number});
    }
    // plans.size() is the index the plan gets on the next line, so this has to come before the
    // push. If a registration occurs twice, the first plan is the one found.
    planOf.emplace(plan.registration, plans.size());
    plans.push_back({{"registration", plan.registration}, {"period", plan.periodSeconds}, {"legs", legs}});
  }
  data["plans"] = plans;

  Json flights = Json::array();
  std::map<std::string, std::size_t> flightIndex;
  for (const FlightTrack& flight : record.flights) {
    // Flights without samples are left out, so the indices in flightIndex count the flights
    // written, not those in the record.
    if (flight.samples.empty()) continue;
    std::vector<Point> points;
    points.reserve(flight.samples.size());
    for (const TrackSample& s : flight.samples) points.push_back(pointOf(s));
    Json segments = Json::array();
    for (const Segment& segment : segmentsOf(flight, record.frameSeconds)) {
      Json json = segmentJson(points, keptPoints(points, segment.first, segment.last));
      json["object"] = flight.samples[segment.first].object;
      segments.push_back(json);
    }
    Json entry = {{"registration", flight.registration}, {"model", flight.title}, {"segments", segments}};
    // A second object of one flight ("REG~2") flies the same plan.
    const auto plan = planOf.find(flight.registration.substr(0, flight.registration.find('~')));
    // Null for a flight whose registration has no plan. Without a "~" find gives npos, and substr
    // then returns the whole registration.
    entry["plan"] = plan == planOf.end() ? Json() : Json(plan->second);
    flightIndex.emplace(flight.registration, flights.size());
    flights.push_back(entry);
  }
  data["flights"] = flights;

  Json outOfSight = Json::array();
  for (const MilestoneEvent& event : record.milestones) {
    if (event.milestone != Milestone::OutOfSight) continue;
    const auto found = flightIndex.find(event.registration);
    if (found == flightIndex.end()) continue;
    outOfSight.push_back({found->second, rounded(event.elapsedSeconds, 0.001), event.detail});
  }
  data["outOfSight"] = outOfSight;
  Json jumps = Json::array();
  for (const JumpRecord& jump : record.jumps) {
    jumps.push_back({rounded(jump.elapsedSeconds, 0.001), jump.fromClock, jump.toClock});
  }
  data["jumps"] = jumps;
  Json rebuilds = Json::array();
  for (const FrameRecord& frame : record.frames) {
    if (frame.created != 0 || frame.destroyed != 0) rebuilds.push_back(rounded(frame.elapsedSeconds, 0.001));
  }
  data["rebuilds"] = rebuilds;
  return data;
}

// JSON inside a script element: "</script" would end it early, and "<!--"
// before "<script" would make the parser skip the element's end, so no "<"
// (nor ">" or "&") is left as it is. They can only stand inside strings,
// where the escape reads back as the same character.
std::string scriptSafe(const std::string& json) {
  std::string safe;
  safe.reserve(json.size());
  for (const char c : json) {
    if (c == '<') {
      safe += "\\u003c";
    } else if (c == '>') {
      safe += "\\u003e";
    } else if (c == '&') {
      safe += "\\u0026";
    } else {
      safe += c;
    }
  }
  return safe;
}

// Before anything else runs: every script error and every request the page's
// policy refused is kept, so that the page can show them and a test read them.
constexpr const char* kErrorCatcher =
    "window.replayErrors=[];"
    "window.addEventListener('error',function(e){window.replayErrors.push(String(e.message||e.type))});"
    "window.addEventListener('unhandledrejection',function(e){window.replayErrors.push(String(e.reason))});"
    "document.addEventListener('securitypolicyviolation',function(e){"
    "window.replayErrors.push('refused request: '+e.blockedURI)});";

}  // namespace

std::vector<std::size_t> replaySamples(const std::vector<TrackSample>& samples, std::size_t first,
                                       std::size_t last) {
  // Converts the whole track, not just first to last, so that the indices returned are those of
  // the samples passed in.
  std::vector<Point> points;
  points.reserve(samples.size());
  for (const TrackSample& s : samples) points.push_back(pointOf(s));
  return keptPoints(points, first, last);
}

bool writeReplayPage(const std::filesystem::path& path, const PictureContext& context, std::string* error) {
  const std::string data = scriptSafe(output::jsonText(pageData(context)));
  std::ofstream file(path, std::ios::binary);
  // Nothing may leave the page: no network, no tiles; images only inline.
  file << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src "
          "'unsafe-inline'; style-src 'unsafe-inline'; img-src data:\">\n"
       << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
       << "<title>velmor-sim replay: " << markupEscaped(context.scenario.name) << "</title>\n"
       << "<script>" << kErrorCatcher << "</script>\n"
       << "<style>\n"
       << leafletStyle() << "\n</style>\n<style>\n"
       << replayStyle() << "\n</style>\n</head>\n<body>\n"
       << replayBody() << "\n<script type=\"application/json\" id=\"replay-data\">" << data << "</script>\n"
       << "<script type=\"application/json\" id=\"replay-state\">{\"ready\":false}</script>\n"
       << "<script>\n"
       << leafletScript() << "\n</script>\n<script>\n"
       << replayScript() << "\n</script>\n</body>\n</html>\n";
  file.close();
  if (!file) {
    if (error) *error = path.string() + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace velmor::sim
