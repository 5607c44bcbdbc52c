/*
 * Sets up one craft with a known attitude and eye point, runs the scene's matrix routines on it,
 * and checks the numbers they leave in G and view_direction. The fixture links the craft, its type
 * table and G before each test, because the routines take their input from that shared state. Some
 * tests compare matrix elements directly, others push a point through the finished matrix and
 * check where it lands. Terrain, scene and model matrices build on G.camera_matrix, so their tests
 * first set it to identity to see the placement alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstring>

#include "scene/SceneTransforms.h"
#include "world/EntityDatabase.h"
#include "world/Trigonometry.h"
#include "support/FreshWorld.h"

namespace {

// (row r, column c) of a column-major matrix.
float At(const float* m, int r, int c) { return m[c * 4 + r]; }

// Sums in double so the check adds little rounding of its own. in and out must be different
// arrays, because out[r] is cleared before in is read.
void Apply(const float* m, const double in[4], double out[4])
{
    for (int r = 0; r < 4; ++r) {
        out[r] = 0;
        for (int c = 0; c < 4; ++c) out[r] += double(At(m, r, c)) * in[c];
    }
}

void SetIdentity(float* m)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

class SceneTransformsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::FreshWorld();
        craft_type_defaults(type_);
        // Three different lengths, so an eye point component used on the wrong axis shows up in
        // the translation.
        type_.pilot_point[0] = 1.5f;
        type_.pilot_point[1] = 12.0f;
        type_.pilot_point[2] = 3.25f;
        table_[0] = &type_;
        G.craft_types = table_;
        // Index 0 is the only valid craft type; the missing-type test relies on -1 and 1 both
        // falling outside.
        G.n_craft_types = 1;
        viewed_ = zephro_dbm_add(1);
        viewed_->coslat = 1.0f;
        viewed_->coslat_inv = 1.0f;
        // All three angles are nonzero and differ, so a swapped row or a lost sign in the camera
        // matrix cannot go unnoticed.
        zephro_rotation_matrix(1200, -3000, 20000, viewed_->axes);
        G.view_craft = viewed_;
        G.own_craft = viewed_;
    }

    craft_type_rec type_;
    craft_type_rec* table_[1];
    craft* viewed_ = nullptr;
};

}  // namespace

TEST_F(SceneTransformsTest, PilotViewIsThePermutedAttitudeWithTheEyePointOffset)
{
    ASSERT_TRUE(zephro_view_matrices());
    const float(*a)[4] = viewed_->axes;
    // Right, up and minus forward: OpenGL eye space looks down its negative z axis.
    const float pa[3][3] = {{a[0][0], a[0][1], a[0][2]},
                            {a[2][0], a[2][1], a[2][2]},
                            {-a[1][0], -a[1][1], -a[1][2]}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(pa[r][c], At(G.camera_matrix, r, c)) << r << c;
    // The eye point (1.5 right, 12 forward, 3.25 up) is (1.5, 3.25, -12) in eye axes, and the
    // translation is its negative.
    EXPECT_FLOAT_EQ(-1.5f, At(G.camera_matrix, 0, 3));
    EXPECT_FLOAT_EQ(-3.25f, At(G.camera_matrix, 1, 3));
    EXPECT_FLOAT_EQ(12.0f, At(G.camera_matrix, 2, 3));
    EXPECT_FLOAT_EQ(1.0f, At(G.camera_matrix, 3, 3));
    EXPECT_FLOAT_EQ(0.0f, At(G.camera_matrix, 3, 0));
    // The view direction is the craft's forward axis.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[1][c] * 65536.0, view_direction[c], 1.0) << c;
}

TEST_F(SceneTransformsTest, HeadTurnAndExternalCameraKeepTheRotationOrthonormal)
{
    G.head_azimuth = 3000;
    G.head_elevation = -1500;
    G.head_roll = 700;
    G.zoom_steps = 10;
    G.eye.external = 1;
    // Differs from the craft's own attitude, so using the wrong one would spoil the head rotation
    // recovered below.
    zephro_rotation_matrix(-500, 9000, 40000, G.eye.attitude);
    ASSERT_TRUE(zephro_view_matrices());
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double dot = 0;
            for (int k = 0; k < 3; ++k) dot += double(At(G.camera_matrix, i, k)) * At(G.camera_matrix, j, k);
            EXPECT_NEAR(i == j ? 1.0 : 0.0, dot, 1e-4);  // six-decimal tables
        }
    // The translation is minus the head rotation H applied to the eye point e; H is the rotation
    // part times the transpose of the permuted attitude.
    const float(*a)[4] = G.eye.attitude;
    const double pa[3][3] = {{a[0][0], a[0][1], a[0][2]},
                             {a[2][0], a[2][1], a[2][2]},
                             {-a[1][0], -a[1][1], -a[1][2]}};
    double h[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            h[r][c] = 0;
            // R = H * pa, and pa is orthonormal, so H = R * transpose(pa); hence the swapped
            // indices pa[c][k].
            for (int k = 0; k < 3; ++k) h[r][c] += At(G.camera_matrix, r, k) * pa[c][k];
        }
    double e[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) e[c] -= h[r][c] * At(G.camera_matrix, r, 3);
    // 3000 angle units are about 16.5 degrees, so ten zoom steps move the eye 2.84 sideways and
    // 9.59 back: e is about (-1.37, 3.25, -21.59). Head elevation does not change the height.
    EXPECT_NEAR(1.5 - 0.65 * 3000 / 65536.0 - 10 * std::sin(3000 * 2 * M_PI / 65536), e[0], 2e-3);
    EXPECT_NEAR(3.25, e[1], 2e-3);
    EXPECT_NEAR(-12.0 - 10 * std::cos(3000 * 2 * M_PI / 65536), e[2], 2e-3);
}

TEST_F(SceneTransformsTest, ViewedCraftWithoutATypeRecordLeavesTheMatricesAlone)
{
    // One below and one above the single-entry table; 42 and 7 are markers that any write would
    // disturb.
    for (int type : {-1, 1}) {
        viewed_->craft_type = type;
        G.camera_matrix[0] = 42.0f;
        view_direction[1] = 7;
        EXPECT_FALSE(zephro_view_matrices());
        zephro_view_setup();  // returns before any GL call
        EXPECT_EQ(42.0f, G.camera_matrix[0]);
        EXPECT_EQ(7, view_direction[1]);
    }
    viewed_->craft_type = 0;
    // A valid index whose table entry is null must be refused as well.
    table_[0] = nullptr;
    EXPECT_FALSE(zephro_view_matrices());
    G.view_craft = nullptr;
    EXPECT_FALSE(zephro_view_matrices());
    G.terrain_matrix[0] = 5.0f;
    zephro_terrain_matrix();
    zephro_scene_matrix();
    EXPECT_EQ(5.0f, G.terrain_matrix[0]);
}

TEST_F(SceneTransformsTest, AspectRatioIsFloatingPointAndNeverDividesByZero)
{
    // Integer division would give 1 here instead of 1.333.
    G.view_width = 1024;
    G.view_height = 768;
    EXPECT_DOUBLE_EQ(1024.0 / 768.0, zephro_view_aspect());
    G.view_height = 0;
    EXPECT_DOUBLE_EQ(1.0, zephro_view_aspect());
}

TEST_F(SceneTransformsTest, HudViewportFollowsTheWindowAndTheHead)
{
    G.view_width = 800;
    G.view_height = 600;
    G.view_center_x = 400;
    G.view_center_y = 300;
    zephro_hud_viewport();
    EXPECT_FLOAT_EQ(401.0f, G.hud_viewport[0]);
    EXPECT_FLOAT_EQ(400.0f, G.hud_viewport[1]);
    EXPECT_FLOAT_EQ(300.0f * -1.01f, G.hud_viewport[2]);
    EXPECT_FLOAT_EQ(300.0f, G.hud_viewport[3]);
    EXPECT_FLOAT_EQ(1.0f, G.hud_viewport[4]);
    G.head_roll = 1;
    // An off-centre value tells 600 - 250 = 350 from 250; with the centre at 300 both give the
    // same number.
    G.view_center_y = 250;
    zephro_hud_viewport();
    EXPECT_FLOAT_EQ(350.0f * -1.01f, G.hud_viewport[2]);
}

TEST_F(SceneTransformsTest, WorldAndTerrainMatricesPlaceTheCameraHeight)
{
    SetIdentity(G.camera_matrix);
    viewed_->Ipos_Z = 26915;  // about 1,000 feet
    viewed_->coslat = 0.5f;
    zephro_terrain_matrix();
    const double origin[4] = {0, 0, 0, 1};
    double out[4];
    Apply(G.terrain_matrix, origin, out);
    EXPECT_NEAR(-26915 * 0.037153706, out[2], 1e-3);
    // East-west distances shrink with the cosine of the latitude, so only this scale carries the
    // 0.5.
    EXPECT_FLOAT_EQ(0.5f * 1.188918604f, At(G.terrain_matrix, 0, 0));
    // Heights in metres become feet and are then doubled by the vertical exaggeration.
    EXPECT_FLOAT_EQ(2 * 3.280839895f, At(G.terrain_matrix, 2, 2));

    // External camera: a world point at the eye lands on the eye.
    G.eye.external = 1;
    viewed_->coslat = 1.0f;
    viewed_->Ipos_X = 2000000000;
    viewed_->Ipos_Y = 1000;
    G.eye.x = -2000000000;  // far apart: the difference must not overflow
    G.eye.y = 500;
    G.eye.z = 100;
    zephro_scene_matrix();
    // Eye minus craft in position units: x is -4,000,000,000, beyond 32 bits, and y is 500 - 1000.
    const double eye[4] = {-4000000000.0, -500, 100 - 26915, 1};
    Apply(G.view_matrix, eye, out);
    // Neighbouring floats of this size are 16 apart, hence the wide tolerance.
    EXPECT_NEAR(0.0, out[0], 20.0);  // single precision at 150 million feet
    EXPECT_NEAR(0.0, out[1], 1e-3);
    EXPECT_NEAR(0.0, out[2], 1e-3);
}

TEST_F(SceneTransformsTest, ModelAirportShadowAndTargetMatrices)
{
    SetIdentity(G.camera_matrix);
    // Model: body (right, forward, up) feet to world through the transposed attitude.
    zephro_model_matrix(viewed_->axes, 269, 0, 0);
    const double forward[4] = {0, 1, 0, 1};
    double out[4];
    Apply(G.model_matrix, forward, out);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR((c == 0 ? 269 * 0.037153706 : 0.0) + viewed_->axes[1][c], out[c], 1e-5);

    zephro_airport_matrix(0, 0, 269);
    const double corner[4] = {1, 1, 1, 1};
    Apply(G.airport_matrix, corner, out);
    EXPECT_NEAR(269 * 0.037153706 + 2.0, out[2], 1e-5);  // exaggeration 2 on polygons only

    // Shadow: every body point lands on the sloped ground plane z = su x + sv y.
    viewed_->state_pair[0] = 64;              // su = 0.5
    // Slopes are signed bytes in 128ths: 64 / 128 = 0.5 and -32 / 128 = -0.25. The cast stores
    // 224, which has to be read back as -32.
    viewed_->state_pair[1] = uint8_t(-32);    // sv = -0.25
    zephro_shadow_matrix(viewed_, 0, 0, 0);
    for (const auto& p : {std::array<double, 4>{1, 2, 3, 1}, {-4, 0.5, 7, 1}, {0, 0, 10, 1}}) {
        Apply(G.shadow_matrix, p.data(), out);
        // Uses the projected x and y, since the shadow may shift a point sideways as well as down.
        EXPECT_NEAR(0.5 * out[0] - 0.25 * out[1], out[2], 1e-5);
    }

    // Target projection: a point ahead on the forward axis sits at the centre of the mark.
    zephro_target_projection(viewed_);
    const double ahead[4] = {viewed_->axes[1][0] * 1000, viewed_->axes[1][1] * 1000, viewed_->axes[1][2] * 1000, 1};
    Apply(G.target_projection, ahead, out);
    EXPECT_NEAR(0.0, out[0] / out[3], 1e-5);
    EXPECT_NEAR(0.0, out[1] / out[3], 1e-5);
    // w comes out as half the distance ahead, so 1000 gives 500.
    EXPECT_NEAR(500.0, out[3], 0.05);
    EXPECT_FLOAT_EQ(-6.7288165f, At(G.target_projection, 2, 3));
}
