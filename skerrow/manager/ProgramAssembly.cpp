#include "manager/ProgramAssembly.h"

#include <cstring>

#include "datablocks/CBPlayBack.h"
#include "engine/CBUserObject.h"
#include "engine/LookupTable.h"
#include "scene/Cameras.h"
#include "scene/DrawStateGL.h"
#include "scene/EntityCaption.h"
#include "scene/Overlays.h"
#include "scene/Terrain.h"
#include "world/CBEnvironment.h"
#include "world/Collisions.h"
#include "world/GlobalState.h"
#include "world/PilotControls.h"
#include "world/Trails.h"

namespace {

void InstallWorldHooks()
{
    // The pilot's controls, read by the Environment block at each of its steps.
    CBEnvironmentHooks().read_controls = zephro_read_controls;
    CBEnvironmentHooks().stick_calibrate = zephro_stick_calibrate;
    // Flight paths and ribbons: started, reset and released by the entity database.
    zephro_trails_install();
    // Collision tests after the Environment block's and the network's steps; crash explosions.
    zephro_collision_install();
    // The Environment block lets go of its craft when the database hands the record out again.
    CBEnvironment::InstallReleaseHook();
    // Block data files named "~\\x" or ".x" open from the program's default directory.
    CLookupTableSet::s_pfnDefaultDirectory = [] { return std::string(G.default_dir, strnlen(G.default_dir, sizeof G.default_dir)); };
}

// Stations, gear, gun rounds, releases, appearance, ground service and launch models. Until
// they join the program their slots keep the stand-ins.
void InstallCraftSystemHooks() {}

void InstallSceneHooks()
{
    // A craft type's radius and collision shape from its vehicle geometry.
    CVehicleGeometryManager::InstallHooks();
    // The drawable name captions of craft received from other stations.
    InstallNetworkCaptionHooks();
    // Terrain paging around a position and the terrain height under a craft.
    zephro_terrain_install();
    // The axes overlays that the display options switch.
    zephro_overlays_install();
    // Camera placement and selection; the per-step camera updates of the blocks and the network.
    zephro_camera_install_hooks();
    // Plug-in user objects: the terrain under their craft and the external camera that follows it.
    UserObjectWorldCalls& user = CBUserObject::WorldCalls();
    user.terrain_height = zephro_terrain_height;
    user.chase_update = zephro_chase_update;
    user.orbit_update = zephro_orbit_update;
    user.tower_update = zephro_tower_update;
}

void InstallBlockHooks()
{
    // A block draws a vehicle geometry through its owner.
    CCodeBlock::s_pfnOwnerDrawGeometry = [](CCodeBlocks* owner, int index, void* drawState) {
        owner->DrawGeometry(index, drawState);
    };
}

// The connections between the parts themselves.
void ConnectParts(ProgramParts& program)
{
    CVehicleGeometryManager* geometry = program.geometry.get();
    program.blocks->GetHooks().drawGeometry = [geometry](int index, void* state) {
        if (state) geometry->DrawGeometry(index, *static_cast<const CDrawStateGL*>(state));
    };
    // Playback entities take their craft type from the geometries' id codes.
    if (auto* playback = dynamic_cast<CBPlayBack*>(program.blocks->GetPlaybackBlock()))
        playback->SetGeometryManager(geometry);
}

}  // namespace

void InstallProgramHooks()
{
    InstallWorldHooks();
    InstallCraftSystemHooks();
    InstallSceneHooks();
    InstallBlockHooks();
}

ProgramParts AssembleProgram(CSkerrowView* view, platform::ClockSource* clock)
{
    ProgramParts program;
    program.geometry = std::make_unique<CVehicleGeometryManager>();
    program.blocks = std::make_unique<CCodeBlocks>(view, clock);
    InstallProgramHooks();
    ConnectParts(program);
    return program;
}
