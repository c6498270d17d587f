#pragma once
// What both pictures draw with: a white Cairo image that is saved as PNG,
// texts (plain and with a halo readable over tracks), phase colours and the
// legend of the phases.
#include <cairo.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "observed_phase.h"

namespace velmor::sim {

// Cairo draws no picture wider or higher than this many pixels.
constexpr int kLongestPictureSide = 32767;

// How many of `rows` rows of `rowHeight` pixels a picture holds beside
// `otherHeight` pixels of heading and key: all of them, or as many as keep
// it within kLongestPictureSide (at least one). A picture of one row per
// flight draws these and says how many it left out (rowsLeftOutNote).
std::size_t rowsThatFit(std::size_t rows, double rowHeight, double otherHeight);
// "the first 4,071 of 6,466 flights: a picture is at most 32,767 pixels high"
std::string rowsLeftOutNote(std::size_t shown, std::size_t rows, const std::string& what);

struct Surface {
  cairo_surface_t* surface;
  cairo_t* cr;
  // Each side is kept within 1 to kLongestPictureSide pixels, so a picture
  // never fails for its size.
  Surface(int width, int height);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // False with `error` naming the file when it cannot be written.
  bool save(const std::filesystem::path& path, std::string* error);
};

void setColour(cairo_t* cr, const PhaseColour& c, double alpha = 1.0);
void text(cairo_t* cr, double x, double y, const std::string& s, double size, bool bold = false);
double textWidth(cairo_t* cr, const std::string& s, double size);
// Text with a white halo, readable over tracks.
void haloText(cairo_t* cr, double x, double y, const std::string& s, double size, bool bold = false);

// An x of half-width `half` at (x, y), stroked 2 px wide in the current source.
void strokeCross(cairo_t* cr, double x, double y, double half);

// The phases in their colours, `columns` to a row.
void drawLegend(cairo_t* cr, double x, double y, int columns, double columnWidth);

}  // namespace velmor::sim
