/*
 * Wraps Cairo for the pictures: a Surface owns a white image and the context that draws on it, and
 * the free functions put texts, crosses and the phase legend on whatever context they are given.
 * Drawing calls are not checked one by one. Cairo keeps a failure in the context or the surface,
 * and save() looks at both before it writes the PNG. The helpers change the context's font, source
 * and line width without restoring them, so a caller sets what it needs before each draw.
 */
#include "picture_canvas.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>

#include "output/safe_text.h"
#include "outputs.h"

namespace velmor::sim {
namespace {

int withinPictureLimit(int side) { return std::clamp(side, 1, kLongestPictureSide); }

// 6466 as "6,466".
std::string grouped(std::size_t n) {
  std::string digits = std::to_string(n);
  // Working from the right keeps the places still to come unmoved: 1234567 gets a comma at 4, then
  // at 1. The index is signed so that short numbers end the loop at once: two digits start at -1.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

}  // namespace

std::size_t rowsThatFit(std::size_t rows, double rowHeight, double otherHeight) {
  // With 8-pixel rows and 199 pixels of other content this is (32767 - 199) / 8 = 4071 rows. The
  // row height must be above zero.
  const double room = std::floor((kLongestPictureSide - otherHeight) / rowHeight);
  // Compared before the cast, because converting a negative double to std::size_t is undefined.
  const std::size_t most = room >= 1.0 ? static_cast<std::size_t>(room) : 1;
  return std::min(rows, most);
}

std::string rowsLeftOutNote(std::size_t shown, std::size_t rows, const std::string& what) {
  return "the first " + grouped(shown) + " of " + grouped(rows) + " " + what + ": a picture is at most " +
         grouped(kLongestPictureSide) + " pixels high";
}

// The context is created from the surface, so `surface` has to stay declared before `cr`. On
// failure Cairo returns an object in an error state, not null, so construction goes on and save()
// tells of it.
Surface::Surface(int width, int height)
    : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, withinPictureLimit(width),
                                         withinPictureLimit(height))),
      cr(cairo_create(surface)) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

Surface::~Surface() {
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

bool Surface::save(const std::filesystem::path& path, std::string* error) {
  cairo_surface_flush(surface);
  // A surface that could not be made (no memory for it) or drawn on says why.
  const cairo_status_t drawn =
      cairo_status(cr) != CAIRO_STATUS_SUCCESS ? cairo_status(cr) : cairo_surface_status(surface);
  if (drawn != CAIRO_STATUS_SUCCESS) {
    if (error) *error = path.string() + ": cannot be drawn: " + cairo_status_to_string(drawn);
    return false;
  }
  if (cairo_surface_write_to_png(surface, path.string().c_str()) != CAIRO_STATUS_SUCCESS) {
    if (error) *error = path.string() + ": cannot be written";
    return false;
  }
  return true;
}

void setColour(cairo_t* cr, const PhaseColour& c, double alpha) {
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, alpha);
}

namespace {

// The font, its size and the pen at (x, y) for a text.
void placeText(cairo_t* cr, double x, double y, double size, bool bold) {
  // Set for every text, since the context keeps the font of the text before.
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
}

// Cairo stops drawing on the whole picture at a text that is not UTF-8, and
// a control character has no glyph: registrations and titles come from the
// data files as they are.
std::string drawable(const std::string& s) { return output::printableText(s); }

}  // namespace

void text(cairo_t* cr, double x, double y, const std::string& s, double size, bool bold) {
  placeText(cr, x, y, size, bold);
  cairo_show_text(cr, drawable(s).c_str());
}

// Sets only the size: the face and weight measured are those last selected on the context.
double textWidth(cairo_t* cr, const std::string& s, double size) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, drawable(s).c_str(), &extents);
  // The advance, unlike the inked width, counts spaces at the ends.
  return extents.x_advance;
}

void haloText(cairo_t* cr, double x, double y, const std::string& s, double size, bool bold) {
  placeText(cr, x, y, size, bold);
  cairo_text_path(cr, drawable(s).c_str());
  cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
  cairo_set_line_width(cr, 3.0);
  // The path is kept for the fill, which covers the inner half of the 3-pixel stroke and leaves
  // about 1.5 pixels of halo outside the letters.
  cairo_stroke_preserve(cr);
  cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
  cairo_fill(cr);
}

void strokeCross(cairo_t* cr, double x, double y, double half) {
  cairo_set_line_width(cr, 2.0);
  cairo_move_to(cr, x - half, y - half);
  cairo_line_to(cr, x + half, y + half);
  cairo_move_to(cr, x + half, y - half);
  cairo_line_to(cr, x - half, y + half);
  cairo_stroke(cr);
}

void drawLegend(cairo_t* cr, double x, double y, int columns, double columnWidth) {
  // Written out by hand, so a new phase needs an entry here to appear in the key.
  const ObservedPhase shown[] = {
      ObservedPhase::EnRoute,     ObservedPhase::Downwind, ObservedPhase::Base,       ObservedPhase::Final,
      ObservedPhase::RollOut,     ObservedPhase::TaxiIn,   ObservedPhase::Parked,     ObservedPhase::TaxiOut,
      ObservedPhase::TakeOffRoll, ObservedPhase::ClimbOut, ObservedPhase::OutOfSight, ObservedPhase::Stopped,
      ObservedPhase::Standing};
  int i = 0;
  for (const ObservedPhase phase : shown) {
    // Fills row by row: with 4 columns the seventh phase (i = 6) goes to column 2 of row 1,
    // counted from 0. `columns` must be at least 1.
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

void releaseDrawingCaches() {
  // Cairo's caches hold fontconfig objects, so they go before fontconfig itself is shut down. No
  // Surface may be alive by then.
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace velmor::sim
