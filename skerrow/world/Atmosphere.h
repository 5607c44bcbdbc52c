#pragma once
// The standard atmosphere in English units: one table every 2,500 ft from sea level to 100,000 ft,
// read linearly between rows. Below sea level the sea-level slopes extend; from 100,000 ft up
// the top row holds.

// Table shape and columns.
constexpr int zephro_atm_rows = 41;
constexpr double zephro_atm_row_step_ft = 2500.0;
enum : int {
    zephro_atm_col_temperature = 0,  // degrees Rankine
    zephro_atm_col_pressure = 1,     // lb/ft2
    zephro_atm_col_density = 2,      // slug/ft3
    zephro_atm_col_sound_speed = 3,  // ft/s
    zephro_atm_columns = 4,
};

// The table as doubles, row i at i x 2,500 ft (the Environment block reads these).
extern const double zephro_atm_table[zephro_atm_rows][zephro_atm_columns];

// Results of zephro_atmosphere.
extern float zephro_atm_pressure;     // lb/ft2
extern float zephro_atm_density;      // slug/ft3
extern float zephro_atm_temperature;  // degrees Rankine
extern float zephro_atm_sound_speed;  // ft/s

// Looks the altitude (ft) up in a single-precision copy of the table and fills the four globals.
void zephro_atmosphere(double altitude_ft);

// The same look-up in double precision for a caller that keeps its own slopes (the Environment
// block recomputes them at every run start): per-foot slopes of each column, row 40 zero.
void zephro_atm_compute_slopes(double slopes[zephro_atm_columns][zephro_atm_rows]);
// Writes temperature, pressure, density and speed of sound at altitude_ft into out, in column order.
void zephro_atm_lookup(const double slopes[zephro_atm_columns][zephro_atm_rows], double altitude_ft,
                       double out[zephro_atm_columns]);

// The table row an altitude falls in: floor(altitude / 2,500) limited to 0..40 (0 for NaN).
int zephro_atm_row(double altitude_ft);
