#pragma once
// Whole-file replacement that never leaves half a file behind: a crash or a full disk leaves
// either the old content or the new, nothing in between. Files written line by line for the life
// of the program are opened here too, so that no file is ever written through a name unchecked.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace platform {

// Writes data to a temporary file in the target's folder, flushes it to disk, renames it over
// path and syncs the folder (a symbolic link is followed, so the link stays and its target is
// replaced). Only a regular file, or nothing, is ever replaced (see MayReplace). An existing
// file's permission bits are kept; a new file gets 0666 less the umask. On failure the old file
// is untouched, the temporary file is removed, false is returned and *error (when given) says
// what failed and why, naming the file by its whole path. *written (when given) receives the new
// file's status as it was renamed in. *opened (when given) tells whether the new file was made,
// so that a failure was in writing it or putting it in place rather than in opening it.
bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error = nullptr,
                         struct stat* written = nullptr, bool* opened = nullptr);

// Writes data to a file that must not exist yet, as WriteFileAtomically does (beside it first,
// so the name never shows a cut file), then links it into place: an existing file is never
// replaced. False with *error when it cannot; errno is then EEXIST when the name is taken.
bool CreateFileAtomically(const std::string& path, std::string_view data, std::string* error = nullptr);

// Whether a save may put a new file at path: nothing is there, or a regular file the user may
// write is (a link counts as the file it names). A device, a pipe, a folder or a read-only file
// (no write bit, or no write access for this user) is never replaced: false, with *error saying
// so (errno EACCES for a read-only file).
bool MayReplace(const std::string& path, std::string* error = nullptr);

// A file written line by line while the program runs (the log, the trace), which cannot be put in
// place by a rename at every line: created, or emptied, for writing as stdio's "w" does, but only
// as the regular file the name itself holds. A symbolic link is not followed, a hard link (a file
// with another name too) is not emptied, and a FIFO, a device or a folder is refused without
// waiting for a reader. Null, with *error naming the file and
// saying why, when it cannot be opened; a file refused is left as it was.
FILE* OpenLineFile(const std::string& path, std::string* error = nullptr);

// Moves what stands at path (a file of any kind, or a folder) to wanted, in the same folder, so
// that the name is free and what stood there is kept. When wanted may not be used (replace false
// and something stands there; or it is a folder, or cannot be replaced), the first free name of
// "STEM-2.EXT" to "STEM-99.EXT" (wanted's stem and extension) is taken, never replacing anything.
// Returns the name used, or "" with *error saying why when nothing could be moved; "" and no
// error when nothing stands at path.
std::string MoveAside(const std::string& path, const std::string& wanted, bool replace, std::string* error = nullptr);

// The whole content of a settings file, and its status as it was opened; false (with *error, and
// errno telling why) when it cannot be opened or read, or is no regular file within the bound of
// settings files (see DataFile.h).
bool ReadWholeFile(const std::string& path, std::string& content, std::string* error = nullptr,
                   struct stat* status = nullptr);

// Removes from folder the files that writes of a process that no longer runs left behind: the
// temporary files of WriteFileAtomically (".NAME.tmpPID.N") and the stages of StagedFile
// (".NAME.saving-PID-N"), as a program killed while saving leaves them. Only regular files of
// this user named so go, never a link, never a file of a process that runs (or that cannot be
// told to have ended). Returns the paths removed.
std::vector<std::string> RemoveLeftoverWriteFiles(const std::string& folder);

}  // namespace platform
