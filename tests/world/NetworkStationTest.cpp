#include "world/NetworkStep.h"

#include "platform/MulticastSocket.h"
#include "support/FreshWorld.h"
#include "support/NetworkNamespace.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/NetworkImage.h"
#include "world/RemoteCraft.h"
#include "world/Trails.h"

#include <gtest/gtest.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps the heap; it tells what is in use (its own allocator interface).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr double kDt = 1.0 / 200.0;

void ResetWorld() { testsupport::FreshWorld(); }

int CountRemote()
{
    int count = 0;
    for (craft* rec = G.craft_list; rec; rec = rec->next) count += !(rec->status & kStatusLocal);
    return count;
}

int CountAll()
{
    int count = 0;
    for (craft* rec = G.craft_list; rec; rec = rec->next) ++count;
    return count;
}

craft* FirstRemote()
{
    for (craft* rec = G.craft_list; rec; rec = rec->next)
        if (!(rec->status & kStatusLocal)) return rec;
    return nullptr;
}

// Bytes of heap in use.
double HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<double>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
#endif
}

void UseGroup(CNetworkConfigDlg& dialog, const std::string& entry)
{
    while (!dialog.GetEntries().empty()) dialog.OnRemove(0);
    ASSERT_TRUE(dialog.OnAdd(entry));
}

}  // namespace

TEST(NetworkStation, ClosedNetworkChangesNothing)
{
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    ResetWorld();
    craft* own = zephro_dbm_add(1);
    own->Ipos_X = 1234;
    own->last_heard = 7;
    G.sim_clock = 99;
    CNetworkConfigDlg dialog;
    ASSERT_FALSE(dialog.IsOpen());
    zephro_net_step(dialog, 5.0, kDt);
    zephro_net_frame(dialog, kDt);
    EXPECT_EQ(G.sim_clock, 99);
    EXPECT_EQ(own->last_heard, 7);
    EXPECT_EQ(own->Ipos_X, 1234);
    EXPECT_EQ(CountAll(), 1);
}

TEST(NetworkStation, ObserverSetUpNeedsAStationCraft)
{
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    ResetWorld();
    CNetworkConfigDlg dialog;
    G.mode = 1;
    G.run_state = 4;
    EXPECT_EQ(zephro_net_initialize(dialog), 1);
    EXPECT_EQ(G.run_state, 4);
    EXPECT_EQ(G.view_craft, nullptr);

    craft* remote = zephro_dbm_add(0);
    remote->td.status = kStatusFromStation | kStatusAlive;
    remote->status = remote->td.status;
    G.craft_list_size = 1;
    G.camera_type = 1;  // the chase camera: the set-up leaves the own craft alone
    // Whether the chase camera goes external is the camera's business, not this set-up's.
    EntityDatabaseHooks().chase_select = [] {};
    zephro_net_initialize(dialog);
    EXPECT_EQ(G.run_state, 6);
    EXPECT_EQ(G.view_craft, remote);
    EXPECT_EQ(G.own_craft, nullptr);
    EXPECT_EQ(G.eye.external, 0);
}

TEST(NetworkStation, RunStartKeepsTheStationNameAndMakesOneOnlyWhenThereIsNone)
{
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    const struct {
        const char* stored;
        std::string name;  // what the run flies as; empty: the ID made up at construction
    } cases[] = {{"Demo", "Demo"}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ResetWorld();
        G.mode = 2;
        std::strcpy(G.network_handle, c.stored);
        CNetworkConfigDlg dialog;
        const std::string madeUp = dialog.GetSimulationId();
        EXPECT_EQ(zephro_net_initialize(dialog), 1);
        EXPECT_EQ(std::string(G.network_handle), c.name.empty() ? madeUp : c.name);
        EXPECT_EQ(dialog.GetSimulationId(), c.name.empty() ? madeUp : c.name) << "the dialog opens on it too";
    }
}

// One station of the two-station test, started as its own process by the test below. Each
// station flies its craft east and watches the other's; they tell each other with marker files in a
// shared folder. Station B stops once it has seen A's craft move and A has seen B's move; station A
// runs until B has stopped and B's craft has vanished and stayed away (expired) for half a second of
// A's clock. Neither depends on when the other process got going or how often it is held up.
TEST(NetworkStation, DISABLED_Station)
{
    const char* role = std::getenv("TOVREK_STATION");
    const char* group = std::getenv("TOVREK_STATION_GROUP");
    const char* folder = std::getenv("TOVREK_STATION_DIR");
    ASSERT_TRUE(role && group && folder) << "runs only as a station of TwoStationsSeeEachOtherAndExpire";
    const bool stopsEarly = std::string(role) == "B";
    constexpr int32_t kMoved = 1000;    // units the other craft must be seen to move
    constexpr double kGoneFor = 0.5;    // seconds it must stay away once expired
    const std::string sawB = std::string(folder) + "/a-saw-b-move";
    const std::string stoppedB = std::string(folder) + "/b-stopped";
    auto exists = [](const std::string& path) { return ::access(path.c_str(), F_OK) == 0; };
    auto mark = [](const std::string& path) {
        if (FILE* marker = std::fopen(path.c_str(), "w")) std::fclose(marker);
    };

    std::unique_lock<std::recursive_mutex> lock(WorldLock());
    ResetWorld();
    G.mode = 0;
    G.run_state = 7;
    G.expiration_time = 400;
    CNetworkConfigDlg dialog;
    UseGroup(dialog, group);
    ASSERT_EQ(dialog.Open(), 1);
    G.networking = 1;
    craft* own = zephro_dbm_add(1);
    own->Ipos_X = stopsEarly ? 5000 : 9000;
    own->Ipos_Y = 884736000;
    own->Ipos_Z = 100000;
    lock.unlock();

    bool seen = false;
    int32_t firstX = 0, lastX = 0;
    double lostAt = -1.0;
    double t = 0.0;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(60);
    for (;; t += kDt) {
        lock.lock();
        own->Ipos_X += 10;  // 2,000 units a second east
        zephro_net_step(dialog, t, kDt);
        if (craft* other = FirstRemote()) {
            if (!seen) firstX = other->dynamics.remote.pos[0];
            seen = true;
            lastX = other->dynamics.remote.pos[0];
            lostAt = -1.0;
        } else if (seen && lostAt < 0.0) {
            lostAt = t;
        }
        lock.unlock();
        const bool moved = seen && lastX - firstX > kMoved;
        if (!stopsEarly && moved && !exists(sawB)) mark(sawB);
        if (stopsEarly ? (moved && exists(sawB)) : (exists(stoppedB) && lostAt >= 0.0 && t - lostAt > kGoneFor))
            break;
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_until(start + std::chrono::duration<double>(t + kDt));
    }
    if (stopsEarly) mark(stoppedB);
    std::printf("station %s: seen %d, moved %d units, lost at %.3f s of %.3f s\n", role, seen, lastX - firstX,
                lostAt, t);
    EXPECT_TRUE(seen);
    EXPECT_GT(lastX - firstX, kMoved) << "the other station's craft should move";
    EXPECT_TRUE(exists(sawB));
    if (!stopsEarly) {
        EXPECT_GE(lostAt, 0.0) << "the stopped station's craft should expire";
        EXPECT_EQ(CountRemote(), 0);
    }
    dialog.Close();
}

TEST(NetworkStation, TwoStationsSeeEachOtherAndExpire)
{
    TOVREK_IN_NETWORK_NAMESPACE();
    std::string pattern = (std::filesystem::temp_directory_path() / "tovrek-stations-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string done = "TOVREK_STATION_DIR=" + pattern;
    const std::string group = "TOVREK_STATION_GROUP=239.6.0.1:47600";
    pid_t a = support::SpawnSelf("NetworkStation.DISABLED_Station", {"TOVREK_STATION=A", group, done});
    pid_t b = support::SpawnSelf("NetworkStation.DISABLED_Station", {"TOVREK_STATION=B", group, done});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    const int stationB = support::WaitProcess(b, std::chrono::seconds(90));
    EXPECT_EQ(stationB, 0) << "station B (stops early): " << testsupport::StatusText(stationB);
    const int stationA = support::WaitProcess(a, std::chrono::seconds(90));
    EXPECT_EQ(stationA, 0) << "station A (sees B expire): " << testsupport::StatusText(stationA);
    std::filesystem::remove_all(pattern);
}

TEST(NetworkStation, HostileDatagramsMakeNoGhostsAndRespectTheCap)
{
    TOVREK_IN_NETWORK_NAMESPACE();
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    ResetWorld();
    G.run_state = 7;
    G.networking = 1;
    CNetworkConfigDlg dialog;
    UseGroup(dialog, "239.7.0.1:47700");
    ASSERT_EQ(dialog.Open(), 1);
    uint32_t group = 0;
    uint16_t port = 0;
    ASSERT_TRUE(platform::ParseIpv4Endpoint("239.7.0.1:47700", group, port));
    platform::MulticastSocket raw;
    ASSERT_TRUE(raw.Open(group, port, 0, 0));

    craft* own = zephro_dbm_add(1);
    own->Ipos_X = 4242;
    auto image = [](int32_t hostid, int32_t craftid) {
        td_image td{};
        td.version = kImageVersion;
        td.hostid = hostid;
        td.craftid = craftid;
        td.status = kStatusFromStation | kStatusAlive;
        td.pos[2] = 1000 + craftid;
        std::snprintf(td.name, sizeof td.name, "hostile");
        return td;
    };
    uint64_t sent = 0;
    auto send = [&](const td_image& td) {
        td_packet packet;
        TdPacketFromImage(td, packet);
        ASSERT_TRUE(raw.Send(packet.bytes, kTdSize));
        ++sent;
    };
    // Receive passes until every datagram sent so far has been taken in (or ten seconds passed).
    auto settle = [&] {
        for (int i = 0; i < 5000; ++i) {
            zephro_net_receive_pass(dialog);
            auto c = dialog.GetSession().GetCounters();
            if (c.accepted + c.wrong_length + c.refused >= sent) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "datagrams did not arrive";
    };

    unsigned char junk[1000] = {};
    ASSERT_TRUE(raw.Send(junk, 7));
    ASSERT_TRUE(raw.Send(junk, 1000));
    sent += 2;
    td_image nan = image(0x51, 1);
    nan.vel[1] = std::numeric_limits<float>::quiet_NaN();
    send(nan);
    td_image infinite = image(0x51, 2);
    infinite.flight[0] = std::numeric_limits<double>::infinity();
    send(infinite);
    // Our own craft coming back, even claiming to be local, changes nothing.
    td_image echo = image(own->td.hostid, own->td.craftid);
    echo.status |= kStatusLocal;
    echo.pos[2] = 1;
    send(echo);
    // A peer's craft claiming to be local is merged as a remote craft, its name cut to its field.
    td_image claims = image(0x52, 1);
    claims.status |= kStatusLocal;
    std::memset(claims.name, 'Q', sizeof claims.name);
    send(claims);
    settle();

    EXPECT_EQ(CountAll(), 2);
    craft* remote = FirstRemote();
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->td.hostid, 0x52);
    EXPECT_EQ(remote->status & kStatusLocal, 0);
    EXPECT_EQ(std::string(remote->td.name), std::string(31, 'Q'));
    EXPECT_EQ(own->Ipos_X, 4242);
    auto counters = dialog.GetSession().GetCounters();
    EXPECT_EQ(counters.wrong_length, 2u);
    EXPECT_EQ(counters.refused, 2u);

    // A flood of new craft stops at the cap.
    for (int i = 0; i < kMaxRemoteCraft + 50; ++i) {
        send(image(0x60 + i / 16, 100 + i));
        if (i % 64 == 63) settle();
    }
    settle();
    EXPECT_EQ(CountRemote(), kMaxRemoteCraft);
    dialog.Close();
}

// A flood of new craft ids through the receive path (each datagram as the session takes it in),
// with the network step's upkeep, remote pass and the frame's trail sampling between batches, as in
// a run where the trails are neither shown nor generated (how every run starts). Then the flood
// stops and its craft expire. The same again with trails generated, at a small limit: their rings
// are given back too.
TEST(NetworkStation, AFloodOfNewCraftIdsCostsLittleAndIsGivenBackAfterExpiry)
{
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    ResetWorld();
    G.mode = 0;
    G.run_state = 7;
    G.networking = 1;
    G.expiration_time = 1500;
    G.sim_clock = 0;
    CMulticastSession session;
    int32_t craftid = 0;
    auto flood = [&](int images) {
        for (int i = 0; i < images; ++i) {
            td_image td{};
            td.version = kImageVersion;
            td.hostid = 0x7000 + craftid / 16;
            td.craftid = craftid++;
            td.status = static_cast<int16_t>(kStatusFromStation | kStatusAlive | kStatusPathOn);
            td.pos[2] = 1000 + craftid;
            std::snprintf(td.name, sizeof td.name, "flood");
            td_packet packet;
            TdPacketFromImage(td, packet);
            session.Accept(packet.bytes, kTdSize, "flood", zephro_net_merge_image);
            if (i % 250 == 249) {
                G.sim_clock += 40;
                zephro_dbm_update();
                zephro_net_remote_pass(kDt);
                zephro_net_frame_update(kDt);
                zephro_path_sample(&G.flight_path_active);
                zephro_ribbons_sample(G.craft_list, &G.ribbons_active);
            }
        }
    };
    auto expireAll = [&] {
        G.sim_clock += G.expiration_time + 1;
        zephro_dbm_update();
        ASSERT_EQ(CountRemote(), 0);
        malloc_trim(0);
    };
    constexpr double kMB = 1024.0 * 1024.0;

    path_hold = ribbons_hold = 1;
    path_shown = ribbons_shown = 0;
    malloc_trim(0);
    const double before = HeapInUse();
    flood(5000);
    const double peak = HeapInUse() - before;
    EXPECT_EQ(CountRemote(), kMaxRemoteCraft);
    EXPECT_GE(zephro_dbm_refused_remote_images(), 5000u - kMaxRemoteCraft);
    EXPECT_LT(peak, 64 * kMB) << "a flood of 5,000 new craft ids";
    expireAll();
    // What stays is the records themselves, kept for reuse and bounded by the limit.
    const double kept = HeapInUse() - before;
    EXPECT_LT(kept, static_cast<double>(G.craft_allocated) * sizeof(craft) + 1 * kMB);
    std::printf("flood of 5,000 craft ids: %.1f MB at the peak, %.1f MB kept after expiry\n", peak / kMB, kept / kMB);

    // Trails generated: each craft takes its rings, and gives them back as it expires.
    G.remote_craft_limit = 64;
    path_hold = ribbons_hold = 0;
    const double again = HeapInUse();
    flood(500);
    EXPECT_GT(HeapInUse() - again, 0.9 * 64 * sizeof(craft_trails)) << "the trails of 64 craft are generated";
    expireAll();
    EXPECT_LT(HeapInUse() - again, 1 * kMB) << "the rings went with their records";
    path_hold = ribbons_hold = 1;
}
