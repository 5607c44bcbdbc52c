#include "manager/ProgramHooks.h"

#include "datablocks/CBDisplayCharts.h"
#include "datablocks/CBPlayBack.h"
#include "datablocks/CBSaveVideo.h"
#include "engine/CBUserObject.h"
#include "engine/CodeBlock.h"
#include "engine/LookupTable.h"
#include "manager/CodeBlocks.h"
#include "manager/CodeBlocksBuiltIns.h"
#include "world/CBEnvironment.h"
#include "world/Collisions.h"
#include "world/EntityDatabase.h"
#include "world/LaunchModels.h"
#include "world/NetworkBlock.h"
#include "world/NetworkCaption.h"
#include "world/PilotControls.h"
#include "world/RemoteCraft.h"

namespace {

void ResetNetworkCaptionHooks() { SetNetworkCaptionHooks(NetworkCaptionHooks{}); }
// Wrapped as a plain function because Take expects its reset in that form.
void ResetRemoteCraftHooks() { NetworkRemoteHooks() = RemoteCraftHooks{}; }

// The table as installed and as its reset leaves it; the table itself is left as installed.
template <class Table>
struct Snapshot {
    Table installed;
    Table standIn;
};

template <class Table>
Snapshot<Table> Take(Table& live, void (*reset)())
{
    Snapshot<Table> s{live, live};
    reset();
    s.standIn = live;
    live = s.installed;
    return s;
}

// No reset runs here, so the live captions stay untouched.
Snapshot<NetworkCaptionHooks> TakeCaptions() { return {GetNetworkCaptionHooks(), NetworkCaptionHooks{}}; }

}  // namespace

// Hooks held by a block manager, such as drawGeometry, are not reached from here, since no manager
// is passed in.
void ResetProgramHooks()
{
    zephro_dbm_reset_hooks();
    CBEnvironmentResetHooks();
    zephro_collision_reset_hooks();
    zephro_store_flight_reset_hooks();
    ResetNetworkCaptionHooks();
    zephro_controls_reset_hooks();
    ResetRemoteCraftHooks();
    CBUserObject::ResetWorldCalls();
    CCodeBlock::s_pfnOwnerDrawGeometry = nullptr;
    CLookupTableSet::s_pfnDefaultDirectory = nullptr;
    CBPlayBack::s_pfnConfigureDialog = nullptr;
    CBSaveVideo::s_pfnConfigureDialog = nullptr;
    CBNetwork::s_showDialog = nullptr;
    CBDisplayCharts::s_showDialog = nullptr;
}

// Needs a local vector named out and a string literal as prefix: ("entity", entity, gear_init)
// adds "entity.gear_init". A field added to a table shows up in the census only once it gets a
// line of its own below.
#define TOVREK_SLOT(prefix, snapshot, field) \
    out.push_back({prefix "." #field, snapshot.installed.field == snapshot.standIn.field})

// Each table is restored before the next one is taken, so at most one is reset at a time.
std::vector<ProgramHookSlot> ProgramHookCensus(const CCodeBlocks* blocks)
{
    std::vector<ProgramHookSlot> out;
    const auto entity = Take(EntityDatabaseHooks(), zephro_dbm_reset_hooks);
    TOVREK_SLOT("entity", entity, geometry_radius);
    TOVREK_SLOT("entity", entity, thrust_init);
    TOVREK_SLOT("entity", entity, stations_init);
    TOVREK_SLOT("entity", entity, gear_init);
    TOVREK_SLOT("entity", entity, station_launched);
    TOVREK_SLOT("entity", entity, station_launched_from);
    TOVREK_SLOT("entity", entity, launch_model);
    TOVREK_SLOT("entity", entity, explosion_start);
    TOVREK_SLOT("entity", entity, path_start);
    TOVREK_SLOT("entity", entity, ribbons_start);
    TOVREK_SLOT("entity", entity, path_reset_all);
    TOVREK_SLOT("entity", entity, ribbons_reset_all);
    TOVREK_SLOT("entity", entity, path_sampling_on);
    TOVREK_SLOT("entity", entity, ribbons_sampling_on);
    TOVREK_SLOT("entity", entity, axes_overlays);
    TOVREK_SLOT("entity", entity, terrain_page_in);
    TOVREK_SLOT("entity", entity, chase_place);
    TOVREK_SLOT("entity", entity, chase_select);
    TOVREK_SLOT("entity", entity, orbit_select);
    TOVREK_SLOT("entity", entity, tower_select);
    TOVREK_SLOT("entity", entity, record_released);

    // Field names such as station_clear recur in several tables; the prefix keeps their entries
    // apart.
    const auto environment = Take(CBEnvironmentHooks(), CBEnvironmentResetHooks);
    TOVREK_SLOT("environment", environment, read_controls);
    TOVREK_SLOT("environment", environment, stick_calibrate);
    TOVREK_SLOT("environment", environment, station_clear);
    TOVREK_SLOT("environment", environment, appearance);
    TOVREK_SLOT("environment", environment, craft_systems_frame);
    TOVREK_SLOT("environment", environment, orbit_update);
    TOVREK_SLOT("environment", environment, tower_update);
    TOVREK_SLOT("environment", environment, chase_update);
    TOVREK_SLOT("environment", environment, check_craft_collisions);
    TOVREK_SLOT("environment", environment, check_ground_collisions);

    const auto collision = Take(CollisionHooksTable(), zephro_collision_reset_hooks);
    TOVREK_SLOT("collision", collision, shape);
    TOVREK_SLOT("collision", collision, terrain_height);
    TOVREK_SLOT("collision", collision, airport_surface);
    TOVREK_SLOT("collision", collision, runway_heading);

    const auto flight = Take(StoreFlightHooksTable(), zephro_store_flight_reset_hooks);
    TOVREK_SLOT("storeflight", flight, seeker);

    const auto caption = TakeCaptions();
    TOVREK_SLOT("caption", caption, create);
    TOVREK_SLOT("caption", caption, destroy);
    TOVREK_SLOT("caption", caption, apply);
    TOVREK_SLOT("caption", caption, reload_font);

    const auto controls = Take(PilotControlsHooks(), zephro_controls_reset_hooks);
    TOVREK_SLOT("controls", controls, station_next);
    TOVREK_SLOT("controls", controls, station_clear);
    TOVREK_SLOT("controls", controls, gear_toggle);
    TOVREK_SLOT("controls", controls, ground_service);

    const auto remote = Take(NetworkRemoteHooks(), ResetRemoteCraftHooks);
    TOVREK_SLOT("remote", remote, craft_systems_frame);
    TOVREK_SLOT("remote", remote, craft_systems_world);
    TOVREK_SLOT("remote", remote, camera_update);
    TOVREK_SLOT("remote", remote, collision_tests);

    const auto user = Take(CBUserObject::WorldCalls(), CBUserObject::ResetWorldCalls);
    TOVREK_SLOT("userobject", user, terrain_height);
    TOVREK_SLOT("userobject", user, station_clear);
    TOVREK_SLOT("userobject", user, craft_systems_frame);
    TOVREK_SLOT("userobject", user, chase_update);
    TOVREK_SLOT("userobject", user, orbit_update);
    TOVREK_SLOT("userobject", user, tower_update);

    // Nothing is swapped for these: a null test is enough.
    out.push_back({"block.owner_draw_geometry", CCodeBlock::s_pfnOwnerDrawGeometry == nullptr});
    out.push_back({"lookup.default_directory", CLookupTableSet::s_pfnDefaultDirectory == nullptr});
    out.push_back({"playback.configure_dialog", CBPlayBack::s_pfnConfigureDialog == nullptr});
    out.push_back({"video.configure_dialog", CBSaveVideo::s_pfnConfigureDialog == nullptr});
    out.push_back({"network.show_dialog", !CBNetwork::s_showDialog});
    out.push_back({"charts.show_dialog", !CBDisplayCharts::s_showDialog});
    // Without a manager the list ends at 60 entries, 54 from the tables and 6 single pointers; a
    // manager adds 4 blocks and 2 hooks, making 66.
    if (!blocks) return out;

    // All four blocks must exist, as their labels are read without a null check.
    for (const CCodeBlock* block : {blocks->GetSaveVideoBlock(), blocks->GetDisplayChartsBlock(),
                                    blocks->GetModelAircraft(), blocks->GetGauges()})
        out.push_back({"builtin." + block->GetLabel(), IsBuiltInStandIn(block)});
    // These belong to one manager, not to the program. ConnectParts fills drawGeometry, so after
    // AssembleProgram this entry is false.
    out.push_back({"manager.draw_geometry", !blocks->GetHooks().drawGeometry});
    out.push_back({"manager.view_window_rect", !blocks->GetHooks().viewWindowRect});
    return out;
}
