#include "scene/ExplosionDraw.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "scene/SceneTransforms.h"
#include "world/Collisions.h"
#include "world/Craft.h"
#include "world/GlobalState.h"

const int32_t kFlashRadius[64] = {
    0, 10, 20, 29, 39, 49, 58, 67, 77, 86, 94, 103, 111, 119, 127, 134,
    141, 148, 155, 161, 166, 172, 176, 181, 185, 188, 191, 194, 196, 198, 199, 200,
    200, 200, 199, 198, 196, 194, 191, 188, 185, 181, 176, 172, 166, 161, 155, 148,
    141, 134, 127, 119, 111, 103, 94, 86, 77, 67, 58, 49, 39, 29, 20, 10};

const int32_t kFlashHeight[64] = {
    200, 200, 200, 199, 198, 197, 196, 194, 193, 191, 188, 186, 183, 181, 178, 174,
    171, 167, 164, 160, 156, 152, 147, 143, 139, 134, 129, 125, 120, 115, 110, 105,
    100, 95, 90, 85, 80, 75, 71, 66, 61, 57, 53, 48, 44, 40, 36, 33,
    29, 26, 22, 19, 17, 14, 12, 9, 0, 0, 0, 0, 0, 0, 0, 0};

const int32_t kFireRise[32] = {
    0, 8, 15, 22, 28, 34, 39, 44, 48, 52, 55, 58, 60, 62, 63, 64,
    64, 64, 63, 62, 60, 58, 55, 52, 48, 44, 39, 34, 28, 22, 15, 8};

const int32_t kFireRise2[40] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 15, 22, 28, 34, 39, 44,
    48, 52, 55, 58, 60, 62, 63, 64, 64, 64, 63, 62, 60, 58, 55, 52,
    48, 44, 39, 34, 28, 22, 15, 8};

namespace {

// Explosion origin relative to the viewed craft.
struct Origin {
    int64_t a, b, z;
};

void OctagonCorner(int64_t a, int64_t b, int64_t r, int k, int64_t out[2])
{
    const int64_t d = 3 * r / 4;
    static const int kx[8] = {2, 1, 0, -1, -2, -1, 0, 1};
    static const int ky[8] = {0, 1, 2, 1, 0, -1, -2, -1};
    auto step = [&](int s) { return s == 2 ? r : s == -2 ? -r : s == 1 ? d : s == -1 ? -d : 0; };
    out[0] = a + step(kx[k]);
    out[1] = b + step(ky[k]);
}

// Eight quads between the octagon of radius r0 at height h0 and that of radius r1 at height h1.
void Band(const Origin& o, int64_t r0, int64_t h0, int64_t r1, int64_t h1)
{
    glBegin(GL_QUADS);
    for (int k = 0; k < 8; ++k) {
        int64_t p0[2], p1[2], q0[2], q1[2];
        OctagonCorner(o.a, o.b, r0, k, p0);
        OctagonCorner(o.a, o.b, r0, (k + 1) % 8, p1);
        OctagonCorner(o.a, o.b, r1, (k + 1) % 8, q1);
        OctagonCorner(o.a, o.b, r1, k, q0);
        glVertex3i(static_cast<GLint>(p0[0]), static_cast<GLint>(p0[1]), static_cast<GLint>(h0));
        glVertex3i(static_cast<GLint>(p1[0]), static_cast<GLint>(p1[1]), static_cast<GLint>(h0));
        glVertex3i(static_cast<GLint>(q1[0]), static_cast<GLint>(q1[1]), static_cast<GLint>(h1));
        glVertex3i(static_cast<GLint>(q0[0]), static_cast<GLint>(q0[1]), static_cast<GLint>(h1));
    }
    glEnd();
}

void Fire(const craft& c, const Origin& o, int kind)
{
    G.triangle_count += 64;
    const explosion_rec& e = c.explosion;
    const int64_t size = e.size;
    const int32_t f = e.frame;
    int64_t r0 = kind == 0 ? 0 : 2 * size;
    int64_t rise = 0;
    if (kind == 0) rise = f >= 0 && f < 32 ? size * kFireRise[f] / 256 : 0;
    else rise = f >= 0 && f < 40 ? size * kFireRise2[f] / 48 : 0;
    const float w = c.surface == 2 ? 1.0f : 0.0f;
    glColor4f(w, w, w, 1.0f);
    int64_t h = o.z;
    for (int i = 0; i < 4; ++i) {
        const int64_t t = kind == 0 ? (i + 1) * size + size / 2 : (i + 9) * size / 4;
        const bool shown = c.surface != 2 || 31 - 4 * i - f / 64 >= 0;
        if (shown) Band(o, r0, h, t, h + rise);
        r0 = t;
        h += rise;
    }
}

void CrossedQuads(const Origin& o, int64_t r0, int64_t h0, int64_t r1, int64_t h1)
{
    glBegin(GL_QUADS);
    glVertex3i(static_cast<GLint>(o.a - r0), static_cast<GLint>(o.b), static_cast<GLint>(h0));
    glVertex3i(static_cast<GLint>(o.a + r0), static_cast<GLint>(o.b), static_cast<GLint>(h0));
    glVertex3i(static_cast<GLint>(o.a + r1), static_cast<GLint>(o.b), static_cast<GLint>(h1));
    glVertex3i(static_cast<GLint>(o.a - r1), static_cast<GLint>(o.b), static_cast<GLint>(h1));
    glVertex3i(static_cast<GLint>(o.a), static_cast<GLint>(o.b - r0), static_cast<GLint>(h0));
    glVertex3i(static_cast<GLint>(o.a), static_cast<GLint>(o.b + r0), static_cast<GLint>(h0));
    glVertex3i(static_cast<GLint>(o.a), static_cast<GLint>(o.b + r1), static_cast<GLint>(h1));
    glVertex3i(static_cast<GLint>(o.a), static_cast<GLint>(o.b - r1), static_cast<GLint>(h1));
    glEnd();
}

void Smoke(const craft& c, const Origin& o)
{
    const explosion_rec& e = c.explosion;
    const int64_t s = e.size;
    const int64_t q = e.smoke_step;
    const int64_t f = e.frame;
    const int64_t since = std::max<int64_t>(0, f - e.fire_out_frame);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    int64_t inner = s;
    int64_t innerHeight = o.z + since * q;
    int64_t t = s / 32;
    const int64_t last = std::min<int64_t>(f / 32, 31);
    for (int64_t i = since / 32; i <= last; ++i) {
        G.triangle_count += 4;
        t += s / 32;
        const int64_t age = f / 32 - i;
        const int64_t outer = s + t + 16 * ((age ^ (age + 1)) & 31);
        const int64_t outerHeight = o.z + ((32 * i) | (f & 31)) * q;
        CrossedQuads(o, inner, innerHeight, outer, outerHeight);
        inner = outer;
        innerHeight = outerHeight;
    }
}

void Flash(const craft& c, const Origin& o, int64_t base)
{
    G.triangle_count += 128;
    const explosion_rec& e = c.explosion;
    const int64_t S = e.radius;
    const int phase = e.frame & 7;
    glColor4f(5.0f, 4.0f, 4.0f, 1.0f);
    int64_t r0 = 0;
    int64_t h0 = base + 200 * S / 2048;
    for (int i = 0; i < 8; ++i) {
        const int64_t r1 = S * kFlashRadius[phase + 8 * i] / 2048;
        const int64_t h1 = base + S * kFlashHeight[phase + 8 * i] / 2048;
        Band(o, r0, h0, r1, h1);
        r0 = r1;
        h0 = h1;
    }
}

// Where the eye is in the view frame (world units relative to the viewed craft): the view matrix
// is a rotation (perhaps scaled) and a translation, so the eye is -R^T t / |R|^2.
struct Eye {
    double a = 0.0, b = 0.0, z = 0.0;
};

Eye EyeOf(const float* m)
{
    const double k2 = static_cast<double>(m[0]) * m[0] + static_cast<double>(m[1]) * m[1] + static_cast<double>(m[2]) * m[2];
    Eye e;
    if (!(k2 > 0.0) || !std::isfinite(k2)) return e;
    double p[3];
    for (int j = 0; j < 3; ++j)
        p[j] = -(static_cast<double>(m[4 * j]) * m[12] + static_cast<double>(m[4 * j + 1]) * m[13] +
                 static_cast<double>(m[4 * j + 2]) * m[14]) / k2;
    e.a = p[0];
    e.b = p[1];
    e.z = p[2];
    return e;
}

// True when the eye lies inside the upright cylinder of the given radius between the two heights
// around the explosion's origin. An effect drawn around the eye would fill the whole view with
// one colour (the fire and smoke are black and opaque, the flash white) for as long as it lasts,
// so it is left out until the eye is outside it again.
bool Encloses(const Origin& o, const Eye& eye, double radius, double bottom, double top)
{
    const double da = eye.a - static_cast<double>(o.a);
    const double db = eye.b - static_cast<double>(o.b);
    return radius > 0.0 && da * da + db * db < radius * radius && eye.z >= bottom && eye.z <= top;
}

// The upright cylinder around an explosion's origin that one of its effects fills this frame:
// radius, and bottom and top above the origin, in world units.
struct Extent {
    double radius = 0.0, bottom = 0.0, top = 0.0;
};

Extent FireExtent(const explosion_rec& e, int kind)
{
    const double size = e.size;
    const int32_t f = e.frame;
    double rise = 0.0;
    if (kind == 0) rise = f >= 0 && f < 32 ? size * kFireRise[f] / 256 : 0.0;
    else rise = f >= 0 && f < 40 ? size * kFireRise2[f] / 48 : 0.0;
    const double outer = kind == 0 ? 4.5 * size : 3.0 * size;
    return {outer, 0.0, 4.0 * rise};
}

Extent SmokeExtent(const explosion_rec& e)
{
    const double s = e.size;
    const double q = e.smoke_step;
    // The rings drawn this frame: each widens by s / 32 and at most 16 x 31 more; the highest
    // ends below (32 (last + 1)) q.
    const int64_t last = std::min<int64_t>(e.frame / 32, 31);
    return {s + static_cast<double>(last + 2) * s / 32.0 + 16.0 * 31.0, 0.0, 32.0 * static_cast<double>(last + 1) * q};
}

bool EyeInFire(const craft& c, const Origin& o, const Eye& eye, int kind)
{
    Extent fire = FireExtent(c.explosion, kind);
    // The first kind is a solid cone that settles into a flat disc on the ground, hundreds of feet
    // across: an eye over it, less than its width above it, sees nothing else below the horizon.
    if (kind == 0) fire.top += 2.0 * fire.radius;
    return Encloses(o, eye, fire.radius, static_cast<double>(o.z) + fire.bottom, static_cast<double>(o.z) + fire.top);
}

bool EyeInSmoke(const craft& c, const Origin& o, const Eye& eye)
{
    const Extent smoke = SmokeExtent(c.explosion);
    return Encloses(o, eye, smoke.radius, static_cast<double>(o.z) + smoke.bottom, static_cast<double>(o.z) + smoke.top);
}

bool EyeInFlash(const craft& c, const Origin& o, const Eye& eye, int64_t base)
{
    const double S = c.explosion.radius;
    const double r = S * 200.0 / 2048.0;
    return Encloses(o, eye, r, static_cast<double>(base), static_cast<double>(base) + r);
}

}  // namespace

double zephro_explosion_reach(const craft& c)
{
    const explosion_rec& e = c.explosion;
    if (!(c.status & kStatusExploding) || !(e.effects & (kExplosionBlast | kExplosionFlash | kExplosionSmoke))) return 0.0;
    // The fire of the first kind, settled flat on the ground, is the widest while it lies there;
    // the reach keeps its width after it, so that what stays outside does not close in on the smoke.
    return std::max(FireExtent(e, 0).radius, SmokeExtent(e).radius);
}

double zephro_explosion_blast_top(const craft& c)
{
    if (!(c.status & kStatusExploding) || !(c.explosion.effects & kExplosionBlast)) return 0.0;
    return FireExtent(c.explosion, 0).top;
}

void zephro_explosions_draw()
{
    const int32_t effects = G.explosion_effects;
    const craft* viewed = G.view_craft;
    if (effects == 0 || !viewed) return;
    zephro_gl_identity();
    glMultMatrixf(G.view_matrix);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    const Eye eye = EyeOf(G.view_matrix);
    for (const craft* c = G.craft_list; c; c = c->next) {
        if (!(c->status & kStatusExploding) || !(c->status & (kStatusLocal | kStatusFromStation))) continue;
        const explosion_rec& e = c->explosion;
        const Origin o{static_cast<int64_t>(std::trunc((static_cast<double>(e.x) - viewed->Ipos_X) * viewed->coslat)),
                       static_cast<int64_t>(e.y) - viewed->Ipos_Y, static_cast<int64_t>(e.z) - viewed->Ipos_Z};
        if (effects & (kExplosionBlast | kExplosionFlash | kExplosionSmoke)) {
            if ((e.effects & kExplosionBlast) && !EyeInFire(*c, o, eye, 0)) Fire(*c, o, 0);
            if ((e.effects & kExplosionFlash) && !EyeInFire(*c, o, eye, 1)) Fire(*c, o, 1);
            if ((e.effects & kExplosionSmoke) && !EyeInSmoke(*c, o, eye)) Smoke(*c, o);
        }
        if ((effects & kExplosionFire) && (e.effects & kExplosionFire)) G.triangle_count += 12;
        const int64_t flashBase = static_cast<int64_t>(e.smoke_top) - viewed->Ipos_Z;
        if ((effects & kExplosionDebris) && (e.effects & kExplosionDebris) && !EyeInFlash(*c, o, eye, flashBase))
            Flash(*c, o, flashBase);
    }
    zephro_gl_texture_on();
}
