/*
 * Opens data files through one regular-file opener and turns its refusals into a sentence and an
 * errno. The descriptor function is the base: the stream function wraps its descriptor with
 * fdopen, and the whole-file reader runs a read loop on it. The byte-order-mark helpers work on
 * text or a stream already obtained.
 */
#include "platform/DataFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <unistd.h>

#include "RegularFile.h"

namespace platform {

namespace {

// Clamped because a plain cast of a value above LLONG_MAX would turn the bound negative.
long long Bound(std::size_t maxBytes)
{
    return maxBytes > static_cast<std::size_t>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(maxBytes);
}

void SetRefusal(std::string* error, const std::string& path, TovrekFileRefusal refusal, int err)
{
    if (!error) return;
    if (refusal == kTovrekFileCannotOpen)
        *error = "Cannot open \"" + path + "\": " + std::strerror(err);
    else
        *error = "\"" + path + "\" " + tovrek_file_refusal_text(refusal);
}

}  // namespace

int OpenDataFileDescriptor(const std::string& path, std::size_t maxBytes, std::string* error)
{
    TovrekFileRefusal refusal = kTovrekFileOpened;
    const int fd = tovrek_open_regular_file(path.c_str(), Bound(maxBytes), &refusal);
    if (fd < 0) {
        // Building the message may change errno, so the value is saved first and put back for the
        // caller.
        const int err = errno;
        SetRefusal(error, path, refusal, err);
        errno = err;
    }
    return fd;
}

FILE* OpenDataFile(const std::string& path, std::size_t maxBytes, std::string* error)
{
    const int fd = OpenDataFileDescriptor(path, maxBytes, error);
    if (fd < 0) return nullptr;
    // From here the stream owns the descriptor and fclose closes it; when fdopen fails it is still
    // ours to close.
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        const int err = errno;
        ::close(fd);
        SetRefusal(error, path, kTovrekFileCannotOpen, err);
        errno = err;
    }
    return file;
}

bool ReadDataFile(const std::string& path, std::size_t maxBytes, std::string& content, std::string* error,
                  struct stat* status)
{
    const int fd = OpenDataFileDescriptor(path, maxBytes, error);
    if (fd < 0) return false;
    // The cause comes in by value, so close cannot alter what is reported. content and *status are
    // assigned only at the very end, so a failed read leaves both as they were.
    auto fail = [&](int err, const std::string& why) {
        ::close(fd);
        if (error) *error = why;
        errno = err;
        return false;
    };
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail(errno, "Cannot check \"" + path + "\": " + std::strerror(errno));
    // Sized from the status, one byte over, so a file read whole usually takes one call.
    std::string out(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        // A full buffer means the file grew beyond its status size. Doubling stops at maxBytes +
        // 1, and that extra byte is what reveals a file over the bound: with maxBytes 100 and a
        // 60-byte file the buffer is 61 bytes, then 101.
        if (used == out.size()) {
            if (used > maxBytes) return fail(EFBIG, "\"" + path + "\" grew too large while it was read");
            out.resize(std::min(out.size() * 2, maxBytes + 1));
        }
        ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno, "Cannot read \"" + path + "\": " + std::strerror(errno));
        }
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (used > maxBytes) {
        errno = EFBIG;
        if (error) *error = "\"" + path + "\" grew too large while it was read";
        return false;
    }
    out.resize(used);
    content = std::move(out);
    if (status) *status = st;
    return true;
}

std::size_t ByteOrderMarkLength(const char* text, std::size_t size)
{
    // The size is tested first, so memcmp never reads past a text shorter than three bytes.
    return size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

bool SkipByteOrderMark(FILE* file)
{
    char head[3];
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    if (ByteOrderMarkLength(head, got) == 3) return true;
    // Also clears the end-of-file flag that a file shorter than three bytes has just set.
    std::rewind(file);
    return false;
}

}  // namespace platform
