#include "shell/ShellSeams.h"

#include <cstdlib>

#include "engine/CodeBlocks.h"
#include "engine/MessageReporter.h"
#include "platform/Paths.h"
#include "scene/Hud.h"
#include "scene/Ports.h"
#include "scene/Terrain.h"
#include "scene/TerrainDraw.h"
#include "shell/SkerrowView.h"
#include "world/GlobalState.h"

bool ShellLoadSettings(CCodeBlocks& blocks, CSkerrowView& view, const std::string& path, int remember)
{
    (void)view;
    blocks.LoadSettings(path, remember);
    return !(remember && blocks.IsGlobalFileKept());
}

void ShellSaveSettings(CCodeBlocks& blocks, CSkerrowView& view, const std::string& path)
{
    (void)view;
    blocks.SaveSettings(path);
}

void ShellLoadPlugins(CCodeBlocks& blocks) { blocks.LoadPlugins(); }

void ShellReloadConfiguration(CCodeBlocks& blocks, int reset) { blocks.ReloadConfiguration(reset); }

void ShellTerrainDraw() { zephro_terrain_draw(); }
void ShellPortsDraw() { ports_draw(); }
void ShellHudUpdate() { zephro_hud_update(); }
void ShellHudDraw() { zephro_hud_draw(); }
void ShellExplosionsStep() {}
void ShellExplosionsDraw() {}
void ShellTrailsDraw() {}
void ShellEarthAxesDraw() {}
void ShellGroundService() {}
void ShellStationNext() {}
void ShellStationClear() {}
void ShellGearToggle() {}
