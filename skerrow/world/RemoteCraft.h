#pragma once
// Remote craft between images: each network step a remote record either takes its newest merged
// image into its smoothing state or, when none came, is extrapolated along its last velocity and
// acceleration; each frame the smoothed state is published into the record's working fields. The
// viewed craft's head-up display values come from the same state.
#include "world/Craft.h"

// Calls into modules beside the network (craft systems, cameras, collisions). Each defaults to
// doing nothing; the program's assembly installs the real ones.
struct RemoteCraftHooks {
    // A remote record's per-frame craft systems: gear step, gun rounds, component releases.
    void (*craft_systems_frame)(craft* rec) = nullptr;
    // The camera of G.camera_type follows the viewed craft for one frame.
    void (*camera_update)(craft* rec) = nullptr;
    // The craft-to-craft and ground collision tests after a network step.
    void (*collision_tests)() = nullptr;
};

RemoteCraftHooks& NetworkRemoteHooks();

// One network step of a remote record (dt in seconds).
void zephro_net_remote_step(craft* rec, double dt);
// The head-up display values of a remote record that is the viewed craft (also its body velocity).
void zephro_net_remote_hud(craft* rec, hud_data_rec& hud);
// The network step over every remote record of the active list, then the collision tests.
void zephro_net_remote_pass(double dt);
// The per-frame pass over every remote record (block step dt in seconds).
void zephro_net_frame_update(double dt);

