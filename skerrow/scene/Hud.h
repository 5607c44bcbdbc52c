#pragma once
// The head-up display of the viewed craft: the per-frame update (which parts are visible, the aiming
// mode, the targeting solution, every number as a fixed-width text, where each symbol sits in HUD
// units) and the drawing of what the update left in G, as line symbology in one colour.
//
// HUD units: integers with the origin at the HUD centre, x right, y up. The pitch ladder has 200
// units per degree, the flight path marker 10,504.2265625 per radian, the heading tape 80 per degree.
// Everything runs on the window thread inside the scene pass, under the world lock.
#include <cstddef>
#include <cstdint>

#include "world/Craft.h"
#include "world/GlobalState.h"

// Ladder transform of the frame: shift in HUD units and roll in degrees.
extern float hud_ladder_shift_x, hud_ladder_shift_y, hud_ladder_roll;

// Number formats. Each writes a terminated text into out (size bytes, the terminator included); a
// text longer than the field is cut to it.
// "%6d", or "%6.0e" below -99,999 and from 1,000,000 on.
void hud_format_int6(int32_t value, char* out, size_t size);
// "%7d", or "%7.1e" below -999,999 and from 10,000,000 on.
void hud_format_int7(int32_t value, char* out, size_t size);
// One decimal, right-aligned in seven characters (12.34 -> "   12.3", -0.5 -> "   -0.5").
void hud_format_fixed1(double x, char* out, size_t size);
// Two decimals, right-aligned in seven characters (0.05 -> "   0.05", -0.5 -> "  -0.50").
void hud_format_fixed2(double x, char* out, size_t size);

// True when the gun or heat-seeker "SHOOT" cue is due: the pipper within 649 units of the HUD centre
// on both axes and within 149 of the target box on both axes.
bool hud_shoot_cue(int32_t pipperX, int32_t pipperY, int32_t targetX, int32_t targetY);

// Fills G's HUD work area and the targeting solution for G.view_craft (nothing without one).
void zephro_hud_update();
// Targeting solution of rec for targeting type 0 (radar), 1 (gun), 2 (heat-seeker), 3 (radar
// missile), 4 and 5 (bombs).
void zephro_hud_target(craft* rec, int type);
// A missile's seeker: the targeting solution from the missile's own position and axes; returns
// G.target_lock.
int zephro_hud_seeker(craft* rec, int type);
// Fills G.hud_to_screen and G.hud_span from G.model_matrix, G.hud_viewport and the pilot's eye point.
void zephro_hud_reference(const craft_type_rec* type, int32_t xMinus, int32_t xPlus, int32_t yPlus, int32_t yMinus);

// Where a HUD is drawn, in normalised view coordinates (-1..1 across the view): its size, its
// centre in hundredths (as the settings give it) and the window that clips it.
struct hud_window {
    double size, x, y;
    double left, right, bottom, top;
};
// What an outside view's HUD window keeps clear at each edge of the view, in normalised units.
constexpr double kHudViewMargin = 0.03;
// The window of the HUD settings (size, x, y), as they place it.
hud_window hud_settings_window(double size, double x, double y);
// The same for an outside view of the given aspect (width / height), kept whole inside the view:
// widened where the fixed symbology would reach past it, shrunk only when it would not fit the
// view at all, and moved in from the edges just as far as needed to keep kHudViewMargin clear.
hud_window hud_fit_window(double size, double x, double y, double aspect);
// The normalised view units one HUD unit spans across (x) and up (y) at a size and a view aspect
// (width / height): the same number of pixels both ways, so the HUD keeps its proportions.
struct hud_scale {
    double x, y;
};
hud_scale hud_units_scale(double size, double aspect);

// Draws the HUD the update prepared (the projection matrix is expected to be identity).
void zephro_hud_draw();
// One GL_LINES segment.
void hud_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Every strip of a symbol (int16 strip count, then per strip a segment count and its points),
// shifted by (dx, dy).
void hud_strips(const int16_t* symbol, int32_t dx, int32_t dy);
// A string in the stroke font: glyph point (gx, gy) lands at (x + size gx / 100, y + size gy / 100);
// every character advances x by size x 110 / 100.
void hud_text(const char* text, int32_t x, int32_t y, int32_t size);
