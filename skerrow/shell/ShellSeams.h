#pragma once
// Where the shell reaches the layers below for its start-up, its exit and its frame, each in one
// place: the global settings file, the plug-in loader and the mode's configuration file, and the
// scene pieces of the frame (terrain, airports, HUD, explosions, trails, overlays).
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
