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
#include <optional>
#include <string>
#include <vector>

#include "engine/SettingNumber.h"
#include "manager/CodeBlocks.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "platform/StagedFile.h"
#include "platform/TypedNumber.h"
#include "platform/WorldUnits.h"
#include "scene/Terrain.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/SettingLimits.h"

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
// The airport table's rows.
constexpr int kMaxAirports = sizeof G.ports / sizeof G.ports[0];
constexpr double kNearPlanePerMile = kNearPlanePerFoot * 5280;
// Lines drawn wider than this are no line a driver draws; the HUD dialog's largest size.
constexpr double kMinLineWidth = 0.1, kMaxLineWidth = 20;
constexpr double kMaxHudSize = 0.0006;
constexpr double kMaxOrbitFeet = 1e6;

// One key of the file. write gives the text written; read gets the value, or null when the key is
// absent (most rows then leave their target alone).
struct SettingKey {
    const char* section;
    std::string key;
    std::function<std::string()> write;
    std::function<void(const std::string* value)> read;
};

double ReadReal(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

std::string Format(const char* format, double v)
{
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

std::string FormatInt(long long v) { return std::to_string(v); }

// Every number is read within the range the program can use; a value outside it, or text that is
// not a number, is clamped or refused with a log line (see SettingNumber.h).
const char kWhere[] = "Global setting";

int ReadWhole(const std::string& key, const std::string& text, int low, int high, int kept, bool refuseOutside = false)
{
    return ReadSettingWholeNumber(kWhere, key, text, low, high, kept, refuseOutside);
}

SettingKey Int(const char* section, std::string key, int32_t& target, int low = INT32_MIN, int high = INT32_MAX)
{
    return {section, key, [&target] { return FormatInt(target); },
            [&target, key, low, high](const std::string* v) { if (v) target = ReadWhole(key, *v, low, high, target); }};
}

// A switch, 0 or 1 (see ReadSettingFlag).
SettingKey Flag(const char* section, std::string key, int32_t& target, FlagReading how = {})
{
    return {section, key, [&target] { return FormatInt(target); },
            [&target, key, how](const std::string* v) { if (v) target = ReadSettingFlag(kWhere, key, *v, target, how); }};
}

SettingKey Flag(const char* section, std::string key, uint8_t& target)
{
    return {section, key, [&target] { return FormatInt(target); },
            [&target, key](const std::string* v) {
                if (v) target = static_cast<uint8_t>(ReadSettingFlag(kWhere, key, *v, target));
            }};
}

SettingKey Real(const char* section, std::string key, float& target, double low, double high)
{
    return {section, key, [&target] { return Format("%f", target); },
            [&target, key, low, high](const std::string* v) {
                if (v) target = static_cast<float>(ReadSettingNumber(kWhere, key, *v, {low, high}, target));
            }};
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

SettingKey Real(const char* section, std::string key, double& target, double low, double high,
                const char* format = "%f")
{
    return {section, key, [&target, format] { return FormatKeepingValue(format, target); },
            [&target, key, low, high](const std::string* v) {
                if (v) target = ReadSettingNumber(kWhere, key, *v, {low, high}, target);
            }};
}

// An integer kept as a real ("%f"), read back truncated toward zero.
SettingKey IntAsReal(const char* section, std::string key, int32_t& target, double low = INT32_MIN,
                     double high = INT32_MAX)
{
    return {section, key, [&target] { return Format("%f", static_cast<double>(target)); },
            [&target, key, low, high](const std::string* v) {
                if (v) target = static_cast<int32_t>(ReadSettingNumber(kWhere, key, *v, {low, high}, target));
            }};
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

// A real kept in the file as value * writeScale, read back as the file's value * readScale; the
// range is the file's.
SettingKey Scaled(const char* section, std::string key, double& target, double writeScale, double readScale,
                  double low, double high)
{
    return {section, key,
            [&target, writeScale] {
                std::lock_guard<std::mutex> lock(g_readTextMutex);
                auto it = g_readText.find(&target);
                if (it != g_readText.end() && it->second.value == target) return it->second.text;
                return Format("%f", target * writeScale);
            },
            [&target, readScale, writeScale, key, low, high](const std::string* v) {
                if (!v) return;
                const double kept = target * writeScale;
                const double read = ReadSettingNumber(kWhere, key, *v, {low, high}, kept);
                const std::optional<double> typed = platform::ParseTypedNumber(*v);
                if (!typed || *typed != read) {
                    // Refused (the value kept) or clamped: the file's text is not what is used.
                    if (read != kept) target = read * readScale;
                    return;
                }
                target = read * readScale;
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
    t.push_back(Flag(s, "Feet to Longitiude Correction", G.feet_to_longitude));
    // Another number would show no mode and be saved back: it is refused, the mode kept.
    t.push_back({s, "Start-Up Mode", [] { return FormatInt(G.mode); },
                 [](const std::string* v) {
                     if (v) G.mode = ReadWhole("Start-Up Mode", *v, kFirstMode, kLastMode, G.mode, true);
                 }});
    t.push_back(Flag(s, "Playback Loop", G.playback_loop));
    t.push_back({s, "Render: Vehicle Smoothing", [&view] { return FormatInt(view.GetVehicleSmoothing()); },
                 [&view](const std::string* v) {
                     if (v)
                         view.SetVehicleSmoothing(ReadSettingFlag(kWhere, "Render: Vehicle Smoothing", *v,
                                                                  view.GetVehicleSmoothing(), {.positiveIsOn = true}));
                     G.vehicle_smoothing = view.GetVehicleSmoothing();
                 }});
    t.push_back(Int(s, "Render: Maximum Frame Rate", view.GetMaxFrameRate(), kMinFrameRate, kMaxFrameRate));
    t.push_back({s, "Render: Antialiasing", [&view] { return FormatInt(view.GetAntialiasing()); },
                 [&view](const std::string* v) {
                     if (v)
                         view.SetAntialiasing(
                             ReadSettingFlag(kWhere, "Render: Antialiasing", *v, view.GetAntialiasing(), {.positiveIsOn = true}));
                 }});
    t.push_back({s, "Minimum Update Period MSec", [&manager] { return FormatInt(manager.GetUpdatePeriod()); },
                 [&manager](const std::string* v) {
                     if (v)
                         manager.SetUpdatePeriod(ReadWhole("Minimum Update Period MSec", *v, kMinUpdatePeriod,
                                                           kMaxUpdatePeriod, manager.GetUpdatePeriod()));
                 }});

    s = "Indicators Section";
    t.push_back(Flag(s, "Charts Flag", G.charts_flag));
    t.push_back(Flag(s, "Flight Path Flag", G.flight_path_flag));
    t.push_back(Flag(s, "Wing-Tip Ribbons Flag", G.ribbons_flag));
    t.push_back(Real(s, "Flight Path Line Width", G.flight_path_width, kMinLineWidth, kMaxLineWidth));
    t.push_back(Real(s, "Ribbons Line Width", G.ribbons_width, kMinLineWidth, kMaxLineWidth));

    s = "Initialization Section";
    t.push_back(Int(s, "Sim/Model Mode Aircraft Type", G.sim_craft_type, 0));
    t.push_back(Int(s, "Observer Mode Aircraft Type", G.observer_craft_type, 0));
    t.push_back(Int(s, "Selected Airport", G.selected_port, 0, kMaxAirports - 1));

    s = "Aircraft State Initialization Section";
    init_state_rec& init = G.init_state;
    t.push_back(Flag(s, "Use Intial Aircraft State Flag", init.use));
    // The ranges of the aircraft state dialog: feet, feet per second, degrees and the throttle's share.
    t.push_back(Real(s, "Initial Aircraft Altitude", init.altitude, 0, kMaxInitialAltitude));
    t.push_back(Real(s, "Initial Aircraft Eng", init.engine, 0, 1));
    t.push_back(Real(s, "Initial Aircraft U", init.u, 0, kMaxInitialU));
    t.push_back(Real(s, "Initial Aircraft V", init.v, -kMaxInitialVW, kMaxInitialVW));
    t.push_back(Real(s, "Initial Aircraft W", init.w, -kMaxInitialVW, kMaxInitialVW));
    t.push_back(Real(s, "Initial Aircraft Psi", init.psi, -360, 360));
    t.push_back(Real(s, "Initial Aircraft Theta", init.theta, -90, 90));
    t.push_back(Real(s, "Initial Aircraft Phi", init.phi, -180, 180));
    t.push_back(IntAsReal(s, "Initial Aircraft X Offset", init.x_offset, -kMaxInitialOffset, kMaxInitialOffset));
    t.push_back(IntAsReal(s, "Initial Aircraft Y Offset", init.y_offset, -kMaxInitialOffset, kMaxInitialOffset));
    // Written as an integer, read as a real.
    t.push_back(Flag(s, "Use Lat/Long Settings Flag ", init.use_latlon, {.truncated = true}));
    t.push_back(Real(s, "Initial Aircraft Longitude", init.longitude, -180, 180, "%g"));
    t.push_back(Real(s, "Initial Aircraft Latitude", init.latitude, -90, 90, "%g"));

    s = "Camera Section";
    t.push_back({s, "Type", [] { return FormatInt(G.camera_type); },
                 [](const std::string* v) { if (v) G.camera_type = ReadWhole("Type", *v, 0, kMaxCameraType, G.camera_type); }});
    // The orbit turns on without end, and goes out as far as its keys take it; its elevation stops
    // straight above and below.
    t.push_back(Scaled(s, "Azimuth", G.orbit_azimuth, kDegreesPerRadian, 1.0 / kDegreesPerRadian, -1e6, 1e6));
    t.push_back(Scaled(s, "Distance", G.orbit_distance, kFeetPerHeightUnit, kHeightUnitsPerFoot, 1, kMaxOrbitFeet));
    t.push_back(Scaled(s, "Elevation", G.orbit_elevation, kDegreesPerRadian, 1.0 / kDegreesPerRadian, -90, 90));
    t.push_back(IntAsReal(s, "Pylok X Position Init", G.tower_init[0]));
    t.push_back(IntAsReal(s, "Pylok Y Position Init", G.tower_init[1]));
    t.push_back(IntAsReal(s, "Pylok Z Position Init", G.tower_init[2]));
    t.push_back(IntAsReal(s, "Pylok X Position", G.tower_x));
    t.push_back(IntAsReal(s, "Pylok Y Position", G.tower_y));
    t.push_back(IntAsReal(s, "Pylok Z Position", G.tower_z));
    t.push_back(Real(s, "Pylok Zoom", G.tower_zoom, 0, 1));
    t.push_back(Int(s, "Trevo Gain", G.chase_gain, 0, 10));

    s = "Environment Section";
    t.push_back({s, "Resolution",
                 [] { return FormatInt(static_cast<long long>(G.terrain_lod) + G.terrain_lod_extra); },
                 [](const std::string* v) {
                     if (!v) return;
                     const int n = ReadWhole("Resolution", *v, 0, kMaxResolution, G.terrain_lod + G.terrain_lod_extra);
                     G.terrain_lod = n <= 5 ? n : 5;
                     G.terrain_lod_extra = n > 5 ? n - 5 : 0;
                 }});
    t.push_back(Int(s, "Blending Setting", G.blending, 0, 10));
    t.push_back(Flag(s, "Terrain Flag", G.terrain_hidden));
    t.push_back(Flag(s, "Smooth Shade Terrain", G.smooth_shading));
    t.push_back(Flag(s, "Solid Terrain", G.solid_terrain));
    t.push_back(Int(s, "Height Exxageration", G.height_exaggeration, 1, 4));
    t.push_back(Int(s, "Visibility", G.visibility, 0, kMaxVisibilityMiles));
    // From 0.1 ft to the clipping dialog's 15 miles, and well short of the far plane of the
    // visibility just read.
    t.push_back({s, "GlobalPerspectiveNear", [] { return FormatKeepingValue("%g", G.near_plane); },
                 [](const std::string* v) {
                     if (!v) return;
                     const double farPlane = G.visibility * kNearPlanePerMile + 2 * kNearPlanePerMile;
                     const double high = std::min(kMaxNearPlaneFeet * kNearPlanePerFoot, farPlane / 2);
                     G.near_plane = ReadSettingNumber(kWhere, "GlobalPerspectiveNear", *v,
                                                      {kMinNearPlaneFeet * kNearPlanePerFoot, high}, G.near_plane);
                 }});
    t.push_back(Flag(s, "GlobalPerspectiveAutomatic", G.near_plane_auto));
    t.push_back(Real(s, "Object Scale", G.object_scale, 1, 99, "%g"));
    for (int i = 0; i < 4; ++i)
        t.push_back(Real(s, "Aircraft Light Position " + std::to_string(i), G.light_position[i], -1, 1));
    for (int i = 0; i < 4; ++i)
        t.push_back(Real(s, "Ambient Light Intensity " + std::to_string(i), G.ambient_light[i], 0, 1));
    t.push_back(Int(s, "Ambient Light Scale", G.ambient_scale, -100, 100));
    // After "Render: Vehicle Smoothing", so it wins when both are present.
    t.push_back(Int(s, "Four Normals", G.vehicle_smoothing));

    s = "Joystick Section";
    static const char* const kDeadZones[8] = {"Dead Zone X Minus", "Dead Zone X Plus", "Dead Zone Y Minus",
                                              "Dead Zone Y Plus",  "Dead Zone Z Minus", "Dead Zone Z Plus",
                                              "Dead Zone R Minus", "Dead Zone R Plus"};
    static const char* const kAxes[4] = {"X", "Y", "Z", "R"};
    // The joystick dialog's ranges: a dead zone on its side of the centre, the rest in axis units.
    for (int i = 0; i < 8; ++i) t.push_back(Real(s, kDeadZones[i], G.dead_zone[i], i % 2 ? 0 : -1, i % 2 ? 1 : 0));
    for (int i = 0; i < 4; ++i) t.push_back(Real(s, std::string("Bias ") + kAxes[i], G.axis_bias[i], -1, 1));
    for (int i = 0; i < 4; ++i)
        t.push_back(Real(s, std::string("Scale Factor ") + kAxes[i], G.axis_scale[i], -10, 10));
    t.push_back(Real(s, "Trim Step X", G.trim_step[0], 0, 0.1));
    t.push_back(Real(s, "Trim Step Y", G.trim_step[1], 0, 0.1));
    t.push_back(Flag(s, "Rudder Mouse", G.rudder_mouse));
    t.push_back(Flag(s, "Throttle Mouse", G.throttle_mouse));
    t.push_back(Int(s, "Input Device", G.input_device));

    s = "HUD Section";
    // The HUD dialogs' ranges.
    t.push_back(Real(s, "Magnetic Correction", G.magnetic_correction, -180, 180));
    t.push_back(Real(s, "HUD Line Width", G.hud_line_width, kMinLineWidth, kMaxLineWidth));
    t.push_back(Real(s, "Size", G.hud_size, 0, kMaxHudSize));
    t.push_back(Int(s, "Position X", G.hud_x, -100, 100));
    t.push_back(Int(s, "Position Y", G.hud_y, -100, 100));
    t.push_back(Real(s, "Size Pilot", G.hud_size_pilot, 0, kMaxHudSize));
    t.push_back(Int(s, "Position Pilot X", G.hud_x_pilot, -100, 100));
    t.push_back(Int(s, "Position Pilot Y", G.hud_y_pilot, -100, 100));
    t.push_back(Flag(s, "Show Waterline", G.show_waterline));
    t.push_back(Int(s, "Waterline Offset", G.waterline_offset, -5000, 5000));
    t.push_back(Int(s, "Piper Offset", G.piper_offset, -5000, 5000));
    t.push_back(Int(s, "Pitch Ladder Offset", G.ladder_offset, -5000, 5000));
    for (int i = 0; i < 4; ++i) t.push_back(Real(s, "Color " + std::to_string(i), G.hud_color[i], 0, 1));
    t.push_back({s, "Number User Data Entries", [] { return FormatInt(G.n_user_data); },
                 [](const std::string* v) {
                     if (v)
                         G.n_user_data =
                             ReadWhole("Number User Data Entries", *v, 0, kMaxUserDataEntries, G.n_user_data);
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

    LogDuplicateSettings(path);
    const std::vector<std::string> files = m_modeFiles;
    std::vector<char> buffer(kProfileBufferSize, '\0');
    for (const SettingKey& row : SettingsTable(*this, path)) {
        platform::ProfileGetStringBuffer(row.section, row.key.c_str(), kKeyNotFound, buffer.data(),
                                         kProfileBufferSize, path);
        const std::string value(buffer.data());
        row.read(value == kKeyNotFound ? nullptr : &value);
    }
    for (CCodeBlock* block : m_blocks) block->ReadGlobalSettings(path);
    // A mode whose file the settings name anew has its file still to read.
    for (size_t m = 0; m < files.size() && m < m_modeLoaded.size(); ++m)
        if (m_modeFiles[m] != files[m]) m_modeLoaded[m] = 0;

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
