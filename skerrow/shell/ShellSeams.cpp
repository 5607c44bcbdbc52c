#include "shell/ShellSeams.h"

#include <cerrno>
#include <cstdlib>

#include "engine/CodeBlocks.h"
#include "engine/MessageReporter.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "scene/Ports.h"
#include "scene/Terrain.h"
#include "scene/TerrainDraw.h"
#include "shell/SkerrowView.h"
#include "world/GlobalState.h"

bool ShellLoadSettings(CCodeBlocks& blocks, CSkerrowView& view, const std::string& path, int remember)
{
    (void)view;
    const std::string file = platform::ToNativePath(path);
    std::string content;
    std::string error;
    bool readable = true;
    if (!platform::ReadWholeFile(file, content, &error) && errno != ENOENT) {
        LogLine("Tovrek: the settings file " + file + " could not be read (" + error +
                "); it will not be written over");
        readable = false;
    }
    blocks.LoadSettings(path, remember);
    return readable;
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
void ShellHudUpdate() {}
void ShellHudDraw() {}
void ShellExplosionsStep() {}
void ShellExplosionsDraw() {}
void ShellTrailsDraw() {}
void ShellEarthAxesDraw() {}
void ShellGroundService() {}
void ShellStationNext() {}
void ShellStationClear() {}
void ShellGearToggle() {}
