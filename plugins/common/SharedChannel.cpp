#include "SharedChannel.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "PluginReport.h"

namespace {

// A partner can shrink an object this process has mapped; touching a page past the object's new
// end then raises SIGBUS, which would end the program. Each access to the shared pages runs with a
// jump point set for its thread, and the handler goes back there instead: the access reports
// failure. A bus error outside such an access goes to whoever handled SIGBUS before, or ends the
// process as it would have. The sizes are also checked before each copy, so this only catches a
// partner shrinking an object in the middle of one.
thread_local sigjmp_buf* t_busJump = nullptr;
struct sigaction g_previousBusAction {};
std::once_flag g_busHandlerInstalled;

void OnBusError(int signal, siginfo_t* info, void* context)
{
    if (sigjmp_buf* jump = t_busJump) {
        t_busJump = nullptr;
        siglongjmp(*jump, 1);
    }
    const struct sigaction& previous = g_previousBusAction;
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler) {
        previous.sa_handler(signal);
        return;
    }
    // The faulting access runs again on return and ends the process with the default action.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
}

void InstallBusHandler()
{
    std::call_once(g_busHandlerInstalled, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previousBusAction);
    });
}

// Runs access (which touches only the shared pages and this process's own memory); false when it
// was cut short by a bus error.
template <class Access>
bool Guarded(const Access& access)
{
    sigjmp_buf jump;
    if (sigsetjmp(jump, 1) != 0)
        return false;
    t_busJump = &jump;
    access();
    t_busJump = nullptr;
    return true;
}

// The library (or program) this copy of the module is built into, for the reports.
std::string OwnerName()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&OwnerName), &info) || !info.dli_fname)
        return "shared memory";
    std::string name = info.dli_fname;
    name = name.substr(name.find_last_of('/') + 1);
    const size_t dot = name.rfind(".so");
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string Numbered(const char* stem, int number)
{
    return stem + std::to_string(number);
}

void CloseIfOpen(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The stretch before a deadline that a wait spends trying the lock without giving its processor
// up. A thread that sleeps between tries gets its processor back only when the scheduler gives it
// one: on a busy machine that can be milliseconds after the deadline, and a wait of 1 ms that
// sleeps a dozen times then ends anywhere up to a scheduler's latency late. A thread that keeps
// its processor through a wait this short (a step's whole wait) is not put aside for it, so the
// wait ends at its deadline. Longer waits sleep until this much is left.
constexpr std::chrono::microseconds kKeepProcessorUs(1000);
// How often a wait tries the lock: a partner's copy takes a few microseconds, and a partner that
// copies all the time leaves the lock free only in short gaps.
constexpr std::chrono::microseconds kTryEveryUs(10);

inline void PauseProcessor()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Takes a flock (LOCK_EX or LOCK_SH), trying again for at most waitUs (0: one try); errno is
// ETIMEDOUT when the time ran out. waitedUs receives the time spent waiting, -1 when the first try
// decided (nothing was waited for). A wait sleeps between tries (20 us at first, 100 us at most)
// until kKeepProcessorUs is left, then tries every kTryEveryUs without sleeping. A conversion that
// loses the lock on the way (another process took it in between) is tried again like any other
// wait.
bool LockFileWithin(int fd, int operation, long waitUs, long* waitedUs = nullptr)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::microseconds(waitUs);
    std::chrono::microseconds pause(20);
    bool waited = false;
    const auto done = [&](bool locked) {
        if (waitedUs)
            *waitedUs = waited ? static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                       Clock::now() - start)
                                                       .count())
                               : -1;
        return locked;
    };
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return done(true);
        if (errno != EWOULDBLOCK && errno != EINTR)
            return done(false);
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            done(false);
            errno = ETIMEDOUT;
            return false;
        }
        waited = true;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
        if (left > kKeepProcessorUs) {
            const long sleepUs = static_cast<long>(std::min(pause, left - kKeepProcessorUs).count());
            const timespec sleep = {sleepUs / 1000000, (sleepUs % 1000000) * 1000};
            ::nanosleep(&sleep, nullptr);
            pause = std::min(pause * 2, std::chrono::microseconds(100));
        } else {
            const Clock::time_point next = std::min(now + kTryEveryUs, deadline);
            while (Clock::now() < next)
                PauseProcessor();
        }
    }
}

// A shared-memory object another user made, or a symbolic link, device or directory in its place,
// is refused: only our own regular objects are opened.
bool IsOwnRegularFile(int fd, std::string& why, struct stat* status = nullptr)
{
    struct stat own {};
    struct stat& st = status ? *status : own;
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        why = "owned by another user";
        return false;
    }
    return true;
}

// Whether the object's name still leads to the object of this device and inode: one look at its
// file under /dev/shm, where shm_open keeps the objects, before each copy.
bool NameLeadsTo(const std::string& name, dev_t device, ino_t inode)
{
    struct stat st {};
    return ::fstatat(AT_FDCWD, ("/dev/shm/" + name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == device &&
           st.st_ino == inode;
}

constexpr int kSameObject = -1;
constexpr int kUnusableObject = -2;

// The object under a name now, when that is not the object of this device and inode: its
// descriptor (made when missing, as at the start) and status. kSameObject when the name still
// leads there; kUnusableObject (why says it) when what is there cannot be used.
int OpenReplacement(const std::string& name, dev_t device, ino_t inode, struct stat& object, std::string& why)
{
    if (NameLeadsTo(name, device, inode))
        return kSameObject;
    int fd = ::shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = std::strerror(errno);
        return kUnusableObject;
    }
    const bool own = IsOwnRegularFile(fd, why, &object);
    if (!own || (object.st_dev == device && object.st_ino == inode)) {
        ::close(fd);
        return own ? kSameObject : kUnusableObject;
    }
    return fd;
}

off_t FileSize(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

// Writes the bytes at offset 0, however the system splits the write.
bool WriteAll(int fd, const unsigned char* bytes, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

CSharedChannel::CSharedChannel(int count, int channelNumber, CSharedWaitBudget* budget)
    : m_strMutexName(Numbered("SharedMutex", channelNumber)),
      m_strFileName(Numbered("SharedFile", channelNumber)),
      m_strMapName(Numbered("SharedMap", channelNumber)),
      m_buffer(static_cast<size_t>(count), 0.0),
      m_staging(static_cast<size_t>(count), 0.0)
{
    m_pBudget = budget ? budget : &m_ownBudget;
    InstallBusHandler();
    m_nByteCount = static_cast<uint32_t>(count) * sizeof(double);
    m_nMappingSize = (m_nByteCount + kSharedPageBytes - 1) / kSharedPageBytes * kSharedPageBytes;

    const Claim claim = OpenFile();
    bool mapped = false;
    if (claim == Claim::Created)
        mapped = CreateMapping() && MapView(true);
    else if (claim == Claim::PartnerOwns)
        mapped = OpenMapping() && MapView(false);
    std::string why;
    if (mapped && !OpenLockObject(why)) {
        ReportError(m_strMutexName, "CreateMutex", why);
        ::munmap(m_pView, m_nMappingSize);
        m_pView = nullptr;
        CloseIfOpen(m_hMapping);
        CloseIfOpen(m_hFile);
    }
}

CSharedChannel::~CSharedChannel()
{
    if (m_pView) {
        SaveFile();
        if (::munmap(m_pView, m_nMappingSize) != 0)
            ReportError(m_strMapName, "Could not unmap view of file.");
    }
    CloseIfOpen(m_hMutexFile);  // lets go of the lock, were it held
    CloseIfOpen(m_hMapping);  // with the view unmapped, this lets go of the liveness lock
    CloseIfOpen(m_hFile);
}

// Opens the named mapping and decides who creates the channel: a process that has it mapped holds
// its shared flock, so an exclusive one granted at once means nobody else lives on it. The creator
// also makes the channel's file in the current directory.
CSharedChannel::Claim CSharedChannel::OpenFile()
{
    m_hMapping = ::shm_open(("/" + m_strMapName).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    std::string why;
    struct stat object {};
    if (m_hMapping < 0 || !IsOwnRegularFile(m_hMapping, why, &object)) {
        m_hMapping < 0 ? ReportError(m_strMapName, "CreateFileMapping") : ReportError(m_strMapName, "CreateFileMapping", why);
        CloseIfOpen(m_hMapping);
        return Claim::Failed;
    }
    m_mapDevice = object.st_dev;
    m_mapInode = object.st_ino;
    if (::flock(m_hMapping, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return Claim::PartnerOwns;
        ReportError(m_strMapName, "CreateFileMapping");
        CloseIfOpen(m_hMapping);
        return Claim::Failed;
    }

    m_hFile = ::open(m_strFileName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    struct stat st {};
    bool ok = m_hFile >= 0 && IsOwnRegularFile(m_hFile, why) && ::fstat(m_hFile, &st) == 0;
    if (ok && st.st_nlink != 1) {
        why = "the file has other names (hard links)";
        ok = false;
    } else if (m_hFile < 0) {
        why = std::strerror(errno);
    }
    if (ok && ::fchmod(m_hFile, 0600) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    // A new file holds zeros; an old one is overwritten, never truncated (someone may map it).
    const std::vector<unsigned char> zeros(ok ? m_nMappingSize : 0, 0);
    if (ok && !WriteAll(m_hFile, zeros.data(), zeros.size())) {
        why = std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        ReportError(m_strFileName, "CreateFile", why);
        CloseIfOpen(m_hFile);
        CloseIfOpen(m_hMapping);
        return Claim::Failed;
    }
    return Claim::Created;
}

// The creator's mapping: grown to the mapping size when smaller, never shrunk.
bool CSharedChannel::CreateMapping()
{
    const off_t size = FileSize(m_hMapping);
    if (size < 0 || (size < static_cast<off_t>(m_nMappingSize) && ::ftruncate(m_hMapping, m_nMappingSize) != 0)) {
        ReportError(m_strMapName, "CreateFileMapping");
        CloseIfOpen(m_hMapping);
        return false;
    }
    return true;
}

// The partner's mapping: wait until its creator has finished (it holds the exclusive lock while it
// creates), then check it holds the whole channel: a copy past its end would fault.
bool CSharedChannel::OpenMapping()
{
    if (!LockFileWithin(m_hMapping, LOCK_SH, kSharedOpenWaitMs * 1000L)) {
        ReportError(m_strMapName, "CreateFileMapping");
        CloseIfOpen(m_hMapping);
        return false;
    }
    const off_t size = FileSize(m_hMapping);
    if (size < static_cast<off_t>(m_nByteCount)) {
        ReportError(m_strMapName, "CreateFileMapping",
                    "the partner's mapping holds " + std::to_string(size) + " bytes, the channel needs " +
                        std::to_string(m_nByteCount));
        CloseIfOpen(m_hMapping);
        return false;
    }
    return true;
}

// Maps the whole mapping (a channel of more than 512 doubles spans several pages). The creator
// empties the channel, then lets partners attach.
bool CSharedChannel::MapView(bool created)
{
    void* view = ::mmap(nullptr, m_nMappingSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_hMapping, 0);
    if (view == MAP_FAILED) {
        ReportError(m_strMapName, "MapViewOfFile");
        CloseIfOpen(m_hMapping);
        return false;
    }
    m_pView = static_cast<unsigned char*>(view);
    if (created) {
        unsigned char* emptied = m_pView;
        const size_t size = m_nMappingSize;
        if (!Guarded([&] { std::memset(emptied, 0, size); })) {
            ReportError(m_strMapName, "MapViewOfFile", "the object was cut short while it was emptied");
            ::munmap(m_pView, m_nMappingSize);
            m_pView = nullptr;
            CloseIfOpen(m_hMapping);
            return false;
        }
        if (!LockFileWithin(m_hMapping, LOCK_SH, kSharedOpenWaitMs * 1000L)) {
            ReportError(m_strMapName, "MapViewOfFile");
            ::munmap(m_pView, m_nMappingSize);
            m_pView = nullptr;
            CloseIfOpen(m_hMapping);
            return false;
        }
    }
    return true;
}

// Opens "SharedMutex%d", made empty when missing. Only its flock is used: nothing of its contents
// or size is read, written or mapped, so nothing a partner does to them can reach this process.
bool CSharedChannel::OpenLockObject(std::string& why)
{
    m_hMutexFile = ::shm_open(("/" + m_strMutexName).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_hMutexFile < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat object {};
    if (!IsOwnRegularFile(m_hMutexFile, why, &object)) {
        CloseIfOpen(m_hMutexFile);
        return false;
    }
    m_mutexDevice = object.st_dev;
    m_mutexInode = object.st_ino;
    return true;
}

// The creator's file on disk receives the channel as it is left.
void CSharedChannel::SaveFile()
{
    if (m_hFile >= 0 && !WriteAll(m_hFile, m_pView, m_nMappingSize))
        ReportError(m_strFileName, "WriteFile");
}

bool CSharedChannel::Usable()
{
    const off_t size = FileSize(m_hMapping);
    if (size < static_cast<off_t>(m_nByteCount)) {
        if (!m_bShortReported)
            ReportError(m_strMapName, "Copy",
                        "the partner cut the channel's object to " + std::to_string(size) + " bytes, the channel needs " +
                            std::to_string(m_nByteCount) +
                            "; copies are left out and the values last taken are kept until it is whole again",
                        7);
        m_bShortReported = true;
        m_bShort = true;
        return false;
    }
    if (m_bShort) {
        if (!m_bRecoveryReported)
            ReportError(m_strMapName, "Copy", "the channel is whole again; copies resume", 7);
        m_bRecoveryReported = true;
        m_bShort = false;
    }
    return true;
}

// A partner that removed the channel's object and made a new one under its name (or left the
// name free) shares nothing with this channel any more. The channel maps the object under the
// name instead: it attaches as a partner does, or, when nobody lives on the object, makes it with
// the channel's present values. Until that can be done (a creator is still at work, or the object
// cannot be used) it keeps the old one, and tries again at the next copy; nothing here waits.
void CSharedChannel::FollowChannelObject()
{
    std::string why;
    struct stat object {};
    const int fd = OpenReplacement(m_strMapName, m_mapDevice, m_mapInode, object, why);
    if (fd == kUnusableObject && !m_bRefusedReported) {
        ReportError(m_strMapName, "Copy",
                    "the object under this name cannot be used (" + why + "); the channel keeps the one it has", 7);
        m_bRefusedReported = true;
    }
    if (fd < 0)
        return;
    void* view = MAP_FAILED;
    bool ok = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Nobody lives on it: this side makes it (growing it, never shrinking it).
        ok = (object.st_size >= static_cast<off_t>(m_nMappingSize) || ::ftruncate(fd, m_nMappingSize) == 0) &&
             (view = ::mmap(nullptr, m_nMappingSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)) != MAP_FAILED;
        if (ok) {
            unsigned char* to = static_cast<unsigned char*>(view);
            const unsigned char* from = m_pView;
            const size_t size = m_nMappingSize;
            // The channel's values go along; an old object cut short leaves the new one as it is.
            Guarded([&] { std::memcpy(to, from, size); });
            ok = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
        }
    } else if (errno == EWOULDBLOCK) {
        // A partner lives on it: attach once its creator has finished.
        ok = ::flock(fd, LOCK_SH | LOCK_NB) == 0 && FileSize(fd) >= static_cast<off_t>(m_nByteCount) &&
             (view = ::mmap(nullptr, m_nMappingSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)) != MAP_FAILED;
    }
    if (!ok) {
        if (view != MAP_FAILED)
            ::munmap(view, m_nMappingSize);
        ::close(fd);
        return;
    }
    ::munmap(m_pView, m_nMappingSize);
    CloseIfOpen(m_hMapping);
    m_pView = static_cast<unsigned char*>(view);
    m_hMapping = fd;
    m_mapDevice = object.st_dev;
    m_mapInode = object.st_ino;
    ReportFollowed(m_strMapName);
}

// The lock keeps a copy apart from a partner's only while both lock one object. A partner that
// removed the lock object and made a new one under its name locks that one: the channel moves to
// the object under the name (made when missing, as at the start). Called with the lock held.
CSharedChannel::Follow CSharedChannel::FollowLockObject()
{
    std::string why;
    struct stat object {};
    const int fd = OpenReplacement(m_strMutexName, m_mutexDevice, m_mutexInode, object, why);
    if (fd == kUnusableObject && !m_bRefusedReported) {
        ReportError(m_strMutexName, "Lock",
                    "the object under this name cannot be used (" + why + "); copies are left out until it can", 7);
        m_bRefusedReported = true;
    }
    if (fd < 0)
        return fd == kSameObject ? Follow::Same : Follow::Refused;
    CloseIfOpen(m_hMutexFile);  // lets go of the old object's lock
    m_hMutexFile = fd;
    m_mutexDevice = object.st_dev;
    m_mutexInode = object.st_ino;
    ReportFollowed(m_strMutexName);
    return Follow::Moved;
}

void CSharedChannel::ReportFollowed(const std::string& object)
{
    if (!m_bFollowReported)
        ReportError(object, "Copy",
                    "a partner replaced the object under this name; the channel now uses the new one, and follows "
                    "later replacements too (told once for the channel)",
                    7);
    m_bFollowReported = true;
}

bool CSharedChannel::Ready()
{
    if (!m_pView)
        return false;
    FollowChannelObject();
    return Usable();
}

// One try, or a wait from the budget: none once the channel has found the lock busy, until a copy
// gets it.
bool CSharedChannel::TakeLock()
{
    if (m_pBudget == &m_ownBudget)
        m_ownBudget.Refill();
    else
        m_pBudget->FollowProgramCall();
    long waitedUs = -1;
    const bool locked = LockFileWithin(m_hMutexFile, LOCK_EX, m_bStalled ? 0 : m_pBudget->LeftUs(), &waitedUs);
    const int error = errno;
    if (waitedUs >= 0) {
        ++m_nWaits;
        m_pBudget->Spend(waitedUs);
    }
    if (locked) {
        m_bStalled = false;
        return true;
    }
    if (error == ETIMEDOUT) {
        if (!m_bStallReported)
            ReportError(m_strMutexName, "Lock",
                        "a partner holds the lock; copies are left out, and only try the lock without waiting, until "
                        "it is free",
                        7);
        m_bStallReported = true;
        m_bStalled = true;
    } else if (!m_bLockFailureReported) {
        errno = error;
        ReportError(m_strMutexName, "Lock", 7);
        m_bLockFailureReported = true;
    }
    return false;
}

// The lock is checked after it is granted: a partner replacing the object before that locks the
// new one, which the check finds. A partner replacing it again and again is followed a few times
// in one copy, then the copy is left out.
bool CSharedChannel::Acquire()
{
    for (int moves = 0; moves < 3; ++moves) {
        if (!TakeLock())
            return false;
        switch (FollowLockObject()) {
        case Follow::Same:
            return true;
        case Follow::Refused:
            ::flock(m_hMutexFile, LOCK_UN);
            return false;
        case Follow::Moved:
            break;
        }
    }
    return false;
}

bool CSharedChannel::Lock()
{
    if (!m_bHeld)
        m_bHeld = Ready() && Acquire();
    return m_bHeld;
}

void CSharedChannel::Unlock()
{
    m_bHeld = false;
    if (m_hMutexFile >= 0)
        ::flock(m_hMutexFile, LOCK_UN);
}

void CSharedChannel::CopyOut(bool toView)
{
    if (!Ready())
        return;
    const bool held = m_bHeld;
    if (!held && !Acquire())
        return;
    unsigned char* view = m_pView;
    double* local = toView ? m_buffer.data() : m_staging.data();
    const size_t bytes = m_nByteCount;
    const bool whole = Guarded([&] {
        if (toView)
            std::memcpy(view, local, bytes);
        else
            std::memcpy(local, view, bytes);
    });
    if (!held)
        ::flock(m_hMutexFile, LOCK_UN);
    if (whole && !toView)
        std::memcpy(m_buffer.data(), m_staging.data(), bytes);
    // A copy cut short is left out; the next one finds the object short and reports it.
}

void CSharedChannel::Read()
{
    CopyOut(false);
}

void CSharedChannel::Write()
{
    CopyOut(true);
}

void CSharedChannel::ReportError(const std::string& object, const std::string& what, int kind)
{
    ReportError(object, what, std::strerror(errno), kind);
}

void CSharedChannel::ReportError(const std::string& object, const std::string& what, const std::string& systemText,
                                 int kind)
{
    static const std::string owner = OwnerName();
    const std::string text = owner + ": " + object + ": " + what + " - " + systemText;
    tovrek_plugin_report(kind, text.c_str());
}
