#include "shell/ShellSeams.h"

#include <cerrno>
#include <cstdlib>

#include "engine/CodeBlocks.h"
#include "engine/MessageReporter.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "shell/SkerrowView.h"
#include "world/GlobalState.h"

namespace {

// Reads an int key; an absent key leaves the value as it is.
void ReadInt(const std::string& section, const std::string& key, const std::string& path, int& value)
{
    const std::string text = platform::ProfileGetString(section, key, "\x01", path);
    if (text != "\x01") value = std::atoi(text.c_str());
}

}  // namespace

bool ShellLoadSettings(CCodeBlocks& blocks, CSkerrowView& view, const std::string& path, int remember)
{
    (void)remember;
    const std::string file = platform::ToNativePath(path);
    std::string content;
    std::string error;
    if (!platform::ReadWholeFile(file, content, &error)) {
        if (errno == ENOENT) return true;  // a missing file is created at exit with the values in force
        LogLine("Tovrek: the settings file " + file + " could not be read (" + error +
                "); it will not be written over");
        return false;
    }
    // Until the settings code reads every key, the keys that shape a run.
    const std::string section = "General Section";
    int value = G.mode;
    ReadInt(section, "Start-Up Mode", file, value);
    G.mode = value;
    value = G.input_device;
    ReadInt(section, "Input Device", file, value);
    G.input_device = value;
    value = blocks.GetUpdatePeriod();
    ReadInt(section, "Minimum Update Period MSec", file, value);
    blocks.SetUpdatePeriod(value);
    ReadInt(section, "Render: Maximum Frame Rate", file, view.GetMaxFrameRate());
    value = view.GetVehicleSmoothing();
    ReadInt(section, "Render: Vehicle Smoothing", file, value);
    view.SetVehicleSmoothing(value);
    value = view.GetAntialiasing();
    ReadInt(section, "Render: Antialiasing", file, value);
    view.SetAntialiasing(value);
    value = G.terrain_lod;
    ReadInt("Environment Section", "Resolution", file, value);
    G.terrain_lod = value;
    return true;
}

void ShellSaveSettings(CCodeBlocks& blocks, CSkerrowView& view, const std::string& path)
{
    // The settings code writes the whole file; until then the file is left as the user made it.
    (void)blocks;
    (void)view;
    (void)path;
}

void ShellLoadPlugins(CCodeBlocks& blocks) { (void)blocks; }

void ShellReloadConfiguration(CCodeBlocks& blocks, int reset) { blocks.LoadConfiguration(blocks.GetMode(), reset); }

void ShellTerrainDraw() {}
void ShellPortsDraw() {}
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
