// One named shared-memory channel of N doubles, shared with a partner process outside the
// program. The names are those a partner looks for, whatever side comes first:
//  - "SharedMap%d": the POSIX shared-memory object (/dev/shm/SharedMap%d) holding the doubles,
//    element k at byte 8k, native (little-endian) IEEE 754, no header;
//  - "SharedMutex%d": the object holding the lock every copy of the channel is made under
//    (a SharedMutexObject);
//  - "SharedFile%d": a file in the current directory, made by the side that creates the channel,
//    holding the channel as that side left it when it closed the channel.
// Whoever finds nobody holding the mapping's liveness lock creates the channel and empties it; a
// process that has the channel mapped holds that lock (flock LOCK_SH) until it unmaps it. Nothing
// is ever truncated, and no object is ever removed: a partner may still have it open.
#ifndef TOVREK_PLUGINS_SHAREDCHANNEL_H
#define TOVREK_PLUGINS_SHAREDCHANNEL_H

#include <pthread.h>

#include <cstdint>
#include <string>
#include <vector>

// The object behind "SharedMutex%d": a ready word, then a process-shared robust mutex. Whoever
// holds the object's flock (LOCK_EX) may initialise it; it is initialised once ready holds
// kSharedMutexReady.
struct SharedMutexObject {
    uint32_t ready;
    uint32_t reserved;
    pthread_mutex_t mutex;
};

constexpr uint32_t kSharedMutexReady = 0x5854554Du;  // "MUTX" in memory
constexpr uint32_t kSharedPageBytes = 4096;
// The largest channel: 8 MB of doubles.
constexpr int kSharedMaxDoubles = 1 << 20;
// How long a copy waits for a partner holding the lock, and how long opening waits for a partner
// that is creating the channel or its lock.
constexpr int kSharedCopyWaitMs = 10;
constexpr int kSharedOpenWaitMs = 1000;

class CSharedChannel {
public:
    // Opens (creating or attaching to) channel number `channelNumber` of `count` doubles, count in
    // 1..kSharedMaxDoubles. Every failure is reported; the channel then has no view and its local
    // buffer still works.
    CSharedChannel(int count, int channelNumber);
    virtual ~CSharedChannel();
    CSharedChannel(const CSharedChannel&) = delete;
    CSharedChannel& operator=(const CSharedChannel&) = delete;

    // Copies the channel from the view into the local buffer, or the local buffer into the view,
    // under the channel's lock. Nothing happens without a view, or when the lock is not had in
    // time (reported once for the channel; later copies then only try the lock until it frees).
    // A partner can make the channel unusable (shrinking either object, writing over the lock):
    // the copy is then left out and the local buffer keeps its values; this is reported once, and
    // copying resumes when the objects are whole and the lock valid again.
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

    // Takes the channel's lock and keeps it until Unlock (a partner program's long hold); false
    // when there is no view, the channel is unusable or the lock was not had in time.
    bool Lock();
    void Unlock();

    // Reports "<owner>: <object>: <what> - <system text>" to the program's log (kind as the
    // program's reporter: 1 with a box, 7 the log only), or to stderr outside the program; the
    // system text is that of errno unless given.
    static void ReportError(const std::string& object, const std::string& what, int kind = 1);
    static void ReportError(const std::string& object, const std::string& what, const std::string& systemText,
                            int kind = 1);

private:
    enum class Claim { Created, PartnerOwns, Failed };
    enum Trouble { kObjectShort = 1, kLockInvalid = 2 };

    Claim OpenFile();
    bool CreateMapping();
    bool OpenMapping();
    bool MapView(bool created);
    bool OpenMutex(int waitMs, std::string& why);
    void SaveFile();
    // Whether both objects still hold what the channel needs and the lock is valid; re-opens the
    // lock object when it is not. Reports (once) when the channel becomes unusable and again
    // usable.
    bool Usable();
    bool LockObjectValid(std::string& why) const;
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
    SharedMutexObject* m_pMutex = nullptr;
    int m_hMutexFile = -1;
    // What a read copies into before the local buffer takes it: a copy cut short by a shrunk
    // object leaves the local buffer as it was.
    std::vector<double> m_staging;
    // Why the channel is unusable (a Trouble), 0 while it is usable; the troubles reported, and
    // the recoveries from them, each once for the channel.
    int m_nTrouble = 0;
    int m_nTroublesReported = 0;
    int m_nRecoveriesReported = 0;
    // The partner held the lock past the wait: copies only try the lock until it frees.
    bool m_bStalled = false;
    bool m_bStallReported = false;
    bool m_bOwnerDeathReported = false;
    bool m_bLockBrokenReported = false;
};

#endif
