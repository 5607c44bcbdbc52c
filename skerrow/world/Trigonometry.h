#pragma once
// Table-driven trigonometry on 16-bit angles (65,536 units per turn; only the low 16 bits of an
// angle count) and the attitude matrices built from it. Safe to call from any thread.
#include <cstdint>

constexpr double kAngleUnitsPerDegree = 182.0444444;
constexpr double kAngleUnitsPerRadian = 10430.37835;

// One row of a table: the value at the row and the difference to the next row, both rounded to
// six decimals.
struct trig_row {
    double value;
    double delta;
};

enum trig_table_id { TRIG_SINE = 0, TRIG_TANGENT = 1, TRIG_SECANT = 2, TRIG_ARCSINE = 3 };

// Row i (0..256) of a table.
const trig_row& zephro_trig_row(trig_table_id table, int i);

double zephro_sin(int a);
double zephro_cos(int a);
double zephro_tan(int a);
double zephro_sec(int a);

// Arcsine in radians of v in 16.16 fixed point (65,536 = 1.0); v is clamped to -1..1.
double zephro_asin(int v);

// Sine and cosine of x radians from the run-time library.
void zephro_sincos(double x, double* sine, double* cosine);

// The attitude matrix of a craft or camera: three rows of four floats (fourth unused): row 0 the
// body right axis, row 1 forward, row 2 up, in east, north, up components. Heading 0 points north
// and grows toward the west; pitch grows nose up. Returns out.
float (*zephro_rotation_matrix(int pitch, int roll, int heading, float out[3][4]))[4];

// The attitude matrix from the sines and cosines of pitch, roll and heading, rows being the body
// axes in east, north, up components. Shared by the table-driven matrix above and the exact one
// the "Environment" block integrates with; Row is any array of at least three floats.
template <typename Row>
inline void zephro_attitude_rows(double sp, double cp, double sr, double cr, double sh, double ch, Row* out)
{
    out[0][0] = static_cast<float>(cr * ch - sr * sp * sh);
    out[0][1] = static_cast<float>(cr * sh + sr * sp * ch);
    out[0][2] = static_cast<float>(-sr * cp);
    out[1][0] = static_cast<float>(-sh * cp);
    out[1][1] = static_cast<float>(ch * cp);
    out[1][2] = static_cast<float>(sp);
    out[2][0] = static_cast<float>(sr * ch + cr * sp * sh);
    out[2][1] = static_cast<float>(sr * sh - cr * sp * ch);
    out[2][2] = static_cast<float>(cr * cp);
}


// Body-to-earth direction cosine matrix of the yaw-pitch-roll sequence (radians), earth vector =
// matrix x body vector, in the same three-rows-of-four layout. Returns out.
float (*zephro_euler_dcm(double roll, double pitch, double yaw, float out[3][4]))[4];
