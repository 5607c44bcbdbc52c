// One named shared-memory channel of N doubles, shared with a partner process outside the
// program. The names are those a partner looks for, whatever side comes first:
//  - "SharedMap%d": the POSIX shared-memory object (/dev/shm/SharedMap%d) holding the doubles,
//    element k at byte 8k, native (little-endian) IEEE 754, no header;
//  - "SharedMutex%d": the lock object; the channel's lock is its flock (LOCK_EX), held by each
//    side for one copy at a time. The lock lives in the kernel, not in the object: the object's
//    bytes and size play no part, so a partner writing into it or cutting it breaks nothing, and
//    the kernel lets the lock go when its holder ends. A partner that removes an object and makes
//    a new one under its name (as one may when it ends and starts again) is followed: each copy
//    checks that the names still lead to the objects it uses and moves to the new ones if not;
//  - "SharedFile%d": a file in the current directory, made by the side that creates the channel,
//    holding the channel as that side left it when it closed the channel.
// Whoever finds nobody holding the mapping's liveness lock creates the channel and empties it; a
// process that has the channel mapped holds that lock (flock LOCK_SH) until it unmaps it. Nothing
// is ever truncated, and no object is ever removed: a partner may still have it open.
#ifndef TOVREK_PLUGINS_SHAREDCHANNEL_H
#define TOVREK_PLUGINS_SHAREDCHANNEL_H

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PluginCall.h"

constexpr uint32_t kSharedPageBytes = 4096;
// The largest channel: 8 MB of doubles.
constexpr int kSharedMaxDoubles = 1 << 20;
// How long a copy of a channel outside a block's list (a partner program's) waits for the lock;
// what the copies of one step of a block may wait for it in all; how long opening waits for a
// partner that is creating the channel.
constexpr int kSharedCopyWaitMs = 10;
constexpr long kSharedStepWaitUs = 1000;
constexpr int kSharedOpenWaitMs = 1000;

// The time that copies may still spend waiting for partners that hold channels' locks. A block's
// channel list shares one, refilled at each step of the block, so that a partner holding its locks
// costs a step at most that long in all, however many channels it holds. In the program each call
// of a block's init, step or exit function refills it by itself (FollowProgramCall, before each
// wait: the program numbers its calls into plug-ins); Refill is for copies outside such a call.
class CSharedWaitBudget {
public:
    explicit CSharedWaitBudget(long budgetUs) : m_budgetUs(budgetUs), m_leftUs(budgetUs) {}
    void Refill() { m_leftUs = m_budgetUs; }
    // Refills when the program has begun another call into the plug-in on this thread since the
    // last look; nothing outside such a call or outside the program.
    void FollowProgramCall()
    {
        const unsigned long long call = tovrek_plugin_call_serial();
        if (call != 0 && call != m_call) {
            m_call = call;
            Refill();
        }
    }
    long LeftUs() const { return m_leftUs; }
    void Spend(long us) { m_leftUs = us < m_leftUs ? m_leftUs - us : 0; }

private:
    long m_budgetUs;
    long m_leftUs;
    unsigned long long m_call = 0;
};

// One object is used by one thread at a time. Each object opens the lock object on its own (its
// own open file description), so two objects of one channel number, in one process or two, keep
// each other's copies apart as a partner's lock does.
class CSharedChannel {
public:
    // Opens (creating or attaching to) channel number `channelNumber` of `count` doubles, count in
    // 1..kSharedMaxDoubles. Every failure is reported; the channel then has no view and its local
    // buffer still works. Its copies wait for the lock from `budget` (a block's list shares one);
    // without one, each copy may wait kSharedCopyWaitMs.
    CSharedChannel(int count, int channelNumber, CSharedWaitBudget* budget = nullptr);
    virtual ~CSharedChannel();
    CSharedChannel(const CSharedChannel&) = delete;
    CSharedChannel& operator=(const CSharedChannel&) = delete;

    // Copies the channel from the view into the local buffer, or the local buffer into the view,
    // under the channel's lock (taken for the copy, unless Lock holds it). Nothing happens without
    // a view, or when the lock is not had within the wait budget left (reported once for the
    // channel); once the channel has found the lock busy, its copies only try it, without waiting,
    // until one gets it.
    // A partner that shrinks the channel's object makes it unusable: the copy is then left out
    // and the local buffer keeps its values; this is reported once, and copying resumes when the
    // object is whole again.
    void Read();
    void Write();

    // The local buffer; element below Count().
    double Get(int element) const { return m_buffer[static_cast<size_t>(element)]; }
    void Set(int element, double value) { m_buffer[static_cast<size_t>(element)] = value; }
    int Count() const { return static_cast<int>(m_buffer.size()); }

    bool HasView() const { return m_pView != nullptr; }
    // True when this side created the channel (and keeps its file on disk).
    bool CreatedChannel() const { return m_hFile >= 0; }
    uint32_t MappingSize() const { return m_nMappingSize; }
    const std::string& FileName() const { return m_strFileName; }

    // Takes the channel's lock and keeps it until Unlock (a partner program's long hold; copies in
    // between neither take nor free it); false when there is no view, the channel is unusable or
    // the lock was not had in time.
    bool Lock();
    void Unlock();
    // How many times a copy or Lock has waited for the lock (found it busy and had time to wait).
    int Waits() const { return m_nWaits; }

    // Reports "<owner>: <object>: <what> - <system text>" to the program's log (kind as the
    // program's reporter: 1 with a box, 7 the log only), or to stderr outside the program; the
    // system text is that of errno unless given.
    static void ReportError(const std::string& object, const std::string& what, int kind = 1);
    static void ReportError(const std::string& object, const std::string& what, const std::string& systemText,
                            int kind = 1);

private:
    enum class Claim { Created, PartnerOwns, Failed };

    Claim OpenFile();
    bool CreateMapping();
    bool OpenMapping();
    bool MapView(bool created);
    bool OpenLockObject(std::string& why);
    void SaveFile();
    // Moves to the channel's object under its name when that is no longer the one mapped.
    void FollowChannelObject();
    enum class Follow { Same, Moved, Refused };
    // Moves to the lock object under its name when that is no longer the one locked.
    Follow FollowLockObject();
    void ReportFollowed(const std::string& object);
    // The view, the channel followed and usable.
    bool Ready();
    // Takes the lock for one copy or a hold, on the object under the lock's name.
    bool Acquire();
    bool TakeLock();
    // Whether the channel's object still holds the whole channel. Reports (once) when the channel
    // becomes unusable and again usable.
    bool Usable();
    void CopyOut(bool toView);

    std::string m_strMutexName;
    std::string m_strFileName;
    std::string m_strMapName;
    int m_hMapping = -1;
    unsigned char* m_pView = nullptr;
    int m_hFile = -1;
    uint32_t m_nMappingSize = 0;
    uint32_t m_nByteCount = 0;
    std::vector<double> m_buffer;
    // The lock object, whose flock is the channel's lock.
    int m_hMutexFile = -1;
    // Device and inode of the objects in use, to tell whether their names still lead to them.
    dev_t m_mapDevice = 0;
    ino_t m_mapInode = 0;
    dev_t m_mutexDevice = 0;
    ino_t m_mutexInode = 0;
    CSharedWaitBudget m_ownBudget{kSharedCopyWaitMs * 1000L};
    CSharedWaitBudget* m_pBudget = nullptr;
    bool m_bHeld = false;
    int m_nWaits = 0;
    // A partner replaced an object under its name (told once for the channel), or left one that
    // cannot be used there (told once too).
    bool m_bFollowReported = false;
    bool m_bRefusedReported = false;
    // What a read copies into before the local buffer takes it: a copy cut short by a shrunk
    // object leaves the local buffer as it was.
    std::vector<double> m_staging;
    // The channel's object is too short for the channel; that and the recovery from it are each
    // reported once for the channel.
    bool m_bShort = false;
    bool m_bShortReported = false;
    bool m_bRecoveryReported = false;
    // The channel found the lock busy: its copies only try the lock until one gets it.
    bool m_bStalled = false;
    bool m_bStallReported = false;
    bool m_bLockFailureReported = false;
};

#endif
