/*
 * Carries craft images between the craft list in G and the networking dialog's session, and
 * prepares the view when a run starts. A step sends the local craft first, then merges what
 * arrived, then moves the remote craft, so that movement already works from the newest images. The
 * world lock is recursive, which lets the step hold it while the receive pass takes it again.
 */
#include "world/NetworkStep.h"

#include "platform/WorldUnits.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/NetworkImage.h"
#include "world/RemoteCraft.h"

#include <cstring>
#include <mutex>

namespace {

constexpr int kObserverMode = 1;
constexpr int kRunStopped = 4;
constexpr int kRunReady = 6;

}  // namespace

void zephro_net_merge_image(const unsigned char* bytes, CEntityCaption* caption)
{
    td_image image;
    TdImageFromBytes(bytes, image);
    zephro_dbm_receive(&image, caption);
}

int zephro_net_receive_pass(CNetworkConfigDlg& dialog)
{
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    int result = dialog.PollReceive(zephro_net_merge_image);
    // Runs after the merges and also when nothing arrived, so the upkeep does not depend on
    // traffic.
    zephro_dbm_update();
    return result;
}

void zephro_net_step(CNetworkConfigDlg& dialog, double time, double dt)
{
    if (!dialog.IsOpen()) return;
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    if (G.mode != kObserverMode) {
        unsigned char bytes[kTdSize];
        for (craft* rec = G.craft_list; rec; rec = rec->next) {
            // Craft received from other stations are skipped, so their images are not sent back
            // out.
            if (!(rec->status & kStatusLocal)) continue;
            // Block time in milliseconds: 12.5 s gives 12500.
            G.sim_clock = platform::WrapToInt32(time * 1000.0);
            rec->last_heard = G.sim_clock;
            zephro_dbm_pack(rec);
            TdImageToBytes(rec->td, bytes);
            dialog.Send(bytes);
            // Recorded whether or not the send worked, since its result is not looked at here.
            rec->sent_status = rec->status;
        }
    }
    zephro_net_receive_pass(dialog);
    zephro_net_remote_pass(dt);
}

void zephro_net_frame(CNetworkConfigDlg& dialog, double dt)
{
    if (!dialog.IsOpen()) return;
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    zephro_net_frame_update(dt);
}

int zephro_net_initialize(CNetworkConfigDlg& dialog)
{
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    dialog.ResetSendReport();

    // Observer set-up: the station craft at the observer index becomes the viewed craft.
    if (G.observer_index >= G.craft_list_size) G.observer_index = 0;
    // Only observer mode drops the earlier choice. In other modes a craft already viewed stays so
    // when the loop finds no match, and the set-up below then runs for it.
    if (G.mode == kObserverMode) G.view_craft = nullptr;
    int position = 0;
    for (craft* rec = G.craft_list; rec; rec = rec->next, ++position) {
        if (position == G.observer_index && (rec->td.status & kStatusFromStation)) {
            G.view_craft = rec;
            break;
        }
    }
    const bool viewing = G.view_craft != nullptr;
    if (viewing) {
        if (G.mode == kObserverMode) G.own_craft = nullptr;
        craft* view = G.view_craft;
        if (view->status & kStatusAlive) {
            G.eye.external = 0;
        } else {
            G.eye.external = 1;
            EntityDatabaseHooks().chase_place(view);
        }
        // One degree is 9830400 units, counted from 180 west and 90 south: an Ipos_X of 1769472000
        // is longitude 0.
        G.start_longitude = static_cast<float>(view->Ipos_X / 9830400.0 - 180.0);
        G.start_latitude = static_cast<float>(view->Ipos_Y / 9830400.0 - 90.0);
        EntityDatabaseHooks().terrain_page_in(view->Ipos_X, view->Ipos_Y);
        G.head_azimuth = 0;
        G.head_elevation = 0;
        G.head_roll = 0;
        zephro_rounds_clear();
        G.altitude_event = 0;
        zephro_apply_display_options();
        EntityDatabaseHooks().path_reset_all();
        EntityDatabaseHooks().ribbons_reset_all();
    }

    // Stopped only when observer mode found no craft to view.
    G.run_state = (viewing || G.mode != kObserverMode) ? kRunReady : kRunStopped;
    if (G.mode != kObserverMode) {
        // An existing handle becomes the ID and is copied back unchanged; an empty one receives
        // the ID made at construction, so the station has a name before it sends.
        dialog.TakeStationName();
        const std::string& id = dialog.GetSimulationId();
        std::size_t length = id.size() < sizeof G.network_handle - 1 ? id.size() : sizeof G.network_handle - 1;
        std::memcpy(G.network_handle, id.data(), length);
        G.network_handle[length] = 0;
    }
    dialog.GetSession().ReloadCaptionFont();
    return 1;
}
