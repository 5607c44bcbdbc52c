/*
 * Holds the standard atmosphere table and interpolates it linearly by altitude, in two forms that
 * share zephro_atm_row. zephro_atmosphere reads a single-precision copy, built on its first call,
 * and leaves its results in four globals. The other form keeps no state here: the caller first
 * fills its own slopes with zephro_atm_compute_slopes and then passes them to zephro_atm_lookup.
 * In both, a value is the row's entry plus its slope times the height above that row.
 */
#include "world/Atmosphere.h"

#include <cmath>

// U.S. Standard Atmosphere (1976), English units, geometric altitude.
const double zephro_atm_table[zephro_atm_rows][zephro_atm_columns] = {
    {518.67, 2116.2, 0.0023769, 1116.45},       // 0
    {509.756, 1931.9, 0.0022079, 1106.81},      // 2,500
    {500.843, 1760.9, 0.0020482, 1097.1},       // 5,000
    {491.933, 1602.3, 0.0018975, 1087.29},      // 7,500
    {483.025, 1455.6, 0.0017556, 1077.4},       // 10,000
    {474.12, 1320.0, 0.0016219, 1067.43},       // 12,500
    {465.216, 1194.8, 0.0014962, 1057.36},      // 15,000
    {456.315, 1079.4, 0.0013781, 1047.19},      // 17,500
    {447.415, 973.27, 0.0012673, 1036.93},      // 20,000
    {438.518, 875.76, 0.0011634, 1026.57},      // 22,500
    {429.623, 786.33, 0.0010663, 1016.1},       // 25,000
    {420.73, 704.47, 0.00097544, 1005.53},      // 27,500
    {411.839, 629.62, 0.00089068, 994.85},      // 30,000
    {402.95, 561.44, 0.00081169, 984.05},       // 32,500
    {394.064, 499.34, 0.0007382, 973.14},       // 35,000
    {389.97, 443.12, 0.00066196, 968.08},       // 37,500
    {389.97, 393.12, 0.00058727, 968.08},       // 40,000
    {389.97, 348.78, 0.00052103, 968.08},       // 42,500
    {389.97, 309.45, 0.00046227, 968.08},       // 45,000
    {389.97, 274.56, 0.00041015, 968.08},       // 47,500
    {389.97, 243.61, 0.00036391, 968.08},       // 50,000
    {389.97, 216.15, 0.0003229, 968.08},        // 52,500
    {389.97, 191.8, 0.00028652, 968.08},        // 55,000
    {389.97, 170.19, 0.00025424, 968.08},       // 57,500
    {389.97, 151.03, 0.00022561, 968.08},       // 60,000
    {389.97, 134.02, 0.00020021, 968.08},       // 62,500
    {389.97, 118.93, 0.00017767, 968.08},       // 65,000
    {390.8835, 105.55, 0.00015767, 969.21},     // 67,500
    {392.246, 93.672, 0.00013993, 970.9},       // 70,000
    {393.6085, 83.134, 0.00012419, 972.58},     // 72,500
    {394.971, 73.784, 0.00011022, 974.26},      // 75,000
    {396.3325, 65.487, 0.000097829, 975.94},    // 77,500
    {397.693, 58.125, 0.000086831, 977.62},     // 80,000
    {399.0545, 51.592, 0.000077022, 979.825},   // 82,500
    {400.415, 45.827, 0.000067706, 980.95},     // 85,000
    {401.7755, 40.757, 0.000059598, 982.62},    // 87,500
    {403.135, 36.292, 0.000052531, 984.28},     // 90,000
    {404.495, 32.354, 0.000046362, 985.94},     // 92,500
    {405.854, 28.878, 0.00004097, 987.59},      // 95,000
    {407.2135, 25.805, 0.000036251, 989.245},   // 97,500
    {408.572, 23.085, 0.000032114, 990.9},      // 100,000
};

// Each call of zephro_atmosphere overwrites all four, so a caller must read them before the next
// call with another altitude. They are 0 until the first call.
float zephro_atm_pressure = 0.0f;
float zephro_atm_density = 0.0f;
float zephro_atm_temperature = 0.0f;
float zephro_atm_sound_speed = 0.0f;

// 6,000 ft gives 6,000 / 2,500 = 2.4, so row 2; 100,000 ft gives exactly 40, the last row.
int zephro_atm_row(double altitude_ft)
{
    const double quotient = std::floor(altitude_ft / zephro_atm_row_step_ft);
    if (!(quotient >= 0.0)) return 0;  // below sea level, and NaN
    // The limit is applied while the quotient is still a double: converting a value too large for
    // int, such as infinity, would be undefined.
    if (quotient > zephro_atm_rows - 1) return zephro_atm_rows - 1;
    return static_cast<int>(quotient);
}

namespace {

// The single-precision copy and its per-foot slopes, made once on first use.
struct FloatTable {
    // Indexed column first, the other way round from zephro_atm_table.
    float value[zephro_atm_columns][zephro_atm_rows];
    float slope[zephro_atm_columns][zephro_atm_rows];

    FloatTable()
    {
        for (int c = 0; c < zephro_atm_columns; ++c)
            for (int i = 0; i < zephro_atm_rows; ++i) value[c][i] = static_cast<float>(zephro_atm_table[i][c]);
        for (int c = 0; c < zephro_atm_columns; ++c) {
            for (int i = 0; i < zephro_atm_rows - 1; ++i)
                slope[c][i] = (value[c][i + 1] - value[c][i]) / static_cast<float>(zephro_atm_row_step_ft);
            slope[c][zephro_atm_rows - 1] = 0.0f;
        }
    }
};

const FloatTable& Table()
{
    // A function-local static is built once, on the first call, even if several threads arrive
    // together.
    static const FloatTable table;
    return table;
}

}  // namespace

void zephro_atmosphere(double altitude_ft)
{
    const FloatTable& t = Table();
    const int i = zephro_atm_row(altitude_ft);
    // Below sea level the row is 0 and h is negative, so the first slope runs on downwards. For a
    // NaN altitude h is NaN, and so are the results.
    const double h = altitude_ft - i * zephro_atm_row_step_ft;
    float out[zephro_atm_columns];
    for (int c = 0; c < zephro_atm_columns; ++c) {
        // The top row holds at any height (its slope is zero; an infinite h must not make NaN).
        out[c] = i == zephro_atm_rows - 1 ? t.value[c][i]
                                          : static_cast<float>(static_cast<double>(t.slope[c][i]) * h + t.value[c][i]);
    }
    zephro_atm_temperature = out[zephro_atm_col_temperature];
    zephro_atm_pressure = out[zephro_atm_col_pressure];
    zephro_atm_density = out[zephro_atm_col_density];
    zephro_atm_sound_speed = out[zephro_atm_col_sound_speed];
}

// Fills the array zephro_atm_lookup needs, so it has to run before the first look-up. Row 40 has
// no row above it to take a difference with, hence its slope of 0.
void zephro_atm_compute_slopes(double slopes[zephro_atm_columns][zephro_atm_rows])
{
    for (int c = 0; c < zephro_atm_columns; ++c) {
        for (int i = 0; i < zephro_atm_rows - 1; ++i)
            slopes[c][i] = (zephro_atm_table[i + 1][c] - zephro_atm_table[i][c]) / zephro_atm_row_step_ft;
        slopes[c][zephro_atm_rows - 1] = 0.0;
    }
}

void zephro_atm_lookup(const double slopes[zephro_atm_columns][zephro_atm_rows], double altitude_ft,
                       double out[zephro_atm_columns])
{
    const int i = zephro_atm_row(altitude_ft);
    const double h = altitude_ft - i * zephro_atm_row_step_ft;
    // At 6,000 ft h is 1,000 and the temperature slope is (491.933 - 500.843) / 2,500 = -0.003564
    // per foot, which gives 500.843 - 3.564 = 497.279.
    for (int c = 0; c < zephro_atm_columns; ++c)
        out[c] = i == zephro_atm_rows - 1 ? zephro_atm_table[i][c] : slopes[c][i] * h + zephro_atm_table[i][c];
}
