#pragma once
// The operations the shell calls whose own code has not joined the program yet, each in one
// place: the global settings file, the plug-in loader, the mode's configuration file, and the
// scene pieces drawn by later layers (terrain, HUD, explosions, trails, overlays) and the craft
// systems (ground service, stations, gear). Each stand-in does the least that keeps a run going;
// when the real operation lands, its stand-in here becomes a call of it.
#include <string>

class CCodeBlocks;
class CSkerrowView;

// Reads the global settings file. False only when the file exists but could not be read or
// parsed: the program then never writes over it.
bool ShellLoadSettings(CCodeBlocks& blocks, CSkerrowView& view, const std::string& path, int remember);
// Writes the global settings file (atomically).
void ShellSaveSettings(CCodeBlocks& blocks, CSkerrowView& view, const std::string& path);
// Loads the libraries listed in "modelcap.txt" of G.model_dir.
void ShellLoadPlugins(CCodeBlocks& blocks);
// Loads the current mode's configuration file.
void ShellReloadConfiguration(CCodeBlocks& blocks, int reset);

// Scene pieces of the frame.
void ShellTerrainDraw();
void ShellPortsDraw();
void ShellHudUpdate();
void ShellHudDraw();
void ShellExplosionsStep();
void ShellExplosionsDraw();
void ShellTrailsDraw();
void ShellEarthAxesDraw();
// Craft systems.
void ShellGroundService();
void ShellStationNext();
void ShellStationClear();
void ShellGearToggle();
