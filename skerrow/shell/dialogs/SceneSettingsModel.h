#pragma once
// The rules of the scene settings dialogs without a widget: the slider position that shows a
// field of G, what a moved slider writes into G, and the terrain level change. Sliders that grow
// upward on screen run from their minimum at the top, so most positions count down from a limit.
#include <cstdint>
#include <string>

#include "world/SettingLimits.h"

// Control ids.
enum SceneDialogControl : int {
    kIdcClose = 1,
    // Terrain Detail
    kIdcVisibleTerrain = 1179, kIdcSmoothShading = 1183, kIdcSolidGeometry = 1184,
    kIdcLevel0 = 1195, kIdcLevel10 = 1205, kIdcBlending = 1206, kIdcBlendingValue = 1207,
    // Memory warning
    kIdcWarnLevel = 1196, kIdcWarnMegabytes = 1197, kIdcProceed = 1198, kIdcCancel = 1199,
    // Height exaggeration
    kIdcExaggeration = 1013, kIdcExaggerationValue = 1103,
    // Lighting
    kIdcAmbient = 1007, kIdcLightColor = 1009, kIdcLightZ = 1010, kIdcLightY = 1011, kIdcLightX = 1012,
    kIdcLightXValue = 1104, kIdcLightYValue = 1105, kIdcLightZValue = 1106, kIdcAmbientValue = 1107,
    kIdcSwatch = 1319,
    // Visibility
    kIdcVisibility = 1014, kIdcVisibilityValue = 1105,
    // Clipping near
    kIdcClipSlider = 1359, kIdcClipEdit = 1374, kIdcClipAutomatic = 1376,
    // Object scale
    kIdcObjectScale = 1361, kIdcObjectScaleValue = 1362,
};

// ---- Terrain detail ----
// The level shown by the eleven buttons: G.terrain_lod + G.terrain_lod_extra.
int TerrainDetailLevel();
// Megabytes of terrain memory that level k needs (levels above 5 need what level 5 needs).
float TerrainMemoryMegabytes(int level);
// Level k (0..10) into G.terrain_lod and G.terrain_lod_extra.
void SetTerrainDetailLevel(int level);
// The whole change after the warning was accepted: level, level-of-detail table, new terrain
// memory, with the progress window shown meanwhile. The dynamics worker reads the terrain
// memory, so this needs the world lock: false (nothing changed) while another thread holds it.
bool ApplyTerrainDetailLevel(int level);
void SetTerrainBlending(int position);

// ---- Height exaggeration (slider 1 to 4, 4 at the top) ----
int ExaggerationPosition();
void ExaggerationMoved(int position);

// ---- Visibility (slider 0 to 200 miles, 200 at the top) ----
int VisibilityPosition();
void VisibilityMoved(int position);

// ---- Object scale (slider 1 to 100; scale 1 to 99) ----
int ObjectScalePosition();
void ObjectScaleMoved(int position);
std::string ObjectScaleText();

// ---- Lighting ----
// Keeps the light position in -1..1 with a zero fourth component (a direction, not a point).
void ClampLightPosition();
// Position slider i (0 x, 1 y, 2 z): its position for G and the label value it shows.
int LightSliderPosition(int axis);
int LightLabelValue(int axis);
// Moved slider: writes G and returns the label value.
int LightPositionMoved(int axis, int position);
int AmbientPosition();
int AmbientMoved(int position);
// The ambient colour as a COLORREF (red in the low byte); each channel truncate(c * scale),
// kept in 0..255.
uint32_t AmbientColorRef(double scale);
// A colour chosen in the colour chooser becomes the ambient colour (alpha unchanged).
void SetAmbientColorRef(uint32_t colorRef);

// ---- Clipping near ----
constexpr int kClipNearSteps = 135;  // truncate(ln(792000) * 10)
double NearPlaneFeet();
int ClipNearPosition(double feet);
// Slider moved: writes G.near_plane and returns the distance in feet.
double ClipNearMoved(int position);
// Text typed into the edit: read as a number, kept in 0.1..79200 ft, written to G.near_plane.
double ClipNearEntered(const std::string& text);
std::string ClipNearText(double feet);
