/*
 * Pins down a fixed-point trigonometry library in which 65536 units make a full turn, working up
 * from table rows to the scalar functions and then to the rotation matrices built from angles.
 * Exact comparisons are used where an argument lands on a table row or the result is defined by
 * identity, and tolerances where interpolation or float storage adds error. The tests share no
 * state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "world/Trigonometry.h"

namespace {

// Checks the left 3x3 block row against row: 1 on the diagonal, 0 elsewhere. The fourth column is
// ignored. A mirrored matrix would pass too, so direction needs the single-angle checks.
void ExpectOrthonormal(float m[3][4])
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double dot = 0;
            // Widening to double before multiplying keeps the check's own rounding far below the
            // 2e-5 tolerance.
            for (int k = 0; k < 3; ++k) dot += double(m[i][k]) * m[j][k];
            EXPECT_NEAR(i == j ? 1.0 : 0.0, dot, 2e-5) << "rows " << i << ", " << j;
        }
    }
}

}  // namespace

TEST(TrigonometryTest, TablesHoldSixDecimalRowsWithTheirEndRows)
{
    EXPECT_DOUBLE_EQ(0.006136, zephro_trig_row(TRIG_SINE, 1).value);
    EXPECT_DOUBLE_EQ(1.0, zephro_trig_row(TRIG_SINE, 256).value);
    // The last sine row still has a slope, toward the value one row past the quarter turn: cos(2
    // pi / 1024) - 1 is about -0.000019.
    EXPECT_DOUBLE_EQ(-0.000019, zephro_trig_row(TRIG_SINE, 256).delta);
    EXPECT_DOUBLE_EQ(1.570796, zephro_trig_row(TRIG_ARCSINE, 256).value);
    // The last arcsine row has no successor within the domain, so it repeats the delta of row 255.
    EXPECT_DOUBLE_EQ(0.088417, zephro_trig_row(TRIG_ARCSINE, 256).delta);
    EXPECT_DOUBLE_EQ(0.088417, zephro_trig_row(TRIG_ARCSINE, 255).delta);
    EXPECT_DOUBLE_EQ(1.0, zephro_trig_row(TRIG_SECANT, 0).value);
}

TEST(TrigonometryTest, SineFamilyFoldsQuadrantsAndWrapsAtAFullTurn)
{
    EXPECT_DOUBLE_EQ(1.0, zephro_sin(16384));
    EXPECT_DOUBLE_EQ(-1.0, zephro_sin(-16384));
    EXPECT_DOUBLE_EQ(1.0, zephro_cos(0));
    EXPECT_DOUBLE_EQ(-1.0, zephro_cos(32768));
    EXPECT_DOUBLE_EQ(0.0, zephro_sin(32768));
    for (int a : {0, 1, 100, 8192, 20000, 40000, 60000, -3}) {
        EXPECT_DOUBLE_EQ(zephro_sin(a), zephro_sin(a + 65536)) << a;
        EXPECT_DOUBLE_EQ(zephro_sin(a), zephro_sin(a - 3 * 65536)) << a;
        EXPECT_NEAR(std::sin(a * 2 * M_PI / 65536), zephro_sin(a), 5e-6) << a;  // linear interpolation over 64 units
        EXPECT_NEAR(std::cos(a * 2 * M_PI / 65536), zephro_cos(a), 5e-6) << a;
    }
    // Any int is accepted: only the low 16 bits count.
    EXPECT_DOUBLE_EQ(zephro_sin(0xffff), zephro_sin(0x7fffffff));
    // The long long arithmetic avoids int overflow and comes to 16383. The low 16 bits of
    // 0x7fffffff stand for -1, and cos(-1) equals sin(16384 - 1).
    EXPECT_DOUBLE_EQ(zephro_cos(0x7fffffff), zephro_sin(0x7fffffff + 16384LL - 65536 * 32768LL));
}

TEST(TrigonometryTest, TangentAndSecantSignsAndTheLibraryNearAQuarterTurn)
{
    struct Case {
        int a;
        double expected;
    };
    const double u = 2 * M_PI / 65536;
    const Case tangents[] = {{8192, 1.0}, {8192 + 16384, -1.0}, {8192 + 32768, 1.0}, {-8192, -1.0}};
    for (const Case& c : tangents) EXPECT_NEAR(c.expected, zephro_tan(c.a), 1e-6) << c.a;
    const Case secants[] = {{0, 1.0}, {32768, -1.0}, {20000, 1.0 / std::cos(20000 * u)},
                            {40000, 1.0 / std::cos(40000 * u)}, {60000, 1.0 / std::cos(60000 * u)}};
    // The tolerance grows with the secant: at 20000 units the value is about -2.94, allowing about
    // 0.0004.
    for (const Case& c : secants) EXPECT_NEAR(c.expected, zephro_sec(c.a), 1e-4 * std::fabs(c.expected) + 1e-4) << c.a;

    // From folded angle 16,320 on, the library takes the whole argument at 0.0000958738 rad/unit.
    EXPECT_DOUBLE_EQ(std::tan(16320 * 0.0000958738), zephro_tan(16320));
    EXPECT_DOUBLE_EQ(1.0 / std::cos(16383 * 0.0000958738), zephro_sec(16383));
    // One unit below the switch the result must differ from the library's, which shows
    // interpolation is still in use there.
    EXPECT_NE(std::tan(16319 * 0.0000958738), zephro_tan(16319));
}

TEST(TrigonometryTest, ArcsineClampsAndInterpolates)
{
    EXPECT_DOUBLE_EQ(1.570796, zephro_asin(65536));
    EXPECT_DOUBLE_EQ(-1.570796, zephro_asin(-70000));
    EXPECT_DOUBLE_EQ(1.570796, zephro_asin(1 << 30));
    EXPECT_DOUBLE_EQ(0.0, zephro_asin(0));
    // Sine 0.5 falls exactly on row 128 of 256, so the result is the stored value for pi/6.
    EXPECT_DOUBLE_EQ(0.523599, zephro_asin(32768));
    EXPECT_NEAR(std::asin(0.3), zephro_asin(int(0.3 * 65536)), 1e-4);
    EXPECT_DOUBLE_EQ(-zephro_asin(12345), zephro_asin(-12345));
}

TEST(TrigonometryTest, AttitudeMatricesAreOrthonormalAndPointTheRightWay)
{
    float m[3][4];
    EXPECT_EQ(m, zephro_rotation_matrix(0, 0, 0, m));
    EXPECT_FLOAT_EQ(1.0f, m[0][0]);
    EXPECT_FLOAT_EQ(1.0f, m[1][1]);
    EXPECT_FLOAT_EQ(1.0f, m[2][2]);

    zephro_rotation_matrix(0, 0, 16384, m);  // heading grows toward the west
    EXPECT_NEAR(-1.0, m[1][0], 1e-6);
    EXPECT_NEAR(0.0, m[1][1], 1e-6);
    zephro_rotation_matrix(4096, 0, 0, m);   // nose up 22.5 degrees
    EXPECT_NEAR(std::sin(M_PI / 8), m[1][2], 1e-6);

    // The triples mix signs, quadrants and a triple quarter turn; scaled by 1e-4 they become
    // radians, up to 6.5, beyond a full turn.
    const int triples[][3] = {{1000, 2000, 3000}, {-7000, 30000, 65000}, {16384, 16384, 16384},
                              {12345, -23456, 34567}};
    for (const auto& t : triples) {
        zephro_rotation_matrix(t[0], t[1], t[2], m);
        ExpectOrthonormal(m);
        zephro_euler_dcm(t[0] * 1e-4, t[1] * 1e-4, t[2] * 1e-4, m);
        ExpectOrthonormal(m);
    }

    // Yaw a quarter turn: the body x axis points along earth y.
    zephro_euler_dcm(0.0, 0.0, M_PI / 2, m);
    EXPECT_NEAR(0.0, m[0][0], 1e-7);
    EXPECT_NEAR(1.0, m[1][0], 1e-7);
    // Pitch up: body x gains a negative earth z (z down).
    zephro_euler_dcm(0.0, 0.1, 0.0, m);
    EXPECT_NEAR(-std::sin(0.1), m[2][0], 1e-7);
}
