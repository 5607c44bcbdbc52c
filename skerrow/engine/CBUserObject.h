#pragma once
// The block a plug-in library's interface object becomes: configuration, initialisation,
// computing, drawing and termination are forwarded to the object, whose error text is reported
// whenever an operation fails. The object can show a craft of its own in the scene, placed from
// its position and attitude.
#include <sstream>
#include <string>

#include "engine/CBUserC.h"

struct craft;
struct camera_rec;
struct hud_data_rec;

// Calls into the terrain, the craft systems and the cameras. Each starts as a harmless stand-in
// (no terrain, the station selection cleared, the gear, rounds, release and camera steps doing
// nothing); the program's assembly installs the real ones.
struct UserObjectWorldCalls {
    void (*terrain_height)(craft* rec);
    void (*station_clear)(craft* rec);
    void (*gear_step)(craft* rec);
    void (*rounds_move)();
    void (*release_components)(craft* list);
    void (*chase_update)(craft* rec, camera_rec* eye, hud_data_rec* hud);
    void (*orbit_update)(craft* rec, camera_rec* eye, hud_data_rec* hud);
    void (*tower_update)(craft* rec, camera_rec* eye, hud_data_rec* hud);
};

class CBUserObject : public CBUserC {
public:
    // Type 10 until the loader makes it 11; supported in every mode.
    CBUserObject(CCodeBlocks* owner, CSimClock* clock);
    ~CBUserObject() override;

    int ReadConfiguration(const std::string& section, const std::string& file, int flag) override;
    void WriteConfiguration(const std::string& section, const std::string& file) override;
    // Always 0: the caller saves nothing.
    int Configure(void* parentWindow) override;
    int FrameUpdate() override;
    // Window thread, GL context current. 0 when one of the object's draw operations failed.
    int FrameDraw() override;
    int Initialize() override;
    int Compute() override;

    // Adds a local craft of the given type (0 when there is no such type), makes it the own craft
    // and places it from the block's position and attitude.
    void AttachEntity(int craftType);

    // The craft the block shows, or null once the entity database has taken it back (run stop).
    craft* GetCraft();

    // Sets a craft record's position and attitude from the block's reference point, offsets and
    // attitude (position in world units, the east-west scale, the attitude matrix).
    void PlaceCraft(craft* rec) const;

    static UserObjectWorldCalls& WorldCalls();
    // Puts every world call back to its default.
    static void ResetWorldCalls();

    craft* m_pCraft = nullptr;
    double m_position[3] = {0.0, 0.0, 0.0};     // north, east, down, feet
    double m_attitude[3] = {0.0, 0.0, 0.0};     // roll, pitch, heading, degrees
    double m_dLongitude = 0.0;
    double m_dLatitude = 0.0;
    double m_eyePosition[3] = {0.0, 0.0, 0.0};  // camera position in feet at the last frame update

private:
    // Reports the object's error text when an operation returned 0; returns the result.
    int Checked(int result, const std::ostringstream& errors) const;
    // The entity number of m_pCraft, to tell the record from a reuse of it.
    int m_nCraftEntity = 0;
};
