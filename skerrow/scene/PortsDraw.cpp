// Drawing of the airport tiles: each record within sight, laid at the terrain height found under
// its corners on its first draw.
#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "platform/WorldUnits.h"
#include "scene/Ports.h"
#include "scene/SceneTransforms.h"
#include "world/Craft.h"

namespace {

// Records farther off than the visibility limit are skipped. The others get their elevation
// settled and their matrix loaded, then go out in feet with the elevation added to each corner's
// own height.
void DrawTile(ports_tile& slot)
{
    const craft* viewed = G.view_craft;
    if (!viewed) return;
    // The camera's real position: the external camera's, else the viewed craft's (the pilot's
    // view does not keep G.eye up to date).
    const bool external = G.eye.external != 0;
    const int32_t ref_x = external ? G.eye.x : viewed->Ipos_X;
    const int32_t ref_y = external ? G.eye.y : viewed->Ipos_Y;
    const int32_t ref_z = external ? G.eye.z : viewed->Ipos_Z;
    // 142112.3358 is 5,280 times 26.91521512, the world units in a statute mile, so a visibility
    // of 10 reaches about 1.42 million units.
    const double limit = G.visibility * 142112.3358;
    const int32_t n = ports_tile_records(slot);
    for (int32_t i = 0; i < n; ++i) {
        port_record& r = slot.records[i];
        const double dx = static_cast<double>(r.origin_x) - ref_x;
        const double dy = static_cast<double>(r.origin_y) - ref_y;
        const double h = ref_z;
        if (std::sqrt(dx * dx + dy * dy + h * h) > limit) continue;
        const int32_t ox = platform::WrapToInt32(std::trunc(dx * viewed->coslat));
        const int32_t oy = platform::WrapToInt32(dy);
        const int32_t oz = platform::WrapToInt32(-static_cast<double>(ref_z));
        // Works out r.elevation on the first call and returns at once on later ones; it must come
        // before the elevation is read below.
        ports_record_elevation(slot, r);
        zephro_airport_matrix(ox, oy, oz);
        // zephro_airport_matrix only writes G.airport_matrix. Without this reset glMultMatrixf
        // would multiply it onto the matrix of the record before.
        zephro_gl_identity();
        glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 1);
        glMultMatrixf(G.airport_matrix);
        G.triangle_count += 2 * r.n_polygons;
        const float elevation = static_cast<float>(r.elevation);
        for (int32_t k = 0; k < r.n_polygons; ++k) {
            const port_polygon& p = slot.polygons[r.first_polygon + k];
            const bool translucent = p.translucency != 0.0f;
            // Translucent polygons are filled even when the terrain is drawn as lines. GL takes no
            // mode change between glBegin and glEnd, so it is switched outside them and put back
            // afterwards.
            if (translucent) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            glBegin(GL_POLYGON);
            const float color[4] = {p.rgb[0], p.rgb[1], p.rgb[2], p.translucency};
            glColor4fv(color);
            for (int c = 0; c < 4; ++c) glVertex3f(p.x[c], p.y[c], elevation + p.z[c]);
            glEnd();
            if (translucent) glPolygonMode(GL_FRONT_AND_BACK, G.solid_terrain == 1 ? GL_FILL : GL_LINE);
        }
    }
    glDisable(GL_CULL_FACE);
    glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0);
    zephro_gl_texture_on();
}

}  // namespace

void ports_draw()
{
    const int rows = G.tile_rows < 4 ? G.tile_rows : 4;
    const int cols = G.tile_cols < 4 ? G.tile_cols : 4;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            if (G.port_tiles[i][j].image) DrawTile(G.port_tiles[i][j]);
}
