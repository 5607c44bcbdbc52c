// A version export without the object it should guard: the loader refuses the library.
#include "ZivaZizevUziz.h"

extern "C" TOVREK_PLUGIN_EXPORT const double cbVersion = TOVREK_PLUGIN_INTERFACE_VERSION;
