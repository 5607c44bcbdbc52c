#pragma once
// The terrain calls the global settings make once they are read (the scene's terrain unit).
void zephro_terrain_lod_table();
void zephro_terrain_realloc();
