#pragma once
// A fresh world for a test: G cleared and given its defaults, the entity database's hooks back to
// their defaults and the database empty.
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

namespace testsupport {

inline void FreshWorld()
{
    zephro_global_clear();
    zephro_init_defaults();
    zephro_dbm_reset_hooks();
    zephro_dbm_init();
}

}  // namespace testsupport
