// Stand-ins for the airport tile loader until the airports unit provides it: the terrain pages
// airport tiles with its own, and with these there are simply no airports on the grid. The
// airports unit's definitions take precedence; delete this file when it lands.
#include "scene/Terrain.h"

__attribute__((weak)) void ports_load_tile(int, int) {}
__attribute__((weak)) void ports_reset_tiles() {}
