/*
 * Lets many separate writes build up in a stage file, then puts the result in place with one
 * rename. The constructor settles both paths, callers write to the stage path, and Commit checks
 * the target before renaming. Unless Commit succeeded, the destructor unlinks the stage, so an
 * abandoned save is dropped.
 */
#include "platform/StagedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

namespace platform {

namespace {

std::atomic<unsigned> g_stageCounter{0};

}  // namespace

StagedFile::StagedFile(const std::string& target) : m_target(ToNativePath(target))
{
    std::error_code ec;
    // Renaming over a link would replace the link itself, so the target becomes the file it leads
    // to.
    if (std::filesystem::is_symlink(m_target, ec)) {
        const auto resolved = std::filesystem::weakly_canonical(m_target, ec);
        if (!ec) m_target = resolved.string();
    }
    // Same folder as the target, because rename cannot cross file systems. Process id and counter
    // keep concurrent saves apart: "a.ini" might stage as ".a.ini.saving-812-0".
    m_stage = PathFolder(m_target) + "." + PathFileName(m_target) + ".saving-" + std::to_string(::getpid()) + "-" +
              std::to_string(g_stageCounter.fetch_add(1));
    ::unlink(m_stage.c_str());
}

StagedFile::~StagedFile()
{
    if (!m_committed) ::unlink(m_stage.c_str());
}

bool StagedFile::Commit(std::string* error)
{
    if (!MayReplace(m_target, error)) return false;
    struct stat staged;
    if (::stat(m_stage.c_str(), &staged) != 0) {
        // Nothing was written: the file holds nothing.
        if (!WriteFileAtomically(m_target, "", error)) return false;
        m_committed = true;
        return true;
    }
    struct stat old;
    // Set before the rename, to avoid a moment when the target carries the stage's default mode;
    // 07777 masks off the file-type bits.
    if (::stat(m_target.c_str(), &old) == 0) ::chmod(m_stage.c_str(), old.st_mode & 07777);
    if (std::rename(m_stage.c_str(), m_target.c_str()) != 0) {
        if (error) *error = "Cannot replace \"" + ShownPath(m_target) + "\": " + std::strerror(errno);
        return false;
    }
    m_committed = true;
    return true;
}

std::string StagedFile::AsTarget(std::string text) const
{
    const std::string target = ShownPath(m_target);
    // A message may spell the stage either way, as shown to users or as the native path.
    for (const std::string& stage : {ShownPath(m_stage), m_stage}) {
        for (size_t at = text.find(stage); at != std::string::npos; at = text.find(stage, at + target.size()))
            text.replace(at, stage.size(), target);
    }
    return text;
}

}  // namespace platform
