#pragma once
// The layers of a map.png panel, each drawn through a View: the tiles, the
// taxi paths, the airports, the flights' tracks and labels, the user's route,
// the scale bar and the panel's frame.
#include <cairo.h>

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "map_view.h"
#include "run_record.h"
#include "world_info.h"

namespace velmor::sim {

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

// The tiles of `region` shaded, the grid lines of every tile in view, and
// with a `labelSize` above 0 each whole tile's column and row.
void drawTiles(cairo_t* cr, const View& view, const std::set<std::pair<int, int>>& region, double labelSize);
void drawTaxiPaths(cairo_t* cr, const View& view, const WorldInfo& world, double width, bool labels);
void drawAirports(cairo_t* cr, const View& view, const WorldInfo& world, LabelPlacer& labels, double size);
// Every flight's track, run by run, with dots for the stationary phases;
// `groundOnly` keeps the ground phases, finals and climb-outs.
void drawTracks(cairo_t* cr, const View& view, const RunRecord& record, double lineWidth, double everySeconds,
                bool groundOnly);
void drawUser(cairo_t* cr, const View& view, const RunRecord& record);
// Every jump as a dotted line from where the flight was to a cross where it
// was put, in its cause's colour; en-route re-placements shorter than
// kReplacementDrawnFromFeet are left out.
void drawJumpMarkers(cairo_t* cr, const View& view, const RunRecord& record);
// A cross in its colour and the name of each cause, `columns` to a row.
void drawJumpLegend(cairo_t* cr, double x, double y, int columns, double columnWidth);
void drawFlightLabels(cairo_t* cr, const View& view, const RunRecord& record, LabelPlacer& labels,
                      bool groundOnly);
void drawScaleBar(cairo_t* cr, const View& view, double nm);
// The largest round length of a scale bar up to `most` nautical miles.
double niceNm(double most);
void frameBox(cairo_t* cr, const View& view, const std::string& title);

}  // namespace velmor::sim
