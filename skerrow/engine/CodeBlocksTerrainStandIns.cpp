// Stand-ins for the terrain calls the global settings make, until the terrain unit lands. Weak, so
// the real functions replace them whichever arrives first; delete this file once they are in.
#include "engine/CodeBlocksTerrain.h"

__attribute__((weak)) void zephro_terrain_lod_table() {}
__attribute__((weak)) void zephro_terrain_realloc() {}
