// The global settings file: the user's working state kept from one run of the program to the
// next. Every key is one row of a table that says where its value lives, how it is written and
// how it is read back, so the reader and the writer cannot drift apart.
#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "manager/CodeBlocks.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "platform/StagedFile.h"
#include "platform/WorldUnits.h"
#include "scene/Terrain.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

namespace {

constexpr int kProfileBufferSize = 65535;
const char kKeyNotFound[] = "KEY NOT FOUND";

constexpr double kDegreesPerRadian = 57.29577951;
constexpr double kFeetPerHeightUnit = 0.037153706;
constexpr double kHeightUnitsPerFoot = 26.91521512;

// Values the program can use. The update period is the dynamics timer's period in milliseconds;
// the resolution is the terrain level (0..5) plus the extra levels (0..5); cameras are numbered
// 0..4; a playback row holds at most 400 columns, 45 of them the dynamics items.
constexpr int kMinUpdatePeriod = 1, kMaxUpdatePeriod = 1000;
constexpr int kMaxResolution = 10;
constexpr int kMaxCameraType = 4;
constexpr int kMaxUserDataEntries = 400 - 45;
// The program's modes, 0 distributed simulation to 5 playback.
constexpr int kFirstMode = 0, kLastMode = 5;

// One key of the file. write gives the text written; read gets the value, or null when the key is
// absent (most rows then leave their target alone).
struct SettingKey {
    const char* section;
    std::string key;
    std::function<std::string()> write;
    std::function<void(const std::string* value)> read;
};

// atoi without its undefined overflow: out-of-range values saturate.
int ReadInt(const std::string& text)
{
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int>(v);
}

double ReadReal(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

float ToFloat(double v)
{
    if (v > FLT_MAX && v <= DBL_MAX) return FLT_MAX;
    if (v < -FLT_MAX && v >= -DBL_MAX) return -FLT_MAX;
    return static_cast<float>(v);
}

std::string Format(const char* format, double v)
{
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

std::string FormatInt(long long v) { return std::to_string(v); }

int Clamp(const char* key, int value, int low, int high)
{
    const int clamped = value < low ? low : (value > high ? high : value);
    if (clamped != value)
        LogLine(std::string("Global setting \"") + key + "\" = " + std::to_string(value) + " is out of range " +
                std::to_string(low) + ".." + std::to_string(high) + "; " + std::to_string(clamped) + " is used.");
    return clamped;
}

SettingKey Int(const char* section, std::string key, int32_t& target)
{
    return {section, std::move(key), [&target] { return FormatInt(target); },
            [&target](const std::string* v) { if (v) target = ReadInt(*v); }};
}

// Read as an integer, only the low byte kept.
SettingKey Byte(const char* section, std::string key, uint8_t& target)
{
    return {section, std::move(key), [&target] { return FormatInt(target); },
            [&target](const std::string* v) { if (v) target = static_cast<uint8_t>(ReadInt(*v)); }};
}

SettingKey Real(const char* section, std::string key, float& target)
{
    return {section, std::move(key), [&target] { return Format("%f", target); },
            [&target](const std::string* v) { if (v) target = ToFloat(ReadReal(*v)); }};
}

// "%g" keeps six significant digits: a longitude typed as -122.38958 would come back -122.39.
// Such a value is written with as many digits as it takes to read back the same.
std::string FormatKeepingValue(const char* format, double v)
{
    std::string text = Format(format, v);
    if (std::strcmp(format, "%g") != 0) return text;
    for (int digits = 7; digits <= 17 && ReadReal(text) != v; ++digits) {
        char precise[16];
        std::snprintf(precise, sizeof precise, "%%.%dg", digits);
        text = Format(precise, v);
    }
    return text;
}

SettingKey Real(const char* section, std::string key, double& target, const char* format = "%f")
{
    return {section, std::move(key), [&target, format] { return FormatKeepingValue(format, target); },
            [&target](const std::string* v) { if (v) target = ReadReal(*v); }};
}

// An integer kept as a real ("%f"), read back truncated toward zero.
SettingKey IntAsReal(const char* section, std::string key, int32_t& target)
{
    return {section, std::move(key), [&target] { return Format("%f", static_cast<double>(target)); },
            [&target](const std::string* v) { if (v) target = platform::WrapToInt32(ReadReal(*v)); }};
}

// The text each scaled value was last read from, with the value it gave. The two scales of a key
// need not be exact inverses (feet and height units are not), so a value written, read and
// written again would creep in its last digit; an unchanged value is written back as it was read.
struct ReadText {
    double value;
    std::string text;
};
std::mutex g_readTextMutex;
std::map<const double*, ReadText> g_readText;

// A real kept in the file as value * writeScale, read back as the file's value * readScale.
SettingKey Scaled(const char* section, std::string key, double& target, double writeScale, double readScale)
{
    return {section, std::move(key),
            [&target, writeScale] {
                std::lock_guard<std::mutex> lock(g_readTextMutex);
                auto it = g_readText.find(&target);
                if (it != g_readText.end() && it->second.value == target) return it->second.text;
                return Format("%f", target * writeScale);
            },
            [&target, readScale](const std::string* v) {
                if (!v) return;
                target = ReadReal(*v) * readScale;
                std::lock_guard<std::mutex> lock(g_readTextMutex);
                g_readText[&target] = {target, *v};
            }};
}

// A configuration file or folder the settings file names: absolute in memory, taken from the
// settings file's folder; written back with the text it had while it names the same place.
SettingKey PathText(const char* section, std::string key, std::string& target, platform::PathTexts& texts,
                    const std::string& file)
{
    return {section, key, [&target, &texts, &file, key] { return texts.TextFor(key, file, target); },
            [&target, &texts, &file, key](const std::string* v) {
                if (!v) return;
                target = *v == "No Config File" ? *v : texts.Resolve(key, file, *v);
            }};
}

// file: the settings file being read or written.
std::vector<SettingKey> SettingsTable(CCodeBlocks& manager, const std::string& file)
{
    platform::PathTexts& texts = manager.SettingsPathTexts();
    CViewServices& view = manager.GetViewServices();
    std::vector<std::string>& files = manager.GetModeFiles();
    std::vector<std::string>& folders = manager.GetModeDirectories();
    std::vector<SettingKey> t;

    const char* s = "General Section";
    t.push_back({s, "Network Handle",
                 [] { return std::string(G.network_handle, strnlen(G.network_handle, sizeof G.network_handle)); },
                 [](const std::string* v) {
                     if (!v) return;
                     std::memset(G.network_handle, 0, sizeof G.network_handle);
                     std::memcpy(G.network_handle, v->data(), std::min(v->size(), sizeof G.network_handle - 1));
                 }});
    // Four characters, zero-padded; the field has room for a terminator after them.
    t.push_back({s, "Home Port", [] { return std::string(G.home_port, strnlen(G.home_port, 4)); },
                 [](const std::string* v) {
                     if (!v) return;
                     std::memset(G.home_port, 0, sizeof G.home_port);
                     std::memcpy(G.home_port, v->data(), std::min<size_t>(v->size(), 4));
                 }});
    t.push_back(PathText(s, "ZirOzud Initialization File", files[4], texts, file));
    t.push_back(PathText(s, "ZirOzud Initialization Directory", folders[4], texts, file));
    t.push_back(PathText(s, "Simulation Initialization File", files[2], texts, file));
    t.push_back(PathText(s, "Simulation Initialization Directory", folders[2], texts, file));
    t.push_back(PathText(s, "Playback Initializtion File", files[5], texts, file));
    t.push_back(PathText(s, "Playback Initializtion Directory", folders[5], texts, file));
    t.push_back(Byte(s, "Feet to Longitiude Correction", G.feet_to_longitude));
    // Another number would show no mode and be saved back: it is refused, the mode kept.
    t.push_back({s, "Start-Up Mode", [] { return FormatInt(G.mode); },
                 [](const std::string* v) {
                     if (!v) return;
                     const int mode = ReadInt(*v);
                     if (mode >= kFirstMode && mode <= kLastMode) {
                         G.mode = mode;
                         return;
                     }
                     LogLine("Global setting \"Start-Up Mode\" = " + std::to_string(mode) + " is not a mode " +
                             std::to_string(kFirstMode) + ".." + std::to_string(kLastMode) + "; " +
                             std::to_string(G.mode) + " is kept.");
                 }});
    t.push_back(Byte(s, "Playback Loop", G.playback_loop));
    t.push_back({s, "Render: Vehicle Smoothing", [&view] { return FormatInt(view.GetVehicleSmoothing()); },
                 [&view](const std::string* v) {
                     if (v) view.SetVehicleSmoothing(ReadInt(*v));
                     G.vehicle_smoothing = view.GetVehicleSmoothing();
                 }});
    t.push_back(Int(s, "Render: Maximum Frame Rate", view.GetMaxFrameRate()));
    t.push_back({s, "Render: Antialiasing", [&view] { return FormatInt(view.GetAntialiasing()); },
                 [&view](const std::string* v) { if (v) view.SetAntialiasing(ReadInt(*v)); }});
    t.push_back({s, "Minimum Update Period MSec", [&manager] { return FormatInt(manager.GetUpdatePeriod()); },
                 [&manager](const std::string* v) {
                     if (v)
                         manager.SetUpdatePeriod(
                             Clamp("Minimum Update Period MSec", ReadInt(*v), kMinUpdatePeriod, kMaxUpdatePeriod));
                 }});

    s = "Indicators Section";
    t.push_back(Int(s, "Charts Flag", G.charts_flag));
    t.push_back(Int(s, "Flight Path Flag", G.flight_path_flag));
    t.push_back(Int(s, "Wing-Tip Ribbons Flag", G.ribbons_flag));
    t.push_back(Real(s, "Flight Path Line Width", G.flight_path_width));
    t.push_back(Real(s, "Ribbons Line Width", G.ribbons_width));

    s = "Initialization Section";
    t.push_back(Int(s, "Sim/Model Mode Aircraft Type", G.sim_craft_type));
    t.push_back(Int(s, "Observer Mode Aircraft Type", G.observer_craft_type));
    t.push_back(Int(s, "Selected Airport", G.selected_port));

    s = "Aircraft State Initialization Section";
    init_state_rec& init = G.init_state;
    t.push_back(Int(s, "Use Intial Aircraft State Flag", init.use));
    t.push_back(Real(s, "Initial Aircraft Altitude", init.altitude));
    t.push_back(Real(s, "Initial Aircraft Eng", init.engine));
    t.push_back(Real(s, "Initial Aircraft U", init.u));
    t.push_back(Real(s, "Initial Aircraft V", init.v));
    t.push_back(Real(s, "Initial Aircraft W", init.w));
    t.push_back(Real(s, "Initial Aircraft Psi", init.psi));
    t.push_back(Real(s, "Initial Aircraft Theta", init.theta));
    t.push_back(Real(s, "Initial Aircraft Phi", init.phi));
    t.push_back(IntAsReal(s, "Initial Aircraft X Offset", init.x_offset));
    t.push_back(IntAsReal(s, "Initial Aircraft Y Offset", init.y_offset));
    // Written as an integer, read as a real.
    t.push_back({s, "Use Lat/Long Settings Flag ", [&init] { return FormatInt(init.use_latlon); },
                 [&init](const std::string* v) { if (v) init.use_latlon = platform::WrapToInt32(ReadReal(*v)); }});
    t.push_back(Real(s, "Initial Aircraft Longitude", init.longitude, "%g"));
    t.push_back(Real(s, "Initial Aircraft Latitude", init.latitude, "%g"));

    s = "Camera Section";
    t.push_back({s, "Type", [] { return FormatInt(G.camera_type); },
                 [](const std::string* v) { if (v) G.camera_type = Clamp("Type", ReadInt(*v), 0, kMaxCameraType); }});
    t.push_back(Scaled(s, "Azimuth", G.orbit_azimuth, kDegreesPerRadian, 1.0 / kDegreesPerRadian));
    t.push_back(Scaled(s, "Distance", G.orbit_distance, kFeetPerHeightUnit, kHeightUnitsPerFoot));
    t.push_back(Scaled(s, "Elevation", G.orbit_elevation, kDegreesPerRadian, 1.0 / kDegreesPerRadian));
    t.push_back(IntAsReal(s, "Pylok X Position Init", G.tower_init[0]));
    t.push_back(IntAsReal(s, "Pylok Y Position Init", G.tower_init[1]));
    t.push_back(IntAsReal(s, "Pylok Z Position Init", G.tower_init[2]));
    t.push_back(IntAsReal(s, "Pylok X Position", G.tower_x));
    t.push_back(IntAsReal(s, "Pylok Y Position", G.tower_y));
    t.push_back(IntAsReal(s, "Pylok Z Position", G.tower_z));
    t.push_back(Real(s, "Pylok Zoom", G.tower_zoom));
    t.push_back(Int(s, "Trevo Gain", G.chase_gain));

    s = "Environment Section";
    t.push_back({s, "Resolution",
                 [] { return FormatInt(static_cast<long long>(G.terrain_lod) + G.terrain_lod_extra); },
                 [](const std::string* v) {
                     if (!v) return;
                     const int n = Clamp("Resolution", ReadInt(*v), 0, kMaxResolution);
                     G.terrain_lod = n <= 5 ? n : 5;
                     G.terrain_lod_extra = n > 5 ? n - 5 : 0;
                 }});
    t.push_back(Int(s, "Blending Setting", G.blending));
    t.push_back(Int(s, "Terrain Flag", G.terrain_hidden));
    t.push_back(Int(s, "Smooth Shade Terrain", G.smooth_shading));
    t.push_back(Int(s, "Solid Terrain", G.solid_terrain));
    t.push_back(Int(s, "Height Exxageration", G.height_exaggeration));
    t.push_back(Int(s, "Visibility", G.visibility));
    t.push_back(Real(s, "GlobalPerspectiveNear", G.near_plane, "%g"));
    t.push_back(Int(s, "GlobalPerspectiveAutomatic", G.near_plane_auto));
    t.push_back(Real(s, "Object Scale", G.object_scale, "%g"));
    for (int i = 0; i < 4; ++i)
        t.push_back(Real(s, "Aircraft Light Position " + std::to_string(i), G.light_position[i]));
    for (int i = 0; i < 4; ++i)
        t.push_back(Real(s, "Ambient Light Intensity " + std::to_string(i), G.ambient_light[i]));
    t.push_back(Int(s, "Ambient Light Scale", G.ambient_scale));
    // After "Render: Vehicle Smoothing", so it wins when both are present.
    t.push_back(Int(s, "Four Normals", G.vehicle_smoothing));

    s = "Joystick Section";
    static const char* const kDeadZones[8] = {"Dead Zone X Minus", "Dead Zone X Plus", "Dead Zone Y Minus",
                                              "Dead Zone Y Plus",  "Dead Zone Z Minus", "Dead Zone Z Plus",
                                              "Dead Zone R Minus", "Dead Zone R Plus"};
    static const char* const kAxes[4] = {"X", "Y", "Z", "R"};
    for (int i = 0; i < 8; ++i) t.push_back(Real(s, kDeadZones[i], G.dead_zone[i]));
    for (int i = 0; i < 4; ++i) t.push_back(Real(s, std::string("Bias ") + kAxes[i], G.axis_bias[i]));
    for (int i = 0; i < 4; ++i) t.push_back(Real(s, std::string("Scale Factor ") + kAxes[i], G.axis_scale[i]));
    t.push_back(Real(s, "Trim Step X", G.trim_step[0]));
    t.push_back(Real(s, "Trim Step Y", G.trim_step[1]));
    t.push_back(Int(s, "Rudder Mouse", G.rudder_mouse));
    t.push_back(Int(s, "Throttle Mouse", G.throttle_mouse));
    t.push_back(Int(s, "Input Device", G.input_device));

    s = "HUD Section";
    t.push_back(Real(s, "Magnetic Correction", G.magnetic_correction));
    t.push_back(Real(s, "HUD Line Width", G.hud_line_width));
    t.push_back(Real(s, "Size", G.hud_size));
    t.push_back(Int(s, "Position X", G.hud_x));
    t.push_back(Int(s, "Position Y", G.hud_y));
    t.push_back(Real(s, "Size Pilot", G.hud_size_pilot));
    t.push_back(Int(s, "Position Pilot X", G.hud_x_pilot));
    t.push_back(Int(s, "Position Pilot Y", G.hud_y_pilot));
    t.push_back(Int(s, "Show Waterline", G.show_waterline));
    t.push_back(Int(s, "Waterline Offset", G.waterline_offset));
    t.push_back(Int(s, "Piper Offset", G.piper_offset));
    t.push_back(Int(s, "Pitch Ladder Offset", G.ladder_offset));
    for (int i = 0; i < 4; ++i) t.push_back(Real(s, "Color " + std::to_string(i), G.hud_color[i]));
    t.push_back({s, "Number User Data Entries", [] { return FormatInt(G.n_user_data); },
                 [](const std::string* v) {
                     if (v) G.n_user_data = Clamp("Number User Data Entries", ReadInt(*v), 0, kMaxUserDataEntries);
                 }});
    return t;
}

}  // namespace

CViewServices& CCodeBlocks::GetViewServices()
{
    if (m_pViewServices) return *m_pViewServices;
    if (!m_pOwnViewSettings) m_pOwnViewSettings = std::make_unique<CViewSettingsRecord>();
    return *m_pOwnViewSettings;
}

void CCodeBlocks::LoadSettings(const std::string& file, int keepPath)
{
    const std::string path = platform::ResolveExistingPath(file);
    if (keepPath != 0) {
        m_strGlobalFile = file;
        m_strUnreadableSettings.clear();
        std::string why;
        if (platform::IsForeignProfileFile(path, &why)) {
            m_strUnreadableSettings = file;
            LogLine("Tovrek: the settings file " + path + " is not used: " + why + "; it will not be written over");
        }
    }
    // No section (a missing file among them): nothing changes and the blocks are not asked.
    if (platform::ProfileSectionNames(path).empty()) {
        if (keepPath != 0) m_globalForm = platform::ProfileForm{file, {}};
        return;
    }

    std::vector<char> buffer(kProfileBufferSize, '\0');
    for (const SettingKey& row : SettingsTable(*this, path)) {
        platform::ProfileGetStringBuffer(row.section, row.key.c_str(), kKeyNotFound, buffer.data(),
                                         kProfileBufferSize, path);
        const std::string value(buffer.data());
        row.read(value == kKeyNotFound ? nullptr : &value);
    }
    for (CCodeBlock* block : m_blocks) block->ReadGlobalSettings(path);

    zephro_terrain_lod_table();
    zephro_terrain_realloc();
    zephro_set_camera(G.camera_type);
    // The global settings file as the program sees it now: its next save writes what changes.
    if (keepPath != 0) RememberSettingsForm(file);
}

bool CCodeBlocks::RenderSettings(const std::string& path, std::string* error)
{
    bool ok = true;
    {
        platform::ProfileFileWriter writer(path);
        for (const SettingKey& row : SettingsTable(*this, m_strGlobalFile))
            ok = writer.WriteString(row.section, row.key, row.write()) && ok;
        if (!ok && error) *error = "a value could not be stored";
        ok = ok && writer.Commit(error);
    }
    // The blocks add their own sections.
    if (ok)
        for (CCodeBlock* block : m_blocks) block->WriteGlobalSettings(path);
    return ok;
}

void CCodeBlocks::RememberSettingsForm(const std::string& file)
{
    platform::StagedFile stage(file);
    if (RenderSettings(stage.StagePath(), nullptr))
        platform::RememberProfileForm(file, stage.StagePath(), m_globalForm);
    else
        m_globalForm = platform::ProfileForm{};
}

int CCodeBlocks::SaveSettings(const std::string& file)
{
    m_strGlobalFile = file;
    if (!m_strUnreadableSettings.empty() && file == m_strUnreadableSettings) {
        LogLine("Tovrek: the settings file " + file + " was not saved: it could not be read and is kept as it is");
        return 0;
    }
    // Everything is rendered beside the file; only what differs from the form the file had when
    // it was last read or written goes into it, in one step. A failed save leaves the old file.
    platform::StagedFile stage(file);
    std::string error;
    bool ok = RenderSettings(stage.StagePath(), &error);
    ok = ok && platform::SaveProfileChanges(stage, m_globalForm, {}, &error);
    if (!ok)
        Report(2, 3, 0, "The settings file could not be saved; the previous file is kept: ",
               file + "\n" + stage.AsTarget(error));
    return ok ? 1 : 0;
}
