/*
 * Builds the camera matrix from the attitude of the viewed craft or the external camera, and
 * derives from it the matrices for terrain, scene, airports, models and shadows.
 * zephro_view_matrices has to run first in a frame, because those builders multiply
 * G.camera_matrix on the left of their own translation and scale or rotation. They compute in
 * floats and leave the result in G without touching OpenGL, so the drawing code must load it
 * itself. The camera matrix holds no world position: offsets from the viewer come in through the
 * translations, which keeps large coordinates out of single precision. The remaining functions
 * switch GL state and leave the modelview stack selected whenever they change the matrix mode.
 */
#include "scene/SceneTransforms.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>

#include "platform/WorldUnits.h"
#include "world/Trigonometry.h"

int32_t view_direction[3] = {0, 0, 0};
int zephro_view_texturing = 0;

namespace {

constexpr float kFeet = static_cast<float>(kFeetPerUnit);

// A 4 x 4 single-precision matrix, column-major: element (row r, column c) at m[c * 4 + r].
struct Mat4 {
    float m[16];

    static Mat4 Identity()
    {
        Mat4 a{};
        a.m[0] = a.m[5] = a.m[10] = a.m[15] = 1.0f;
        return a;
    }
    static Mat4 From(const float* src)
    {
        Mat4 a;
        std::memcpy(a.m, src, sizeof a.m);
        return a;
    }
    static Mat4 Translate(float x, float y, float z)
    {
        Mat4 a = Identity();
        a.m[12] = x;
        a.m[13] = y;
        a.m[14] = z;
        return a;
    }
    static Mat4 Scale(float x, float y, float z)
    {
        Mat4 a = Identity();
        a.m[0] = x;
        a.m[5] = y;
        a.m[10] = z;
        return a;
    }
    // Rows of a 3 x 3 matrix (three rows of four floats) laid in as the columns: its transpose.
    static Mat4 Transposed(const float rows[3][4])
    {
        Mat4 a = Identity();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) a.m[r * 4 + c] = rows[r][c];
        return a;
    }
    float& at(int r, int c) { return m[c * 4 + r]; }
    void CopyTo(float* dst) const { std::memcpy(dst, m, sizeof m); }
};

// The product applies b to a vertex first and a second, so the chains below read from right to
// left.
Mat4 operator*(const Mat4& a, const Mat4& b)
{
    Mat4 out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + r] * b.m[c * 4 + k];
            out.m[c * 4 + r] = sum;
        }
    return out;
}

// Rows listed, as in the head rotations: Rx, Ry, Rz of a 16-bit angle.
void HeadRotation(float h[3][3])
{
    const float se = static_cast<float>(zephro_sin(G.head_elevation));
    const float ce = static_cast<float>(zephro_cos(G.head_elevation));
    const float sa = static_cast<float>(zephro_sin(G.head_azimuth));
    const float ca = static_cast<float>(zephro_cos(G.head_azimuth));
    const float sr = static_cast<float>(zephro_sin(G.head_roll));
    const float cr = static_cast<float>(zephro_cos(G.head_roll));
    const float rx[3][3] = {{1, 0, 0}, {0, ce, se}, {0, -se, ce}};
    const float ry[3][3] = {{ca, 0, -sa}, {0, 1, 0}, {sa, 0, ca}};
    const float rz[3][3] = {{cr, sr, 0}, {-sr, cr, 0}, {0, 0, 1}};
    // h becomes Rz x Rx x Ry: azimuth turns the vector first, then elevation, then roll. Another
    // order would tilt the head about the wrong axis once it is turned; with all angles zero h is
    // the identity.
    float zx[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 3; ++k) s += rz[i][k] * rx[k][j];
            zx[i][j] = s;
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 3; ++k) s += zx[i][k] * ry[k][j];
            h[i][j] = s;
        }
}

const craft_type_rec* ViewedCraftType()
{
    const craft* viewed = G.view_craft;
    // The type number is checked against the table before it is used as an index. The entry itself
    // can still be null, which callers take as no type.
    if (!viewed || !G.craft_types) return nullptr;
    if (viewed->craft_type < 0 || viewed->craft_type >= G.n_craft_types) return nullptr;
    return G.craft_types[viewed->craft_type];
}

// Difference of two world positions as a double, free of 32-bit overflow.
double Difference(int32_t a, int32_t b) { return static_cast<double>(a) - static_cast<double>(b); }

}  // namespace

bool zephro_view_matrices()
{
    const craft_type_rec* type = ViewedCraftType();
    if (!type) return false;
    const craft* viewed = G.view_craft;

    float h[3][3];
    HeadRotation(h);

    const float azSin = static_cast<float>(zephro_sin(G.head_azimuth));
    const float azCos = static_cast<float>(zephro_cos(G.head_azimuth));
    // The eye in view axes: right, up and backward, hence the swapped and negated pilot_point
    // entries. Turning the head also shifts the eye sideways: an azimuth of 16384, a quarter turn,
    // moves it by 0.65 / 4 = 0.1625. With the head straight, zoom steps move it forward.
    const float e[3] = {type->pilot_point[0] - 0.65f * G.head_azimuth / 65536.0f -
                            G.zoom_steps * viewed->coslat_inv * azSin,
                        type->pilot_point[2], -type->pilot_point[1] - G.zoom_steps * azCos};

    const float(*a)[4] = G.eye.external ? G.eye.attitude : viewed->axes;
    // P x A: right stays, up becomes y, forward becomes minus z.
    const float pa[3][3] = {{a[0][0], a[0][1], a[0][2]},
                            {a[2][0], a[2][1], a[2][2]},
                            {-a[1][0], -a[1][1], -a[1][2]}};
    Mat4 camera = Mat4::Identity();
    for (int r = 0; r < 3; ++r) {
        float t = 0.0f;
        for (int c = 0; c < 3; ++c) {
            float s = 0.0f;
            for (int k = 0; k < 3; ++k) s += h[r][k] * pa[k][c];
            camera.at(r, c) = s;
            // t is the eye point turned by the head rotation; its negative in the last column
            // brings the eye to the origin. With head straight, no zoom and a pilot point of (0,
            // 10, 3), e is (0, 3, -10) and the column (0, -3, 10).
            t += h[r][c] * e[c];
        }
        camera.at(r, 3) = -t;
    }
    camera.CopyTo(G.camera_matrix);
    // The third row points backward, so its negative is the viewing direction. Level flight due
    // north gives (0, 65536, 0).
    for (int c = 0; c < 3; ++c) view_direction[c] = platform::WrapToInt32(-camera.at(2, c) * 65536.0);
    return true;
}

double zephro_view_aspect()
{
    if (G.view_height <= 0) return 1.0;
    return static_cast<double>(G.view_width) / static_cast<double>(G.view_height);
}

void zephro_gl_projection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(G.field_of_view, zephro_view_aspect(), G.near_plane, G.far_plane);
    // Later matrix calls such as glMultMatrixf act on the selected stack, so the modelview has to
    // be current again on return.
    glMatrixMode(GL_MODELVIEW);
}

void zephro_view_setup()
{
    if (!zephro_view_matrices()) return;
    // The outside cameras scale the automatic near plane by their distance from the craft; the
    // pilot's eye has none, and a plane left far out by a tower camera would hide the ground.
    if (G.near_plane_auto && !G.eye.external) G.near_plane = kDefaultNearPlane;
    // Has to follow the near plane reset, since the projection reads G.near_plane.
    zephro_gl_projection();
}

void zephro_hud_viewport()
{
    const bool headTurned = G.head_azimuth != 0 || G.head_elevation != 0 || G.head_roll != 0;
    // Half the height serves while the head is straight; once any head angle is set, the distance
    // from the view centre to the other edge takes over. A height of 768 with the head straight
    // gives 384 and a stored scale of -387.84.
    const int ys = headTurned ? G.view_height - G.view_center_y : G.view_height / 2;
    G.hud_viewport[0] = static_cast<float>((G.view_width + 2) / 2);
    G.hud_viewport[1] = static_cast<float>(G.view_center_x);
    G.hud_viewport[2] = static_cast<float>(ys) * -1.01f;
    G.hud_viewport[3] = static_cast<float>(G.view_center_y);
    G.hud_viewport[4] = 1.0f;
    G.hud_viewport[5] = 0.0f;
}

void zephro_terrain_matrix()
{
    const craft* viewed = G.view_craft;
    if (!viewed) return;
    // Only the height is translated, so terrain vertices must already be relative to the viewer
    // east and north.
    const int32_t height = G.eye.external ? G.eye.z : viewed->Ipos_Z;
    const float hc = static_cast<float>(height * kFeetPerUnit);
    // 1.1889186 feet is 32 world units, the horizontal step of terrain coordinates, and
    // 3.280839895 is feet per metre. East-west also shrinks with the latitude's cosine.
    const float sx = viewed->coslat * 1.188918604f;
    const float sz = static_cast<float>(G.height_exaggeration) * 3.280839895f;
    const Mat4 m = Mat4::From(G.camera_matrix) * Mat4::Translate(0.0f, 0.0f, -hc) *
                   Mat4::Scale(sx, 1.1889186f, sz);
    m.CopyTo(G.terrain_matrix);
}

void zephro_scene_matrix()
{
    const craft* viewed = G.view_craft;
    if (!viewed) return;
    double d[3] = {0.0, 0.0, 0.0};
    // Without the external camera the viewed craft is itself the origin and the offset stays zero.
    if (G.eye.external) {
        d[0] = Difference(viewed->Ipos_X, G.eye.x) * viewed->coslat;
        d[1] = Difference(viewed->Ipos_Y, G.eye.y);
        d[2] = Difference(viewed->Ipos_Z, G.eye.z);
    }
    const Mat4 m = Mat4::From(G.camera_matrix) *
                   Mat4::Translate(static_cast<float>(d[0] * kFeetPerUnit), static_cast<float>(d[1] * kFeetPerUnit),
                                   static_cast<float>(d[2] * kFeetPerUnit)) *
                   Mat4::Scale(kFeet, kFeet, kFeet);
    m.CopyTo(G.view_matrix);
}

void zephro_airport_matrix(int32_t dx, int32_t dy, int32_t dz)
{
    // Airport vertices are already in feet, so only their height is scaled, by the terrain's
    // exaggeration. The scale acts before the translation, which leaves dz itself unexaggerated.
    const Mat4 m = Mat4::From(G.camera_matrix) *
                   Mat4::Translate(static_cast<float>(dx * kFeetPerUnit), static_cast<float>(dy * kFeetPerUnit),
                                   static_cast<float>(dz * kFeetPerUnit)) *
                   Mat4::Scale(1.0f, 1.0f, static_cast<float>(G.height_exaggeration));
    m.CopyTo(G.airport_matrix);
}

void zephro_model_matrix(const float attitude[3][4], int32_t dx, int32_t dy, int32_t dz)
{
    // The attitude rows are the craft's axes in world terms; the transpose takes model
    // coordinates, in feet, into the world.
    const Mat4 m = Mat4::From(G.camera_matrix) *
                   Mat4::Translate(static_cast<float>(dx * kFeetPerUnit), static_cast<float>(dy * kFeetPerUnit),
                                   static_cast<float>(dz * kFeetPerUnit)) *
                   Mat4::Transposed(attitude);
    m.CopyTo(G.model_matrix);
}

void zephro_shadow_matrix(const craft* rec, int32_t dx, int32_t dy, int32_t dz)
{
    if (!rec) return;
    // Slopes of the ground under the craft, east and north, as signed bytes x 128.
    const float su = static_cast<int8_t>(rec->state_pair[0]) / 128.0f;
    // The cast brings back the sign of the stored byte: 240 reads as -16, a slope of -0.125.
    const float sv = static_cast<int8_t>(rec->state_pair[1]) / 128.0f;
    float mapped[3][4] = {};
    for (int j = 0; j < 3; ++j) {
        mapped[j][0] = rec->axes[j][0];
        mapped[j][1] = rec->axes[j][1];
        // The height of each axis is replaced by the ground plane's height at its east and north
        // parts, which flattens the model onto the slope. On level ground a vertical axis shrinks
        // to nothing.
        mapped[j][2] = su * rec->axes[j][0] + sv * rec->axes[j][1];
    }
    // R'^T c: the centre point carried onto the ground plane.
    float rc[3];
    for (int i = 0; i < 3; ++i) {
        float s = 0.0f;
        for (int j = 0; j < 3; ++j) s += mapped[j][i] * rec->center_offset[j];
        rc[i] = s;
    }
    // center_offset is in world units like dx, so the carried centre is subtracted before the
    // conversion to feet.
    const Mat4 m = Mat4::From(G.camera_matrix) *
                   Mat4::Translate(static_cast<float>((dx - rc[0]) * kFeetPerUnit),
                                   static_cast<float>((dy - rc[1]) * kFeetPerUnit),
                                   static_cast<float>((dz - rc[2]) * kFeetPerUnit)) *
                   Mat4::Transposed(mapped);
    m.CopyTo(G.shadow_matrix);
}

void zephro_target_projection(const craft* rec)
{
    if (!rec) return;
    Mat4 m{};
    for (int c = 0; c < 3; ++c) {
        m.at(0, c) = rec->axes[0][c];
        m.at(1, c) = rec->axes[2][c];
        m.at(2, c) = 0.50000095f * rec->axes[1][c];
        // The divisor is half the forward distance, so the picture's edge lies where the sideways
        // offset is half the distance ahead, about 26.6 degrees off the axis. With the -6.7288165
        // below, the near plane falls about 6.73 units ahead.
        m.at(3, c) = 0.5f * rec->axes[1][c];
    }
    m.at(2, 3) = -6.7288165f;
    m.CopyTo(G.target_projection);
}

void zephro_gl_identity()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void zephro_gl_overlay_begin() { zephro_gl_identity(); }

// The overlay start pushes no matrix, so there is nothing to pop here.
void zephro_gl_overlay_end() {}

void zephro_gl_texture_on()
{
    if (zephro_view_texturing) glEnable(GL_TEXTURE_2D);
}

void zephro_gl_lighting_on()
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Discards the loaded modelview matrix; a model's matrix has to be loaded after this call.
    zephro_gl_identity();
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

void zephro_gl_lighting_off()
{
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    // Lighting switched polygons to filled, so line mode returns only when the terrain is not
    // solid.
    if (!G.solid_terrain) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
}
