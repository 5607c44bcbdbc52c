#pragma once
// A whole-file save made by many separate writes (a profile file written key by key, partly by
// code that only takes a path): the writes go to a stage file beside the target, and Commit puts
// it in place with one rename. Until then, and when anything fails, the old file stays whole.
#include <string>

namespace platform {

class StagedFile {
public:
    // target may use '\' or '/'. A stage left behind by an earlier crash is removed.
    explicit StagedFile(const std::string& target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Where the writes go; it does not exist until the first write creates it.
    const std::string& StagePath() const { return m_stage; }
    const std::string& TargetPath() const { return m_target; }

    // Renames the stage over the target (an existing target's permission bits are kept; a target
    // that is a symbolic link has the file it names replaced). Nothing staged makes an empty file.
    // False, with *error, when the target cannot be replaced; the old file is then untouched.
    // Only a regular file (or nothing) is replaced: a device, a pipe or a folder is refused.
    bool Commit(std::string* error = nullptr);

    // text, a failure's reason, with the stage named as the target: to the user, a stage that
    // cannot be written is the file that cannot be saved.
    std::string AsTarget(std::string text) const;

private:
    std::string m_target;
    std::string m_stage;
    bool m_committed = false;
};

}  // namespace platform
