/* Opening a data file for reading, by the program and by the plug-in libraries alike.
 *
 * Only a regular file of a bounded size is opened: a folder, a FIFO or a device named where a data
 * file belongs is refused at once (the open never blocks on a FIFO with no writer), and so is a file
 * larger than its format can sensibly hold, before anything is read. Readers still stop at the
 * bound, since a file can grow while it is read.
 *
 * Header-only: the plug-in libraries link to nothing of the program. */
#ifndef TOVREK_REGULAR_FILE_H
#define TOVREK_REGULAR_FILE_H

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

/* Why tovrek_open_regular_file refused a file; the text completes "<path> ...". */
enum TovrekFileRefusal {
    kTovrekFileOpened = 0,
    kTovrekFileCannotOpen,   /* errno says why */
    kTovrekFileIsFolder,
    kTovrekFileNotRegular,
    kTovrekFileTooLarge,
};

static inline const char* tovrek_file_refusal_text(enum TovrekFileRefusal refusal)
{
    switch (refusal) {
    case kTovrekFileOpened: return "was opened";
    case kTovrekFileCannotOpen: return "cannot be opened";
    case kTovrekFileIsFolder: return "is a folder, not a file";
    case kTovrekFileNotRegular: return "is not a regular file (a device, a pipe or a socket)";
    case kTovrekFileTooLarge: return "is too large for its kind of file";
    }
    return "cannot be read";
}

/* A read-only, close-on-exec descriptor of path, or -1 with *refusal (when given) saying why. For
 * kTovrekFileCannotOpen errno keeps the reason; for the others errno is EISDIR, ENODEV or EFBIG. */
static inline int tovrek_open_regular_file(const char* path, long long maxBytes, enum TovrekFileRefusal* refusal)
{
    enum TovrekFileRefusal why = kTovrekFileOpened;
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st;
    if (fd < 0) {
        why = kTovrekFileCannotOpen;
    } else if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        fd = -1;
        errno = err;
        why = kTovrekFileCannotOpen;
    } else if (!S_ISREG(st.st_mode)) {
        close(fd);
        fd = -1;
        why = S_ISDIR(st.st_mode) ? kTovrekFileIsFolder : kTovrekFileNotRegular;
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    } else if (st.st_size > maxBytes) {
        close(fd);
        fd = -1;
        why = kTovrekFileTooLarge;
        errno = EFBIG;
    } else {
        /* Reads of a regular file never wait anyway; blocking mode keeps stdio's reads plain. */
        int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    if (refusal) *refusal = why;
    return fd;
}

/* The same as a stdio stream ("rb"), or NULL. */
static inline FILE* tovrek_fopen_regular_file(const char* path, long long maxBytes, enum TovrekFileRefusal* refusal)
{
    int fd = tovrek_open_regular_file(path, maxBytes, refusal);
    if (fd < 0) return NULL;
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        int err = errno;
        close(fd);
        errno = err;
        if (refusal) *refusal = kTovrekFileCannotOpen;
    }
    return file;
}

#endif
