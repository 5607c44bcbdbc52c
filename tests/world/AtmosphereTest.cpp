/*
 * Checks the table-driven atmosphere three ways: against listed values, against the 1976 standard
 * computed from its formulas, and against a double-precision lookup on the same table. Lookup and
 * Standard1976 both return a State in the same column order and English units, so one loop over
 * the columns can compare them. The table has rows 2,500 ft apart, numbered 0 to 40, and values
 * between rows are interpolated linearly. The allowed errors therefore come from single precision,
 * the rounding of the listed rows, and the gap between a chord and the true curve.
 */
#include "world/Atmosphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct State {
    double v[zephro_atm_columns];  // temperature, pressure, density, speed of sound
};

// The call leaves its results in globals that the next call overwrites, so they are copied out at
// once.
State Lookup(double altitude_ft)
{
    zephro_atmosphere(altitude_ft);
    return {{zephro_atm_temperature, zephro_atm_pressure, zephro_atm_density, zephro_atm_sound_speed}};
}

// The 1976 standard atmosphere from its defining formulas (troposphere and the isothermal layer
// above it, geopotential altitude), converted to English units.
State Standard1976(double altitude_ft)
{
    // SI units throughout, with lengths in metres. The table's altitude is geometric, so it is
    // turned into the geopotential height h before the layer formulas are used.
    const double g0 = 9.80665, M0 = 0.0289644, Rstar = 8.31432, r0 = 6356766.0, lapse = 0.0065;
    const double z = altitude_ft * 0.3048;
    const double h = r0 * z / (r0 + z);
    const double exponent = g0 * M0 / (Rstar * lapse);
    double t, p;
    if (h <= 11000.0) {
        t = 288.15 - lapse * h;
        p = 101325.0 * std::pow(t / 288.15, exponent);
    } else {
        t = 216.65;
        // With t fixed at 216.65 K the power term is the pressure at 11,000 m, and the exponential
        // lowers it from there, so the two branches meet at the boundary.
        p = 101325.0 * std::pow(t / 288.15, exponent) * std::exp(-g0 * M0 * (h - 11000.0) / (Rstar * t));
    }
    const double rho = p * M0 / (Rstar * t);
    const double a = std::sqrt(1.4 * Rstar * t / M0);
    // Kelvin to Rankine, pascals to lbf/ft^2, kg/m^3 to slug/ft^3 and m/s to ft/s; at sea level
    // 288.15 x 1.8 = 518.67 R.
    return {{t * 1.8, p / 47.880259, rho / 515.378818, a / 0.3048}};
}

}  // namespace

TEST(Atmosphere, CheckAltitudes)
{
    struct Case {
        double altitude;
        double temperature, pressure, density, sound;
    };
    // NaN marks a column without a listed value. At -2,500 ft only the temperature is checked: the
    // first segment carries on downwards, 518.67 + (518.67 - 509.756) = 527.584.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {1250, 514.2135, 2024.05, 0.0022924, 1111.63},
        {-2500, 527.584, nan, nan, nan},
        {150000, 408.572, 23.085, 0.000032114, 990.9},
        {100000, 408.572, 23.085, 0.000032114, 990.9},
        {37500, 389.97, 443.12, 0.00066196, 968.08},
        {82500, 399.0545, 51.592, 0.000077022, 979.825},
        {0, 518.67, 2116.2, 0.0023769, 1116.45},
    };
    for (const Case& c : cases) {
        const State s = Lookup(c.altitude);
        const double expected[] = {c.temperature, c.pressure, c.density, c.sound};
        for (int k = 0; k < zephro_atm_columns; ++k) {
            if (std::isnan(expected[k])) continue;
            // Single-precision results against values listed to six or seven significant digits
            // (1,250 ft lies midway: 514.213 R).
            EXPECT_NEAR(s.v[k], expected[k], std::fabs(expected[k]) * 2e-6)
                << "altitude " << c.altitude << " column " << k;
        }
    }
}

TEST(Atmosphere, RowIndexAndNonFiniteAltitudes)
{
    struct Case {
        double altitude;
        int row;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {{-1, 0}, {0, 0}, {2499.9, 0}, {2500, 1}, {99999, 39}, {100000, 40}, {1e300, 40},
                          {inf, 40}, {-inf, 0}, {std::nan(""), 0}};
    for (const Case& c : cases) EXPECT_EQ(zephro_atm_row(c.altitude), c.row) << c.altitude;

    const State top = Lookup(inf);
    for (int k = 0; k < zephro_atm_columns; ++k)
        EXPECT_EQ(top.v[k], static_cast<float>(zephro_atm_table[40][k])) << k;
}

TEST(Atmosphere, MatchesThe1976StandardUpTo65000FtWithinInterpolationError)
{
    // Between rows the table is a chord; it may differ from the standard by the chord's own
    // error plus the rounding of the listed row values.
    const double rowTolerance = 1e-4;
    for (double ft = 0; ft <= 65000.0; ft += 125.0) {
        int i = zephro_atm_row(ft);
        // Row 25 then gives u = (65000 - 62500) / 2500 = 1, the chord's upper end. Row 26 would
        // ask Standard1976 for 67,500 ft, above the isothermal layer where its formulas end.
        if (i == 26) i = 25;  // 65,000 ft itself: the end of row 25's segment
        const double u = (ft - i * zephro_atm_row_step_ft) / zephro_atm_row_step_ft;
        const State lo = Standard1976(i * zephro_atm_row_step_ft);
        const State hi = Standard1976((i + 1) * zephro_atm_row_step_ft);
        const State ref = Standard1976(ft);
        const State got = Lookup(ft);
        for (int k = 0; k < zephro_atm_columns; ++k) {
            const double chord = lo.v[k] + (hi.v[k] - lo.v[k]) * u;
            const double bound = std::fabs(chord - ref.v[k]) + rowTolerance * ref.v[k];
            EXPECT_LE(std::fabs(got.v[k] - ref.v[k]), bound) << "altitude " << ft << " column " << k;
        }
    }
}

TEST(Atmosphere, DoublePrecisionLookupFollowsTheSameTable)
{
    double slopes[zephro_atm_columns][zephro_atm_rows];
    zephro_atm_compute_slopes(slopes);
    // A zero slope in the last row is what holds its values at higher altitudes.
    for (int k = 0; k < zephro_atm_columns; ++k) EXPECT_EQ(slopes[k][40], 0.0);
    for (double ft : {-2500.0, 0.0, 1250.0, 36089.0, 82500.0, 99999.0, 150000.0}) {
        double out[zephro_atm_columns];
        zephro_atm_lookup(slopes, ft, out);
        const State s = Lookup(ft);
        for (int k = 0; k < zephro_atm_columns; ++k)
            EXPECT_NEAR(out[k], s.v[k], std::fabs(out[k]) * 2e-7) << ft << " column " << k;
    }
    double out[zephro_atm_columns];
    zephro_atm_lookup(slopes, 1250.0, out);
    // 1,250 ft is halfway through the first segment, so the results are the means of rows 0 and 1.
    EXPECT_DOUBLE_EQ(out[zephro_atm_col_temperature], (518.67 + 509.756) / 2);
    EXPECT_DOUBLE_EQ(out[zephro_atm_col_pressure], (2116.2 + 1931.9) / 2);
}
