#pragma once
// The station network's passes, as the "Network Block" runs them: sending the local craft,
// merging what other stations sent, moving the remote craft, and the set-up at run start. They
// work on the networking dialog's state and session, and take the world lock themselves.
#include "world/NetworkConfigDlg.h"

// Merges one accepted image (304 bytes, as CMulticastSession hands it on) into the entity
// database. Call under the world lock.
void zephro_net_merge_image(const unsigned char* image, CEntityCaption* caption);
// The receive pass: every image that has arrived is merged, then the lists are kept. Returns the
// session poll's result (0 when another poll was running).
int zephro_net_receive_pass(CNetworkConfigDlg& dialog);
// One network step at block time `time` (seconds) with step dt: outside observer mode every local
// craft is packed and sent; then the receive pass and the remote-craft pass. Nothing while the
// network is closed.
void zephro_net_step(CNetworkConfigDlg& dialog, double time, double dt);
// The per-frame pass over remote craft while the network is open.
void zephro_net_frame(CNetworkConfigDlg& dialog, double dt);
// Run start (also observer mode's set-up). Returns 1.
int zephro_net_initialize(CNetworkConfigDlg& dialog);
