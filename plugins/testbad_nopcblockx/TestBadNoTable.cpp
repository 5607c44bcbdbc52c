// A count without its description table: the loader refuses the library.
#include "ZivaZizevUziz.h"

extern "C" TOVREK_PLUGIN_EXPORT const int nBlocks = 1;
