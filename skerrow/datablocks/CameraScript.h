#pragma once
// Camera scripts ("*.cam.txt"): from given playback times on, which entity to watch and through
// which camera. Lines starting with ':' hold "time type a b c entity"; every other line is
// ignored. The playback block loads a script and, while the scripted camera is on, applies the
// command in force at every compute step.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

struct CScriptCommand {
    int32_t type = 0;        // 0 Helmview, 1 Trailview, 2 / 3 Orbitview (varying / fixed azimuth), 4 Pylonview
    int32_t entity = 0;      // entity number of the craft to view
    int32_t north = 0;       // Pylonview tower, world units (0 when the latitude is exactly 90)
    int32_t east = 0;
    int32_t height = 0;      // height units
    float azimuth = 0;       // Orbitview, radians
    float elevation = 0;
    float distance = 0;      // height units
    int32_t chaseDistance = 0;  // Trailview, height units
    double time = 0;         // seconds of playback time from which the command holds
};

// The camera and view operations a script drives; the playback block fills them in.
struct CCameraScriptActions {
    void (*view_select)(int own, int number) = nullptr;
    void (*chase_select)() = nullptr;
    void (*orbit_select)() = nullptr;
    void (*orbit_get)() = nullptr;
    void (*tower_select)() = nullptr;
};

class CCameraScript {
public:
    // Reads the file (a name starting with '~' or '.' is taken from the default folder). A file
    // that cannot be opened leaves an empty list and Loaded() false.
    void Load(const std::string& name);
    // Applies the command in force at time t.
    void Apply(double t, const CCameraScriptActions& actions);
    // Empties the list (the cursor back to 0); Clear also forgets that a script was loaded.
    void Rewind();
    void Clear();

    // Turns one command line's six fields into a command.
    static CScriptCommand MakeCommand(double time, int type, float a, float b, float c, int entity);

    bool Loaded() const { return m_bScriptLoaded != 0; }
    const std::vector<CScriptCommand>& Commands() const { return m_cameraScript; }
    int Index() const { return m_nScriptIndex; }
    int Last() const { return m_nScriptLast; }
    const int32_t* TowerBase() const { return m_towerBase; }

private:
    std::vector<CScriptCommand> m_cameraScript;
    int m_nScriptFirst = 0;
    int m_nScriptLast = -1;
    int m_nScriptIndex = 0;
    int m_nScriptEntity = INT_MIN;   // none selected yet
    int m_bScriptLoaded = 0;
    int m_bTowerPending = 1;
    int32_t m_towerBase[3] = {0, 0, 0};
};
