/*
 * Reads timed camera commands from a text file and sets the global camera state from the one in
 * force. Load converts each command once through MakeCommand, so Apply only moves a cursor and
 * copies ready values into G. The cursor, the last entity and the pending tower flag persist
 * between calls, which limits the select callbacks to changes of entity or camera. Load keeps file
 * order without sorting, so the cursor search relies on rising times in the script.
 */
#include "datablocks/CameraScript.h"

#include <cstdio>

#include "engine/MessageReporter.h"
#include "platform/DataFile.h"
#include "platform/Paths.h"
#include "platform/WorldUnits.h"
#include "world/ErrorCatalogue.h"
#include "world/GlobalState.h"

CScriptCommand CCameraScript::MakeCommand(double time, int type, float a, float b, float c, int entity)
{
    CScriptCommand cmd;
    cmd.type = type;
    cmd.entity = entity;
    cmd.time = time;
    if (type == 4) {
        // North counts from latitude -90 and east from longitude -180, at 9830400 units per
        // degree: latitude 0 gives 884736000. Longitudes above about 38.45 exceed the int32 range,
        // where a plain cast would be undefined.
        cmd.north = a == 90.0f ? 0 : platform::WrapToInt32((static_cast<double>(a) + 90.0) * 9830400.0);
        cmd.east = platform::WrapToInt32((static_cast<double>(b) + 180.0) * 9830400.0);
        cmd.height = platform::WrapToInt32(static_cast<double>(c) / 0.037153706);
    } else if (type == 2 || type == 3) {
        // Degrees become radians, so 90 is stored as about 1.5708; a distance of 100 becomes about
        // 2691.5 height units.
        cmd.azimuth = static_cast<float>(a * 0.017453292);
        cmd.elevation = static_cast<float>(b * 0.017453292);
        cmd.distance = static_cast<float>(c * 26.91521512);
    } else {
        cmd.chaseDistance = platform::WrapToInt32(a * 26.91521512);
    }
    return cmd;
}

void CCameraScript::Rewind()
{
    m_cameraScript.clear();
    m_nScriptIndex = 0;
    m_nScriptFirst = 0;
    // First 0 with last -1 is the empty range; Load adds 1 per stored command, keeping last at the
    // list size minus 1.
    m_nScriptLast = -1;
}

void CCameraScript::Clear()
{
    Rewind();
    m_bScriptLoaded = 0;
}

void CCameraScript::Load(const std::string& name)
{
    setup_misc(41, "Tovrek", name.c_str(), nullptr);
    std::string path = name;
    // The first two characters are dropped, so "~/a.txt" becomes "a.txt" under the default folder.
    if (!name.empty() && name[0] == '~')
        path = std::string(G.default_dir) + "/" + (name.size() > 2 ? name.substr(2) : std::string());
    else if (!name.empty() && name[0] == '.')
        path = platform::JoinPath(G.default_dir, name);
    path = platform::ResolveExistingPath(platform::ToNativePath(path));

    if (m_bScriptLoaded) Clear();
    Rewind();

    std::string why;
    FILE* file = platform::OpenDataFile(path, platform::kMaxTextDataFileBytes, &why);
    if (!file) {
        LogLine(why);
        setup_misc(42, "Tovrek", path.c_str(), nullptr);
        std::string text = "Could not open playfile:'" + path + "'";
        setup_misc(42, "Tovrek", text.c_str(), nullptr);
        return;
    }
    platform::SkipByteOrderMark(file);
    int lineNumber = 1;
    bool atLineStart = true;
    for (;;) {
        int ch = std::fgetc(file);
        if (ch == EOF || ch == 255) break;
        if (ch == '\n') {
            ++lineNumber;
            atLineStart = true;
            continue;
        }
        if (!atLineStart) continue;
        atLineStart = false;
        if (ch != ':') continue;   // not a command: the rest of the line is skipped

        double time = 0;
        int type = 0, entity = 0;
        float a = 0, b = 0, c = 0;
        // EOF means the input ended before the first number; a count of 0 to 5 is logged and the
        // line skipped.
        int got = std::fscanf(file, "%lf %d %f %f %f %d", &time, &type, &a, &b, &c, &entity);
        if (got == EOF) break;
        if (got == 6) {
            m_cameraScript.push_back(MakeCommand(time, type, a, b, c, entity));
            ++m_nScriptLast;
        } else {
            LogLine("Camera script " + path + ", line " + std::to_string(lineNumber) +
                    ": a command needs six numbers (time type a b c entity); line skipped");
        }
        // The rest of the command's line is skipped (the fields may have run over line ends).
        int rest;
        while ((rest = std::fgetc(file)) != EOF && rest != '\n') {}
        if (rest == EOF) break;
        // The loop above consumed the line end, so the newline branch never sees it and it is
        // counted here.
        ++lineNumber;
        atLineStart = true;
    }
    std::fclose(file);
    setup_misc(43, "Tovrek", path.c_str(), nullptr);
    m_bScriptLoaded = 1;
}

void CCameraScript::Apply(double t, const CCameraScriptActions& actions)
{
    if (m_cameraScript.empty()) return;
    int i = m_nScriptIndex;
    if (i < m_nScriptFirst) i = m_nScriptFirst;
    if (i > m_nScriptLast) i = m_nScriptLast;
    // The search starts from the last cursor. With times 0, 10 and 20, t = 25 walks from 0 to 2,
    // and a jump back to t = 5 returns to 0. Before the first time the first command still
    // applies.
    if (t >= m_cameraScript[static_cast<size_t>(i)].time) {
        while (i < m_nScriptLast && t > m_cameraScript[static_cast<size_t>(i + 1)].time) ++i;
    } else {
        while (i > m_nScriptFirst && t < m_cameraScript[static_cast<size_t>(i)].time) --i;
    }
    m_nScriptIndex = i;
    const CScriptCommand& cmd = m_cameraScript[static_cast<size_t>(i)];

    if (cmd.entity != m_nScriptEntity) {
        if (actions.view_select) actions.view_select(0, cmd.entity);
        m_nScriptEntity = cmd.entity;
    }
    auto call = [](void (*fn)()) {
        if (fn) fn();
    };
    // Taken before the switch, whose cases overwrite both globals it depends on.
    const bool active = G.eye.external != 0 && G.camera_type == cmd.type;
    switch (cmd.type) {
    case 0:
        G.eye.external = 0;
        G.camera_type = 0;
        break;
    case 1:
        if (!active) call(actions.chase_select);
        G.chase_distance = cmd.chaseDistance;
        G.camera_type = 1;
        break;
    case 2:
        G.orbit_azimuth = cmd.azimuth;
        G.orbit_elevation = cmd.elevation;
        G.orbit_distance = cmd.distance;
        call(active ? actions.orbit_get : actions.orbit_select);
        G.camera_type = 2;
        break;
    case 3:
        // Unlike type 2, the azimuth goes to orbit_azimuth_set, and camera_type is already 3 when
        // the callback runs.
        G.orbit_azimuth_set = cmd.azimuth;
        G.orbit_elevation = cmd.elevation;
        G.orbit_distance = cmd.distance;
        G.camera_type = 3;
        call(active ? actions.orbit_get : actions.orbit_select);
        break;
    case 4:
        // The tower is placed once on entering this camera, not at each step; the flag starts at
        // 1, so the first tower command is placed in any case.
        if (!active) m_bTowerPending = 1;
        if (m_bTowerPending) {
            m_towerBase[0] = G.scripted_tower[0] = cmd.east;
            m_towerBase[1] = G.scripted_tower[1] = cmd.north;
            m_towerBase[2] = G.scripted_tower[2] = cmd.height;
            m_bTowerPending = 0;
            G.camera_type = 4;
            call(actions.tower_select);
        }
        // Keeps the next step's active test true; with it at 0 the tower would be placed and
        // selected again every step.
        G.eye.external = 1;
        break;
    // MakeCommand lets unknown types through; they switch the external view off but leave
    // camera_type as it was.
    default:
        G.eye.external = 0;
        break;
    }
}
