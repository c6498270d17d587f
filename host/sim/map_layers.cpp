/*
 * Draws the layers of a map panel onto a cairo context, turning degrees into picture coordinates
 * through the given View. World data supplies the taxi paths and airports, and a RunRecord
 * supplies the tracks, milestones, jumps and user route. What is drawn later covers what came
 * before, so the order of calls decides what stays visible. Airport and flight labels compete for
 * room in a LabelPlacer, where the first to claim a spot keeps it. Colour, line width, dashes and
 * clip live in the context and outlast each call, and frameBox lifts the clip, so it belongs after
 * the layers it frames.
 */
#include "map_layers.h"

#include <cstdio>

#include "outputs.h"
#include "picture_canvas.h"
#include "position_jumps.h"

namespace velmor::sim {

void drawTiles(cairo_t* cr, const View& view, const std::set<std::pair<int, int>>& region, double labelSize) {
  // lonAt does not wrap, so a view centred near 180 degrees can yield an edge such as 180.4.
  const double west = view.lonAt(view.x());
  const double east = view.lonAt(view.x() + view.width());
  const double north = view.latAt(view.y());
  const double south = view.latAt(view.y() + view.height());
  for (const auto& [column, row] : region) {
    const double lon0 = -180.0 + column * kTileWidthDegrees;
    // Column 0 starts at 180 W and row 0 at the north pole, with rows counted southward, so lat0
    // is the tile's top edge.
    const double lat0 = 90.0 - row * kTileHeightDegrees;
    cairo_rectangle(cr, view.px(lon0), view.py(lat0), kTileWidthDegrees * (view.px(1) - view.px(0)),
                    view.py(lat0 - kTileHeightDegrees) - view.py(lat0));
  }
  cairo_set_source_rgb(cr, 1.0, 0.98, 0.85);
  // Fills all the rectangles gathered above at once and empties the path, so the grid strokes
  // below do not outline them.
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.78, 0.78, 0.82);
  cairo_set_line_width(cr, 1.0);
  // One line beyond the last visible column, because each line marks a tile's left edge and the
  // last tile needs its right edge too.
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
      // Beyond 180 degrees the columns begin again.
      const int column = (c % kTileColumns + kTileColumns) % kTileColumns;
      // The column stays in range even for a negative c: in C++ -1 % n is -1, and adding n before
      // the second % makes it n - 1, the last column.
      text(cr, x, y, "tile " + std::to_string(column) + "," + std::to_string(r), labelSize);
    }
  }
}

void drawTaxiPaths(cairo_t* cr, const View& view, const WorldInfo& world, double width, bool labels) {
  for (const WorldTaxiPath& path : world.taxiPaths) {
    if (path.points.size() < 2) continue;
    cairo_new_path(cr);
    // On an empty path cairo_line_to acts as cairo_move_to, so the first point needs no special
    // case.
    for (const auto& [lat, lon] : path.points) cairo_line_to(cr, view.px(lon), view.py(lat));
    cairo_set_source_rgba(cr, 0.6, 0.6, 0.6, 0.55);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  }
  // Labels get a loop of their own after all the strokes, so no path is drawn over a neighbour's
  // label.
  if (!labels) return;
  for (const WorldTaxiPath& path : world.taxiPaths) {
    if (path.points.empty()) continue;
    const auto& [lat, lon] = path.points.front();
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
    // The letter is made a string first so that the number is appended to it: 'A' and 3 give "A3".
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
    // The placer takes the box's top left corner, while the text is drawn from its baseline: at
    // size 12 the box runs from y - 12 to y + 2 with the baseline at y - 5. A refused label leaves
    // the airport's square in place.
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
        // Pass 0 takes the runs that are not ground, pass 1 the ground ones, so each run is
        // considered in exactly one pass.
        if ((pass == 1) != ground) continue;
        if (groundOnly && !ground && run.phase != ObservedPhase::Final &&
            run.phase != ObservedPhase::ClimbOut) {
          continue;
        }
        if (run.phase == ObservedPhase::OutOfSight) continue;  // marked apart
        const TrackSample& first = flight.samples[run.first];
        // A run of a single sample has no length to stroke, so it becomes a dot as well.
        if (isStationary(run.phase) || run.first == run.last) {
          cairo_arc(cr, view.px(first.longitudeDegrees), view.py(first.latitudeDegrees), lineWidth * 1.4, 0,
                    2 * kPi);
          setColour(cr, phaseColour(run.phase));
          cairo_fill(cr);
          continue;
        }
        cairo_new_path(cr);
        // The indexes count from the start of flight.samples, not from the start of the run.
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
    // These marks come from the recorded milestones rather than the runs, so groundOnly does not
    // remove them.
    if (event.milestone != Milestone::OutOfSight) continue;
    const double x = view.px(event.longitudeDegrees);
    const double y = view.py(event.latitudeDegrees);
    cairo_set_source_rgb(cr, 0, 0, 0);
    strokeCross(cr, x, y, 5);
  }
  // Touchdowns: a small ring.
  for (const MilestoneEvent& event : record.milestones) {
    if (event.milestone != Milestone::Touchdown) continue;
    cairo_arc(cr, view.px(event.longitudeDegrees), view.py(event.latitudeDegrees), 4.0, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_set_line_width(cr, 1.2);
    // Stroking also empties the path; otherwise cairo_arc would join the next ring to this one
    // with a line.
    cairo_stroke(cr);
  }
}

void drawUser(cairo_t* cr, const View& view, const RunRecord& record) {
  // front() and back() below need at least one sample.
  if (record.user.empty()) return;
  cairo_new_path(cr);
  // Far enough in the past that the first sample is kept whatever its time.
  double lastKept = -1e300;
  for (const UserSample& s : record.user) {
    // Keeps a point at least 5 seconds after the last kept one, and the final sample regardless,
    // so the line reaches the route's end. Samples at 0, 2, 4, 6 and 8 seconds leave 0, 6 and 8.
    // The final one is recognised by its address, so s must stay a reference.
    if (s.elapsedSeconds - lastKept < 5.0 && &s != &record.user.back()) continue;
    cairo_line_to(cr, view.px(s.longitudeDegrees), view.py(s.latitudeDegrees));
    lastKept = s.elapsedSeconds;
  }
  const double dashes[] = {8.0, 5.0};
  cairo_set_dash(cr, dashes, 2, 0);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 2.0);
  cairo_stroke(cr);
  // A count of 0 turns dashing off again, so later strokes are solid.
  cairo_set_dash(cr, nullptr, 0, 0);
  const UserSample& start = record.user.front();
  const double x = view.px(start.longitudeDegrees);
  const double y = view.py(start.latitudeDegrees);
  // Picture y grows downward, so this is the tip of a triangle pointing up at the route's start.
  cairo_move_to(cr, x, y - 8);
  cairo_line_to(cr, x + 7, y + 6);
  cairo_line_to(cr, x - 7, y + 6);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_fill(cr);
  haloText(cr, x + 9, y + 14, "user", 12, true);
}

void drawJumpMarkers(cairo_t* cr, const View& view, const RunRecord& record) {
  for (const PositionJump& jump : record.positionJumps) {
    // Only this cause has a minimum length, and a jump of exactly the threshold is drawn.
    if (jump.cause == JumpCause::EnRouteReplacement && jump.horizontalFeet < kReplacementDrawnFromFeet)
      continue;
    setColour(cr, jumpColour(jump.cause), 0.9);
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
    // Cleared before the cross so that the dashes do not carry over into it.
    cairo_set_dash(cr, nullptr, 0, 0);
    strokeCross(cr, x1, y1, 4);
  }
}

void drawJumpLegend(cairo_t* cr, double x, double y, int columns, double columnWidth) {
  for (int i = 0; i < kJumpCauseCount; ++i) {
    // Relies on the causes being numbered from 0 without gaps up to kJumpCauseCount.
    const auto cause = static_cast<JumpCause>(i);
    // Fills row by row: with 3 columns, i = 4 lands in the second column of the second row.
    // columns must not be 0, as it divides here.
    const double cx = x + (i % columns) * columnWidth;
    const double cy = y + (i / columns) * 20;
    setColour(cr, jumpColour(cause));
    strokeCross(cr, cx + 11, cy - 5, 4);
    cairo_set_source_rgb(cr, 0, 0, 0);
    std::string label = jumpLabel(cause);
    // The distance is fixed text and does not follow kReplacementDrawnFromFeet, so the two must be
    // changed together.
    if (cause == JumpCause::EnRouteReplacement) label += " (0.5 nm or more)";
    text(cr, cx + 28, cy, label, 12);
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
      // The margins leave room for the label, which extends right and upward from the sample;
      // hence 60 at the right and 12 at the top.
      const bool inside = x > view.x() + 2 && x < view.x() + view.width() - 60 && y > view.y() + 12 &&
                          y < view.y() + view.height() - 2;
      if (!inside || s.phase == ObservedPhase::OutOfSight) continue;
      // With groundOnly the search goes on to the first parked sample inside the frame; a flight
      // that has none gets no label.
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
  // Holds for a horizontal bar because the View uses equal scale both ways: at 12 pixels per
  // nautical mile, 10 nm gives 120 pixels.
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
  // %g drops trailing zeros, giving "0.5 nm" and "10 nm".
  std::snprintf(label, sizeof label, "%g nm", nm);
  text(cr, x, y - 5, label, 10);
}

double niceNm(double most) {
  const double steps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100};
  // The fallback when most is below 0.1, so the result can then exceed most.
  double best = steps[0];
  for (double s : steps) {
    // The steps must stay in ascending order, as the last one that fits wins: 7 gives 5, and
    // anything above 100 gives 100.
    if (s <= most) best = s;
  }
  return best;
}

void frameBox(cairo_t* cr, const View& view, const std::string& title) {
  // The title sits above the rectangle, where a clip set by View::clip would hide it. This drops
  // every clip on the context, including one the caller set earlier.
  cairo_reset_clip(cr);
  cairo_rectangle(cr, view.x(), view.y(), view.width(), view.height());
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  text(cr, view.x(), view.y() - 8, title, 14, true);
}
}  // namespace velmor::sim
