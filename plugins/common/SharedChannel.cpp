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

// Takes a flock (LOCK_EX or LOCK_SH), trying again for at most waitMs (0: one try); errno is
// ETIMEDOUT when the time ran out. The pauses between tries stay short: a partner's copy takes a
// few microseconds, and a partner that copies all the time leaves the lock free only in short
// gaps. A conversion that loses the lock on the way (another process took it in between) is tried
// again like any other wait.
bool LockFileWithin(int fd, int operation, int waitMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    std::chrono::microseconds pause(20);
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            errno = ETIMEDOUT;
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
        const long sleepUs = static_cast<long>(std::min(pause, left).count());
        const timespec sleep = {sleepUs / 1000000, (sleepUs % 1000000) * 1000};
        ::nanosleep(&sleep, nullptr);
        pause = std::min(pause * 2, std::chrono::microseconds(100));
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

// Opens "SharedMutex%d", made empty when missing. Only its flock is used: nothing of its contents
// or size is read, written or mapped, so nothing a partner does to them can reach this process.
bool CSharedChannel::OpenLockObject(std::string& why)
{
    m_hMutexFile = ::shm_open(("/" + m_strMutexName).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_hMutexFile < 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!IsOwnRegularFile(m_hMutexFile, why)) {
        CloseIfOpen(m_hMutexFile);
        return false;
    }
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

bool CSharedChannel::Lock()
{
    if (!m_pView || !Usable())
        return false;
    if (LockFileWithin(m_hMutexFile, LOCK_EX, m_bStalled ? 0 : kSharedCopyWaitMs)) {
        m_bStalled = false;
        return true;
    }
    if (errno == ETIMEDOUT) {
        if (!m_bStallReported)
            ReportError(m_strMutexName, "Lock",
                        "the lock has been held for more than " + std::to_string(kSharedCopyWaitMs) +
                            " ms; copies are left out until it is free",
                        7);
        m_bStallReported = true;
        m_bStalled = true;
    } else if (!m_bLockFailureReported) {
        ReportError(m_strMutexName, "Lock", 7);
        m_bLockFailureReported = true;
    }
    return false;
}

void CSharedChannel::Unlock()
{
    if (m_hMutexFile >= 0)
        ::flock(m_hMutexFile, LOCK_UN);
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
