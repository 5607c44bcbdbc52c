// A count of zero: the loader refuses the library even though a table is there.
#include "ZivaZizevUziz.h"

namespace {
const CBlockDescriptor kBlock = {0, "Test Zero Count", "", "", "", 10, nullptr, nullptr};
}

extern "C" TOVREK_PLUGIN_EXPORT const int nBlocks = 0;
extern "C" TOVREK_PLUGIN_EXPORT const CBlockDescriptor* const pCBlockx[1] = {&kBlock};
