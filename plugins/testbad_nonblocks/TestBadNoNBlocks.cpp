// A description table without its count: the loader refuses the library.
#include "ZivaZizevUziz.h"

namespace {
const CBlockDescriptor kBlock = {0, "Test No Count", "", "", "", 10, nullptr, nullptr};
}

extern "C" TOVREK_PLUGIN_EXPORT const CBlockDescriptor* const pCBlockx[1] = {&kBlock};
