#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <signal.h>
#include <unistd.h>

#include "platform/DataFile.h"
#include "platform/Paths.h"

namespace platform {

namespace {

void SetError(std::string* error, const std::string& what, const std::string& path, int err)
{
    if (error) *error = what + " \"" + ShownPath(path) + "\": " + std::strerror(err);
}

// The file a write to path really replaces: the target of a symbolic link, so the link survives.
std::string ReplacedFile(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return path;  // a dangling link is replaced as a plain file
    std::string target = resolved;
    std::free(resolved);
    return target;
}

bool WriteAll(int fd, std::string_view data)
{
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// A fresh temporary name beside the target; O_EXCL makes a collision a retry, not a clobber.
int CreateTemporary(const std::string& target, std::string& tempPath)
{
    static std::atomic<unsigned> counter{0};
    const std::string folder = PathFolder(target);
    const std::string name = PathFileName(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "." + name + ".tmp" + std::to_string(::getpid()) + "." +
                   std::to_string(counter.fetch_add(1));
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// A run of decimal digits that fits an int, as a process id or a counter.
bool Number(std::string_view text, long long& value)
{
    if (text.empty() || text.size() > 10) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= INT_MAX;
}

// The process whose write left a file of that name (see CreateTemporary and StagedFile), or 0 for
// a name that is none of theirs.
pid_t WriterOf(std::string_view name)
{
    if (name.size() < 2 || name[0] != '.') return 0;
    long long pid = 0, counter = 0;
    const std::size_t dot = name.rfind('.');
    const std::size_t tmp = dot == std::string_view::npos || dot == 0 ? std::string_view::npos : name.rfind(".tmp", dot - 1);
    if (tmp != std::string_view::npos && tmp >= 2 && Number(name.substr(tmp + 4, dot - tmp - 4), pid) &&
        Number(name.substr(dot + 1), counter))
        return static_cast<pid_t>(pid);
    const std::size_t dash = name.rfind('-');
    const std::size_t saving = dash == std::string_view::npos || dash == 0 ? std::string_view::npos
                                                                          : name.rfind(".saving-", dash - 1);
    if (saving != std::string_view::npos && saving >= 2 && saving + 8 <= dash &&
        Number(name.substr(saving + 8, dash - saving - 8), pid) && Number(name.substr(dash + 1), counter))
        return static_cast<pid_t>(pid);
    return 0;
}

// Makes a rename in folder durable: without it a power cut can bring back the old name.
// Folders that cannot be opened or synced (some file systems refuse) are left as they are.
void SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes data, flushed to disk, into a new temporary file beside target (with the permission bits
// of an existing target) and returns its path, with its status in st; empty, with nothing left
// behind and errno and *error saying why, when it cannot. *opened is set once the file is made.
std::string WriteBeside(const std::string& target, std::string_view data, std::string* error, struct stat& st,
                        bool* opened)
{
    std::string tempPath;
    int fd = CreateTemporary(target, tempPath);
    if (fd < 0) {
        const int err = errno;
        SetError(error, "Cannot create a temporary file beside", target, err);
        errno = err;
        return "";
    }
    if (opened) *opened = true;
    auto fail = [&](const char* what) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(tempPath.c_str());
        SetError(error, what, target, err);
        errno = err;
        return std::string();
    };
    struct stat old;
    if (::stat(target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
        return fail("Cannot set the permissions for");
    if (!WriteAll(fd, data)) return fail("Cannot write the new content of");
    if (::fsync(fd) != 0) return fail("Cannot flush the new content of");
    if (::fstat(fd, &st) != 0) return fail("Cannot check the new content of");
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail("Cannot close the new content of");
    return tempPath;
}

}  // namespace

std::vector<std::string> RemoveLeftoverWriteFiles(const std::string& folder)
{
    std::vector<std::string> removed;
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return removed;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return removed;
    }
    const uid_t me = ::geteuid();
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t writer = WriterOf(entry->d_name);
        if (writer <= 0 || writer == self) continue;
        struct stat st;
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me)
            continue;
        // EPERM: it runs, as another user.
        if (::kill(writer, 0) == 0 || errno != ESRCH) continue;
        // unlinkat never follows a link, should the name have become one since.
        if (::unlinkat(fd, entry->d_name, 0) == 0) removed.push_back(JoinPath(folder, entry->d_name));
    }
    ::closedir(dir);
    return removed;
}

bool MayReplace(const std::string& path, std::string* error)
{
    struct stat st;
    // A dangling link, like a missing file, is replaced by a plain file.
    if (::stat(path.c_str(), &st) != 0) return true;
    if (!S_ISREG(st.st_mode)) {
        if (error) *error = "\"" + ShownPath(path) + "\" is not a regular file";
        return false;
    }
    // A rename would replace a file the user may not write (the folder allows it): a file made
    // read-only is kept. Without any write bit it counts as read-only even to the superuser.
    if ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        if (error) *error = "\"" + ShownPath(path) + "\" is read-only: it is kept as it is";
        errno = EACCES;
        return false;
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error,
                         struct stat* written, bool* opened)
{
    if (opened) *opened = false;
    const std::string target = ReplacedFile(path);
    if (!MayReplace(target, error)) return false;
    struct stat st;
    const std::string tempPath = WriteBeside(target, data, error, st, opened);
    if (tempPath.empty()) return false;
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(tempPath.c_str());
        SetError(error, "Cannot replace", target, err);
        errno = err;
        return false;
    }
    SyncFolder(PathFolder(target));
    if (written) *written = st;
    return true;
}

bool CreateFileAtomically(const std::string& path, std::string_view data, std::string* error)
{
    struct stat st;
    const std::string tempPath = WriteBeside(path, data, error, st, nullptr);
    if (tempPath.empty()) return false;
    // A link never replaces an existing name. Where the file system has no hard links, a rename
    // told not to replace does the same.
    const bool linked = ::link(tempPath.c_str(), path.c_str()) == 0;
    int err = linked ? 0 : errno;
    bool placed = linked;
    if (!linked && err != EEXIST) {
        placed = ::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
        if (!placed && errno != EINVAL && errno != ENOSYS) err = errno;
    }
    if (linked || !placed) ::unlink(tempPath.c_str());
    if (!placed) {
        SetError(error, "Cannot create", path, err);
        errno = err;
        return false;
    }
    SyncFolder(PathFolder(path));
    return true;
}

namespace {

// Renames from to to when nothing stands at to; errno EEXIST when something does.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a link never replaces a name (folders cannot be linked).
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

// wanted with "-n" ahead of its extension ("LogFile.previous-2.txt").
std::string NumberedName(const std::string& wanted, int n)
{
    const std::string folder = PathFolder(wanted);
    const std::string name = PathFileName(wanted);
    const std::size_t dot = name.rfind('.');
    const std::size_t at = dot == std::string::npos || dot == 0 ? name.size() : dot;
    return folder + name.substr(0, at) + "-" + std::to_string(n) + name.substr(at);
}

}  // namespace

std::string MoveAside(const std::string& path, const std::string& wanted, bool replace, std::string* error)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return "";
    const bool moved = replace ? ::rename(path.c_str(), wanted.c_str()) == 0 : RenameNoReplace(path, wanted);
    if (moved) return wanted;
    int err = errno;
    for (int n = 2; n <= 99; ++n) {
        const std::string name = NumberedName(wanted, n);
        if (RenameNoReplace(path, name)) return name;
        err = errno;
        if (err != EEXIST && err != ENOTEMPTY && err != EISDIR) break;
    }
    SetError(error, "Cannot move aside", path, err);
    errno = err;
    return "";
}

FILE* OpenLineFile(const std::string& path, std::string* error)
{
    // Not truncated on opening: what the name holds is checked first. O_NONBLOCK makes a FIFO
    // without a reader fail at once instead of waiting for one.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        struct stat there;
        const bool named = ::lstat(path.c_str(), &there) == 0;
        if (named && S_ISLNK(there.st_mode)) {
            if (error) *error = "\"" + ShownPath(path) + "\" is a symbolic link, which is not followed";
        } else if (named && !S_ISREG(there.st_mode)) {
            if (error) *error = "\"" + ShownPath(path) + "\" is not a regular file";
        } else {
            SetError(error, "Cannot open", path, err);
        }
        errno = err;
        return nullptr;
    }
    auto fail = [&](int err, const std::string& why) {
        ::close(fd);
        if (error) *error = why;
        errno = err;
        return nullptr;
    };
    if (!S_ISREG(st.st_mode)) return fail(ENODEV, "\"" + ShownPath(path) + "\" is not a regular file");
    // Another name of the same file: emptying it here would empty a file kept under that name.
    if (st.st_nlink > 1)
        return fail(EMLINK, "\"" + ShownPath(path) + "\" is a hard link to another file, which is not emptied");
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        return fail(err, "Cannot empty \"" + ShownPath(path) + "\": " + std::strerror(err));
    }
    FILE* file = ::fdopen(fd, "w");
    if (!file) {
        const int err = errno;
        return fail(err, "Cannot open \"" + ShownPath(path) + "\": " + std::strerror(err));
    }
    return file;
}

bool ReadWholeFile(const std::string& path, std::string& content, std::string* error,
                   struct stat* status)
{
    return ReadDataFile(path, kMaxProfileFileBytes, content, error, status);
}

}  // namespace platform
