// timeline.png, drawn with Cairo: one bar per flight, coloured by phase,
// over the run, with the rebuilds, touchdowns, flights parked out of sight
// and clock jumps marked.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "outputs.h"
#include "picture_canvas.h"

namespace velmor::sim {
namespace {

// The flights with samples by first appearance; a second object of the same
// flight ("REG~2") right under the first.
std::vector<const FlightTrack*> timelineRows(const RunRecord& record) {
  // Holds pointers into record.flights, so the record must outlive the rows. Flights without
  // samples are dropped here, which lets the code below and drawFlightRows read the first sample
  // unchecked.
  std::vector<const FlightTrack*> flights;
  for (const FlightTrack& flight : record.flights) {
    if (!flight.samples.empty()) flights.push_back(&flight);
  }
  std::map<std::string, double> firstSeen;
  // Cuts the text at '~': "REG~2" becomes "REG". Without a '~' find returns npos and the whole
  // registration is kept.
  const auto baseName = [](const std::string& registration) {
    return registration.substr(0, registration.find('~'));
  };
  for (const FlightTrack* flight : flights) {
    const std::string base = baseName(flight->registration);
    const double seen = flight->samples.front().elapsedSeconds;
    // Keeps the earliest time over the objects that share a base name, whichever of them comes
    // first in the record.
    if (!firstSeen.count(base) || seen < firstSeen[base]) firstSeen[base] = seen;
  }
  // Sorts by the base name's first time, then the base name, then the full registration. If A is
  // first seen at 100 s, A~2 at 50 s and B at 80 s, both A rows take 50 s and the order is A, A~2,
  // B. The base name in the middle keeps flights first seen at the same time from mixing their
  // rows.
  std::stable_sort(flights.begin(), flights.end(), [&](const FlightTrack* a, const FlightTrack* b) {
    const std::string baseA = baseName(a->registration);
    const std::string baseB = baseName(b->registration);
    return std::tie(firstSeen[baseA], baseA, a->registration) <
           std::tie(firstSeen[baseB], baseB, b->registration);
  });
  return flights;
}

// The plot: one row per flight, run time from left to right.
struct TimelineLayout {
  // Static, like the height below, because drawTimeline needs both to work out how many rows fit
  // before a layout exists.
  static double rowHeightFor(std::size_t rows) { return rows > 120 ? 8.0 : 16.0; }
  static constexpr double kHeadingAndKeyHeight = 90 + 110;  // top, and below the plot

  // An empty run still gets a plot one row high and one second long, so x() never divides by zero
  // for want of frames.
  TimelineLayout(const RunRecord& record, std::size_t rows)
      : rowHeight(rowHeightFor(rows)),
        plotHeight(std::max(1.0, static_cast<double>(rows)) * rowHeight),
        total(record.frames.empty() ? 1.0 : record.frames.back().elapsedSeconds) {}

  int width() const { return static_cast<int>(left + plotWidth + 40); }
  int height() const { return static_cast<int>(plotHeight + kHeadingAndKeyHeight); }
  // Run time 0 falls on the left edge at 150, the end of the run on 1550, and half of the run on
  // 850.
  double x(double elapsed) const { return left + elapsed / total * plotWidth; }

  // Members are initialised in the order declared here, and plotHeight is computed from rowHeight,
  // so rowHeight has to stay above it.
  const double rowHeight;
  const double left = 150;
  const double top = kHeadingAndKeyHeight - 110;
  const double plotWidth = 1400;
  const double plotHeight;
  const double total;  // run seconds across the plot
};

void drawTimelineHeading(cairo_t* cr, const PictureContext& context) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, 20, 34, "velmor-sim: " + context.scenario.name + " - flights by phase", 22, true);
  text(cr, 20, 58,
       "one bar per flight (registration); thin dark lines: rebuilds that created or destroyed objects", 13);
}

// The clock at even steps of run time, above and below the plot.
void drawClockTicks(cairo_t* cr, const PictureContext& context, const TimelineLayout& plot) {
  const RunRecord& record = context.record;
  const double steps[] = {60, 120, 300, 600, 900, 1800, 3600, 7200, 14400, 21600, 43200};
  double step = steps[0];
  // Ends with the largest step that still divides the run into six or more parts. For 7200 s, 900
  // s gives 8 parts and 1800 s gives 4, so the step is 900 s. Runs under six minutes keep the 60 s
  // step.
  for (double s : steps) {
    if (plot.total / s >= 6) step = s;
  }
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  // The small allowance keeps the tick at the very end when rounding leaves `total` a hair short
  // of it.
  for (double t = 0; t <= plot.total + 1e-6; t += step) {
    // Reads the clock from the frame records instead of adding t to the start time, so the labels
    // follow the clock jumps. The record at index i stands for the run time (i + 1) *
    // frameSeconds: with 10 s frames, t = 60 reads index 5. Time 0 lies before the first record
    // and takes the scenario's start time.
    const double clock = [&] {
      if (record.frames.empty()) return context.scenario.startSeconds;
      std::size_t i = static_cast<std::size_t>(std::max(0.0, t / record.frameSeconds - 1.0));
      i = std::min(i, record.frames.size() - 1);
      return t == 0 ? context.scenario.startSeconds : record.frames[i].clockSeconds;
    }();
    const std::string label = formatClock(clock).substr(0, 5);
    cairo_move_to(cr, plot.x(t), plot.top - 4);
    cairo_line_to(cr, plot.x(t), plot.top);
    cairo_move_to(cr, plot.x(t), plot.top + plot.plotHeight);
    cairo_line_to(cr, plot.x(t), plot.top + plot.plotHeight + 4);
    cairo_stroke(cr);
    text(cr, plot.x(t) - textWidth(cr, label, 11) / 2, plot.top - 8, label, 11);
    text(cr, plot.x(t) - textWidth(cr, label, 11) / 2, plot.top + plot.plotHeight + 17, label, 11);
  }
}

// Each flight's row: its registration and a bar for every stretch of
// consecutive samples in one phase.
void drawFlightRows(cairo_t* cr, const RunRecord& record, const std::vector<const FlightTrack*>& flights,
                    const TimelineLayout& plot) {
  for (std::size_t row = 0; row < flights.size(); ++row) {
    const FlightTrack& flight = *flights[row];
    const double y = plot.top + row * plot.rowHeight;
    if (row % 2 == 1) {
      cairo_rectangle(cr, plot.left, y, plot.plotWidth, plot.rowHeight);
      cairo_set_source_rgb(cr, 0.96, 0.96, 0.97);
      cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    const double fontSize = plot.rowHeight > 10 ? 11 : 7;
    text(cr, plot.left - 8 - textWidth(cr, flight.registration, fontSize), y + plot.rowHeight - 4,
         flight.registration, fontSize);
    const auto& samples = flight.samples;
    std::size_t start = 0;
    // Runs one step past the last sample so that the final stretch is drawn too; the size test
    // below comes first and keeps samples[i] from being read there.
    for (std::size_t i = 1; i <= samples.size(); ++i) {
      // A hole in the samples also ends the bar, so time in which the flight was not seen stays
      // blank. With 2 s frames the limit is 3 s: samples 2 s apart join, samples 4 s apart do not.
      const bool ends =
          i == samples.size() || samples[i].phase != samples[start].phase ||
          samples[i].elapsedSeconds - samples[i - 1].elapsedSeconds > 1.5 * record.frameSeconds + 1e-9;
      if (!ends) continue;
      // A sample stands for the frame that ends at its time, so the bar starts one frame earlier.
      // Neighbouring phases then meet without a gap, and a single sample still has a width.
      const double x0 = plot.x(samples[start].elapsedSeconds - record.frameSeconds);
      const double x1 = plot.x(samples[i - 1].elapsedSeconds);
      // At least one unit wide, so a short phase does not vanish in a long run.
      cairo_rectangle(cr, x0, y + 2, std::max(1.0, x1 - x0), plot.rowHeight - 4);
      setColour(cr, phaseColour(samples[start].phase));
      cairo_fill(cr);
      start = i;
    }
  }
}

// Rebuilds, over the bars: every object is made anew there.
void drawRebuilds(cairo_t* cr, const RunRecord& record, const TimelineLayout& plot) {
  cairo_set_source_rgba(cr, 0.2, 0.2, 0.2, 0.45);
  cairo_set_line_width(cr, 1.0);
  for (const FrameRecord& frame : record.frames) {
    if (frame.created == 0 && frame.destroyed == 0) continue;
    // A line one unit wide centred on a half covers a single column: 300.7 becomes 300.5 and fills
    // 300 to 301, where it would otherwise blur over two.
    cairo_move_to(cr, std::floor(plot.x(frame.elapsedSeconds)) + 0.5, plot.top);
    cairo_line_to(cr, std::floor(plot.x(frame.elapsedSeconds)) + 0.5, plot.top + plot.plotHeight);
  }
  // One stroke for the whole path, so rebuilds that fall on the same column do not add up to a
  // darker line.
  cairo_stroke(cr);
}

// Touchdowns (a triangle) and flights parked out of sight (a cross with the
// cause) on their rows.
void drawMilestoneMarks(cairo_t* cr, const RunRecord& record, const std::vector<const FlightTrack*>& flights,
                        const TimelineLayout& plot) {
  std::map<std::string, std::size_t> rowOf;
  for (std::size_t row = 0; row < flights.size(); ++row) rowOf[flights[row]->registration] = row;
  const double rowHeight = plot.rowHeight;
  for (const MilestoneEvent& event : record.milestones) {
    const auto found = rowOf.find(event.registration);
    // Flights cut from the picture have no row, and their marks are left out with them.
    if (found == rowOf.end()) continue;
    const double cx = plot.x(event.elapsedSeconds);
    const double cy = plot.top + found->second * rowHeight + rowHeight / 2;
    if (event.milestone == Milestone::Touchdown) {
      // y grows downwards, so the triangle points down, with its tip near the lower edge of the
      // row.
      cairo_move_to(cr, cx, cy + rowHeight / 2 - 1);
      cairo_line_to(cr, cx - 4, cy - rowHeight / 2 + 1);
      cairo_line_to(cr, cx + 4, cy - rowHeight / 2 + 1);
      cairo_close_path(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_fill(cr);
    } else if (event.milestone == Milestone::OutOfSight) {
      cairo_set_source_rgb(cr, 0, 0, 0);
      strokeCross(cr, cx, cy, 4);
      haloText(cr, cx + 8, cy + 4, event.detail, rowHeight > 10 ? 10 : 7);
    }
  }
}

void drawClockJumps(cairo_t* cr, const RunRecord& record, const TimelineLayout& plot) {
  for (const JumpRecord& jump : record.jumps) {
    const double jx = plot.x(jump.elapsedSeconds);
    const double dashes[] = {6.0, 4.0};
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_move_to(cr, jx, plot.top - 20);
    cairo_line_to(cr, jx, plot.top + plot.plotHeight);
    cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
    cairo_set_line_width(cr, 2.0);
    cairo_stroke(cr);
    // The dash pattern stays set on the context; without this reset the plot's frame, stroked
    // later in drawTimelineKey, would be dashed too.
    cairo_set_dash(cr, nullptr, 0, 0);
    text(
        cr, jx + 4, plot.top - 22,
        "clock " + formatClock(jump.fromClock).substr(0, 5) + " -> " + formatClock(jump.toClock).substr(0, 5),
        11, true);
  }
}

// The plot's frame, the legend of the phases and of the marks.
void drawTimelineKey(cairo_t* cr, const TimelineLayout& plot) {
  cairo_rectangle(cr, plot.left, plot.top, plot.plotWidth, plot.plotHeight);
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);

  drawLegend(cr, plot.left, plot.top + plot.plotHeight + 50, 7, 180);
  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, plot.left, plot.top + plot.plotHeight + 95,
       "triangle: touchdown   cross: parked out of sight (no taxi path)", 12);
}

}  // namespace

bool drawTimeline(const std::filesystem::path& path, const PictureContext& context, std::string* error) {
  const RunRecord& record = context.record;
  std::vector<const FlightTrack*> flights = timelineRows(record);
  // Past the picture's limit the first flights seen are drawn, and the
  // picture says so; every other output holds them all.
  const std::size_t seen = flights.size();
  // The rows are already sorted by first appearance, so cutting the tail leaves the flights seen
  // first.
  flights.resize(rowsThatFit(seen, TimelineLayout::rowHeightFor(seen), TimelineLayout::kHeadingAndKeyHeight));
  const TimelineLayout plot(record, flights.size());
  Surface picture(plot.width(), plot.height());
  cairo_t* cr = picture.cr;
  drawTimelineHeading(cr, context);
  if (flights.size() < seen) {
    const std::string note = rowsLeftOutNote(flights.size(), seen, "flights");
    cairo_set_source_rgb(cr, 0.7, 0, 0);
    text(cr, 20, 78, "shown: " + note + " (all are in trace.csv and replay.html)", 12, true);
    std::fprintf(stderr, "velmor-sim: warning: timeline.png shows %s\n", note.c_str());
  }
  // Later steps paint over earlier ones: the bars come before the rebuild lines, marks and clock
  // jumps, which would otherwise be hidden beneath them.
  drawClockTicks(cr, context, plot);
  drawFlightRows(cr, record, flights, plot);
  drawRebuilds(cr, record, plot);
  drawMilestoneMarks(cr, record, flights, plot);
  drawClockJumps(cr, record, plot);
  drawTimelineKey(cr, plot);
  return picture.save(path, error);
}

}  // namespace velmor::sim
