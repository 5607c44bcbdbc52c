/*
 * Checks the block's fixed answers, its dialog hook and the switching of the network. SetActive(1)
 * opens the session through the block's dialog and sets G.networking only when that works; Poll
 * then advances G.sim_clock while the session is open and leaves it alone once closed. The world
 * is cleared, given its defaults and its database set up, in that order and under the world lock,
 * before the block is switched.
 */
#include "world/NetworkBlock.h"

#include "engine/SimClock.h"
#include "engine/UiPort.h"
#include "support/FakeUiPort.h"
#include "support/NetworkNamespace.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

}  // namespace

TEST(NetworkBlock, DescribesItselfAndConfiguresThroughItsDialog)
{
    CSimClock clock;
    CBNetwork block(nullptr, &clock);
    EXPECT_EQ(block.GetLabel(), "Network Block");
    EXPECT_EQ(block.GetType(), 6);
    EXPECT_EQ(block.GetRate(), 200);
    EXPECT_EQ(block.GetDataFile(), "Not_Used");
    EXPECT_EQ(block.GetPausable(), 0);
    EXPECT_EQ(block.IsConfigured(), 1);
    for (int mode = 0; mode < 7; ++mode) EXPECT_EQ(block.IsEnabledInMode(mode), 1) << mode;
    EXPECT_EQ(block.IsActive(), 0);
    EXPECT_EQ(block.Terminate(), 1);

    // Without a hook Configure gives 3. With one it gives 1 when the hook returns 1, and 3 when it
    // returns 2.
    CBNetwork::s_showDialog = nullptr;
    EXPECT_EQ(block.Configure(nullptr), 3);
    CBNetwork::s_showDialog = [](CNetworkConfigDlg& dialog, void*) {
        dialog.OnSave();
        return 1;
    };
    EXPECT_EQ(block.Configure(nullptr), 1);
    CBNetwork::s_showDialog = [](CNetworkConfigDlg&, void*) { return 2; };
    EXPECT_EQ(block.Configure(nullptr), 3);
    // The hook is static, so it is taken out again before other tests run.
    CBNetwork::s_showDialog = nullptr;
}

TEST(NetworkBlock, SwitchesTheNetworkOnAndOff)
{
    TOVREK_IN_NETWORK_NAMESPACE();
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    zephro_global_clear();
    zephro_init_defaults();
    zephro_dbm_init();
    FakeUiPort port;
    FakeUiPort::Installed installed(port);
    // Posted boxes run at once, so they can be read right after SetActive.
    port.runPostedAtOnce = true;
    CSimClock clock;
    CBNetwork block(nullptr, &clock);

    // No entries: the open fails with its box, then the report.
    block.GetDialog().OnRemove(0);
    block.SetActive(1);
    EXPECT_EQ(block.IsActive(), 0);
    EXPECT_EQ(G.networking, 0);
    ASSERT_EQ(port.BoxTexts().size(), 2u);
    EXPECT_EQ(port.BoxTexts()[0], "Could not open Multicast network socket.");
    EXPECT_EQ(port.BoxTexts()[1], "Unable to open network connection.");

    ASSERT_TRUE(block.GetDialog().OnAdd("239.10.0.1:47910"));
    block.SetActive(1);
    EXPECT_EQ(block.IsActive(), 1);
    EXPECT_EQ(G.networking, 1);
    // Observer polls run the receive pass and the upkeep while open.
    const int32_t clockBefore = G.sim_clock;
    block.Poll(0);
    EXPECT_NE(G.sim_clock, clockBefore);
    block.SetActive(0);
    EXPECT_EQ(block.IsActive(), 0);
    EXPECT_EQ(G.networking, 0);
    // Still the two boxes from the failed open: switching on and off without trouble adds none.
    EXPECT_EQ(port.BoxTexts().size(), 2u);
    const int32_t clockClosed = G.sim_clock;
    block.Poll(0);
    EXPECT_EQ(G.sim_clock, clockClosed);
}
