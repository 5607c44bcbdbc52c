#pragma once
// The files the program reads: only regular files, each kind within a size bound of its own, so
// that a folder, a FIFO, a device or a giant file named where a data file belongs ends its read
// at once with a reason instead of blocking, growing without end or exhausting memory.
#include <cstddef>
#include <cstdio>
#include <string>

#include <sys/stat.h>

namespace platform {

// Size bounds of the kinds of files the program reads. Each is far beyond what a real file of its
// kind holds and keeps what a read can cost in bounds.
constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kMaxProfileFileBytes = 64 * kMiB;      // settings and configuration files
constexpr std::size_t kMaxListFileBytes = 16 * kMiB;         // "craftcap.txt", "modelcap.txt", menus
constexpr std::size_t kMaxTextDataFileBytes = 256 * kMiB;    // geometry, tables, airport sources, scripts
constexpr std::size_t kMaxPlaybackFileBytes = 4096 * kMiB;   // recorded runs
constexpr std::size_t kMaxArchiveFileBytes = 1024 * kMiB;    // ".ser" geometry archives
constexpr std::size_t kMaxTileFileBytes = 2047 * kMiB;       // compiled airport tiles (32-bit offsets)

// A "rb" stream of path, or null with *error (when given) saying why in a sentence that names the
// path; errno is ENOENT for a file that does not exist, EISDIR, ENODEV or EFBIG for a folder,
// another kind of file or one larger than maxBytes.
FILE* OpenDataFile(const std::string& path, std::size_t maxBytes, std::string* error = nullptr);

// The same as a plain read-only descriptor (close-on-exec), or -1.
int OpenDataFileDescriptor(const std::string& path, std::size_t maxBytes, std::string* error = nullptr);

// The whole content of path and its status as it was opened; false as for OpenDataFile, and
// also when a read fails or the file grows past maxBytes while it is read.
bool ReadDataFile(const std::string& path, std::size_t maxBytes, std::string& content,
                  std::string* error = nullptr, struct stat* status = nullptr);

// Bytes of a UTF-8 byte-order mark at the start of text (3 or 0): editors on Windows write one
// ahead of the first line, and a reader skips it so that line still counts.
std::size_t ByteOrderMarkLength(const char* text, std::size_t size);

// Moves a stream just opened past a byte-order mark; one without a mark stays at its start.
// True when there was one.
bool SkipByteOrderMark(FILE* file);

}  // namespace platform
