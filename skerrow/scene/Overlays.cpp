/*
 * Draws the optional OpenGL overlays of the 3D view: earth, body and stability axes, a velocity
 * arrow, and the flight paths and wing ribbons that craft leave behind. The four axis and arrow
 * overlays are gated by integer flags, which the toggles flip and a database hook can switch on,
 * and they appear only with the external camera. Paths and ribbons have their own switches in G
 * and in each craft, and share one routine that turns a ring buffer into line strips relative to
 * the viewed craft. The body-frame overlays draw in whatever matrix is current, so the craft's
 * transform must be loaded first, while the others load the view matrix themselves.
 */
#include "scene/Overlays.h"

#include <GL/gl.h>

#include <cmath>

#include "platform/WorldUnits.h"
#include "scene/SceneTransforms.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/Trails.h"

// The draw functions test these flags; the toggles also copy them into G.
int32_t earth_axes_on = 0, body_axes_on = 0, stability_axes_on = 0, velocity_vector_on = 0;

namespace {

constexpr double kRadiansPerDegree = 0.017453292;
constexpr double kKnotsPerFootPerSecond = 0.5925;

bool ExternalCamera() { return G.eye.external == 1; }

// Wrapping difference of two world coordinates.
int32_t Diff(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// The four corners must follow the outline in order, or the quad crosses itself.
void Quad(const int p[4][3])
{
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) glVertex3i(p[i][0], p[i][1], p[i][2]);
    glEnd();
}

// Two crossed strips one unit wide between a and b, widened along the axes u and v (0 x, 1 y,
// 2 z).
void CrossedStrips(const int a[3], const int b[3], int u, int v)
{
    for (int axis : {u, v}) {
        int p[4][3] = {{a[0], a[1], a[2]}, {a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {b[0], b[1], b[2]}};
        // Only the two middle corners move, which keeps the outline order a, a+1, b+1, b. The
        // second strip lies in another plane, so the line still shows when the first is seen
        // edge-on.
        p[1][axis] += 1;
        p[2][axis] += 1;
        Quad(p);
    }
}

// Alpha and beta (radians) and the length for the velocity overlays of a craft. Playback
// entities carry their own flight values; everything else shows the HUD's.
struct FlightAngles {
    // Angles are in radians, and length is one fifth of the speed plus 1.
    double alpha, beta, length;
};

FlightAngles AnglesOf(const craft& c)
{
    // In mode 4 entity 0 still takes the HUD branch; in mode 5 no craft does.
    if (G.mode == 5 || (G.mode == 4 && c.entity_number != 0)) {
        return {c.hud_values.alpha_deg * kRadiansPerDegree, c.hud_values.beta_deg * kRadiansPerDegree,
                c.hud_values.speed / 5.0 + 1.0};
    }
    const double forward =
        (c.status & kStatusLocal) ? c.dynamics.env.state_pub[1] : c.dynamics.remote.vel_body[1];
    // The HUD angles are used as radians without conversion. A forward speed of 100 ft/s is 59.25
    // knots, which gives a length of 12.85.
    return {G.hud_data.alpha, G.hud_data.beta, forward * kKnotsPerFootPerSecond / 5.0 + 1.0};
}

int Trunc(double v) { return platform::WrapToInt32(v); }

// Draws one ring (three coordinate arrays) newest point first, down to position 0 and, once the
// ring has wrapped, on from position 9,999 down to the point after the newest.
void DrawRing(const int32_t* const ring[3], int index, int count, const craft& viewed)
{
    if (index < 0 || index >= kTrailPoints) return;
    const double coslat = viewed.coslat;
    auto vertex = [&](int i) {
        // Differences are taken in integers before any scaling, so the viewed craft sits at the
        // origin. The X scale comes from the viewed craft's latitude, not from that of the craft
        // that left the trail.
        glVertex3i(Trunc(Diff(ring[0][i], viewed.Ipos_X) * coslat), Diff(ring[1][i], viewed.Ipos_Y),
                   Diff(ring[2][i], viewed.Ipos_Z));
    };
    glBegin(GL_LINE_STRIP);
    for (int i = index; i >= 0; --i) vertex(i);
    glEnd();
    if (count > kTrailPoints - 2) {
        glBegin(GL_LINE_STRIP);
        // Position 0 is repeated to join the two strips. With index 2 in a wrapped ring the first
        // strip runs 2, 1, 0 and the second 0, 9999, down to 3; no line links 3 to 2, the oldest
        // and newest points.
        vertex(0);
        for (int i = kTrailPoints - 1; i > index; --i) vertex(i);
        glEnd();
    }
}

// A colour word drawn as its RGBA bytes (red in the low byte).
void ColorWord(uint32_t word)
{
    glColor4ub(static_cast<GLubyte>(word), static_cast<GLubyte>(word >> 8), static_cast<GLubyte>(word >> 16),
               static_cast<GLubyte>(word >> 24));
}

// A trail shows only when the top (alpha) byte is exactly 0xFF; 0xFE already hides it.
bool ShownWord(uint32_t word) { return (word >> 24) == 0xFF; }

void TexturingBackOn()
{
    if (zephro_view_texturing) glEnable(GL_TEXTURE_2D);
}

// Options can only switch overlays on: a zero argument leaves its flag as it was.
void ApplyDisplayOptions(int body, int stability, int earth, int velocity)
{
    if (body) body_axes_on = 1;
    if (stability) stability_axes_on = 1;
    if (earth) earth_axes_on = 1;
    if (velocity) velocity_vector_on = 1;
}

}  // namespace

void zephro_toggle_velocity_vector() { G.velocity_vector = velocity_vector_on = !velocity_vector_on; }
void zephro_toggle_stability_axes() { G.stability_axes = stability_axes_on = !stability_axes_on; }
void zephro_toggle_earth_axes() { G.earth_axes = earth_axes_on = !earth_axes_on; }
void zephro_toggle_body_axes() { G.body_axes = body_axes_on = !body_axes_on; }

void zephro_overlays_install() { EntityDatabaseHooks().axes_overlays = ApplyDisplayOptions; }

void zephro_draw_earth_axes()
{
    if (!earth_axes_on || !ExternalCamera()) return;
    // Fog is off so that distance does not fade the lines, and it is enabled again at the end
    // whatever its state was on entry.
    glDisable(GL_FOG);
    zephro_gl_overlay_begin();
    glMultMatrixf(G.view_matrix);
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.0f, 0.0f, 0.5f, 0.5f);
    for (const craft* c = G.craft_list; c; c = c->next) {
        if (!(c->status & (kStatusLocal | kStatusFromStation))) continue;
        // Along each world axis two crossed wedges, narrow at the + end and wide at the - end.
        for (int axis = 0; axis < 3; ++axis) {
            for (int side = 1; side <= 2; ++side) {
                // The modulo picks the two other axes; for axis 2 they are 0 and 1. Axis 0 with
                // side 1 gives the corners (2000,0,0), (2000,2,0), (-2000,20,0), (-2000,0,0).
                const int across = (axis + side) % 3;
                int p[4][3] = {};
                p[0][axis] = 2000;
                p[1][axis] = 2000;
                p[1][across] = 2;
                p[2][axis] = -2000;
                p[2][across] = 20;
                p[3][axis] = -2000;
                Quad(p);
            }
        }
    }
    zephro_gl_overlay_end();
    TexturingBackOn();
    glEnable(GL_FOG);
}

void zephro_draw_body_axes()
{
    if (!body_axes_on || !ExternalCamera()) return;
    glColor4f(0.5f, 0.0f, 0.0f, 0.5f);
    for (int axis = 0; axis < 3; ++axis) {
        int a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
        a[axis] = -100;
        b[axis] = 100;
        CrossedStrips(a, b, (axis + 1) % 3, (axis + 2) % 3);
    }
}

// Builds each axis as a line through the origin from the sines and cosines of alpha and beta, with
// arms of up to 100 units. At zero angles the three lie on the body axes; at alpha 30 degrees the
// wind line ends near (0, 86, -50) and the normal near (0, 50, 86).
void zephro_draw_stability_axes(const craft* rec)
{
    if (!rec || !stability_axes_on || !ExternalCamera()) return;
    const FlightAngles f = AnglesOf(*rec);
    const double ca = std::cos(f.alpha), sa = std::sin(f.alpha), cb = std::cos(f.beta), sb = std::sin(f.beta);
    const int s_b = Trunc(100 * sb), s_a = Trunc(100 * sa), cacb = Trunc(100 * ca * cb);
    glColor4f(0.0f, 0.5f, 0.5f, 0.5f);
    const int wind[2][3] = {{-s_b, -cacb, s_a}, {s_b, cacb, -s_a}};
    const int normal[2][3] = {{0, -s_a, -cacb}, {0, s_a, cacb}};
    const int lateral[2][3] = {{-cacb, s_b, 0}, {cacb, -s_b, 0}};
    CrossedStrips(wind[0], wind[1], 0, 2);
    CrossedStrips(normal[0], normal[1], 0, 2);
    CrossedStrips(lateral[0], lateral[1], 0, 1);
}

void zephro_draw_velocity_vector(const craft* rec)
{
    if (!rec || !velocity_vector_on || !ExternalCamera()) return;
    const FlightAngles f = AnglesOf(*rec);
    // A length of 12.85 gives an arrow about 10 units long.
    const int l = Trunc(0.8 * f.length);
    glPushMatrix();
    // OpenGL applies the later rotation to the vertices first, so beta turns the arrow about Z
    // before alpha tips it about X. Positive alpha lowers the tip and positive beta moves it
    // towards +X, as with the wind line of the stability axes.
    glRotatef(static_cast<float>(f.alpha / kRadiansPerDegree), -1.0f, 0.0f, 0.0f);
    glRotatef(static_cast<float>(f.beta / kRadiansPerDegree), 0.0f, 0.0f, -1.0f);
    glColor4f(0.7f, 0.7f, 0.4f, 0.5f);
    static const int kBase[4][3] = {{1, 0, 1}, {-1, 0, 1}, {-1, 0, -1}, {1, 0, -1}};
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 4; ++i) {
        // Each side joins two neighbouring base corners to the tip at (0, l, 0); the modulo closes
        // the last side back to corner 0.
        for (const int* corner : {kBase[i], kBase[(i + 1) % 4]}) {
            glNormal3i(corner[0], corner[1], corner[2]);
            glVertex3i(corner[0], corner[1], corner[2]);
        }
        glNormal3i(0, 0, 0);
        glVertex3i(0, l, 0);
    }
    glEnd();
    glPopMatrix();
}

void zephro_craft_overlays(craft& rec)
{
    // The arrow restores the matrix it rotates, so the axes after it are drawn in the unrotated
    // body frame.
    zephro_draw_velocity_vector(&rec);
    zephro_draw_body_axes();
    zephro_draw_stability_axes(&rec);
}

void zephro_path_draw()
{
    const craft* viewed = G.view_craft;
    if (!G.flight_path_active || !viewed) return;
    glDisable(GL_FOG);
    zephro_gl_identity();
    glMultMatrixf(G.view_matrix);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (const craft* c = G.craft_list; c; c = c->next) {
        const craft_trails* t = c->trails;
        if (!path_shown || !(c->status & kStatusPathOn) || !c->show_path || !t || !t->path_on) continue;
        const uint32_t word = c->colors[1];
        if (!ShownWord(word)) continue;
        glLineWidth(G.flight_path_width);
        // Opaque black, 0xFF000000, stands for "use path_color"; the path is really drawn black
        // only when that pointer is null.
        if ((word & 0xFFFFFF) != 0 || !c->path_color) {
            ColorWord(word);
        } else {
            glColor4fv(c->path_color);
        }
        G.triangle_count += 6 * t->path_count;
        const int32_t* const ring[3] = {t->path[0], t->path[1], t->path[2]};
        DrawRing(ring, t->path_index, t->path_count, *viewed);
        glLineWidth(1.0f);
    }
    zephro_gl_texture_on();
    glEnable(GL_FOG);
}

void zephro_ribbons_draw()
{
    const craft* viewed = G.view_craft;
    if (!G.ribbons_active || !viewed) return;
    glDisable(GL_FOG);
    zephro_gl_overlay_begin();
    glMultMatrixf(G.view_matrix);
    glDisable(GL_TEXTURE_2D);
    for (const craft* c = G.craft_list; c; c = c->next) {
        const craft_trails* t = c->trails;
        if (!ribbons_shown || !(c->status & kStatusPathOn) || !t || !t->ribbons_on) continue;
        glLineWidth(G.ribbons_width);
        // Gathers what differs between the two ribbons so that one loop draws both. firstRing is
        // the first of three consecutive coordinate arrays: 3 to 5 for port, 0 to 2 for starboard.
        struct Tip {
            uint32_t word;
            int32_t shown;
            const float* geometryColor;
            const float* ownColor;
            int firstRing;
        };
        const Tip tips[2] = {{c->colors[2], c->show_port_ribbon, c->port_ribbon_color, t->port_color, 3},
                             {c->colors[3], c->show_starboard_ribbon, c->starboard_ribbon_color, t->starboard_color, 0}};
        for (const Tip& tip : tips) {
            if (!ShownWord(tip.word) || !tip.shown) continue;
            if ((tip.word & 0xFFFFFF) != 0) {
                ColorWord(tip.word);
            } else {
                // For a black word the craft's own colour pointer wins, and the colour kept with
                // the trails is the fallback.
                glColor4fv(tip.geometryColor ? tip.geometryColor : tip.ownColor);
            }
            G.triangle_count += 3 * t->ribbons_count;
            const int32_t* const ring[3] = {t->ribbons[tip.firstRing], t->ribbons[tip.firstRing + 1],
                                            t->ribbons[tip.firstRing + 2]};
            // Both ribbons share one index and count, so their points must be recorded in step.
            DrawRing(ring, t->ribbons_index, t->ribbons_count, *viewed);
        }
        glLineWidth(1.0f);
    }
    zephro_gl_overlay_end();
    TexturingBackOn();
    glEnable(GL_FOG);
}
