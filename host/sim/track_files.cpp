// The text outputs of a run: trace.csv, events.csv, traffic.geojson and
// traffic.kml.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <tuple>

#include "data/angles.h"
#include "output/json_text.h"
#include "output/safe_text.h"
#include "outputs.h"
#include "run_calendar.h"

namespace velmor::sim {
namespace {

// Also serves for longitude, where flatDistanceFeet shrinks it by the cosine of the latitude.
// 0.001 degree of latitude comes to about 365 ft.
constexpr double kFeetPerDegreeLatitude = 364567.2;  // mean, for distances only
// Applied to altitudes in the GeoJSON and KML, where 10000 ft becomes 3048 m; the CSV files stay
// in feet.
constexpr double kMetresPerFoot = 0.3048;

// Closes the file when a writer leaves early. The result of fclose is dropped here, so a normal
// end goes through finish, which looks at it. unique_ptr does not call this for a null file.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Creates the file or empties an existing one at once. Binary mode keeps each "\n" a single byte
// on Windows too. On failure the result is null and must not be written to; `error` may be null.
File openForWriting(const std::filesystem::path& path, std::string* error) {
  File file(std::fopen(path.string().c_str(), "wb"));
  if (!file && error) *error = path.string() + ": cannot be written";
  return file;
}

// Needs an open file. The error mark of a stream stays set, so this one test stands in for checks
// after each fprintf. fclose writes out what is still buffered, so a full disk may show only
// there. release() gives up ownership first, or FileCloser would close the file a second time;
// when ferror already reports a failure, release() is not reached and FileCloser does the closing.
bool finish(File& file, const std::filesystem::path& path, std::string* error) {
  const bool ok = std::ferror(file.get()) == 0 && std::fclose(file.release()) == 0;
  if (!ok && error) *error = path.string() + ": write failed";
  return ok;
}

// Bit i stands for kKnownParts[i]: bits 5 (binary 101) give the names at 0 and 2, parted by a
// space so that the list stays one CSV field. No bits give an empty field.
std::string partList(std::uint8_t bits) {
  std::string list;
  for (int i = 0; i < kKnownPartCount; ++i) {
    if ((bits & (1u << i)) == 0) continue;
    if (!list.empty()) list += ' ';
    list += kKnownParts[i];
  }
  return list;
}

// CSV field: control characters escaped (a line break would end the row),
// quoted when it holds a separator or a quote.
std::string csv(const std::string& raw) {
  // The test and the quoting below work on the escaped text, not on `raw`, so they also cover
  // whatever the escaping puts in.
  const std::string text = output::printableText(raw);
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    // A quote inside a quoted field is doubled: the text 7" disc, red becomes "7"" disc, red".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// KML colours are alpha, blue, green, red.
std::string kmlColour(ObservedPhase phase) {
  const PhaseColour c = phaseColour(phase);
  char text[9];
  // Adding 0.5 before the cast rounds to the nearest step: a component of 0.5 gives 128, written
  // 80. Components must lie in 0 to 1, as each has just two digits; the eight digits and the
  // closing zero fill `text` exactly. The leading ff is full opacity.
  std::snprintf(text, sizeof text, "ff%02x%02x%02x", static_cast<int>(c.blue * 255 + 0.5),
                static_cast<int>(c.green * 255 + 0.5), static_cast<int>(c.red * 255 + 0.5));
  return text;
}

// Spacing that writeGeoJson and writeKml pass to thinRun for moving aircraft. The user's own track
// is thinned separately, at 10 s.
constexpr double kGisEverySeconds = 5.0;

}  // namespace

// Replaces in a single pass over the source characters, so the ampersand of an entity just added
// is not escaped again. The single quote is left alone: the result fits element text or an
// attribute in double quotes, not one in single quotes.
std::string markupEscaped(const std::string& raw) {
  // XML holds no control characters, not even as references.
  const std::string text = output::printableText(raw);
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string hexColour(ObservedPhase phase) {
  const PhaseColour c = phaseColour(phase);
  char text[8];
  // Red comes first here and there is no alpha, the reverse of kmlColour; the rounding is the
  // same. The hash sign, six digits and the closing zero take all 8 bytes.
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(c.red * 255 + 0.5),
                static_cast<int>(c.green * 255 + 0.5), static_cast<int>(c.blue * 255 + 0.5));
  return text;
}

// Treats the ground between two samples as flat, which suits neighbouring samples, not long
// routes. Altitude plays no part.
double flatDistanceFeet(const TrackSample& a, const TrackSample& b) {
  const double north = (b.latitudeDegrees - a.latitudeDegrees) * kFeetPerDegreeLatitude;
  // Takes the short way over the date line: from 179.9 to -179.9 the plain difference is -359.8,
  // and the remainder makes it 0.2.
  double dLon = std::remainder(b.longitudeDegrees - a.longitudeDegrees, 360.0);
  // Meridians draw together towards the poles, so a degree of longitude is scaled by the cosine of
  // the mean latitude: at 60 degrees it counts half as much as at the equator.
  const double east = dLon * kFeetPerDegreeLatitude *
                      std::cos((a.latitudeDegrees + b.latitudeDegrees) / 2.0 / kDegreesPerRadian);
  return std::hypot(north, east);
}

// Decides between a point and a line in the GeoJSON and KML. A phase not listed here is drawn as a
// line as soon as its run has two samples.
bool isStationary(ObservedPhase phase) {
  return phase == ObservedPhase::Parked || phase == ObservedPhase::OutOfSight ||
         phase == ObservedPhase::Stopped || phase == ObservedPhase::Standing;
}

// Cuts the samples into stretches that may be drawn as one line. Runs hold indexes into
// flight.samples, both ends included; they follow each other without overlap, so each sample falls
// in exactly one run. No samples give no runs. The samples must be in order of time.
std::vector<TrackRun> trackRuns(const FlightTrack& flight, double frameSeconds) {
  std::vector<TrackRun> runs;
  const auto& samples = flight.samples;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    bool split = i == 0;
    if (!split) {
      const TrackSample& a = samples[i - 1];
      const TrackSample& b = samples[i];
      const double seconds = b.elapsedSeconds - a.elapsedSeconds;
      // Farther than the host can have carried it: the plug-in placed it.
      const double reach =
          std::max(std::fabs(a.speedFeetPerSecond), std::fabs(b.speedFeetPerSecond)) * seconds * 1.5 + 200.0;
      // A new run starts on a change of phase, a gap in time or a jump in place. With frames of 1
      // s, samples 2 s apart are split because 2 exceeds 1.5. At 300 ft/s and 1 s the reach is 300
      // * 1 * 1.5 + 200 = 650 ft; the constant 200 ft leaves room for small shifts at low speed.
      split = a.phase != b.phase || seconds > 1.5 * frameSeconds + 1e-9 || flatDistanceFeet(a, b) > reach;
    }
    if (split) {
      runs.push_back({samples[i].phase, i, i});
    } else {
      // runs.back() exists here, because the sample at index 0 always opens a run.
      runs.back().last = i;
    }
  }
  return runs;
}

// Returns indexes into flight.samples, in rising order, with both ends of the run kept. For a
// straight run with samples 0 to 12 at 1 s and a spacing of 5 s it keeps 0, 5, 10 and 12.
std::vector<std::size_t> thinRun(const FlightTrack& flight, const TrackRun& run, double everySeconds) {
  std::vector<std::size_t> kept{run.first};
  const auto& samples = flight.samples;
  for (std::size_t i = run.first + 1; i < run.last; ++i) {
    const TrackSample& last = samples[kept.back()];
    const TrackSample& here = samples[i];
    // The heading is compared with the last kept sample, not the neighbour, so a slow turn adds up
    // until it passes 0.02 rad, a little over 1 degree. The remainder makes a step across north
    // small instead of nearly a full circle.
    const bool turned = std::fabs(std::remainder(here.headingRadians - last.headingRadians, kTwoPi)) > 0.02;
    if (turned || here.elapsedSeconds - last.elapsedSeconds >= everySeconds) kept.push_back(i);
  }
  // The loop stops short of run.last, so the end is added here once; a run of one sample must not
  // list it twice.
  if (run.last != run.first) kept.push_back(run.last);
  return kept;
}

// Collects pointers to the samples of all flights, sorts them by frame and writes one row each.
// The pointers lead into `record`, which must stay unchanged until the rows are written. An
// `everySeconds` of zero or less keeps every sample.
bool writeTrace(const std::filesystem::path& path, const RunRecord& record, double everySeconds,
                std::string* error) {
  File file = openForWriting(path, error);
  if (!file) return false;
  std::fprintf(file.get(),
               "frame,elapsed_s,clock,clock_s,object,registration,lat_deg,lon_deg,alt_ft,"
               "heading_deg,pitch_deg_nose_down,speed_ft_s,phase,visible_parts,hidden_parts\n");
  // Every sample, or with `everySeconds` one per flight that often plus every
  // phase change and the first and last of every object.
  std::vector<std::pair<const FlightTrack*, const TrackSample*>> rows;
  for (const FlightTrack& flight : record.flights) {
    // Far enough in the past that any real time counts as due. Reset for each flight, so flights
    // are thinned independently of each other.
    double lastKept = -1e300;
    for (std::size_t i = 0; i < flight.samples.size(); ++i) {
      const TrackSample& sample = flight.samples[i];
      // The order of the tests matters: the checks for index 0 and for the last index come first
      // and keep samples[i - 1] and samples[i + 1] inside the vector. At a change of phase it is
      // the first sample of the new phase that is kept.
      const bool edge =
          i == 0 || i + 1 == flight.samples.size() || flight.samples[i - 1].phase != sample.phase ||
          flight.samples[i - 1].object != sample.object || flight.samples[i + 1].object != sample.object;
      if (everySeconds <= 0.0 || edge || sample.elapsedSeconds - lastKept >= everySeconds) {
        rows.emplace_back(&flight, &sample);
        lastKept = sample.elapsedSeconds;
      }
    }
  }
  // Turns the order by flight into an order by time; the object number settles the order within a
  // frame.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return std::tie(a.second->frame, a.second->object) < std::tie(b.second->frame, b.second->object);
  });
  for (const auto& [flight, s] : rows) {
    std::fprintf(file.get(), "%lld,%.3f,%s,%.0f,%lld,%s,%.7f,%.7f,%.1f,%.3f,%.4f,%.5f,%s,%s,%s\n",
                 static_cast<long long>(s->frame), s->elapsedSeconds, formatClock(s->clockSeconds).c_str(),
                 std::floor(s->clockSeconds + 1e-6), static_cast<long long>(s->object),
                 csv(flight->registration).c_str(), s->latitudeDegrees, s->longitudeDegrees, s->altitudeFeet,
                 s->headingRadians * kDegreesPerRadian, s->pitchRadians * kDegreesPerRadian,
                 static_cast<double>(s->speedFeetPerSecond), phaseName(s->phase),
                 partList(s->shownParts).c_str(), partList(s->hiddenParts).c_str());
  }
  return finish(file, path, error);
}

// Gathers rows from five sources as finished text with a frame and an order, sorts them and only
// then opens the file. Each format must yield the 13 columns of the header, so the runs of commas
// stand for empty columns; a new column has to be added to all of them.
bool writeEvents(const std::filesystem::path& path, const RunRecord& record, std::string* error) {
  struct Row {
    std::int64_t frame;
    int order;  // created, then phase rows, then destroyed, within a frame
    std::string text;
  };
  std::vector<Row> rows;
  char line[512];
  for (const ObjectLife& life : record.objects) {
    // The escaped title may outgrow the line buffer: it is appended whole.
    std::snprintf(line, sizeof line, "%lld,%.3f,%s,%lld,%s,created,,,,,,,",
                  static_cast<long long>(life.createdFrame), life.createdElapsed,
                  formatClock(life.createdClock).c_str(), static_cast<long long>(life.id),
                  csv(life.registration).c_str());
    rows.push_back({life.createdFrame, 0, std::string(line) + csv(life.title) + "\n"});
    // A negative destroyedFrame means no destruction was recorded, and the object gets no such
    // row.
    if (life.destroyedFrame >= 0) {
      std::snprintf(line, sizeof line, "%lld,%.3f,%s,%lld,%s,destroyed,,,,,,,\n",
                    static_cast<long long>(life.destroyedFrame), life.destroyedElapsed,
                    formatClock(life.destroyedClock).c_str(), static_cast<long long>(life.id),
                    csv(life.registration).c_str());
      rows.push_back({life.destroyedFrame, 2, line});
    }
  }
  // Several milestones can fall on one frame of a flight, so each key holds a list, in the order
  // of the record. The pointers lead into record.milestones.
  std::map<std::pair<std::string, std::int64_t>, std::vector<const MilestoneEvent*>> milestones;
  for (const MilestoneEvent& event : record.milestones) {
    milestones[{event.registration, event.frame}].push_back(&event);
  }
  for (const FlightTrack& flight : record.flights) {
    for (std::size_t i = 0; i < flight.samples.size(); ++i) {
      const TrackSample& s = flight.samples[i];
      const auto found = milestones.find({flight.registration, s.frame});
      // A sample earns a row by a new phase, by a milestone or by both; both together share one
      // row.
      const bool changed = i == 0 || flight.samples[i - 1].phase != s.phase;
      if (!changed && found == milestones.end()) continue;
      std::string names;
      std::string detail;
      if (found != milestones.end()) {
        for (const MilestoneEvent* event : found->second) {
          // Joined by semicolons, which keep the names in one column without quoting. Of several
          // details the last one that is not empty is kept.
          if (!names.empty()) names += ';';
          names += milestoneName(event->milestone);
          if (!event->detail.empty()) detail = event->detail;
        }
      }
      // After a gap the earlier sample does not tell what the flight was just doing, so from_phase
      // stays empty, as for the very first sample. With frames of 1 s this takes more than 1.5 s
      // between samples.
      const bool first = i == 0 || s.elapsedSeconds - flight.samples[i - 1].elapsedSeconds >
                                       1.5 * record.frameSeconds + 1e-9;
      std::snprintf(line, sizeof line, "%lld,%.3f,%s,%lld,%s,phase,%s,%s,%s,%.7f,%.7f,%.1f,%s\n",
                    static_cast<long long>(s.frame), s.elapsedSeconds, formatClock(s.clockSeconds).c_str(),
                    static_cast<long long>(s.object), csv(flight.registration).c_str(),
                    first ? "" : phaseName(flight.samples[i - 1].phase), phaseName(s.phase), names.c_str(),
                    s.latitudeDegrees, s.longitudeDegrees, s.altitudeFeet, csv(detail).c_str());
      rows.push_back({s.frame, 1, line});
    }
  }
  // These rows share order 1 with the phase rows. As they are appended later and the sort is
  // stable, they follow the phase rows of the same frame.
  for (const PositionJump& jump : record.positionJumps) {
    char detail[160];
    std::snprintf(
        detail, sizeof detail, "%s: %.0f ft horizontally, %.0f ft vertically, %.0f ft flown since placed",
        jumpCauseName(jump.cause), jump.horizontalFeet, jump.verticalFeet, jump.flownSincePlacedFeet);
    std::snprintf(line, sizeof line, "%lld,%.3f,%s,%lld,%s,jump,%s,%s,,%.7f,%.7f,,%s\n",
                  static_cast<long long>(jump.frame), jump.elapsedSeconds,
                  formatClock(jump.clockSeconds).c_str(), static_cast<long long>(jump.object),
                  csv(jump.registration).c_str(), phaseName(jump.from), phaseName(jump.to), jump.toLatitude,
                  jump.toLongitude, csv(detail).c_str());
    rows.push_back({jump.frame, 1, line});
  }
  // A clock jump belongs to no object, hence -1 and an empty registration. The clock column shows
  // the time before the jump and the detail the time after it. Order -1 puts the row ahead of
  // everything else in its frame.
  for (const JumpRecord& jump : record.jumps) {
    std::snprintf(line, sizeof line, "%lld,%.3f,%s,-1,,clock-jump,,,,,,,to %s\n",
                  static_cast<long long>(jump.frame), jump.elapsedSeconds,
                  formatClock(jump.fromClock).c_str(), formatClock(jump.toClock).c_str());
    rows.push_back({jump.frame, -1, line});
  }
  // Must be stable: rows equal in frame and order keep the sequence in which they were appended
  // above.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return std::tie(a.frame, a.order) < std::tie(b.frame, b.order);
  });
  File file = openForWriting(path, error);
  if (!file) return false;
  std::fprintf(file.get(),
               "frame,elapsed_s,clock,object,registration,event,from_phase,to_phase,milestones,"
               "lat_deg,lon_deg,alt_ft,detail\n");
  // fputs, not fprintf: a percent sign in a title or detail would otherwise be read as a format.
  for (const Row& row : rows) std::fputs(row.text.c_str(), file.get());
  return finish(file, path, error);
}

// Builds the whole document in memory, one feature per run of each flight and at most one for the
// user, then writes it in one go. The ordered JSON type keeps the keys in the order they are given
// here.
bool writeGeoJson(const std::filesystem::path& path, const RunRecord& record, const Scenario& scenario,
                  std::string* error) {
  using Json = nlohmann::ordered_json;
  const RunCalendar calendar(record);
  Json features = Json::array();
  for (const FlightTrack& flight : record.flights) {
    for (const TrackRun& run : trackRuns(flight, record.frameSeconds)) {
      const TrackSample& a = flight.samples[run.first];
      const TrackSample& b = flight.samples[run.last];
      Json properties = {{"registration", flight.registration},
                         {"model", flight.title},
                         {"phase", phaseName(run.phase)},
                         {"start", calendar.isoTime(a.frame, a.clockSeconds)},
                         {"end", calendar.isoTime(b.frame, b.clockSeconds)}};
      Json geometry;
      // GeoJSON wants longitude before latitude, the reverse of the CSV columns.
      const auto position = [](const TrackSample& s) {
        return Json::array({s.longitudeDegrees, s.latitudeDegrees, s.altitudeFeet * kMetresPerFoot});
      };
      // A single sample cannot make a line, so a moving run of one becomes a point too. The point
      // takes the place of the first sample, while start and end still span the run.
      if (isStationary(run.phase) || run.first == run.last) {
        properties["marker-color"] = hexColour(run.phase);
        properties["marker-size"] = "small";
        geometry = {{"type", "Point"}, {"coordinates", position(a)}};
      } else {
        properties["stroke"] = hexColour(run.phase);
        properties["stroke-width"] = 2;
        Json line = Json::array();
        for (const std::size_t i : thinRun(flight, run, kGisEverySeconds)) {
          line.push_back(position(flight.samples[i]));
        }
        geometry = {{"type", "LineString"}, {"coordinates", line}};
      }
      features.push_back({{"type", "Feature"}, {"properties", properties}, {"geometry", geometry}});
    }
  }
  Json user = Json::array();
  double lastKept = -1e300;
  for (const UserSample& s : record.user) {
    // Keeps a sample every 10 s and the last one whatever its time. Comparing addresses finds the
    // last, which works because `s` is a reference into record.user. With samples each second from
    // 0 to 24 it keeps 0, 10, 20 and 24.
    if (s.elapsedSeconds - lastKept < 10.0 && &s != &record.user.back()) continue;
    user.push_back({s.longitudeDegrees, s.latitudeDegrees, s.altitudeFeet * kMetresPerFoot});
    lastKept = s.elapsedSeconds;
  }
  // A user sample is placed by its elapsed time, while isoTime needs a frame and a clock, so the
  // calendar is asked for both.
  const auto userTime = [&calendar](const UserSample& s) {
    const std::int64_t frame = calendar.frameAt(s.elapsedSeconds);
    return calendar.isoTime(frame, calendar.clockOfFrame(frame));
  };
  // The first and last samples are always kept, so a size of 1 means a single sample in the record
  // and equal start and end. Without samples no branch runs, and front() and back() are not called
  // on an empty list.
  if (user.size() >= 2) {
    features.push_back({{"type", "Feature"},
                        {"properties",
                         {{"name", "user: " + scenario.name},
                          {"start", userTime(record.user.front())},
                          {"end", userTime(record.user.back())},
                          {"stroke", "#000000"},
                          {"stroke-width", 3}}},
                        {"geometry", {{"type", "LineString"}, {"coordinates", user}}}});
  } else if (user.size() == 1) {
    features.push_back({{"type", "Feature"},
                        {"properties",
                         {{"name", "user: " + scenario.name},
                          {"start", userTime(record.user.front())},
                          {"end", userTime(record.user.back())},
                          {"marker-color", "#000000"},
                          {"marker-symbol", "airport"}}},
                        {"geometry", {{"type", "Point"}, {"coordinates", user[0]}}}});
  }
  Json document = {{"type", "FeatureCollection"}, {"features", features}};
  // A failed open leaves the stream in its failed state and the output does nothing, so the test
  // after it reports that case as well.
  std::ofstream file(path);
  file << output::jsonText(std::move(document)) << "\n";
  if (!file) {
    if (error) *error = path.string() + ": cannot be written";
    return false;
  }
  return true;
}

// Writes the markup piece by piece as it walks the record, so every element opened has to be
// closed on the same path. Runs and thinning are those of writeGeoJson, so both files show the
// same shapes.
bool writeKml(const std::filesystem::path& path, const RunRecord& record, const Scenario& scenario,
              std::string* error) {
  File file = openForWriting(path, error);
  if (!file) return false;
  const RunCalendar calendar(record);
  std::FILE* out = file.get();
  std::fprintf(
      out,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
      "<Document>\n<name>%s</name>\n",
      markupEscaped(scenario.name).c_str());
  // One shared style per phase, with phaseName as its id; the styleUrl of each flight's placemark
  // refers to it by that name. The cast relies on the phases being numbered from 0 without holes.
  for (int p = 0; p < kPhaseCount; ++p) {
    const auto phase = static_cast<ObservedPhase>(p);
    std::fprintf(out,
                 "<Style id=\"%s\"><LineStyle><color>%s</color><width>2</width></LineStyle>"
                 "<IconStyle><color>%s</color><scale>0.6</scale></IconStyle></Style>\n",
                 phaseName(phase), kmlColour(phase).c_str(), kmlColour(phase).c_str());
  }
  for (const FlightTrack& flight : record.flights) {
    std::fprintf(out, "<Folder><name>%s</name><description>%s</description>\n",
                 markupEscaped(flight.registration).c_str(), markupEscaped(flight.title).c_str());
    for (const TrackRun& run : trackRuns(flight, record.frameSeconds)) {
      const TrackSample& a = flight.samples[run.first];
      const TrackSample& b = flight.samples[run.last];
      std::fprintf(out, "<Placemark><name>%s %s %s-%s</name>", markupEscaped(flight.registration).c_str(),
                   phaseName(run.phase), formatClock(a.clockSeconds).c_str(),
                   formatClock(b.clockSeconds).c_str());
      if (isStationary(run.phase) || run.first == run.last) {
        std::fprintf(out,
                     "<TimeSpan><begin>%s</begin><end>%s</end></TimeSpan><styleUrl>#%s</styleUrl>"
                     "<Point><altitudeMode>absolute</altitudeMode><coordinates>%.7f,%.7f,%.1f"
                     "</coordinates></Point>",
                     calendar.isoTime(a.frame, a.clockSeconds).c_str(),
                     calendar.isoTime(b.frame, b.clockSeconds).c_str(), phaseName(run.phase),
                     a.longitudeDegrees, a.latitudeDegrees, a.altitudeFeet * kMetresPerFoot);
      } else {
        // A time-stamped track: the time slider of a GIS viewer replays it.
        const std::vector<std::size_t> kept = thinRun(flight, run, kGisEverySeconds);
        std::fprintf(out, "<styleUrl>#%s</styleUrl><gx:Track><altitudeMode>absolute</altitudeMode>",
                     phaseName(run.phase));
        // A gx:Track pairs the first time with the first coordinate, the second with the second
        // and so on. Both loops must therefore run over the same `kept` list in the same order.
        for (const std::size_t i : kept) {
          const TrackSample& s = flight.samples[i];
          std::fprintf(out, "<when>%s</when>", calendar.isoTime(s.frame, s.clockSeconds).c_str());
        }
        for (const std::size_t i : kept) {
          const TrackSample& s = flight.samples[i];
          // gx:coord parts its values with spaces, while the coordinates element of a Point above
          // uses commas.
          std::fprintf(out, "<gx:coord>%.7f %.7f %.1f</gx:coord>", s.longitudeDegrees, s.latitudeDegrees,
                       s.altitudeFeet * kMetresPerFoot);
        }
        std::fprintf(out, "</gx:Track>");
      }
      std::fprintf(out, "</Placemark>\n");
    }
    std::fprintf(out, "</Folder>\n");
  }
  // Thinned once into a list because the times and the coordinates below are written in two passes
  // that must match.
  std::vector<const UserSample*> user;
  double lastKept = -1e300;
  for (const UserSample& s : record.user) {
    if (s.elapsedSeconds - lastKept < 10.0 && &s != &record.user.back()) continue;
    user.push_back(&s);
    lastKept = s.elapsedSeconds;
  }
  std::fprintf(out,
               "<Placemark><name>user</name><Style><LineStyle><color>ff000000</color><width>3"
               "</width></LineStyle></Style><gx:Track><altitudeMode>absolute</altitudeMode>");
  for (const UserSample* s : user) {
    const std::int64_t frame = calendar.frameAt(s->elapsedSeconds);
    std::fprintf(out, "<when>%s</when>", calendar.isoTime(frame, calendar.clockOfFrame(frame)).c_str());
  }
  for (const UserSample* s : user) {
    std::fprintf(out, "<gx:coord>%.7f %.7f %.1f</gx:coord>", s->longitudeDegrees, s->latitudeDegrees,
                 s->altitudeFeet * kMetresPerFoot);
  }
  std::fprintf(out, "</gx:Track></Placemark>\n</Document>\n</kml>\n");
  return finish(file, path, error);
}

}  // namespace velmor::sim
