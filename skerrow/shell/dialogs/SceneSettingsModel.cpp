/*
 * Translates between slider positions or typed text and the scene settings in G. The settings come
 * mostly in pairs, one function giving the position for a stored value and one storing the value
 * for a position, and the two must stay mirror images or a reopened dialog shows the wrong place.
 * Some changes only raise a pending flag in G here. The terrain level is different: it reallocates
 * memory at once and needs the world lock.
 */
#include "shell/dialogs/SceneSettingsModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "engine/MessageReporter.h"
#include "platform/TypedNumber.h"
#include "platform/WorldUnits.h"
#include "scene/Terrain.h"
#include "world/GlobalState.h"

namespace {

int Truncate(double value) { return platform::WrapToInt32(value); }

}  // namespace

// ---- Terrain detail ----

int TerrainDetailLevel() { return G.terrain_lod + G.terrain_lod_extra; }

float TerrainMemoryMegabytes(int level)
{
    const int bytes = G.tile_bytes[std::clamp(level, 0, 5)];
    // The factors are converted to float before multiplying, so a large grid cannot overflow an
    // int. For example, 10 by 10 tiles of 16384 bytes give 100 * 32768 / 1000000, about 3.28.
    return static_cast<float>(G.tile_cols) * static_cast<float>(G.tile_rows) *
           (static_cast<float>(bytes) + 16384.0f) / 1000000.0f;
}

void SetTerrainDetailLevel(int level)
{
    level = std::clamp(level, 0, 10);
    if (level <= 5) {
        G.terrain_lod = level;
        G.terrain_lod_extra = 0;
    } else {
        // Levels above 5 keep the base at 5 and put the rest in the extra field: 7 becomes 5 and
        // 2, which TerrainDetailLevel adds up again.
        G.terrain_lod = 5;
        G.terrain_lod_extra = level - 5;
    }
}

bool ApplyTerrainDetailLevel(int level)
{
    // Never waits: if another thread holds the lock it returns false with nothing changed, and the
    // caller may retry. The lock is held to the end, covering the new level, the table and the
    // reallocation together.
    std::unique_lock<std::recursive_mutex> lock(WorldLock(), std::try_to_lock);
    if (!lock.owns_lock()) return false;
    SetTerrainDetailLevel(level);
    zephro_terrain_lod_table();
    ShowProgressText("", "Reallocating memory ...");
    zephro_terrain_realloc();
    HideProgressText();
    return true;
}

void SetTerrainBlending(int position)
{
    G.blending = position;
    G.lod_table_pending = 1;
}

// ---- Height exaggeration ----

int ExaggerationPosition() { return std::max(1, 5 - G.height_exaggeration); }

// Position 1 gives 4 and position 4 gives 1; the floor keeps the factor from reaching 0.
void ExaggerationMoved(int position) { G.height_exaggeration = std::max(1, 5 - position); }

// ---- Visibility ----

int VisibilityPosition() { return std::max(0, 200 - G.visibility); }

void VisibilityMoved(int position)
{
    G.visibility = std::max(0, 200 - position);
    G.palette_pending = 1;
}

// ---- Object scale ----

int ObjectScalePosition() { return std::max(1, Truncate(100 - G.object_scale)); }

void ObjectScaleMoved(int position) { G.object_scale = std::max(1, Truncate(100 - position)); }

std::string ObjectScaleText()
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", G.object_scale);
    return text;
}

// ---- Lighting ----

void ClampLightPosition()
{
    for (int i = 0; i < 3; ++i) {
        float& p = G.light_position[i];
        // NaN is tested first because std::clamp would let it through.
        p = std::isnan(p) ? 0.0f : std::clamp(p, -1.0f, 1.0f);
    }
    G.light_position[3] = 0.0f;
}

int LightLabelValue(int axis) { return Truncate(G.light_position[std::clamp(axis, 0, 2)] * 100.0); }

int LightSliderPosition(int axis) { return -LightLabelValue(axis); }

int LightPositionMoved(int axis, int position)
{
    const int v = std::clamp(-position, -100, 100);
    G.light_position[std::clamp(axis, 0, 2)] = static_cast<float>(v / 100.0);
    ClampLightPosition();
    // Returns the whole number itself, so the label need not be recomputed from the rounded float.
    return v;
}

int AmbientPosition() { return std::max(-100, -G.ambient_scale); }

int AmbientMoved(int position)
{
    G.ambient_scale = std::max(-100, -position);
    G.palette_pending = 1;
    ClampLightPosition();
    return G.ambient_scale;
}

uint32_t AmbientColorRef(double scale)
{
    // A full channel (1.0) times 256 would wrap to 0 in a byte; it stays at 255.
    uint32_t color = 0;
    for (int c = 0; c < 3; ++c) {
        const double value = G.ambient_light[c] * scale;
        // Clamped before the cast, as converting NaN or an out-of-range double to int is
        // undefined.
        const int channel = std::isnan(value) ? 0 : static_cast<int>(std::clamp(value, 0.0, 255.0));
        // Channel 0 goes into the lowest byte: 1.0, 0.5 and 0 at scale 256 give 255, 128 and 0,
        // packed as 0x0080FF.
        color |= static_cast<uint32_t>(channel) << (8 * c);
    }
    return color;
}

void SetAmbientColorRef(uint32_t colorRef)
{
    for (int c = 0; c < 3; ++c) G.ambient_light[c] = static_cast<float>(((colorRef >> (8 * c)) & 0xFF) / 256.0);
}

// ---- Clipping near ----

double NearPlaneFeet() { return G.near_plane * kFeetPerNearPlane; }

int ClipNearPosition(double feet)
{
    // Below 0.1 ft (or no number at all) the logarithm has nowhere to go: the slider's end.
    if (!(feet >= 0.1)) return kClipNearSteps;
    // The cap keeps an infinite distance from reaching the int cast. 1 ft gives ln(10) * 10 =
    // 23.03, so the handle stands 23 steps before the bottom end.
    const double steps = std::log(std::min(feet, 1e12) * 10.0) * 10.0;
    return std::max(0, kClipNearSteps - static_cast<int>(steps));
}

double ClipNearMoved(int position)
{
    const int b = std::max(0, kClipNearSteps - position);
    // Reverses the logarithm above: 0 steps give 0.1 ft, and 23 steps give about 0.997 ft.
    const double feet = std::exp(b * 0.1) * 0.1;
    G.near_plane = feet * kNearPlanePerFoot;
    return feet;
}

double ClipNearEntered(const std::string& text)
{
    // Text that is not wholly a number leaves the plane where it was (and says so).
    const std::optional<double> typed = platform::ParseTypedNumber(text);
    if (!typed) {
        const double kept = NearPlaneFeet();
        char shown[64];
        std::snprintf(shown, sizeof shown, "%g", kept);
        LogLine(platform::RefusedEntryText("Near clipping plane", text, std::string(shown) + " ft"));
        // Returning the old distance lets the caller put it back into the edit.
        return kept;
    }
    const double feet = std::clamp(*typed, kMinNearPlaneFeet, kMaxNearPlaneFeet);
    G.near_plane = feet * kNearPlanePerFoot;
    return feet;
}

std::string ClipNearText(double feet)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", feet);
    return text;
}
