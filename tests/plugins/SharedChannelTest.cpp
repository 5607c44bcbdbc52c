// The shared-memory channel module as a partner program meets it: the objects under their names,
// the bytes in them, who creates and empties a channel, and the lock around each copy. Every test
// runs with a private /dev/shm; partners are shmpartner processes.
#include "SharedChannel.h"
#include "SharedMemory.h"
#include "engine/CodeBlock.h"
#include "engine/SimClock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/PluginBlockHarness.h"
#include "support/PrivateSharedMemory.h"
#include "support/ShmPartner.h"

namespace {

using plugintest::ScopedTempCwd;
using testsupport::ShmPartner;

// The doubles of a file (a channel object under /dev/shm, or a file on disk); empty when missing.
std::vector<double> Doubles(const std::string& path)
{
    std::vector<double> values;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return values;
    double value;
    while (::read(fd, &value, sizeof value) == sizeof value)
        values.push_back(value);
    ::close(fd);
    return values;
}

std::string ObjectPath(const std::string& name)
{
    return "/dev/shm/" + name;
}

mode_t Permissions(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Counts the lines of text that hold needle.
int LinesWith(const std::string& text, const std::string& needle)
{
    int n = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        n += text.substr(start, end - start).find(needle) != std::string::npos;
        start = end + 1;
    }
    return n;
}

class SharedChannels : public ::testing::Test {
protected:
    void TearDown() override { SharedClearAll(); }
};

}  // namespace

// No partner: the channel creates its file in the current folder and its mapping, both of one page,
// owner-only, zeros; stale contents of an earlier run are emptied. Elements sit at byte 8k in the
// processor's order, and the file on disk receives the channel as it is closed.
TEST_F(SharedChannels, CreatesAndEmptiesWhenNoPartnerLives)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    ScopedTempCwd dir;
    dir.Write("SharedFile1", std::string(5000, 'x'));
    {
        const int fd = ::open(ObjectPath("SharedMap1").c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "stale", 5), 5);
        ::close(fd);
    }

    testing::internal::CaptureStderr();
    ASSERT_EQ(SharedCreate(1, 10), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    EXPECT_EQ(Doubles(ObjectPath("SharedMap1")), std::vector<double>(512, 0.0));
    EXPECT_EQ(Permissions(ObjectPath("SharedMap1")), 0600u);
    EXPECT_EQ(Permissions(ObjectPath("SharedMutex1")), 0600u);
    EXPECT_EQ(Permissions("SharedFile1"), 0600u);
    const std::vector<double> file = Doubles("SharedFile1");
    ASSERT_GE(file.size(), 512u);
    EXPECT_EQ(std::vector<double>(file.begin(), file.begin() + 512), std::vector<double>(512, 0.0));

    SharedRead(0);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(SharedGet(0, k), 0.0);
    for (int k = 0; k < 10; ++k)
        SharedSet(0, k, k + 0.25);
    EXPECT_EQ(Doubles(ObjectPath("SharedMap1"))[3], 0.0) << "a set stays local until the write";
    SharedWrite(0);
    const std::vector<double> shared = Doubles(ObjectPath("SharedMap1"));
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(shared[static_cast<size_t>(k)], k + 0.25) << k;
    EXPECT_EQ(shared[10], 0.0);

    SharedClearAll();
    EXPECT_EQ(Doubles("SharedFile1")[9], 9.25);
}

// A live partner that created the channel keeps it: the block attaches without emptying it or
// making a file of its own, and values pass both ways.
TEST_F(SharedChannels, AttachesToALivePartnerAndKeepsItsValues)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    ScopedTempCwd partnerDir;
    ShmPartner partner;
    ASSERT_EQ(partner.Ask("open 3 25"), "created");
    ASSERT_EQ(partner.Ask("write 3 0 7.5 -8"), "ok");

    ScopedTempCwd blockDir;
    ASSERT_EQ(SharedCreate(3, 25), 0);
    EXPECT_FALSE(std::filesystem::exists("SharedFile3"));
    SharedRead(0);
    EXPECT_EQ(SharedGet(0, 0), 7.5);
    EXPECT_EQ(SharedGet(0, 1), -8.0);

    SharedSet(0, 24, 1e300);
    SharedWrite(0);
    const std::vector<double> seen = ShmPartner::Values(partner.Ask("read 3"));
    ASSERT_EQ(seen.size(), 25u);
    EXPECT_EQ(seen[24], 1e300);
    EXPECT_EQ(seen[1], -8.0) << "the write sends the whole local buffer, as last read";

    // The partner, second to come after the block reopens, attaches in its turn.
    SharedClearAll();
    ASSERT_EQ(SharedCreate(3, 25), 0);
    EXPECT_FALSE(std::filesystem::exists("SharedFile3")) << "the partner still had it mapped";
    ASSERT_EQ(partner.Ask("close 3"), "closed");
    ShmPartner second;
    EXPECT_EQ(second.Ask("open 3 25"), "attached");
}

// Bad indexes and elements change nothing and read as -1.0; clearing an empty list does nothing.
TEST_F(SharedChannels, BadIndexesAndElementsAreIgnored)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    ScopedTempCwd dir;
    SharedClearAll();
    EXPECT_EQ(SharedGet(0, 0), -1.0);
    ASSERT_EQ(SharedCreate(2, 4), 0);
    SharedSet(0, 0, 5.0);
    SharedWrite(0);

    struct Case {
        int index, element;
    };
    for (const Case c : {Case{-1, 0}, Case{1, 0}, Case{0, 4}, Case{0, -1}, Case{0, 512}}) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " element " << c.element);
        SharedSet(c.index, c.element, 99.0);
        EXPECT_EQ(SharedGet(c.index, c.element), -1.0);
        SharedWrite(c.index);
        SharedRead(c.index);
    }
    const std::vector<double> shared = Doubles(ObjectPath("SharedMap2"));
    EXPECT_EQ(shared[0], 5.0);
    EXPECT_EQ(std::count(shared.begin(), shared.end(), 99.0), 0);
    EXPECT_EQ(SharedGet(0, 0), 5.0);

    SharedClearAll();
    EXPECT_EQ(SharedGet(0, 0), -1.0);
    SharedClearAll();
}

// A channel larger than one page maps all of it (no write past the view); a live partner's
// mapping too small for the channel is refused, not copied past; counts outside 1 to the largest
// channel are refused with a report.
TEST_F(SharedChannels, ChannelSizes)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    ScopedTempCwd dir;
    ASSERT_EQ(SharedCreate(4, 600), 0);
    SharedSet(0, 599, 42.0);
    SharedWrite(0);
    const std::vector<double> shared = Doubles(ObjectPath("SharedMap4"));
    ASSERT_EQ(shared.size(), 1024u);
    EXPECT_EQ(shared[599], 42.0);

    // A partner living on a mapping of two doubles.
    const int partnerMap = ::open(ObjectPath("SharedMap8").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(partnerMap, 0);
    ASSERT_EQ(::ftruncate(partnerMap, 16), 0);
    ASSERT_EQ(::flock(partnerMap, LOCK_SH), 0);
    testing::internal::CaptureStderr();
    ASSERT_EQ(SharedCreate(8, 3), 1);
    EXPECT_EQ(LinesWith(testing::internal::GetCapturedStderr(),
                        "SharedMap8: CreateFileMapping - the partner's mapping holds 16 bytes, the channel needs 24"),
              1);
    SharedWrite(1);
    ASSERT_EQ(SharedCreate(8, 2), 2);
    SharedSet(2, 1, 6.0);
    SharedWrite(2);
    EXPECT_EQ(Doubles(ObjectPath("SharedMap8")), (std::vector<double>{0.0, 6.0}));
    ::close(partnerMap);

    for (int count : {0, -3, kSharedMaxDoubles + 1}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(SharedCreate(5, count), -1) << count;
        EXPECT_EQ(LinesWith(testing::internal::GetCapturedStderr(), "SharedMap5: SharedCreate - "), 1) << count;
    }
}

// Where the channel's file cannot be made safely (a folder, a symbolic link, a file with a second
// name), the channel reports it and has no view; its local buffer still works and the link's target
// is not touched.
TEST_F(SharedChannels, AFileThatCannotBeMadeLeavesTheChannelLocal)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    ScopedTempCwd dir;
    dir.Write("target", "keep");
    std::filesystem::create_directory("SharedFile1");
    std::filesystem::create_symlink("target", "SharedFile2");
    ASSERT_EQ(::link("target", "SharedFile3"), 0);

    for (int number = 1; number <= 3; ++number) {
        SCOPED_TRACE(number);
        testing::internal::CaptureStderr();
        const int index = SharedCreate(number, 8);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_EQ(index, number - 1);
        EXPECT_EQ(LinesWith(log, "SharedFile" + std::to_string(number) + ": CreateFile - "), 1) << log;
        SharedSet(index, 7, 3.5);
        SharedWrite(index);
        SharedRead(index);
        EXPECT_EQ(SharedGet(index, 7), 3.5);
        EXPECT_TRUE(Doubles(ObjectPath("SharedMap" + std::to_string(number))).empty()) << "nothing shared";
    }
    SharedClearAll();
    std::ifstream target("target");
    std::string kept;
    std::getline(target, kept);
    EXPECT_EQ(kept, "keep");
}

// Objects under the channel's names that belong to another user are not opened.
TEST_F(SharedChannels, AnotherUsersObjectIsRefused)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    ScopedTempCwd dir;
    for (const char* name : {"SharedMap6", "SharedMutex7"}) {
        const int fd = ::open(ObjectPath(name).c_str(), O_RDWR | O_CREAT, 0666);
        ASSERT_GE(fd, 0);
        // Giving a file away takes root: run by another user the test fails here, saying why.
        const int refused = ::fchown(fd, 65534, 65534) == 0 ? 0 : errno;
        ::close(fd);
        ASSERT_EQ(refused, 0) << "cannot give an object to another user here: " << std::strerror(refused);
    }
    testing::internal::CaptureStderr();
    ASSERT_EQ(SharedCreate(6, 4), 0);
    ASSERT_EQ(SharedCreate(7, 4), 1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LinesWith(log, "SharedMap6: CreateFileMapping - owned by another user"), 1) << log;
    EXPECT_EQ(LinesWith(log, "SharedMutex7: CreateMutex - owned by another user"), 1) << log;
    SharedSet(0, 0, 1.0);
    SharedWrite(0);
    EXPECT_TRUE(Doubles(ObjectPath("SharedMap6")).empty());
}

// A partner that keeps the lock costs a copy one short wait and one report; later copies only try
// the lock, and copying resumes once it is free. A partner killed while holding it leaves the lock
// free at once, with nothing to report.
TEST_F(SharedChannels, APartnerHoldingTheLockNeverHangsACopy)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    ScopedTempCwd dir;
    ShmPartner partner;
    ASSERT_EQ(SharedCreate(1, 3), 0);
    ASSERT_EQ(partner.Ask("open 1 3"), "attached");
    ASSERT_EQ(partner.Ask("hold 1"), "held");

    testing::internal::CaptureStderr();
    SharedSet(0, 0, 1.0);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i)
        SharedWrite(0);
    const auto waited = std::chrono::steady_clock::now() - start;
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LinesWith(log, "SharedMutex1: Lock - a partner holds the lock"), 1) << log;
    EXPECT_LT(waited, std::chrono::seconds(1)) << "twenty copies while the lock is held";

    ASSERT_EQ(partner.Ask("release 1"), "released");
    SharedWrite(0);
    EXPECT_EQ(ShmPartner::Values(partner.Ask("read 1")), (std::vector<double>{1.0, 0.0, 0.0}));

    ASSERT_EQ(partner.Ask("write 1 1 2"), "ok");
    ASSERT_EQ(partner.Ask("hold 1"), "held");
    partner.Kill();
    testing::internal::CaptureStderr();
    SharedRead(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(SharedGet(0, 1), 2.0);
    ShmPartner next;
    EXPECT_EQ(next.Ask("open 1 3"), "attached");
    EXPECT_EQ(next.Ask("hold 1"), "held");
}

// Two channels of one number in one process (two libraries on one channel) keep each other's
// copies apart as a partner's do.
TEST_F(SharedChannels, TwoChannelsOfOneNumberInOneProcessShareTheLock)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    ScopedTempCwd dir;
    CSharedChannel first(3, 1), second(3, 1);
    ASSERT_TRUE(first.HasView());
    ASSERT_TRUE(second.HasView());
    ASSERT_TRUE(first.Lock());
    testing::internal::CaptureStderr();
    second.Set(0, 5.0);
    second.Write();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LinesWith(log, "SharedMutex1: Lock - a partner holds the lock"), 1) << log;
    first.Unlock();
    first.Read();
    EXPECT_EQ(first.Get(0), 0.0) << "the write made while the other held the lock was left out";
    second.Write();
    first.Read();
    EXPECT_EQ(first.Get(0), 5.0);
}

// A partner that shrinks the channel's object never ends the program: the copies are left out
// (the values last taken stay) with one report, until the object is whole again.
TEST_F(SharedChannels, APartnerShrinkingTheChannelCostsCopiesOnly)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    ScopedTempCwd dir;
    ShmPartner partner;
    ASSERT_EQ(SharedCreate(1, 3), 0);
    ASSERT_EQ(partner.Ask("open 1 3"), "attached");
    ASSERT_EQ(partner.Ask("write 1 0 1 2 3"), "ok");
    SharedRead(0);
    const int map = ::open(ObjectPath("SharedMap1").c_str(), O_RDWR);
    ASSERT_GE(map, 0);
    const auto values = [] { return std::vector<double>{SharedGet(0, 0), SharedGet(0, 1), SharedGet(0, 2)}; };

    ASSERT_EQ(::ftruncate(map, 0), 0);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) {
        SharedRead(0);
        SharedWrite(0);
    }
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LinesWith(log, "SharedMap1: Copy - the partner cut the channel's object to 0 bytes"), 1) << log;
    EXPECT_EQ(values(), (std::vector<double>{1, 2, 3}));

    ASSERT_EQ(::ftruncate(map, 4096), 0);
    ASSERT_EQ(partner.Ask("write 1 0 4 5 6"), "ok");
    testing::internal::CaptureStderr();
    SharedRead(0);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LinesWith(log, "SharedMap1: Copy - the channel is whole again"), 1) << log;
    EXPECT_EQ(values(), (std::vector<double>{4, 5, 6}));
    ::close(map);
}

// The lock lives in the kernel, not in the lock object: a partner writing where a lock in the
// object would keep its state (bytes 32 to 47), or cutting the object to nothing and growing it
// again, over and over while both sides copy, costs nothing. Copies go on unreported and the lock
// still keeps the block's copies and a partner's apart.
TEST_F(SharedChannels, APartnerSpoilingTheLockObjectCostsNothing)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    ScopedTempCwd dir;
    ShmPartner partner;
    ASSERT_EQ(SharedCreate(1, 3), 0);
    ASSERT_EQ(partner.Ask("open 1 3"), "attached");
    const int lock = ::open(ObjectPath("SharedMutex1").c_str(), O_RDWR);
    ASSERT_GE(lock, 0);

    struct Spoiler {
        const char* what;
        void (*spoil)(int lock);
    };
    // The hostile partner: spoils the lock object until told to stop, counting what it did.
    struct Hostile {
        Hostile(const Spoiler& spoiler, int lock)
            : thread([this, &spoiler, lock] {
                  for (; !done.load(); ++spoils)
                      spoiler.spoil(lock);
              })
        {
        }
        ~Hostile()
        {
            done = true;
            thread.join();
        }
        std::atomic<int> spoils{0};
        std::atomic<bool> done{false};
        std::thread thread;
    };
    const Spoiler spoilers[] = {
        {"writes over bytes 32 to 47",
         [](int fd) {
             const uint64_t pointers[2] = {0x10, 0xdead0000beef};
             (void)!::pwrite(fd, pointers, sizeof pointers, 32);
         }},
        {"cuts the object to nothing and grows it to 48 bytes",
         [](int fd) {
             (void)!::ftruncate(fd, 0);
             (void)!::ftruncate(fd, 48);
         }},
    };
    constexpr int kSpoils = 20000;
    constexpr int kCopies = 20000;
    testing::internal::CaptureStderr();
    for (const Spoiler& spoiler : spoilers) {
        SCOPED_TRACE(spoiler.what);
        Hostile hostile(spoiler, lock);
        int copies = 0;
        for (; copies < kCopies || hostile.spoils.load() < kSpoils; ++copies) {
            SharedSet(0, 0, copies);
            SharedWrite(0);
            SharedRead(0);
            if (copies % 1000 == 999) {
                ASSERT_EQ(ShmPartner::Values(partner.Ask("read 1")).at(0), copies);
                ASSERT_EQ(partner.Ask("write 1 1 " + std::to_string(copies)), "ok");
                SharedRead(0);
                ASSERT_EQ(SharedGet(0, 1), copies);
            }
        }
        // Still one lock for both sides: a copy made while the partner holds it is left out.
        ASSERT_EQ(partner.Ask("hold 1"), "held");
        SharedSet(0, 0, -1.0);
        SharedWrite(0);
        EXPECT_EQ(ShmPartner::Values(partner.Ask("read 1")).at(0), copies - 1);
        ASSERT_EQ(partner.Ask("release 1"), "released");
        SharedWrite(0);
        EXPECT_EQ(ShmPartner::Values(partner.Ask("read 1")).at(0), -1.0);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LinesWith(log, "SharedMutex1: Lock - a partner holds the lock"), 1) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    ::close(lock);
}

// A partner shrinking and growing the channel's object while copies run (so that a copy can meet
// a page going away halfway) costs copies, never the process.
TEST_F(SharedChannels, CopiesSurviveAnObjectShrinkingUnderThem)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    ScopedTempCwd dir;
    ASSERT_EQ(SharedCreate(1, 512), 0);
    const int map = ::open(ObjectPath("SharedMap1").c_str(), O_RDWR);
    ASSERT_GE(map, 0);
    std::atomic<bool> done{false};
    std::thread partner([&] {
        while (!done.load()) {
            (void)!::ftruncate(map, 0);
            (void)!::ftruncate(map, 4096);
        }
    });
    testing::internal::CaptureStderr();
    for (int i = 0; i < 20000; ++i) {
        SharedSet(0, 511, i);
        SharedWrite(0);
        SharedRead(0);
    }
    done = true;
    partner.join();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_LE(LinesWith(log, "SharedMap1: Copy - "), 2) << log;
    SharedWrite(0);
    EXPECT_EQ(Doubles(ObjectPath("SharedMap1"))[511], 19999.0);
    ::close(map);
}

// A partner that ends removing its objects' names (shm_unlink) and is started again makes new
// objects under them. The block follows: the lock it takes is the partner's again (a write while
// the partner holds it is left out), values cross both ways again, and it says so once. When the
// block copies first after a removal, it makes the new objects itself, with the channel's values,
// and the partner started again finds them.
TEST_F(SharedChannels, APartnerStartedAgainWithNewObjectsIsFollowed)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    for (const char* which : {"lock", "map", "both"}) {
        SCOPED_TRACE(which);
        ScopedTempCwd dir;
        ASSERT_EQ(SharedCreate(1, 3), 0);
        testing::internal::CaptureStderr();
        auto partner = std::make_unique<ShmPartner>();
        ASSERT_EQ(partner->Ask("open 1 3"), "attached");
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            ASSERT_EQ(partner->Ask(std::string("unlink 1 ") + which), "unlinked");
            partner = std::make_unique<ShmPartner>();
            ASSERT_NE(partner->Ask("open 1 3"), "failed");
            ASSERT_EQ(partner->Ask("hold 1"), "held");
            ASSERT_EQ(partner->Ask("write 1 0 -5"), "ok");
            SharedNewStep();
            SharedSet(0, 0, round);
            SharedWrite(0);
            EXPECT_EQ(ShmPartner::Values(partner->Ask("read 1")).at(0), -5.0)
                << "written while the partner held the lock";
            ASSERT_EQ(partner->Ask("release 1"), "released");
            SharedNewStep();
            SharedWrite(0);
            EXPECT_EQ(ShmPartner::Values(partner->Ask("read 1")).at(0), round);
            ASSERT_EQ(partner->Ask("write 1 1 " + std::to_string(10 * round)), "ok");
            SharedRead(0);
            EXPECT_EQ(SharedGet(0, 1), 10.0 * round);
        }
        ASSERT_EQ(partner->Ask(std::string("unlink 1 ") + which), "unlinked");
        partner.reset();
        SharedSet(0, 2, 42.0);
        SharedWrite(0);
        partner = std::make_unique<ShmPartner>();
        EXPECT_EQ(partner->Ask("open 1 3"), "attached");
        EXPECT_EQ(ShmPartner::Values(partner->Ask("read 1")), (std::vector<double>{3.0, 30.0, 42.0}));
        ASSERT_EQ(partner->Ask("hold 1"), "held");
        SharedSet(0, 2, -1.0);
        SharedWrite(0);
        EXPECT_EQ(ShmPartner::Values(partner->Ask("read 1")).at(2), 42.0);
        partner.reset();
        SharedClearAll();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(LinesWith(log, ": Copy - a partner replaced the object under this name"), 1) << log;
        EXPECT_EQ(LinesWith(log, "SharedMutex1: Lock - a partner holds the lock"), 1) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
        ::shm_unlink("/SharedMap1");
        ::shm_unlink("/SharedMutex1");
    }
}

// A partner holding the locks of several channels costs the copies of one step one wait in all,
// from the step's budget; a channel that found its lock busy tries it without waiting until a
// copy gets it, and only a new hold after that costs a wait again.
TEST_F(SharedChannels, APartnerHoldingLocksCostsAStepOneBudgetInAll)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    ScopedTempCwd dir;
    CSharedWaitBudget budget(kSharedStepWaitUs);
    std::vector<std::unique_ptr<CSharedChannel>> channels;
    ShmPartner partner;
    for (int number = 1; number <= 3; ++number) {
        channels.push_back(std::make_unique<CSharedChannel>(2, number, &budget));
        ASSERT_TRUE(channels.back()->HasView());
        ASSERT_EQ(partner.Ask("open " + std::to_string(number) + " 2"), "attached");
    }
    const auto waits = [&] {
        int n = 0;
        for (const auto& channel : channels)
            n += channel->Waits();
        return n;
    };
    const auto step = [&](double value) {
        budget.Refill();
        for (const auto& channel : channels) {
            channel->Set(0, value);
            channel->Write();
        }
    };
    testing::internal::CaptureStderr();
    for (int hold = 1; hold <= 2; ++hold) {
        SCOPED_TRACE(hold);
        for (const char* number : {"1", "2", "3"})
            ASSERT_EQ(partner.Ask(std::string("hold ") + number), "held");
        step(-1.0);
        EXPECT_EQ(waits(), hold) << "the first channel spends the step's budget; the others only try";
        EXPECT_EQ(budget.LeftUs(), 0);
        for (int i = 0; i < 5; ++i)
            step(-1.0);
        EXPECT_EQ(waits(), hold) << "channels that found the lock busy do not wait for it";
        EXPECT_EQ(budget.LeftUs(), kSharedStepWaitUs);
        for (const char* number : {"1", "2", "3"}) {
            EXPECT_EQ(ShmPartner::Values(partner.Ask(std::string("read ") + number)).at(0), 0.0);
            ASSERT_EQ(partner.Ask(std::string("release ") + number), "released");
        }
        step(hold);
        EXPECT_EQ(waits(), hold);
        for (const char* number : {"1", "2", "3"})
            EXPECT_EQ(ShmPartner::Values(partner.Ask(std::string("read ") + number)).at(0), hold);
        step(0.0);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    for (const char* number : {"1", "2", "3"})
        EXPECT_EQ(LinesWith(log, std::string("SharedMutex") + number + ": Lock - a partner holds the lock"), 1) << log;
}

// In the program every call into a block's step function starts with the whole budget, though the
// block never refills it: each new hold of the partner costs the step one wait again, and within
// one step the channels still share one budget (the second only tries the lock).
namespace {
struct ProgramStepped {
    static inline std::vector<std::unique_ptr<CSharedChannel>>* channels = nullptr;
    static int Step(double*, double*, double*)
    {
        for (const auto& channel : *channels) {
            channel->Set(0, channel->Get(0) + 1.0);
            channel->Write();
        }
        return 0;
    }
};
}  // namespace

TEST_F(SharedChannels, EachStepTheProgramRunsHasTheWholeBudget)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    ScopedTempCwd dir;
    CSharedWaitBudget budget(kSharedStepWaitUs);
    std::vector<std::unique_ptr<CSharedChannel>> channels;
    ShmPartner partner;
    for (int number = 1; number <= 2; ++number) {
        channels.push_back(std::make_unique<CSharedChannel>(1, number, &budget));
        ASSERT_TRUE(channels.back()->HasView());
        ASSERT_EQ(partner.Ask("open " + std::to_string(number) + " 1"), "attached");
    }
    ProgramStepped::channels = &channels;
    CSimClock clock;
    CCodeBlock block(nullptr, &clock);
    block.m_pfnStep = ProgramStepped::Step;
    const auto waits = [&] { return channels[0]->Waits() + channels[1]->Waits(); };

    testing::internal::CaptureStderr();
    for (int hold = 1; hold <= 3; ++hold) {
        SCOPED_TRACE(hold);
        ASSERT_EQ(partner.Ask("hold 1"), "held");
        ASSERT_EQ(partner.Ask("hold 2"), "held");
        block.Compute();
        EXPECT_EQ(waits(), hold) << "one wait for the step's new hold, shared by both channels";
        ASSERT_EQ(partner.Ask("release 1"), "released");
        ASSERT_EQ(partner.Ask("release 2"), "released");
        block.Compute();
        EXPECT_EQ(waits(), hold) << "free locks cost no wait";
        EXPECT_EQ(ShmPartner::Values(partner.Ask("read 1")).at(0), 2.0 * hold);
    }
    testing::internal::GetCapturedStderr();
}
