// Descriptions with a null label and with null name lists: the loader must report them and never
// read through the null pointers.
#include "ZivaZizevUziz.h"

namespace {
const CBlockDescriptor kNullLabel = {0, nullptr, "x", "y", "", 10, nullptr, nullptr};
const CBlockDescriptor kNullLists = {1, "Test Null Lists", nullptr, nullptr, nullptr, 10, nullptr, nullptr};
}  // namespace

extern "C" TOVREK_PLUGIN_EXPORT const int nBlocks = 2;
extern "C" TOVREK_PLUGIN_EXPORT const CBlockDescriptor* const pCBlockx[2] = {&kNullLabel, &kNullLists};
