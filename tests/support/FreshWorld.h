#pragma once
// A fresh world for a test: G cleared and given its defaults, every hook table reset and then
// installed by the program's own assembly, and the entity database empty. A test that needs a
// stand-in replaces that one slot on purpose after this.
#include "manager/ProgramAssembly.h"
#include "manager/ProgramHooks.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

namespace testsupport {

inline void FreshWorld()
{
    zephro_global_clear();
    zephro_init_defaults();
    ResetProgramHooks();
    InstallProgramHooks();
    zephro_dbm_init();
}

}  // namespace testsupport
