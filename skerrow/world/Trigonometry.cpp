/*
 * Answers sine, cosine, tangent, secant and arcsine from four tables of 257 rows, built once on
 * first use, and assembles attitude matrices. An angle is folded into the first quadrant, looked
 * up with linear interpolation, and given its sign back from the quadrant bits by the caller of
 * the lookup. Tangent and secant leave the tables for the run-time library close to a quarter
 * turn, where interpolation breaks down. The table-driven matrix takes its sines and cosines from
 * these lookups, while the Euler matrix works in radians throughout.
 */
#include "world/Trigonometry.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRows = 257;

double Round6(double v) { return std::round(v * 1e6) / 1e6; }

struct TrigTables {
    trig_row rows[4][kRows];

    TrigTables()
    {
        const double step = 64.0 * 2.0 * kPi / 65536.0;  // 64 angle units in radians
        for (int i = 0; i < kRows; ++i) {
            const double angle = i * step;
            rows[TRIG_SINE][i].value = Round6(std::sin(angle));
            rows[TRIG_TANGENT][i].value = Round6(std::tan(angle));
            rows[TRIG_SECANT][i].value = Round6(1.0 / std::cos(angle));
            rows[TRIG_ARCSINE][i].value = Round6(std::asin(i / 256.0));
        }
        // Differences are taken between the already rounded values, so interpolation runs up to
        // the value stored in the next row.
        for (int t = 0; t < 4; ++t) {
            for (int i = 0; i + 1 < kRows; ++i)
                rows[t][i].delta = Round6(rows[t][i + 1].value - rows[t][i].value);
        }
        // The last row looks past the quarter turn for the sine; the arcsine repeats its last
        // step. The tangent and secant rows 255 and 256 are never read.
        rows[TRIG_SINE][256].delta = Round6(Round6(std::sin(257 * step)) - 1.0);
        rows[TRIG_ARCSINE][256].delta = rows[TRIG_ARCSINE][255].delta;
    }
};

const TrigTables& Tables()
{
    // A function-local static is initialized once even when several threads arrive together, and
    // is only read afterwards.
    static const TrigTables tables;
    return tables;
}

// Folds an angle into 0..16,384 of the first quadrant and interpolates in a table.
double Lookup(const trig_row* table, unsigned a)
{
    // Bit 0x4000 marks a quadrant that runs backwards: 20,480 (112.5 degrees) folds to 32,768 -
    // 20,480 = 12,288, which is row 192 with remainder 0. Row 256 is reached only at exactly
    // 16,384, also with remainder 0.
    unsigned f = a & 0x7FFFu;
    if (a & 0x4000u) f = 0x8000u - f;
    const unsigned i = f >> 6;
    const unsigned r = f & 63u;
    return table[i].value + r * table[i].delta * 0.015625;
}

bool NearQuarterTurn(unsigned a)
{
    unsigned f = a & 0x7FFFu;
    if (a & 0x4000u) f = 0x8000u - f;
    return (f >> 6) >= 255;
}

}  // namespace

const trig_row& zephro_trig_row(trig_table_id table, int i)
{
    if (i < 0) i = 0;
    if (i >= kRows) i = kRows - 1;
    return Tables().rows[table][i];
}

double zephro_sin(int a)
{
    const unsigned u = static_cast<unsigned>(a);
    const double v = Lookup(Tables().rows[TRIG_SINE], u);
    return (u & 0x8000u) ? -v : v;
}

// The quarter turn is added unsigned, so an angle near INT_MAX wraps instead of overflowing.
double zephro_cos(int a) { return zephro_sin(static_cast<int>(static_cast<unsigned>(a) + 16384u)); }

double zephro_tan(int a)
{
    const unsigned u = static_cast<unsigned>(a);
    // From row 255 on, interpolation would lean on the enormous value stored for the quarter turn
    // itself.
    if (NearQuarterTurn(u)) return std::tan(a * 0.0000958738);
    const double v = Lookup(Tables().rows[TRIG_TANGENT], u);
    return (u & 0x4000u) ? -v : v;
}

double zephro_sec(int a)
{
    const unsigned u = static_cast<unsigned>(a);
    if (NearQuarterTurn(u)) return 1.0 / std::cos(a * 0.0000958738);
    const double v = Lookup(Tables().rows[TRIG_SECANT], u);
    const unsigned quadrant = u & 0xC000u;
    return (quadrant == 0x4000u || quadrant == 0x8000u) ? -v : v;
}

double zephro_asin(int v)
{
    // Clamping comes before the negation below, so INT_MIN cannot overflow and the row index stays
    // within 256.
    if (v > 65536) v = 65536;
    if (v < -65536) v = -65536;
    const int m = v < 0 ? -v : v;
    const trig_row* table = Tables().rows[TRIG_ARCSINE];
    const int i = m / 256;
    const int r = m & 255;
    const double result = table[i].value + r * table[i].delta * 0.00390625;
    return v < 0 ? -result : result;
}

void zephro_sincos(double x, double* sine, double* cosine)
{
    if (sine) *sine = std::sin(x);
    if (cosine) *cosine = std::cos(x);
}

float (*zephro_rotation_matrix(int pitch, int roll, int heading, float out[3][4]))[4]
{
    zephro_attitude_rows(zephro_sin(pitch), zephro_cos(pitch), zephro_sin(roll), zephro_cos(roll),
                         zephro_sin(heading), zephro_cos(heading), out);
    return out;
}

float (*zephro_euler_dcm(double roll, double pitch, double yaw, float out[3][4]))[4]
{
    const double sf = std::sin(roll), cf = std::cos(roll);
    const double st = std::sin(pitch), ct = std::cos(pitch);
    const double sy = std::sin(yaw), cy = std::cos(yaw);
    // Only three columns are written; the fourth float of each row keeps what the caller had
    // there.
    out[0][0] = static_cast<float>(ct * cy);
    out[0][1] = static_cast<float>(sf * st * cy - cf * sy);
    out[0][2] = static_cast<float>(cf * st * cy + sf * sy);
    out[1][0] = static_cast<float>(ct * sy);
    out[1][1] = static_cast<float>(sf * st * sy + cf * cy);
    out[1][2] = static_cast<float>(cf * st * sy - sf * cy);
    out[2][0] = static_cast<float>(-st);
    out[2][1] = static_cast<float>(sf * ct);
    out[2][2] = static_cast<float>(cf * ct);
    return out;
}
