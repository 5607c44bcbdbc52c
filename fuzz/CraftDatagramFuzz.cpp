// Craft datagrams from other stations: any run of datagrams (the input cut into 304-byte pieces,
// a shorter last piece among them) is dropped or merged into the entity database, and the remote
// craft then move, draw their head-up display and steer the camera without fault.
#include <cstdint>
#include <mutex>

#include "FuzzSupport.h"
#include "scene/Cameras.h"
#include "scene/Hud.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/MulticastSession.h"
#include "world/NetworkStep.h"
#include "world/RemoteCraft.h"

namespace {

CMulticastSession& Session()
{
    static CMulticastSession& session = *[] {
        testsupport::FreshWorld();
        return new CMulticastSession;
    }();
    return session;
}

}  // namespace

FUZZ_START_BEFORE_INPUTS(Session)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMulticastSession& session = Session();
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    // Records go back to the free list, never to the system: the same few serve every input.
    while (G.craft_list) zephro_dbm_delete(G.craft_list);
    G.sim_clock = 1000;
    for (size_t at = 0; at < size; at += kTdSize) {
        const size_t length = size - at < kTdSize ? size - at : kTdSize;
        session.Accept(data + at, length, "fuzz", zephro_net_merge_image);
    }
    zephro_dbm_update();
    G.view_craft = G.craft_list;
    zephro_net_remote_pass(0.05);
    zephro_net_frame_update(0.05);
    for (craft* rec = G.craft_list; rec; rec = rec->next) {
        G.view_craft = rec;
        zephro_net_remote_hud(rec, G.hud_data);
        G.eye.external = 1;
        zephro_chase_place(rec, &G.eye);
        zephro_hud_update();
    }
    G.view_craft = nullptr;
    return 0;
}
