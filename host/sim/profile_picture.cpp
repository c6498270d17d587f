// profile.png, drawn with Cairo: every flight's altitude over the run, one
// line per flight coloured by phase, as the host saw it. Climbs, descents,
// levels and any drop or jump in altitude show as they were flown, whatever
// profile the flight model gives the flight.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "map_layers.h"
#include "outputs.h"
#include "picture_canvas.h"

namespace velmor::sim {
namespace {

// The plot: run time from left to right, altitude upwards.
struct ProfileLayout {
  explicit ProfileLayout(const RunRecord& record)
      : total(record.frames.empty() ? 1.0 : std::max(record.frames.back().elapsedSeconds, 1e-9)),
        ceilingFeet(ceilingOf(record)) {}

  double x(double elapsed) const { return left + elapsed / total * plotWidth; }
  double y(double feet) const { return top + (1.0 - std::max(0.0, feet) / ceilingFeet) * plotHeight; }
  // Altitude lines every `step` feet, about six of them.
  double step() const {
    const double steps[] = {500, 1000, 2000, 5000, 10000, 20000};
    double chosen = steps[0];
    for (double s : steps) {
      if (ceilingFeet / s >= 4) chosen = s;
    }
    return chosen;
  }

  static constexpr double left = 150;
  static constexpr double top = 90;
  static constexpr double plotWidth = 1400;
  static constexpr double plotHeight = 560;
  static constexpr int width = static_cast<int>(left + plotWidth + 40);
  static constexpr int height = static_cast<int>(top + plotHeight + 120);
  const double total;        // run seconds across the plot
  const double ceilingFeet;  // altitude at the top of the plot

 private:
  // The highest altitude seen out of the out-of-sight parking, rounded up.
  static double ceilingOf(const RunRecord& record) {
    double highest = 0.0;
    for (const FlightTrack& flight : record.flights) {
      for (const TrackSample& s : flight.samples) {
        if (s.phase != ObservedPhase::OutOfSight) highest = std::max(highest, s.altitudeFeet);
      }
    }
    const double step = highest > 20000 ? 5000 : 1000;
    return std::max(step, std::ceil(highest / step + 0.05) * step);
  }
};

void drawProfileHeading(cairo_t* cr, const PictureContext& context) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, 20, 34, "velmor-sim: " + context.scenario.name + " - altitude over the run", 22, true);
  text(cr, 20, 58,
       "one line per flight, coloured by phase, as the host saw it; flights parked out of sight (50,050 ft) "
       "are left out",
       13);
}

// The clock at even steps of run time under the plot, the altitude lines
// across it.
void drawProfileAxes(cairo_t* cr, const PictureContext& context, const ProfileLayout& plot) {
  const RunRecord& record = context.record;
  const double steps[] = {60, 120, 300, 600, 900, 1800, 3600, 7200, 14400, 21600, 43200};
  double every = steps[0];
  for (double s : steps) {
    if (plot.total / s >= 6) every = s;
  }
  cairo_set_line_width(cr, 1.0);
  for (double t = 0; t <= plot.total + 1e-6; t += every) {
    double clock = context.scenario.startSeconds;
    if (!record.frames.empty() && t > 0) {
      std::size_t i = static_cast<std::size_t>(std::max(0.0, t / record.frameSeconds - 1.0));
      clock = record.frames[std::min(i, record.frames.size() - 1)].clockSeconds;
    }
    const std::string label = formatClock(clock).substr(0, 5);
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.9);
    cairo_move_to(cr, std::floor(plot.x(t)) + 0.5, plot.top);
    cairo_line_to(cr, std::floor(plot.x(t)) + 0.5, plot.top + plot.plotHeight);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    text(cr, plot.x(t) - textWidth(cr, label, 11) / 2, plot.top + plot.plotHeight + 17, label, 11);
  }
  for (double feet = 0; feet <= plot.ceilingFeet + 1e-6; feet += plot.step()) {
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.9);
    cairo_move_to(cr, plot.left, std::floor(plot.y(feet)) + 0.5);
    cairo_line_to(cr, plot.left + plot.plotWidth, std::floor(plot.y(feet)) + 0.5);
    cairo_stroke(cr);
    char label[32];
    std::snprintf(label, sizeof label, "%.0f ft", feet);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    text(cr, plot.left - 8 - textWidth(cr, label, 11), plot.y(feet) + 4, label, 11);
  }
}

// Each flight's line, run by run in its phase's colour; a run joins the one
// before it where the flight was seen in the frame before, so a jump in
// altitude shows as a step.
void drawProfileLines(cairo_t* cr, const RunRecord& record, const ProfileLayout& plot) {
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 1.4);
  const double gap = 1.5 * record.frameSeconds + 1e-9;
  for (const FlightTrack& flight : record.flights) {
    const auto& samples = flight.samples;
    for (const TrackRun& run : trackRuns(flight, record.frameSeconds)) {
      if (run.phase == ObservedPhase::OutOfSight) continue;
      cairo_new_path(cr);
      std::size_t from = run.first;
      if (from > 0 && samples[from - 1].phase != ObservedPhase::OutOfSight &&
          samples[from].elapsedSeconds - samples[from - 1].elapsedSeconds <= gap) {
        --from;
      }
      if (from == run.last) {
        // One sample alone: a dot.
        cairo_arc(cr, plot.x(samples[from].elapsedSeconds), plot.y(samples[from].altitudeFeet), 1.5, 0,
                  2 * kPi);
        setColour(cr, phaseColour(run.phase));
        cairo_fill(cr);
        continue;
      }
      for (std::size_t i = from; i <= run.last; ++i) {
        cairo_line_to(cr, plot.x(samples[i].elapsedSeconds), plot.y(samples[i].altitudeFeet));
      }
      setColour(cr, phaseColour(run.phase), 0.9);
      cairo_stroke(cr);
    }
  }
}

// Each flight's registration at its highest point, where there is room.
void drawProfileLabels(cairo_t* cr, const RunRecord& record, const ProfileLayout& plot) {
  LabelPlacer labels;
  for (const FlightTrack& flight : record.flights) {
    const TrackSample* highest = nullptr;
    for (const TrackSample& s : flight.samples) {
      if (s.phase == ObservedPhase::OutOfSight) continue;
      if (!highest || s.altitudeFeet > highest->altitudeFeet) highest = &s;
    }
    if (!highest) continue;
    const double x = std::min(plot.x(highest->elapsedSeconds) + 3, plot.left + plot.plotWidth - 60);
    const double y = plot.y(highest->altitudeFeet) - 3;
    const double w = textWidth(cr, flight.registration, 10);
    if (labels.place(x, y - 10, w, 12)) haloText(cr, x, y, flight.registration, 10);
  }
}

void drawProfileKey(cairo_t* cr, const ProfileLayout& plot) {
  cairo_rectangle(cr, plot.left, plot.top, plot.plotWidth, plot.plotHeight);
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  drawLegend(cr, plot.left, plot.top + plot.plotHeight + 50, 7, 180);
}

}  // namespace

bool drawProfile(const std::filesystem::path& path, const PictureContext& context, std::string* error) {
  const ProfileLayout plot(context.record);
  Surface picture(ProfileLayout::width, ProfileLayout::height);
  cairo_t* cr = picture.cr;
  drawProfileHeading(cr, context);
  drawProfileAxes(cr, context, plot);
  drawProfileLines(cr, context.record, plot);
  drawProfileLabels(cr, context.record, plot);
  drawProfileKey(cr, plot);
  return picture.save(path, error);
}

}  // namespace velmor::sim
