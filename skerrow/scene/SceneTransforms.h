#pragma once
// The camera's view matrix, the perspective projection and the modelview matrices the scene pass
// loads for the world, the terrain, the airports, each craft and each craft shadow, plus a few
// OpenGL state switches. Matrices are float[16] in G, column-major as glLoadMatrixf takes them.
// Everything here runs on the window thread inside the scene pass, with a current GL context
// wherever GL is called.
#include <cstdint>

#include "world/Craft.h"
#include "world/GlobalState.h"

// Feet per world unit (the inverse of 26.91521512 height units per foot).
constexpr double kFeetPerUnit = 0.037153706;

// East, north and up components of the unit viewing direction, x 65,536 and truncated; written by
// zephro_view_setup and read by the craft drawing.
extern int32_t view_direction[3];

// The view's texturing flag: the scene's 2-D texturing switch, set and cleared by the view.
extern int zephro_view_texturing;

// Builds G.camera_matrix, view_direction and the projection. Nothing changes unless a craft is
// viewed and its craft type has a record in G.craft_types.
void zephro_view_setup();
// The matrix half of the view set-up (no GL). Returns false when nothing was built.
bool zephro_view_matrices();
// The perspective projection of the view volume in G (needs a current context).
void zephro_gl_projection();
// Width over height of the view in floating point; 1 while the view has no height.
double zephro_view_aspect();

void zephro_hud_viewport();
void zephro_terrain_matrix();
void zephro_scene_matrix();
void zephro_airport_matrix(int32_t dx, int32_t dy, int32_t dz);
void zephro_model_matrix(const float attitude[3][4], int32_t dx, int32_t dy, int32_t dz);
void zephro_shadow_matrix(const craft* rec, int32_t dx, int32_t dy, int32_t dz);
void zephro_target_projection(const craft* rec);

// OpenGL state switches.
void zephro_gl_identity();
void zephro_gl_overlay_begin();
void zephro_gl_overlay_end();
void zephro_gl_texture_on();
void zephro_gl_lighting_on();
void zephro_gl_lighting_off();
