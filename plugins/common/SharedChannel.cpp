#include "SharedChannel.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

// The kind word a lock made as the channel contract says (process-shared, robust, normal) holds,
// in the bits that say how glibc treats the lock.
int ExpectedLockKind()
{
    static const int kind = [] {
        pthread_mutex_t mutex;
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(&mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
        const int value = mutex.__data.__kind & 0xff;
        pthread_mutex_destroy(&mutex);
        return value;
    }();
    return kind;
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

// Takes a flock (LOCK_EX or LOCK_SH), waiting at most waitMs. A conversion that loses the lock on
// the way (another process took it in between) is retried like any other wait.
bool LockFileWithin(int fd, int operation, int waitMs)
{
    for (int waited = 0;; ++waited) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (waited >= waitMs) {
            errno = ETIMEDOUT;
            return false;
        }
        const timespec millisecond = {0, 1000000};
        ::nanosleep(&millisecond, nullptr);
    }
}

// A shared-memory object another user made, or a symbolic link, device or directory in its place,
// is refused: only our own regular objects are opened.
bool IsOwnRegularFile(int fd, std::string& why)
{
    struct stat st {};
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

CSharedChannel::CSharedChannel(int count, int channelNumber)
    : m_strMutexName(Numbered("SharedMutex", channelNumber)),
      m_strFileName(Numbered("SharedFile", channelNumber)),
      m_strMapName(Numbered("SharedMap", channelNumber)),
      m_buffer(static_cast<size_t>(count), 0.0),
      m_staging(static_cast<size_t>(count), 0.0)
{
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
    if (mapped && !OpenMutex(kSharedOpenWaitMs, why)) {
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
    if (m_pMutex)
        ::munmap(m_pMutex, sizeof(SharedMutexObject));
    CloseIfOpen(m_hMutexFile);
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
    if (m_hMapping < 0 || !IsOwnRegularFile(m_hMapping, why)) {
        m_hMapping < 0 ? ReportError(m_strMapName, "CreateFileMapping") : ReportError(m_strMapName, "CreateFileMapping", why);
        CloseIfOpen(m_hMapping);
        return Claim::Failed;
    }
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
    if (!LockFileWithin(m_hMapping, LOCK_SH, kSharedOpenWaitMs)) {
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
        if (!LockFileWithin(m_hMapping, LOCK_SH, kSharedOpenWaitMs)) {
            ReportError(m_strMapName, "MapViewOfFile");
            ::munmap(m_pView, m_nMappingSize);
            m_pView = nullptr;
            CloseIfOpen(m_hMapping);
            return false;
        }
    }
    return true;
}

// Opens "SharedMutex%d", making and initialising it under its flock when nobody has; waits at
// most waitMs for a partner doing the same. On success the channel uses this mapping (a former
// one is let go); on failure why says what failed and the channel keeps what it had.
bool CSharedChannel::OpenMutex(int waitMs, std::string& why)
{
    int fd = ::shm_open(("/" + m_strMutexName).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && IsOwnRegularFile(fd, why);
    if (fd < 0)
        why = std::strerror(errno);
    if (ok && !LockFileWithin(fd, LOCK_EX, waitMs)) {
        why = std::strerror(errno);
        ok = false;
    }
    const off_t size = ok ? FileSize(fd) : 0;
    if (ok && size < static_cast<off_t>(sizeof(SharedMutexObject)) && ::ftruncate(fd, sizeof(SharedMutexObject)) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    void* mapped = ok ? ::mmap(nullptr, sizeof(SharedMutexObject), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (ok && mapped == MAP_FAILED) {
        why = std::strerror(errno);
        ok = false;
    }
    if (ok) {
        auto* object = static_cast<SharedMutexObject*>(mapped);
        int rc = 0;
        // Under the flock nobody shrinks it by the rules; a partner that breaks them costs a bus
        // error caught here.
        const bool whole = Guarded([&] {
            std::atomic_ref<uint32_t> ready(object->ready);
            if (ready.load(std::memory_order_acquire) == kSharedMutexReady)
                return;
            pthread_mutexattr_t attributes;
            pthread_mutexattr_init(&attributes);
            pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
            pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
            rc = pthread_mutex_init(&object->mutex, &attributes);
            pthread_mutexattr_destroy(&attributes);
            if (rc == 0)
                ready.store(kSharedMutexReady, std::memory_order_release);
        });
        if (!whole || rc != 0) {
            why = whole ? std::strerror(rc) : "the object was cut short while it was opened";
            ok = false;
            ::munmap(mapped, sizeof(SharedMutexObject));
        } else {
            if (m_pMutex)
                ::munmap(m_pMutex, sizeof(SharedMutexObject));
            m_pMutex = object;
        }
    }
    if (fd >= 0)
        ::flock(fd, LOCK_UN);
    if (ok) {
        // Kept open to check the object's size before each copy.
        CloseIfOpen(m_hMutexFile);
        m_hMutexFile = fd;
    } else {
        CloseIfOpen(fd);
    }
    return ok;
}

// The creator's file on disk receives the channel as it is left.
void CSharedChannel::SaveFile()
{
    if (m_hFile >= 0 && !WriteAll(m_hFile, m_pView, m_nMappingSize))
        ReportError(m_strFileName, "WriteFile");
}

// Whether the lock object still holds a lock made as the contract says. Reads only; a bus error
// on the way (the object shrunk since the size was checked) counts as not valid.
bool CSharedChannel::LockObjectValid(std::string& why) const
{
    const off_t size = FileSize(m_hMutexFile);
    if (size < static_cast<off_t>(sizeof(SharedMutexObject))) {
        why = "the lock object was cut to " + std::to_string(size) + " bytes";
        return false;
    }
    uint32_t ready = 0;
    int kind = 0;
    if (!Guarded([&] {
            ready = std::atomic_ref<uint32_t>(m_pMutex->ready).load(std::memory_order_acquire);
            kind = std::atomic_ref<int>(m_pMutex->mutex.__data.__kind).load(std::memory_order_relaxed);
        })) {
        why = "the lock object was cut short";
        return false;
    }
    if (ready != kSharedMutexReady || (kind & 0xff) != ExpectedLockKind()) {
        why = "the lock object holds no valid lock (written over)";
        return false;
    }
    return true;
}

bool CSharedChannel::Usable()
{
    std::string why;
    int trouble = 0;
    const off_t size = FileSize(m_hMapping);
    if (size < static_cast<off_t>(m_nByteCount)) {
        why = "the partner cut the channel's object to " + std::to_string(size) + " bytes, the channel needs " +
              std::to_string(m_nByteCount);
        trouble = kObjectShort;
    } else if (!LockObjectValid(why)) {
        // Re-open it as a partner coming now would: a lock object without the ready word is made
        // anew; one that claims to be ready but is not is left to its partner to mend.
        std::string reopenWhy;
        if (!OpenMutex(0, reopenWhy) || !LockObjectValid(reopenWhy)) {
            trouble = kLockInvalid;
        } else if (!(m_nRecoveriesReported & kLockInvalid)) {
            ReportError(m_strMutexName, "Lock", why + "; the lock was made anew", 7);
            m_nRecoveriesReported |= kLockInvalid;
        }
    }
    if (trouble) {
        if (!(m_nTroublesReported & trouble))
            ReportError(m_strMapName, "Copy",
                        why + "; copies are left out and the values last taken are kept until it is whole again", 7);
        m_nTroublesReported |= trouble;
        m_nTrouble = trouble;
        return false;
    }
    if (m_nTrouble) {
        if (!(m_nRecoveriesReported & m_nTrouble))
            ReportError(m_strMapName, "Copy", "the channel is whole again; copies resume", 7);
        m_nRecoveriesReported |= m_nTrouble;
        m_nTrouble = 0;
    }
    return true;
}

bool CSharedChannel::Lock()
{
    if (!m_pView || !Usable())
        return false;
    pthread_mutex_t* mutex = &m_pMutex->mutex;
    int rc = EINVAL;
    const bool stalled = m_bStalled;
    const bool whole = Guarded([&] {
        rc = pthread_mutex_trylock(mutex);
        if (rc == EBUSY && !stalled) {
            timespec deadline{};
            clock_gettime(CLOCK_MONOTONIC, &deadline);
            deadline.tv_nsec += kSharedCopyWaitMs * 1000000L;
            deadline.tv_sec += deadline.tv_nsec / 1000000000L;
            deadline.tv_nsec %= 1000000000L;
            rc = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
        }
        if (rc == EOWNERDEAD)
            pthread_mutex_consistent(mutex);
    });
    if (!whole) {
        // Shrunk between the check and the lock: the next copy finds it out and reports it.
        return false;
    }
    if (rc == EOWNERDEAD) {
        if (!m_bOwnerDeathReported)
            ReportError(m_strMutexName, "Lock",
                        "a process ended while holding the lock; the channel may hold a half-made copy", 7);
        m_bOwnerDeathReported = true;
        rc = 0;
    }
    if (rc == 0) {
        m_bStalled = false;
        return true;
    }
    if (rc == EBUSY || rc == ETIMEDOUT) {
        if (!m_bStallReported)
            ReportError(m_strMutexName, "Lock",
                        "the lock has been held for more than " + std::to_string(kSharedCopyWaitMs) +
                            " ms; copies are left out until it is free",
                        7);
        m_bStallReported = true;
        m_bStalled = true;
    } else if (!m_bLockBrokenReported) {
        ReportError(m_strMutexName, "Lock", std::strerror(rc), 7);
        m_bLockBrokenReported = true;
    }
    return false;
}

void CSharedChannel::Unlock()
{
    if (m_pMutex) {
        pthread_mutex_t* mutex = &m_pMutex->mutex;
        Guarded([&] { pthread_mutex_unlock(mutex); });
    }
}

void CSharedChannel::CopyOut(bool toView)
{
    if (!Lock())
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
    Unlock();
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
