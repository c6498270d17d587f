// map.png, drawn with Cairo: the region around the user with the tiles, the
// airports, every flight's track coloured by phase and the user's route; two
// close-ups of the busiest airport show the pattern legs and the taxiing,
// which are too small to see at region scale. timeline.png is drawn in
// timeline_picture.cpp, the layers of a panel in map_layers.cpp.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "map_layers.h"
#include "map_view.h"
#include "outputs.h"
#include "picture_canvas.h"
#include "position_jumps.h"

namespace velmor::sim {
namespace {

// The panels and the key are placed by fixed pixel numbers within this size, so a change here
// means moving them as well.
constexpr int kMapWidth = 1900;
constexpr int kMapHeight = 1240;

// The airport with the most ground activity, or the one nearest the user.
const WorldAirport* busiestAirport(const PictureContext& context) {
  const WorldInfo& world = context.world;
  if (world.airports.empty()) return nullptr;
  // Keyed by the address of the airport in `world`, so the pointer returned is good only as long
  // as the world is.
  std::map<const WorldAirport*, int> activity;
  const auto nearest = [&world](double lat, double lon) {
    const WorldAirport* best = nullptr;
    double bestDistance = 1e300;
    for (const WorldAirport& a : world.airports) {
      // In degrees of latitude: the longitude difference is scaled by the cosine of the latitude,
      // so at 60 degrees north one degree of longitude counts as half a degree.
      const double d =
          std::hypot(a.latitudeDegrees - lat, (a.longitudeDegrees - lon) * std::cos(lat / kDegreesPerRadian));
      if (d < bestDistance) {
        bestDistance = d;
        best = &a;
      }
    }
    // An event further out than this is credited to no airport, which keeps a distant one from
    // winning on traffic that is not its own.
    return bestDistance < 0.2 ? best : nullptr;  // within about 12 nm
  };
  for (const MilestoneEvent& event : context.record.milestones) {
    // A landing that also finishes its taxi-in counts twice, a departure once, at its start.
    if (event.milestone != Milestone::Touchdown && event.milestone != Milestone::DepartureStart &&
        event.milestone != Milestone::TaxiInFinished) {
      continue;
    }
    if (const WorldAirport* a = nearest(event.latitudeDegrees, event.longitudeDegrees)) ++activity[a];
  }
  const WorldAirport* best = nullptr;
  int most = 0;
  for (const auto& [airport, count] : activity) {
    // Strictly more, so of two airports with equal counts the first in the map's order stays.
    if (count > most) {
      most = count;
      best = airport;
    }
  }
  if (best) return best;
  // Reached when no counted milestone lay near an airport. The user's plan must have at least one
  // waypoint.
  const auto& userPoint = context.user.waypoints.front();
  const WorldAirport* near = nearest(userPoint.latitudeDegrees, userPoint.longitudeDegrees);
  // With no airport near the user either, the first of the world is taken, so the result is null
  // only for a world without airports.
  return near ? near : &world.airports.front();
}

// The 3 x 3 tiles around every tile the user was in, and what the region
// panel shows of them.
struct UserRegion {
  // A set, because neighbouring samples and overlapping 3 x 3 blocks name the same tiles again and
  // again.
  std::set<std::pair<int, int>> tiles;
  Bounds bounds;
};

UserRegion userRegion(const RunRecord& record) {
  UserRegion region;
  for (const UserSample& s : record.user) {
    const TileKey tile = tileOfDegrees(s.latitudeDegrees, s.longitudeDegrees);
    const int c = tile.column;
    const int r = tile.row;
    // A user in column 10, row 5 adds columns 9 to 11 of rows 4 to 6.
    for (int dc = -1; dc <= 1; ++dc) {
      for (int dr = -1; dr <= 1; ++dr) region.tiles.insert({c + dc, r + dr});
    }
  }
  for (const auto& [c, r] : region.tiles) {
    // Rows count southward from the north pole and columns eastward from 180 degrees west. The
    // north-west and south-east corners of a tile are enough to take all of it into the bounds.
    region.bounds.add(90.0 - r * kTileHeightDegrees, -180.0 + c * kTileWidthDegrees);
    region.bounds.add(90.0 - (r + 1) * kTileHeightDegrees, -180.0 + (c + 1) * kTileWidthDegrees);
  }
  // A run without user samples has no tiles; a single point stands in so that the view still has
  // bounds to work from.
  if (region.bounds.empty()) region.bounds.add(0, 0);
  region.bounds = region.bounds.grown(0.04, 0.05);
  return region;
}

void drawMapHeading(cairo_t* cr, const PictureContext& context) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, 30, 36, "velmor-sim: " + context.scenario.name, 22, true);
  char subtitle[256];
  // Cuts the text at the buffer's size if it is too long. The strings behind the c_str() calls
  // live until the whole call has ended.
  std::snprintf(subtitle, sizeof subtitle,
                "from %s for %s of simulated time, %zu flights; shaded: the tiles the plug-in "
                "keeps traffic in around the user",
                formatClock(context.scenario.startSeconds).c_str(),
                formatClock(context.scenario.durationSeconds).c_str(), context.record.flights.size());
  text(cr, 30, 60, subtitle, 13);
}

void drawRegionPanel(cairo_t* cr, const PictureContext& context, const UserRegion& region) {
  const RunRecord& record = context.record;
  const View region_view(region.bounds, 30, 95, 1120, 1020);
  // The clip lasts until the matching restore; the frame and its title are drawn after it, free of
  // the clip.
  cairo_save(cr);
  region_view.clip(cr);
  // Layers go from back to front, so tracks cover tiles and taxi paths, and the labels come late
  // enough not to be drawn over by the tracks.
  drawTiles(cr, region_view, region.tiles, 11);
  drawTaxiPaths(cr, region_view, context.world, 1.0, false);
  drawTracks(cr, region_view, record, 1.6, 20.0, false);
  drawUser(cr, region_view, record);
  drawJumpMarkers(cr, region_view, record);
  // One placer serves both the airport names and the flight labels of this panel; each of the
  // other panels has its own.
  LabelPlacer regionLabels;
  drawAirports(cr, region_view, context.world, regionLabels, 12);
  drawFlightLabels(cr, region_view, record, regionLabels, false);
  // Asks for a bar of about a quarter of the panel: 1120 pixels at 7 pixels to the mile are 160
  // nm, so niceNm() is given 40.
  drawScaleBar(cr, region_view, niceNm(region_view.width() / region_view.pixelsPerNm() / 4));
  cairo_restore(cr);
  frameBox(cr, region_view, "Region");
}

// The pattern legs flown near the airport (2.5 nm abeam, 5 nm legs), with a
// margin; the whole pattern size when none was flown.
Bounds patternBounds(const RunRecord& record, const WorldAirport& focus) {
  const double cosLat = std::cos(focus.latitudeDegrees / kDegreesPerRadian);
  const auto nearFocus = [&](const TrackSample& s) {
    // A box of 9 nm to each side of the airport, which keeps patterns flown elsewhere from
    // stretching the panel until the legs are too small to see.
    return std::fabs(s.latitudeDegrees - focus.latitudeDegrees) < 9 * kDegreesPerNm &&
           std::fabs(s.longitudeDegrees - focus.longitudeDegrees) * cosLat < 9 * kDegreesPerNm;
  };
  Bounds bounds;
  // The airport goes in first, so the bounds are never empty and it is in the picture whatever was
  // flown.
  bounds.add(focus.latitudeDegrees, focus.longitudeDegrees);
  for (const FlightTrack& flight : record.flights) {
    for (const TrackSample& s : flight.samples) {
      if (isPattern(s.phase) && nearFocus(s)) bounds.add(s.latitudeDegrees, s.longitudeDegrees);
    }
  }
  // With no pattern sample nearby the bounds are a single point of height 0, and this gives them
  // the size of a pattern.
  if (bounds.north - bounds.south < kDegreesPerNm) {
    bounds = bounds.grown(0, 7.0 * kDegreesPerNm);
  }
  return bounds.grown(0.12, 0.5 * kDegreesPerNm);
}

void drawPatternPanel(cairo_t* cr, const PictureContext& context, const WorldAirport& focus) {
  const RunRecord& record = context.record;
  const View pattern(patternBounds(record, focus), 1190, 95, 680, 470);
  cairo_save(cr);
  pattern.clip(cr);
  drawTiles(cr, pattern, {}, 0);
  drawTaxiPaths(cr, pattern, context.world, 1.5, false);
  drawTracks(cr, pattern, record, 2.0, 4.0, false);
  drawUser(cr, pattern, record);
  LabelPlacer patternLabels;
  drawAirports(cr, pattern, context.world, patternLabels, 12);
  // A fixed length will do, as the bounds reach only a few miles around the airport.
  drawScaleBar(cr, pattern, 2.0);
  cairo_restore(cr);
  frameBox(cr, pattern, "Pattern at " + focus.icao + ": downwind, base, final; climb-outs");
}

// Every taxi path of the airport, with a margin.
Bounds groundBounds(const WorldInfo& world, const WorldAirport& focus) {
  Bounds bounds;
  for (const WorldTaxiPath& taxi : world.taxiPaths) {
    if (taxi.icao != focus.icao) continue;
    for (const auto& [lat, lon] : taxi.points) bounds.add(lat, lon);
  }
  // An airport without taxi paths is shown around its own point; the margin added next gives that
  // point an extent.
  if (bounds.empty()) bounds.add(focus.latitudeDegrees, focus.longitudeDegrees);
  return bounds.grown(0.12, 0.004);
}

void drawGroundPanel(cairo_t* cr, const PictureContext& context, const WorldAirport& focus) {
  const RunRecord& record = context.record;
  const View ground(groundBounds(context.world, focus), 1190, 600, 680, 420);
  cairo_save(cr);
  ground.clip(cr);
  drawTaxiPaths(cr, ground, context.world, 5.0, true);
  drawTracks(cr, ground, record, 2.5, 1.0, true);
  drawUser(cr, ground, record);
  LabelPlacer groundLabels;
  drawFlightLabels(cr, ground, record, groundLabels, true);
  drawScaleBar(cr, ground, niceNm(ground.width() / ground.pixelsPerNm() / 4));
  cairo_restore(cr);
  frameBox(cr, ground, "Ground at " + focus.icao + ": landings, taxiing, take-offs (grey: taxi paths)");
}

void drawMapKey(cairo_t* cr, const RunRecord& record) {
  long long leftOut = 0;
  for (const PositionJump& jump : record.positionJumps) {
    // Only en-route re-placements are left out for being short; jumps of other causes do not enter
    // this count.
    if (jump.cause == JumpCause::EnRouteReplacement && jump.horizontalFeet < kReplacementDrawnFromFeet)
      ++leftOut;
  }
  // Four columns of 170 pixels make up the 680 of the panels above. The 13 phases take four rows,
  // the last at 1112, just clear of the heading at 1134.
  drawLegend(cr, 1190, 1052, 4, 170);
  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, 1190, 1134, "Jumps, by cause: a dotted line from where the flight was to a cross where it was put",
       12, true);
  drawJumpLegend(cr, 1190, 1156, 2, 340);
  char shorter[160];
  // The 0.5 nm is written into the text, so it has to follow kReplacementDrawnFromFeet if that
  // changes.
  std::snprintf(shorter, sizeof shorter,
                "%lld en-route re-placements under 0.5 nm left out (the summary counts them)", leftOut);
  text(cr, 1190, 1218, shorter, 12);
  text(cr, 30, 1150, "ring: touchdown   black cross: parked out of sight (no taxi path)   dashed: the user",
       12);
}

}  // namespace

bool drawMap(const std::filesystem::path& path, const PictureContext& context, std::string* error) {
  Surface picture(kMapWidth, kMapHeight);
  cairo_t* cr = picture.cr;
  drawMapHeading(cr, context);
  drawRegionPanel(cr, context, userRegion(context.record));
  // A world without airports leaves out the two close-ups; the region and the key are still drawn.
  if (const WorldAirport* focus = busiestAirport(context)) {
    drawPatternPanel(cr, context, *focus);
    drawGroundPanel(cr, context, *focus);
  }
  drawMapKey(cr, context.record);
  // A drawing failure in any panel comes to light here, since the steps above return nothing.
  return picture.save(path, error);
}

}  // namespace velmor::sim
