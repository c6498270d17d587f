// map.png and timeline.png, drawn with Cairo. The map is the region around
// the user with the tiles, the airports, every flight's track coloured by
// phase and the user's route; two close-ups of the busiest airport show the
// pattern legs and the taxiing, which are too small to see at region scale.
// The timeline is one bar per flight, coloured by phase, over the run.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "outputs.h"

namespace velmor::sim {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kTileWidthDegrees = 0.9375;
constexpr double kTileHeightDegrees = 0.703125;
constexpr double kDegreesPerNm = 1.0 / 60.0;

struct Surface {
  cairo_surface_t* surface;
  cairo_t* cr;
  Surface(int width, int height)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)), cr(cairo_create(surface)) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  }
  ~Surface() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  bool save(const std::filesystem::path& path, std::string* error) {
    cairo_surface_flush(surface);
    if (cairo_surface_write_to_png(surface, path.string().c_str()) != CAIRO_STATUS_SUCCESS) {
      if (error) *error = path.string() + ": cannot be written";
      return false;
    }
    return true;
  }
};

void setColour(cairo_t* cr, const PhaseColour& c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, alpha);
}

void text(cairo_t* cr, double x, double y, const std::string& s, double size, bool bold = false) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, s.c_str());
}

double textWidth(cairo_t* cr, const std::string& s, double size) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, s.c_str(), &extents);
  return extents.x_advance;
}

// Text with a white halo, readable over tracks.
void haloText(cairo_t* cr, double x, double y, const std::string& s, double size, bool bold = false) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_text_path(cr, s.c_str());
  cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
  cairo_set_line_width(cr, 3.0);
  cairo_stroke_preserve(cr);
  cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
  cairo_fill(cr);
}

struct Bounds {
  double south = 1e9, north = -1e9, west = 1e9, east = -1e9;
  void add(double lat, double lon) {
    south = std::min(south, lat);
    north = std::max(north, lat);
    west = std::min(west, lon);
    east = std::max(east, lon);
  }
  bool empty() const { return south > north; }
  Bounds grown(double fraction, double least) const {
    Bounds b = *this;
    const double dLat = std::max((north - south) * fraction, least);
    const double dLon = std::max((east - west) * fraction, least);
    b.south -= dLat;
    b.north += dLat;
    b.west -= dLon;
    b.east += dLon;
    return b;
  }
};

// Equirectangular at the middle latitude, fitted into a rectangle of the
// picture with equal scale both ways.
class View {
 public:
  View(const Bounds& bounds, double x, double y, double width, double height)
      : x_(x), y_(y), width_(width), height_(height) {
    centreLat_ = (bounds.south + bounds.north) / 2.0;
    centreLon_ = (bounds.west + bounds.east) / 2.0;
    cosLat_ = std::cos(centreLat_ / kDegreesPerRadian);
    const double spanX = std::max((bounds.east - bounds.west) * cosLat_, 1e-9);
    const double spanY = std::max(bounds.north - bounds.south, 1e-9);
    scale_ = std::min(width / spanX, height / spanY);
  }
  double px(double lon) const { return x_ + width_ / 2.0 + (lon - centreLon_) * cosLat_ * scale_; }
  double py(double lat) const { return y_ + height_ / 2.0 - (lat - centreLat_) * scale_; }
  double lonAt(double px) const { return centreLon_ + (px - x_ - width_ / 2.0) / cosLat_ / scale_; }
  double latAt(double py) const { return centreLat_ - (py - y_ - height_ / 2.0) / scale_; }
  double pixelsPerNm() const { return kDegreesPerNm * scale_; }
  void clip(cairo_t* cr) const {
    cairo_rectangle(cr, x_, y_, width_, height_);
    cairo_clip(cr);
  }
  double x() const { return x_; }
  double y() const { return y_; }
  double width() const { return width_; }
  double height() const { return height_; }

 private:
  double x_, y_, width_, height_;
  double centreLat_, centreLon_, cosLat_, scale_;
};

// Labels that would overlap an earlier one are left out.
class LabelPlacer {
 public:
  bool place(double x, double y, double width, double height) {
    for (const auto& r : taken_) {
      if (x < r[0] + r[2] && r[0] < x + width && y < r[1] + r[3] && r[1] < y + height) return false;
    }
    taken_.push_back({x, y, width, height});
    return true;
  }

 private:
  std::vector<std::array<double, 4>> taken_;
};

int tileColumn(double lon) { return static_cast<int>(std::floor((lon + 180.0) / kTileWidthDegrees)); }
int tileRow(double lat) { return static_cast<int>(std::floor((90.0 - lat) / kTileHeightDegrees)); }

void drawTiles(cairo_t* cr, const View& view, const std::set<std::pair<int, int>>& region, double labelSize) {
  const double west = view.lonAt(view.x());
  const double east = view.lonAt(view.x() + view.width());
  const double north = view.latAt(view.y());
  const double south = view.latAt(view.y() + view.height());
  for (const auto& [column, row] : region) {
    const double lon0 = -180.0 + column * kTileWidthDegrees;
    const double lat0 = 90.0 - row * kTileHeightDegrees;
    cairo_rectangle(cr, view.px(lon0), view.py(lat0), kTileWidthDegrees * (view.px(1) - view.px(0)),
                    view.py(lat0 - kTileHeightDegrees) - view.py(lat0));
  }
  cairo_set_source_rgb(cr, 1.0, 0.98, 0.85);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.78, 0.78, 0.82);
  cairo_set_line_width(cr, 1.0);
  for (int c = tileColumn(west); c <= tileColumn(east) + 1; ++c) {
    const double x = view.px(-180.0 + c * kTileWidthDegrees);
    cairo_move_to(cr, x, view.y());
    cairo_line_to(cr, x, view.y() + view.height());
  }
  for (int r = tileRow(north); r <= tileRow(south) + 1; ++r) {
    const double y = view.py(90.0 - r * kTileHeightDegrees);
    cairo_move_to(cr, view.x(), y);
    cairo_line_to(cr, view.x() + view.width(), y);
  }
  cairo_stroke(cr);
  if (labelSize <= 0.0) return;
  cairo_set_source_rgb(cr, 0.55, 0.55, 0.62);
  for (int c = tileColumn(west); c <= tileColumn(east); ++c) {
    for (int r = tileRow(north); r <= tileRow(south); ++r) {
      const double x = view.px(-180.0 + c * kTileWidthDegrees) + 4;
      const double y = view.py(90.0 - r * kTileHeightDegrees) + labelSize + 3;
      if (x < view.x() || y < view.y()) continue;  // tile cut by the frame
      text(cr, x, y, "tile " + std::to_string(c) + "," + std::to_string(r), labelSize);
    }
  }
}

void drawTaxiPaths(cairo_t* cr, const View& view, const WorldInfo& world, double width, bool labels) {
  for (const WorldTaxiPath& path : world.taxiPaths) {
    if (path.points.size() < 2) continue;
    cairo_new_path(cr);
    for (const auto& [lat, lon] : path.points) cairo_line_to(cr, view.px(lon), view.py(lat));
    cairo_set_source_rgba(cr, 0.6, 0.6, 0.6, 0.55);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  }
  if (!labels) return;
  for (const WorldTaxiPath& path : world.taxiPaths) {
    if (path.points.empty()) continue;
    const auto& [lat, lon] = path.points.front();
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
    text(cr, view.px(lon) + 3, view.py(lat) - 3, std::string(1, path.letter) + std::to_string(path.number),
         9);
  }
}

void drawAirports(cairo_t* cr, const View& view, const WorldInfo& world, LabelPlacer& labels, double size) {
  for (const WorldAirport& airport : world.airports) {
    const double x = view.px(airport.longitudeDegrees);
    const double y = view.py(airport.latitudeDegrees);
    if (x < view.x() || x > view.x() + view.width() || y < view.y() || y > view.y() + view.height()) {
      continue;
    }
    cairo_rectangle(cr, x - 4, y - 4, 8, 8);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.45);
    cairo_fill(cr);
    const double w = textWidth(cr, airport.icao, size);
    if (labels.place(x + 6, y - size, w, size + 2)) haloText(cr, x + 6, y - 5, airport.icao, size, true);
  }
}

// Every flight's track, run by run, with dots for the stationary phases.
void drawTracks(cairo_t* cr, const View& view, const RunRecord& record, double lineWidth, double everySeconds,
                bool groundOnly) {
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Slow phases last, so the ground traffic stays on top.
  for (int pass = 0; pass < 2; ++pass) {
    for (const FlightTrack& flight : record.flights) {
      for (const TrackRun& run : trackRuns(flight, record.frameSeconds)) {
        const bool ground =
            isArrivalGround(run.phase) || isDepartureGround(run.phase) || run.phase == ObservedPhase::Parked;
        if ((pass == 1) != ground) continue;
        if (groundOnly && !ground && run.phase != ObservedPhase::Final &&
            run.phase != ObservedPhase::ClimbOut) {
          continue;
        }
        if (run.phase == ObservedPhase::OutOfSight) continue;  // marked apart
        const TrackSample& first = flight.samples[run.first];
        if (isStationary(run.phase) || run.first == run.last) {
          cairo_arc(cr, view.px(first.longitudeDegrees), view.py(first.latitudeDegrees), lineWidth * 1.4, 0,
                    2 * kPi);
          setColour(cr, phaseColour(run.phase));
          cairo_fill(cr);
          continue;
        }
        cairo_new_path(cr);
        for (const std::size_t i : thinRun(flight, run, everySeconds)) {
          const TrackSample& s = flight.samples[i];
          cairo_line_to(cr, view.px(s.longitudeDegrees), view.py(s.latitudeDegrees));
        }
        setColour(cr, phaseColour(run.phase), 0.9);
        cairo_set_line_width(cr, lineWidth);
        cairo_stroke(cr);
      }
    }
  }
  // Out of sight: a cross where the flight vanished.
  for (const MilestoneEvent& event : record.milestones) {
    if (event.milestone != Milestone::OutOfSight) continue;
    const double x = view.px(event.longitudeDegrees);
    const double y = view.py(event.latitudeDegrees);
    cairo_move_to(cr, x - 5, y - 5);
    cairo_line_to(cr, x + 5, y + 5);
    cairo_move_to(cr, x + 5, y - 5);
    cairo_line_to(cr, x - 5, y + 5);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 2.0);
    cairo_stroke(cr);
  }
  // Touchdowns: a small ring.
  for (const MilestoneEvent& event : record.milestones) {
    if (event.milestone != Milestone::Touchdown) continue;
    cairo_arc(cr, view.px(event.longitudeDegrees), view.py(event.latitudeDegrees), 4.0, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
  }
}

void drawUser(cairo_t* cr, const View& view, const RunRecord& record) {
  if (record.user.empty()) return;
  cairo_new_path(cr);
  double lastKept = -1e300;
  for (const UserSample& s : record.user) {
    if (s.elapsedSeconds - lastKept < 5.0 && &s != &record.user.back()) continue;
    cairo_line_to(cr, view.px(s.longitudeDegrees), view.py(s.latitudeDegrees));
    lastKept = s.elapsedSeconds;
  }
  const double dashes[] = {8.0, 5.0};
  cairo_set_dash(cr, dashes, 2, 0);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 2.0);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  const UserSample& start = record.user.front();
  const double x = view.px(start.longitudeDegrees);
  const double y = view.py(start.latitudeDegrees);
  cairo_move_to(cr, x, y - 8);
  cairo_line_to(cr, x + 7, y + 6);
  cairo_line_to(cr, x - 7, y + 6);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_fill(cr);
  haloText(cr, x + 9, y + 14, "user", 12, true);
}

// Every jump as a line from where the flight was to where it was put, with a
// cross at its end: red for a jump a rebuild, a handover or anything
// unexpected made, grey for the two joins the flight model makes by design
// (leg advance, pattern start), orange for an en-route re-placement.
void drawJumpMarkers(cairo_t* cr, const View& view, const RunRecord& record) {
  for (const PositionJump& jump : record.positionJumps) {
    switch (jump.cause) {
      case JumpCause::LegAdvance:
      case JumpCause::PatternStart:
        cairo_set_source_rgba(cr, 0.35, 0.35, 0.35, 0.8);
        break;
      case JumpCause::EnRouteReplacement:
        cairo_set_source_rgba(cr, 1.0, 0.5, 0.0, 0.9);
        break;
      case JumpCause::NewObject:
      case JumpCause::Other:
        cairo_set_source_rgba(cr, 0.85, 0.0, 0.0, 0.9);
        break;
    }
    const double x0 = view.px(jump.fromLongitude);
    const double y0 = view.py(jump.fromLatitude);
    const double x1 = view.px(jump.toLongitude);
    const double y1 = view.py(jump.toLatitude);
    const double dashes[] = {3.0, 3.0};
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_width(cr, 2.0);
    cairo_move_to(cr, x1 - 4, y1 - 4);
    cairo_line_to(cr, x1 + 4, y1 + 4);
    cairo_move_to(cr, x1 - 4, y1 + 4);
    cairo_line_to(cr, x1 + 4, y1 - 4);
    cairo_stroke(cr);
  }
}

void drawFlightLabels(cairo_t* cr, const View& view, const RunRecord& record, LabelPlacer& labels,
                      bool groundOnly) {
  for (const FlightTrack& flight : record.flights) {
    // Where the flight stands still, in the close-up; where it is first seen
    // on the region map.
    const TrackSample* at = nullptr;
    for (const TrackSample& s : flight.samples) {
      const double x = view.px(s.longitudeDegrees);
      const double y = view.py(s.latitudeDegrees);
      const bool inside = x > view.x() + 2 && x < view.x() + view.width() - 60 && y > view.y() + 12 &&
                          y < view.y() + view.height() - 2;
      if (!inside || s.phase == ObservedPhase::OutOfSight) continue;
      if (!groundOnly || s.phase == ObservedPhase::Parked) {
        at = &s;
        break;
      }
    }
    if (!at) continue;
    const double x = view.px(at->longitudeDegrees) + 5;
    const double y = view.py(at->latitudeDegrees) - 4;
    const double w = textWidth(cr, flight.registration, 10);
    if (labels.place(x, y - 10, w, 12)) haloText(cr, x, y, flight.registration, 10);
  }
}

void drawScaleBar(cairo_t* cr, const View& view, double nm) {
  const double length = nm * view.pixelsPerNm();
  const double x = view.x() + 12;
  const double y = view.y() + view.height() - 14;
  cairo_rectangle(cr, x - 4, y - 16, length + 8, 24);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
  cairo_fill(cr);
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x + length, y);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 2.0);
  cairo_stroke(cr);
  char label[32];
  std::snprintf(label, sizeof label, "%g nm", nm);
  text(cr, x, y - 5, label, 10);
}

double niceNm(double most) {
  const double steps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100};
  double best = steps[0];
  for (double s : steps) {
    if (s <= most) best = s;
  }
  return best;
}

void frameBox(cairo_t* cr, const View& view, const std::string& title) {
  cairo_reset_clip(cr);
  cairo_rectangle(cr, view.x(), view.y(), view.width(), view.height());
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  text(cr, view.x(), view.y() - 8, title, 14, true);
}

void drawLegend(cairo_t* cr, double x, double y, int columns, double columnWidth) {
  const ObservedPhase shown[] = {
      ObservedPhase::EnRoute,     ObservedPhase::Downwind, ObservedPhase::Base,       ObservedPhase::Final,
      ObservedPhase::RollOut,     ObservedPhase::TaxiIn,   ObservedPhase::Parked,     ObservedPhase::TaxiOut,
      ObservedPhase::TakeOffRoll, ObservedPhase::ClimbOut, ObservedPhase::OutOfSight, ObservedPhase::Stopped};
  int i = 0;
  for (const ObservedPhase phase : shown) {
    const double cx = x + (i % columns) * columnWidth;
    const double cy = y + (i / columns) * 20;
    cairo_rectangle(cr, cx, cy - 10, 22, 10);
    setColour(cr, phaseColour(phase));
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, cx + 28, cy, phaseName(phase), 12);
    ++i;
  }
}

// The airport with the most ground activity, or the one nearest the user.
const WorldAirport* busiestAirport(const PictureContext& context) {
  const WorldInfo& world = context.world;
  if (world.airports.empty()) return nullptr;
  std::map<const WorldAirport*, int> activity;
  const auto nearest = [&world](double lat, double lon) {
    const WorldAirport* best = nullptr;
    double bestDistance = 1e300;
    for (const WorldAirport& a : world.airports) {
      const double d =
          std::hypot(a.latitudeDegrees - lat, (a.longitudeDegrees - lon) * std::cos(lat / kDegreesPerRadian));
      if (d < bestDistance) {
        bestDistance = d;
        best = &a;
      }
    }
    return bestDistance < 0.2 ? best : nullptr;  // within about 12 nm
  };
  for (const MilestoneEvent& event : context.record.milestones) {
    if (event.milestone != Milestone::Touchdown && event.milestone != Milestone::DepartureStart &&
        event.milestone != Milestone::TaxiInFinished) {
      continue;
    }
    if (const WorldAirport* a = nearest(event.latitudeDegrees, event.longitudeDegrees)) ++activity[a];
  }
  const WorldAirport* best = nullptr;
  int most = 0;
  for (const auto& [airport, count] : activity) {
    if (count > most) {
      most = count;
      best = airport;
    }
  }
  if (best) return best;
  const auto& userPoint = context.user.waypoints.front();
  const WorldAirport* near = nearest(userPoint.latitudeDegrees, userPoint.longitudeDegrees);
  return near ? near : &world.airports.front();
}

}  // namespace

bool drawMap(const std::filesystem::path& path, const PictureContext& context, std::string* error) {
  const RunRecord& record = context.record;
  constexpr int kWidth = 1900;
  constexpr int kHeight = 1150;
  Surface picture(kWidth, kHeight);
  cairo_t* cr = picture.cr;

  // The region: the 3 x 3 tiles around every tile the user was in.
  std::set<std::pair<int, int>> region;
  Bounds bounds;
  for (const UserSample& s : record.user) {
    const int c = tileColumn(s.longitudeDegrees);
    const int r = tileRow(s.latitudeDegrees);
    for (int dc = -1; dc <= 1; ++dc) {
      for (int dr = -1; dr <= 1; ++dr) region.insert({c + dc, r + dr});
    }
  }
  for (const auto& [c, r] : region) {
    bounds.add(90.0 - r * kTileHeightDegrees, -180.0 + c * kTileWidthDegrees);
    bounds.add(90.0 - (r + 1) * kTileHeightDegrees, -180.0 + (c + 1) * kTileWidthDegrees);
  }
  if (bounds.empty()) bounds.add(0, 0);
  bounds = bounds.grown(0.04, 0.05);

  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, 30, 36, "velmor-sim: " + context.scenario.name, 22, true);
  char subtitle[256];
  std::snprintf(subtitle, sizeof subtitle,
                "from %s for %s of simulated time, %zu flights; shaded: the tiles the plug-in "
                "keeps traffic in around the user",
                formatClock(context.scenario.startSeconds).c_str(),
                formatClock(context.scenario.durationSeconds).c_str(), record.flights.size());
  text(cr, 30, 60, subtitle, 13);

  const View region_view(bounds, 30, 95, 1120, 1020);
  cairo_save(cr);
  region_view.clip(cr);
  drawTiles(cr, region_view, region, 11);
  drawTaxiPaths(cr, region_view, context.world, 1.0, false);
  drawTracks(cr, region_view, record, 1.6, 20.0, false);
  drawUser(cr, region_view, record);
  drawJumpMarkers(cr, region_view, record);
  LabelPlacer regionLabels;
  drawAirports(cr, region_view, context.world, regionLabels, 12);
  drawFlightLabels(cr, region_view, record, regionLabels, false);
  drawScaleBar(cr, region_view, niceNm(region_view.width() / region_view.pixelsPerNm() / 4));
  cairo_restore(cr);
  frameBox(cr, region_view, "Region");

  const WorldAirport* focus = busiestAirport(context);
  if (focus) {
    // The pattern legs flown near the airport (2.5 nm abeam, 5 nm legs),
    // with a margin; the whole pattern size when none was flown.
    const double cosLat = std::cos(focus->latitudeDegrees / kDegreesPerRadian);
    const auto nearFocus = [&](const TrackSample& s) {
      return std::fabs(s.latitudeDegrees - focus->latitudeDegrees) < 9 * kDegreesPerNm &&
             std::fabs(s.longitudeDegrees - focus->longitudeDegrees) * cosLat < 9 * kDegreesPerNm;
    };
    Bounds patternBounds;
    patternBounds.add(focus->latitudeDegrees, focus->longitudeDegrees);
    for (const FlightTrack& flight : record.flights) {
      for (const TrackSample& s : flight.samples) {
        if (isPattern(s.phase) && nearFocus(s)) patternBounds.add(s.latitudeDegrees, s.longitudeDegrees);
      }
    }
    if (patternBounds.north - patternBounds.south < kDegreesPerNm) {
      patternBounds = patternBounds.grown(0, 7.0 * kDegreesPerNm);
    }
    patternBounds = patternBounds.grown(0.12, 0.5 * kDegreesPerNm);
    const View pattern(patternBounds, 1190, 95, 680, 470);
    cairo_save(cr);
    pattern.clip(cr);
    drawTiles(cr, pattern, {}, 0);
    drawTaxiPaths(cr, pattern, context.world, 1.5, false);
    drawTracks(cr, pattern, record, 2.0, 4.0, false);
    drawUser(cr, pattern, record);
    LabelPlacer patternLabels;
    drawAirports(cr, pattern, context.world, patternLabels, 12);
    drawScaleBar(cr, pattern, 2.0);
    cairo_restore(cr);
    frameBox(cr, pattern, "Pattern at " + focus->icao + ": downwind, base, final; climb-outs");

    // The ground: every taxi path of the airport, with a margin.
    Bounds groundBounds;
    for (const WorldTaxiPath& taxi : context.world.taxiPaths) {
      if (taxi.icao != focus->icao) continue;
      for (const auto& [lat, lon] : taxi.points) groundBounds.add(lat, lon);
    }
    if (groundBounds.empty()) groundBounds.add(focus->latitudeDegrees, focus->longitudeDegrees);
    groundBounds = groundBounds.grown(0.12, 0.004);
    const View ground(groundBounds, 1190, 600, 680, 420);
    cairo_save(cr);
    ground.clip(cr);
    drawTaxiPaths(cr, ground, context.world, 5.0, true);
    drawTracks(cr, ground, record, 2.5, 1.0, true);
    drawUser(cr, ground, record);
    LabelPlacer groundLabels;
    drawFlightLabels(cr, ground, record, groundLabels, true);
    drawScaleBar(cr, ground, niceNm(ground.width() / ground.pixelsPerNm() / 4));
    cairo_restore(cr);
    frameBox(cr, ground, "Ground at " + focus->icao + ": landings, taxiing, take-offs (grey: taxi paths)");
  }

  drawLegend(cr, 1190, 1052, 4, 170);
  text(cr, 1190, 1132,
       "ring: touchdown   cross: parked out of sight (no taxi path)   "
       "dashed: the user   dotted line to a cross: a jump",
       12);
  return picture.save(path, error);
}

bool drawTimeline(const std::filesystem::path& path, const PictureContext& context, std::string* error) {
  const RunRecord& record = context.record;
  std::vector<const FlightTrack*> flights;
  for (const FlightTrack& flight : record.flights) {
    if (!flight.samples.empty()) flights.push_back(&flight);
  }
  // By first appearance; a second object of the same flight ("REG~2") right
  // under the first.
  std::map<std::string, double> firstSeen;
  const auto baseName = [](const std::string& registration) {
    return registration.substr(0, registration.find('~'));
  };
  for (const FlightTrack* flight : flights) {
    const std::string base = baseName(flight->registration);
    const double seen = flight->samples.front().elapsedSeconds;
    if (!firstSeen.count(base) || seen < firstSeen[base]) firstSeen[base] = seen;
  }
  std::stable_sort(flights.begin(), flights.end(), [&](const FlightTrack* a, const FlightTrack* b) {
    const std::string baseA = baseName(a->registration);
    const std::string baseB = baseName(b->registration);
    return std::tie(firstSeen[baseA], baseA, a->registration) <
           std::tie(firstSeen[baseB], baseB, b->registration);
  });
  const double rowHeight = flights.size() > 120 ? 8.0 : 16.0;
  const double left = 150;
  const double top = 90;
  const double plotWidth = 1400;
  const double plotHeight = std::max(1.0, static_cast<double>(flights.size())) * rowHeight;
  const int width = static_cast<int>(left + plotWidth + 40);
  const int height = static_cast<int>(top + plotHeight + 110);
  Surface picture(width, height);
  cairo_t* cr = picture.cr;

  const double total = record.frames.empty() ? 1.0 : record.frames.back().elapsedSeconds;
  const auto x = [&](double elapsed) { return left + elapsed / total * plotWidth; };

  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, 20, 34, "velmor-sim: " + context.scenario.name + " - flights by phase", 22, true);
  text(cr, 20, 58,
       "one bar per flight (registration); thin dark lines: rebuilds (every object destroyed and created "
       "anew)",
       13);

  // Clock ticks: the clock at even steps of run time.
  const double steps[] = {60, 120, 300, 600, 900, 1800, 3600, 7200, 14400, 21600, 43200};
  double step = steps[0];
  for (double s : steps) {
    if (total / s >= 6) step = s;
  }
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  for (double t = 0; t <= total + 1e-6; t += step) {
    const double clock = [&] {
      if (record.frames.empty()) return context.scenario.startSeconds;
      std::size_t i = static_cast<std::size_t>(std::max(0.0, t / record.frameSeconds - 1.0));
      i = std::min(i, record.frames.size() - 1);
      return t == 0 ? context.scenario.startSeconds : record.frames[i].clockSeconds;
    }();
    const std::string label = formatClock(clock).substr(0, 5);
    cairo_move_to(cr, x(t), top - 4);
    cairo_line_to(cr, x(t), top);
    cairo_move_to(cr, x(t), top + plotHeight);
    cairo_line_to(cr, x(t), top + plotHeight + 4);
    cairo_stroke(cr);
    text(cr, x(t) - textWidth(cr, label, 11) / 2, top - 8, label, 11);
    text(cr, x(t) - textWidth(cr, label, 11) / 2, top + plotHeight + 17, label, 11);
  }

  for (std::size_t row = 0; row < flights.size(); ++row) {
    const FlightTrack& flight = *flights[row];
    const double y = top + row * rowHeight;
    if (row % 2 == 1) {
      cairo_rectangle(cr, left, y, plotWidth, rowHeight);
      cairo_set_source_rgb(cr, 0.96, 0.96, 0.97);
      cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    const double fontSize = rowHeight > 10 ? 11 : 7;
    text(cr, left - 8 - textWidth(cr, flight.registration, fontSize), y + rowHeight - 4, flight.registration,
         fontSize);
    // Bars: consecutive samples in one phase.
    const auto& samples = flight.samples;
    std::size_t start = 0;
    for (std::size_t i = 1; i <= samples.size(); ++i) {
      const bool ends =
          i == samples.size() || samples[i].phase != samples[start].phase ||
          samples[i].elapsedSeconds - samples[i - 1].elapsedSeconds > 1.5 * record.frameSeconds + 1e-9;
      if (!ends) continue;
      const double x0 = x(samples[start].elapsedSeconds - record.frameSeconds);
      const double x1 = x(samples[i - 1].elapsedSeconds);
      cairo_rectangle(cr, x0, y + 2, std::max(1.0, x1 - x0), rowHeight - 4);
      setColour(cr, phaseColour(samples[start].phase));
      cairo_fill(cr);
      start = i;
    }
  }
  // Rebuilds, over the bars: every object is made anew there.
  cairo_set_source_rgba(cr, 0.2, 0.2, 0.2, 0.45);
  cairo_set_line_width(cr, 1.0);
  for (const FrameRecord& frame : record.frames) {
    if (frame.created == 0 && frame.destroyed == 0) continue;
    cairo_move_to(cr, std::floor(x(frame.elapsedSeconds)) + 0.5, top);
    cairo_line_to(cr, std::floor(x(frame.elapsedSeconds)) + 0.5, top + plotHeight);
  }
  cairo_stroke(cr);
  // Milestone marks on the bars.
  std::map<std::string, std::size_t> rowOf;
  for (std::size_t row = 0; row < flights.size(); ++row) rowOf[flights[row]->registration] = row;
  for (const MilestoneEvent& event : record.milestones) {
    const auto found = rowOf.find(event.registration);
    if (found == rowOf.end()) continue;
    const double cx = x(event.elapsedSeconds);
    const double cy = top + found->second * rowHeight + rowHeight / 2;
    if (event.milestone == Milestone::Touchdown) {
      cairo_move_to(cr, cx, cy + rowHeight / 2 - 1);
      cairo_line_to(cr, cx - 4, cy - rowHeight / 2 + 1);
      cairo_line_to(cr, cx + 4, cy - rowHeight / 2 + 1);
      cairo_close_path(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_fill(cr);
    } else if (event.milestone == Milestone::OutOfSight) {
      cairo_move_to(cr, cx - 4, cy - 4);
      cairo_line_to(cr, cx + 4, cy + 4);
      cairo_move_to(cr, cx + 4, cy - 4);
      cairo_line_to(cr, cx - 4, cy + 4);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, 2.0);
      cairo_stroke(cr);
      haloText(cr, cx + 8, cy + 4, event.detail, rowHeight > 10 ? 10 : 7);
    }
  }
  // Clock jumps.
  for (const JumpRecord& jump : record.jumps) {
    const double jx = x(jump.elapsedSeconds);
    const double dashes[] = {6.0, 4.0};
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_move_to(cr, jx, top - 20);
    cairo_line_to(cr, jx, top + plotHeight);
    cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
    cairo_set_line_width(cr, 2.0);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    text(
        cr, jx + 4, top - 22,
        "clock " + formatClock(jump.fromClock).substr(0, 5) + " -> " + formatClock(jump.toClock).substr(0, 5),
        11, true);
  }
  cairo_rectangle(cr, left, top, plotWidth, plotHeight);
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);

  drawLegend(cr, left, top + plotHeight + 50, 6, 180);
  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, left, top + plotHeight + 95, "triangle: touchdown   cross: parked out of sight (no taxi path)",
       12);
  return picture.save(path, error);
}

void releaseDrawingCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace velmor::sim
