// Receiving and merging a busy station network: 64 stations with 16 craft each, every craft sent
// at 50 Hz (51,200 images a second). Each iteration is one 200 Hz network step: the 256 images
// that arrive in 5 ms are sent over loopback (not timed), then collected and merged into the
// entity database with the program's own hooks (timed as this thread's CPU time). Every craft
// is known before timing starts: the steady state of a run. "core_share" is the CPU time of one
// second of traffic divided by one second: the target is under 0.05.
//
// Runs inside a private network namespace it makes itself; skipped when none can be made.
#include "StationCraft.h"
#include "platform/MulticastSocket.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/MulticastSession.h"
#include "world/NetworkImage.h"
#include "support/FreshWorld.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kStations = 64;
constexpr int kCraftPerStation = 16;
constexpr int kImagesPerStep = kStations * kCraftPerStation * 50 / 200;  // 256
constexpr const char* kGroup = "239.9.0.1:47900";

bool Run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WriteFile(const char* path, const std::string& text)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// Moves this process into a new network namespace with lo up and a multicast route on it.
bool EnterPrivateNetwork(std::string* why)
{
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (uid == 0) {
        if (unshare(CLONE_NEWNET) != 0) {
            *why = "unshare(CLONE_NEWNET) failed";
            return false;
        }
    } else {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            *why = "unshare(CLONE_NEWUSER | CLONE_NEWNET) failed";
            return false;
        }
        WriteFile("/proc/self/setgroups", "deny");
        WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    if (!Run({"ip", "link", "set", "lo", "up"}) || !Run({"ip", "route", "add", "224.0.0.0/4", "dev", "lo"})) {
        *why = "could not bring lo up with a multicast route";
        return false;
    }
    return true;
}

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

void MergeImage(const unsigned char* bytes, CEntityCaption* caption)
{
    td_image image;
    TdImageFromBytes(bytes, image);
    zephro_dbm_receive(&image, caption);
}

void BM_ReceiveAndMergeStationNetwork(benchmark::State& state)
{
    static std::string why;
    static const bool inNamespace = EnterPrivateNetwork(&why);
    if (!inNamespace) {
        state.SkipWithError(("no private network namespace: " + why).c_str());
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(WorldLock());
    testsupport::FreshWorld();
    G.networking = 1;
    G.expiration_time = 1 << 30;

    CMulticastSession session;
    if (session.Open({kGroup}) != kNetOk) {
        state.SkipWithError("could not open the session");
        return;
    }
    uint32_t group = 0;
    uint16_t port = 0;
    platform::ParseIpv4Endpoint(kGroup, group, port);
    platform::MulticastSocket sender;
    if (!sender.Open(group, port, 0, 0)) {
        state.SkipWithError("could not open the sender");
        return;
    }

    // Every craft of every station, as datagrams.
    std::vector<td_packet> packets;
    for (int s = 0; s < kStations; ++s) {
        for (int c = 0; c < kCraftPerStation; ++c) {
            td_image image = StationCraftImage(s, c);
            image.pos[0] = 3000;
            image.vel[2] = 250.0f;
            td_packet packet;
            TdPacketFromImage(image, packet);
            packets.push_back(packet);
        }
    }

    // Every craft arrives once before timing, so the timed steps merge known craft.
    for (std::size_t sent = 0; sent < packets.size();) {
        for (int i = 0; i < kImagesPerStep && sent < packets.size(); ++i, ++sent)
            sender.Send(packets[sent].bytes, kTdSize);
        session.Poll(MergeImage);
    }
    zephro_dbm_update();

    std::size_t next = 0;
    double cpu = 0.0;
    uint64_t merged = 0;
    for (auto _ : state) {
        for (int i = 0; i < kImagesPerStep; ++i) {
            sender.Send(packets[next].bytes, kTdSize);
            next = (next + 1) % packets.size();
        }
        const double start = ThreadCpuSeconds();
        const uint64_t before = session.GetCounters().accepted;
        session.Poll(MergeImage);
        zephro_dbm_update();
        const double spent = ThreadCpuSeconds() - start;
        merged += session.GetCounters().accepted - before;
        cpu += spent;
        state.SetIterationTime(spent);
    }
    int remote = 0;
    for (craft* rec = G.craft_list; rec; rec = rec->next) remote += !(rec->status & kStatusLocal);
    const double steps = static_cast<double>(state.iterations());
    state.counters["core_share"] = steps > 0 ? cpu / steps * 200.0 : 0.0;
    state.counters["merged_per_step"] = steps > 0 ? merged / steps : 0.0;
    state.counters["remote_craft"] = remote;
    state.counters["dropped"] = static_cast<double>(session.GetCounters().wrong_length + session.GetCounters().refused);
    session.Close();
    testsupport::FreshWorld();
}

}  // namespace

BENCHMARK(BM_ReceiveAndMergeStationNetwork)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
