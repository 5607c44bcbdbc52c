/*
 * Counts the leading codes two lists share, stopping where the shorter ends.
 */
#include "scene/CraftIdCodes.h"

int CCraftIdCodes::CommonPrefixLength(const CCraftIdCodes& a, const CCraftIdCodes& b)
{
    size_t n = 0;
    while (n < a.m_codes.size() && n < b.m_codes.size() && a.m_codes[n] == b.m_codes[n]) ++n;
    return static_cast<int>(n);
}
