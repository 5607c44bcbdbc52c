/*
 * Forwards settings, plug-in and configuration requests to the CCodeBlocks passed in, and the
 * frame's drawing and stepping to free functions of the scene. Nothing is stored here between
 * calls, so the order of loading, stepping and drawing is the caller's to keep.
 */
#include "shell/ShellSeams.h"

#include <cstdlib>

#include "manager/CodeBlocks.h"
#include "engine/MessageReporter.h"
#include "platform/Paths.h"
#include "scene/ExplosionDraw.h"
#include "scene/Hud.h"
#include "scene/Overlays.h"
#include "scene/Ports.h"
#include "scene/Terrain.h"
#include "scene/TerrainDraw.h"
#include "shell/SkerrowView.h"
#include "world/Collisions.h"
#include "world/GlobalState.h"

bool ShellLoadSettings(CCodeBlocks& blocks, CSkerrowView& view, const std::string& path, int remember)
{
    (void)view;
    blocks.LoadSettings(path, remember);
    // The kept flag counts only when remember is nonzero; with remember 0 the result is true
    // whatever the load did.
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
void ShellExplosionsStep() { zephro_explosions_step(); }
void ShellExplosionsDraw() { zephro_explosions_draw(); }
void ShellTrailsDraw()
{
    zephro_path_draw();
    zephro_ribbons_draw();
}
void ShellEarthAxesDraw() { zephro_draw_earth_axes(); }
