#pragma once
// Where a point of the earth lands on a panel of map.png: the bounds a panel
// shows and its equirectangular view.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "data/angles.h"
#include "tile_grid.h"

namespace velmor::sim {

constexpr double kDegreesPerNm = 1.0 / 60.0;

struct Bounds {
  // The inverted start values let the first add() set all four edges, and until then south > north
  // marks the box as empty.
  double south = 1e9, north = -1e9, west = 1e9, east = -1e9;
  void add(double lat, double lon) {
    south = std::min(south, lat);
    north = std::max(north, lat);
    west = std::min(west, lon);
    east = std::max(east, lon);
  }
  bool empty() const { return south > north; }
  // With fraction 0.1 and least 0.02, a span of 1 degree gains 0.1 at each end, while a single
  // point still gains 0.02.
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
// picture with equal scale both ways. A longitude is drawn where it lies
// nearest the middle: across 180 degrees from a view around 179.9 E, -179.9
// is drawn as 180.1.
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
  double px(double lon) const {
    return x_ + width_ / 2.0 + std::remainder(lon - centreLon_, 360.0) * cosLat_ * scale_;
  }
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

}  // namespace velmor::sim
