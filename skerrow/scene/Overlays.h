#pragma once
// Scene overlays that are not vehicle geometry: the earth axes, the body axes, stability axes and
// velocity vector of each craft, and the flight paths and wing-tip ribbons behind the craft.
// Immediate mode with integer vertices, on the window thread inside the scene pass.
//
// The earth axes and the trails load G.view_matrix, so their coordinates are world units relative
// to the viewed craft (east differences scaled by its coslat). The per-craft overlays draw in the
// craft's model frame set up by the craft drawing (feet; x right, y forward, z up).
#include <cstdint>

#include "world/Craft.h"

// The overlay switches, each mirrored into its G field (G.earth_axes and so on).
extern int32_t earth_axes_on, body_axes_on, stability_axes_on, velocity_vector_on;

// The view's overlay commands: invert a switch and store it into its G field.
void zephro_toggle_velocity_vector();
void zephro_toggle_stability_axes();
void zephro_toggle_earth_axes();
void zephro_toggle_body_axes();

// Lets the entity database turn the switches on from the display options (each G field that is
// set turns its switch on) whenever the own craft is (re)created.
void zephro_overlays_install();

// Earth axes at the viewed craft's position; drawn last in the frame, external camera only.
void zephro_draw_earth_axes();

// Body-frame overlays of one craft, external camera only.
void zephro_draw_velocity_vector(const craft* rec);
void zephro_draw_stability_axes(const craft* rec);
void zephro_draw_body_axes();
// The three above in the order the craft drawing wants them: velocity vector, body axes,
// stability axes.
void zephro_craft_overlays(craft& rec);

// Flight paths and wing-tip ribbons of every craft of the active list.
void zephro_path_draw();
void zephro_ribbons_draw();
