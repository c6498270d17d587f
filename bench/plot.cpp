/*
 * Turns the recorded benchmark figures into a log-log PNG chart. drawRebuildPlot gathers one point
 * per world and series, derives both axes from the extremes of all points, then paints grid,
 * frame, captions and the two series in that order, later strokes covering earlier ones. The
 * helpers share one cairo context and draw with whatever colour and font size were set last, so
 * the order of the calls matters.
 */
#include "plot.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench_worlds.h"

namespace velmor::bench {
namespace {

constexpr int kWidth = 900, kHeight = 560;
// Margins in pixels around the plot area; the wide right one holds the legend.
constexpr double kLeft = 90, kRight = 150, kTop = 50, kBottom = 70;

struct Point {
  double entries;  // tile index entries of the world
  double milliseconds;
  std::string label;
  double placed = 0;  // flights placed by the rebuild
};

// Maps a value to a pixel on a log scale. The value must be above zero and the two decades must
// differ. With decades 3 to 5 over pixels 90 to 750, 10000 lands halfway, at 420.
struct Axis {
  double lowDecade, highDecade;  // powers of ten
  double pixelsLow, pixelsHigh;
  double at(double value) const {
    const double f = (std::log10(value) - lowDecade) / (highDecade - lowDecade);
    return pixelsLow + f * (pixelsHigh - pixelsLow);
  }
};

// The alignX argument is the share of the text width lying left of x: 0 starts there, 0.5 centres,
// 1 ends there. The y is the baseline.
void text(cairo_t* cr, double x, double y, const std::string& s, double alignX = 0.0) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, s.c_str(), &extents);
  cairo_move_to(cr, x - extents.width * alignX, y);
  cairo_show_text(cr, s.c_str());
}

std::string decadeLabel(int decade, const char* unit) {
  static const char* kNames[] = {"0.001", "0.01", "0.1",  "1",  "10",  "100",
                                 "1k",    "10k",  "100k", "1M", "10M", "100M"};
  // The names start at 10^-3, hence the shift: decade 3 gives index 6, "1k". Decades outside the
  // list fall back to forms such as "1e-4".
  const int index = decade + 3;
  std::string s = index >= 0 && index < 12 ? kNames[index] : "1e" + std::to_string(decade);
  return s + unit;
}

// `above`: value labels above the points (else below, with the flights
// placed and the cost per placed flight).
void series(cairo_t* cr, const std::vector<Point>& points, const Axis& x, const Axis& y, double r, double g,
            double b, const char* name, double legendY, bool above) {
  cairo_set_source_rgb(cr, r, g, b);
  cairo_set_line_width(cr, 2.5);
  // Points are joined in the order given, without sorting by x, so the line follows the order of
  // benchWorlds(). An empty series draws only its legend entry.
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double px = x.at(points[i].entries), py = y.at(points[i].milliseconds);
    if (i == 0) {
      cairo_move_to(cr, px, py);
    } else {
      cairo_line_to(cr, px, py);
    }
  }
  cairo_stroke(cr);
  char value[96];
  for (const Point& p : points) {
    const double px = x.at(p.entries), py = y.at(p.milliseconds);
    cairo_arc(cr, px, py, 5.0, 0, 2 * M_PI);
    cairo_fill(cr);
    std::snprintf(value, sizeof value, p.milliseconds < 1.0 ? "%.3f ms" : "%.1f ms", p.milliseconds);
    // Within 60 pixels of the plot's right edge (x above 690) the label moves to the left of its
    // point and ends there, which keeps it out of the legend.
    const double tx = px > kWidth - kRight - 60 ? px - 10 : px + 8;
    const double align = px > kWidth - kRight - 60 ? 1.0 : 0.0;
    if (above) {
      text(cr, tx, py - 10, value, align);
    } else {
      text(cr, tx, py + 20, value, align);
      // The buffer can be reused because the first label is already drawn. A rebuild of 2.5 ms
      // with 500 flights placed reads 5.0 us each; the floor of 1 avoids dividing by zero when
      // none were placed.
      std::snprintf(value, sizeof value, "%.0f placed, %.1f us each", p.placed,
                    p.milliseconds * 1e3 / std::max(1.0, p.placed));
      text(cr, tx, py + 36, value, align);
    }
  }
  const double lx = kWidth - kRight + 20;
  cairo_rectangle(cr, lx, legendY - 9, 18, 10);
  cairo_fill(cr);
  // The legend swatch needed the series colour, so the switch to dark text comes only after it is
  // filled.
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  text(cr, lx + 24, legendY, name);
}

}  // namespace

// On failure the message is written through `error` unconditionally, so it must not be null.
bool drawRebuildPlot(const std::string& path, std::string* error) {
  std::vector<Point> indexed, linear;
  for (const BenchWorld& world : benchWorlds()) {
    const double entries = figure("size/" + world.name + ":tile_entries");
    const double fast = figure("rebuild/" + world.name), slow = figure("rebuild_linear/" + world.name);
    // A count of zero has no logarithm, so such a world is left out of both series. The times are
    // filtered the same way below, and a world may then appear in one series only.
    if (entries <= 0) continue;
    const double placed = figure("rebuild/" + world.name + ":placed");
    // The division by 1e6 takes the figures as nanoseconds and gives milliseconds.
    if (fast > 0) indexed.push_back({entries, fast / 1e6, world.name, placed});
    if (slow > 0) linear.push_back({entries, slow / 1e6, world.name, placed});
  }
  // Only the indexed series is required; the linear one may be shorter or empty.
  if (indexed.empty()) {
    *error = "no rebuild figures to plot (run the memory/ and rebuild/ benchmarks)";
    return false;
  }
  double minX = 1e300, maxX = 0, minY = 1e300, maxY = 0;
  for (const auto* s : {&indexed, &linear}) {
    for (const Point& p : *s) {
      minX = std::min(minX, p.entries), maxX = std::max(maxX, p.entries);
      minY = std::min(minY, p.milliseconds), maxY = std::max(maxY, p.milliseconds);
    }
  }
  // The 0.01 pushes an exact power of ten up to the next decade: if every world had 1000 entries,
  // the axis would run from 3 to 4 instead of having no width.
  const Axis x{std::floor(std::log10(minX)), std::ceil(std::log10(maxX) + 0.01), kLeft, kWidth - kRight};
  // The low end is the larger pixel number, since cairo's y grows downwards. Taking off half a
  // decade leaves room for labels under the lowest points: a minimum of 2 ms starts the axis at
  // 0.1 ms.
  const Axis y{std::floor(std::log10(minY) - 0.5), std::ceil(std::log10(maxY) + 0.01), kHeight - kBottom,
               kTop};

  // A failed creation still returns a surface, one that carries its error, which the PNG write
  // then reports.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 13);
  // Grid and decade labels.
  cairo_set_line_width(cr, 1.0);
  for (int d = static_cast<int>(x.lowDecade); d <= static_cast<int>(x.highDecade); ++d) {
    const double px = x.at(std::pow(10.0, d));
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_move_to(cr, px, kTop);
    cairo_line_to(cr, px, kHeight - kBottom);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    text(cr, px, kHeight - kBottom + 20, decadeLabel(d, ""), 0.5);
  }
  for (int d = static_cast<int>(y.lowDecade); d <= static_cast<int>(y.highDecade); ++d) {
    const double py = y.at(std::pow(10.0, d));
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_move_to(cr, kLeft, py);
    cairo_line_to(cr, kWidth - kRight, py);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    text(cr, kLeft - 8, py + 4, decadeLabel(d, " ms"), 1.0);
  }
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  cairo_rectangle(cr, kLeft, kTop, kWidth - kRight - kLeft, kHeight - kBottom - kTop);
  cairo_stroke(cr);
  for (const Point& p : indexed) text(cr, x.at(p.entries), kHeight - kBottom + 38, p.label, 0.5);
  text(cr, (kLeft + kWidth - kRight) / 2, kHeight - 12, "tile index entries in the world (log scale)", 0.5);
  cairo_set_font_size(cr, 16);
  text(cr, kLeft, 30, "Rebuild of the busiest 3 x 3 region, plug-in side only");
  cairo_set_font_size(cr, 13);
  // The linear series goes first so that the indexed one lies on top. Its labels sit above the
  // points and the indexed ones below, which helps keep them apart.
  series(cr, linear, x, y, 0.80, 0.25, 0.20, "linear walks", kTop + 20, true);
  series(cr, indexed, x, y, 0.15, 0.40, 0.75, "indexed", kTop + 42, false);

  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  // Both handles are released before the status is looked at, so the failure path frees them too.
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    *error = "cannot write " + path + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace velmor::bench
