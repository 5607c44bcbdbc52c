/*
 * Checks how whole files are written, moved aside, opened for line output, read, and cleaned up
 * after, all in scratch folders. Saves go by two routes, a direct atomic write and a StagedFile
 * that is edited under a temporary name and then committed; the tests of refused targets run both
 * through one table. Beyond the return value the tests look at the old content, permissions,
 * links, error text and the count of folder entries, which would show a temporary file left
 * behind. The last test covers temporary files whose writer ended before removing them.
 */
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/ProfileFile.h"
#include "platform/StagedFile.h"
#include "support/FileSizeLimit.h"
#include "support/ScratchDir.h"

using namespace platform;
using platform::StagedFile;
using testsupport::FileSizeLimit;
using testsupport::ScratchDir;

namespace {

// stat follows links, so a link gives its target's mode; the mask 07777 drops the file type bits
// and keeps the permissions.
mode_t ModeOf(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

}  // namespace

TEST(AtomicFile, CreatesAndReplacesKeepingPermissions)
{
    ScratchDir dir;
    const std::string path = dir.File("a.txt");
    // The mask decides a new file's mode, so it is fixed here: 0666 less 022 gives the 0644
    // expected below, whatever mask the test was started with.
    const mode_t oldMask = ::umask(022);
    struct stat written;
    ASSERT_TRUE(WriteFileAtomically(path, "first", nullptr, &written));
    ::umask(oldMask);
    EXPECT_EQ(ScratchDir::Read(path), "first");
    EXPECT_EQ(ModeOf(path), 0644u);

    struct stat now;
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    EXPECT_EQ(written.st_ino, now.st_ino);
    EXPECT_EQ(written.st_size, now.st_size);

    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // The length 17 counts 6 letters, the NUL and 10 more characters; without it the string would
    // end at the NUL. The file now has mode 0640, which the replacement must take over.
    ASSERT_TRUE(WriteFileAtomically(path, std::string("second\0with a NUL", 17)));
    EXPECT_EQ(ScratchDir::Read(path), std::string("second\0with a NUL", 17));
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(AtomicFile, ReplacesALinksTargetAndKeepsTheLink)
{
    ScratchDir dir;
    const std::string target = dir.Write("target.ini", "old");
    const std::string link = dir.File("link.ini");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // Renaming a new file onto the link's own name would turn the link into a regular file and
    // leave the target old, so the save has to work on the file the link leads to.
    ASSERT_TRUE(WriteFileAtomically(link, "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ScratchDir::Read(target), "new");
}

TEST(AtomicFile, FailureLeavesTheOldFileAndNoLeftovers)
{
    ScratchDir dir;
    const std::string path = dir.Write("a.txt", "old content");
    std::string error;
    {
        // The limit of 64 bytes stops the 1000-byte write. The inner block ends it before the
        // checks, so it covers nothing but the save.
        FileSizeLimit limit(64);
        EXPECT_FALSE(WriteFileAtomically(path, std::string(1000, 'x'), &error));
    }
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(ScratchDir::Read(path), "old content");
    EXPECT_EQ(dir.EntryCount(), 1u);

    error.clear();
    EXPECT_FALSE(WriteFileAtomically(dir.File("no/folder/a.txt"), "x", &error));
    EXPECT_NE(error.find("no/folder"), std::string::npos) << error;
}

TEST(AtomicFile, OnlyARegularFileOrNothingIsReplaced)
{
    ScratchDir dir;
    const std::string pipe = dir.File("pipe.ini"), folder = dir.File("folder.ini"), link = dir.File("link.ini");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(pipe.c_str(), link.c_str()), 0);
    // Both routes answer through the same signature, so one loop can hold them to the same
    // results; the && keeps a stage whose edit failed from being committed.
    struct Saver {
        const char* what;
        std::function<bool(const std::string& path, std::string* error)> save;
    } savers[] = {
        {"WriteFileAtomically", [](const std::string& path, std::string* error) {
             return WriteFileAtomically(path, "[S]\nk=v\n", error);
         }},
        {"StagedFile", [](const std::string& path, std::string* error) {
             StagedFile stage(path);
             return platform::ProfileWriteString("S", "k", "v", stage.StagePath()) && stage.Commit(error);
         }},
    };
    struct Target {
        std::string path, refused;   // refused: the file named in the reason
    } targets[] = {{pipe, pipe}, {folder, folder}, {link, pipe}};
    for (const Saver& saver : savers)
        for (const Target& target : targets) {
            SCOPED_TRACE(std::string(saver.what) + " to " + target.path);
            std::string error;
            EXPECT_FALSE(saver.save(target.path, &error));
            EXPECT_EQ(error, "\"" + target.refused + "\" is not a regular file");
            EXPECT_EQ(std::filesystem::status(pipe).type(), std::filesystem::file_type::fifo);
            EXPECT_TRUE(std::filesystem::is_directory(folder));
            EXPECT_TRUE(std::filesystem::is_symlink(link));
            EXPECT_EQ(dir.EntryCount(), 3u) << "something was left beside it";
        }
    // Nothing there yet, or a regular file: saved.
    for (const Saver& saver : savers) {
        // The first saver finds nothing at new.ini and the second finds the first one's file, so
        // both cases are covered; the null pointer shows that asking for the reason is optional.
        EXPECT_TRUE(saver.save(dir.File("new.ini"), nullptr)) << saver.what;
        EXPECT_EQ(ScratchDir::Read(dir.File("new.ini")), "[S]\nk=v\n") << saver.what;
    }
}

// A file the user made read-only is kept by every save, though its folder would let a rename
// replace it; the reason names it.
TEST(AtomicFile, ReadOnlyFilesAreKept)
{
    ScratchDir dir;
    const std::string readOnly = dir.Write("kept.ini", "[S]\nk=old\n"), ownerOnly = dir.Write("mine.ini", "[S]\nk=old\n");
    const std::string link = dir.File("link.ini");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(ownerOnly.c_str(), 0400), 0);
    ASSERT_EQ(::symlink(readOnly.c_str(), link.c_str()), 0);
    struct Saver {
        const char* what;
        std::function<bool(const std::string& path, std::string* error)> save;
    } savers[] = {
        {"WriteFileAtomically", [](const std::string& path, std::string* error) {
             return WriteFileAtomically(path, "[S]\nk=new\n", error);
         }},
        {"StagedFile", [](const std::string& path, std::string* error) {
             StagedFile stage(path);
             return platform::ProfileWriteString("S", "k", "new", stage.StagePath()) && stage.Commit(error);
         }},
    };
    struct Target {
        std::string path, refused;
    } targets[] = {{readOnly, readOnly}, {ownerOnly, ownerOnly}, {link, readOnly}};
    for (const Saver& saver : savers)
        for (const Target& target : targets) {
            SCOPED_TRACE(std::string(saver.what) + " to " + target.path);
            std::string error;
            // Cleared so that EACCES can only come from this save and not from an earlier row.
            errno = 0;
            EXPECT_FALSE(saver.save(target.path, &error));
            EXPECT_EQ(errno, EACCES);
            EXPECT_EQ(error, "\"" + target.refused + "\" is read-only: it is kept as it is");
            EXPECT_EQ(ScratchDir::Read(target.path), "[S]\nk=old\n");
            EXPECT_EQ(ModeOf(readOnly), 0444u);
            EXPECT_EQ(dir.EntryCount(), 3u) << "something was left beside it";
        }
    // Made writable again, it is saved.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0644), 0);
    EXPECT_TRUE(WriteFileAtomically(readOnly, "[S]\nk=new\n"));
    EXPECT_EQ(ScratchDir::Read(readOnly), "[S]\nk=new\n");
}

// What stands at a name goes aside so that the name is free: under the name wanted, or, when
// that is taken by what may not be replaced, the first free numbered name; never over anything.
TEST(AtomicFile, MovesAsideUnderAFreeName)
{
    struct Row {
        const char* what;
        // Lets the move replace a file at the wanted name, but not a folder there. The numbered
        // names get no such leave, as the last row shows by passing over the file
        // log.previous-2.txt.
        bool replace;
        std::vector<std::string> taken;  // names made folders or files before the move
        const char* expected;            // the name it goes under, "" when it cannot move
    } rows[] = {
        {"wanted free", true, {}, "log.previous.txt"},
        {"wanted an old file, replaced", true, {"file:log.previous.txt"}, "log.previous.txt"},
        {"wanted a folder", true, {"dir:log.previous.txt"}, "log.previous-2.txt"},
        {"wanted a file, not replaced", false, {"file:log.previous.txt"}, "log.previous-2.txt"},
        {"numbered names taken", true, {"dir:log.previous.txt", "file:log.previous-2.txt", "dir:log.previous-3.txt"},
         "log.previous-4.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir here;
        const std::string log = here.Write("log.txt", "last session\n");
        for (const std::string& taken : row.taken) {
            const std::string name = taken.substr(taken.find(':') + 1);
            if (taken.rfind("dir:", 0) == 0) ASSERT_EQ(::mkdir(here.File(name).c_str(), 0700), 0);
            else here.Write(name, "older\n");
        }
        std::string error;
        const std::string moved = MoveAside(log, here.File("log.previous.txt"), row.replace, &error);
        ASSERT_EQ(moved, here.File(row.expected)) << error;
        EXPECT_EQ(ScratchDir::Read(moved), "last session\n");
        EXPECT_FALSE(std::filesystem::exists(log));
        for (const std::string& taken : row.taken) {
            const std::string name = taken.substr(taken.find(':') + 1);
            // The expected name is left out because it now holds the log, whose content was
            // checked above; in the second row that replaced the old file. Whatever else stood
            // there must still exist.
            if (name != row.expected) {
                EXPECT_TRUE(std::filesystem::exists(here.File(name))) << name;
            }
        }
    }
    // Nothing there: nothing to say.
    ScratchDir dir;
    std::string error;
    // An empty result also stands for a move that could not be made, so the empty error is what
    // tells the two apart.
    EXPECT_EQ(MoveAside(dir.File("none.txt"), dir.File("none.previous.txt"), true, &error), "");
    EXPECT_EQ(error, "");
}

TEST(AtomicFile, CreatingNeverReplacesAnything)
{
    ScratchDir dir;
    const std::string path = dir.File("rescued.txt");
    ASSERT_TRUE(CreateFileAtomically(path, "first"));
    EXPECT_EQ(ScratchDir::Read(path), "first");
    // A test for existence that follows links would call this name free, as its target is missing.
    // Creation must still treat the link itself as taken, neither replacing it nor making
    // nowhere.txt through it.
    const std::string dangling = dir.File("dangling.txt");
    ASSERT_EQ(::symlink(dir.File("nowhere.txt").c_str(), dangling.c_str()), 0);
    for (const std::string& taken : {path, dangling}) {
        std::string error;
        errno = 0;
        EXPECT_FALSE(CreateFileAtomically(taken, "second", &error)) << taken;
        EXPECT_EQ(errno, EEXIST) << taken;
        EXPECT_NE(error.find(taken), std::string::npos) << error;
    }
    EXPECT_EQ(ScratchDir::Read(path), "first");
    EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere.txt")));
    EXPECT_EQ(dir.EntryCount(), 2u);
}

// The log and the trace are written line by line through a name: only a regular file that the
// name itself holds is ever opened, and a FIFO without a reader is refused at once.
TEST(AtomicFile, LineFilesAreOnlyTheRegularFilesTheirNamesHold)
{
    ScratchDir dir;
    const std::string other = dir.Write("other.txt", "someone else's\n");
    const std::string link = dir.File("link.txt"), dangling = dir.File("dangling.txt");
    const std::string lonelyPipe = dir.File("lonely.pipe"), heardPipe = dir.File("heard.pipe");
    const std::string folder = dir.File("folder"), hardLink = dir.File("hard.txt");
    // Both names now lead to one file, so emptying hard.txt would empty other.txt too.
    ASSERT_EQ(::link(other.c_str(), hardLink.c_str()), 0);
    ASSERT_EQ(::symlink(other.c_str(), link.c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("nowhere.txt").c_str(), dangling.c_str()), 0);
    ASSERT_EQ(::mkfifo(lonelyPipe.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(heardPipe.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // With O_NONBLOCK this open returns at once without a writer. It gives heardPipe a reader, so
    // opening that pipe for writing could succeed and only its type is left to refuse it;
    // lonelyPipe has none, and a plain open for writing would wait there.
    const int reader = ::open(heardPipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    struct Row {
        std::string path;
        const char* refused;  // the reason after the quoted name; null when the file is opened
    } rows[] = {
        {dir.File("new.txt"), nullptr},
        {dir.Write("old.txt", "the session before\n"), nullptr},
        {link, " is a symbolic link, which is not followed"},
        {dangling, " is a symbolic link, which is not followed"},
        {hardLink, " is a hard link to another file, which is not emptied"},
        {lonelyPipe, " is not a regular file"},
        {heardPipe, " is not a regular file"},
        {folder, " is not a regular file"},
        {"/dev/null", " is not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        std::string error;
        FILE* file = OpenLineFile(row.path, &error);
        if (!row.refused) {
            ASSERT_NE(file, nullptr) << error;
            std::fputs("one line\n", file);
            std::fclose(file);
            // The whole content is compared because old.txt held an earlier line, which the
            // opening must have emptied.
            EXPECT_EQ(ScratchDir::Read(row.path), "one line\n");
            continue;
        }
        EXPECT_EQ(file, nullptr);
        if (file) std::fclose(file);
        EXPECT_EQ(error, "\"" + row.path + "\"" + row.refused);
    }
    char byte = 0;
    // Without a writer read gives 0, and with one that wrote nothing it gives -1; a result of 1
    // would mean that a byte got in.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "something was written into the FIFO";
    ::close(reader);
    EXPECT_EQ(ScratchDir::Read(other), "someone else's\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::status(lonelyPipe).type(), std::filesystem::file_type::fifo);
}

TEST(AtomicFile, ReadsWholeFiles)
{
    ScratchDir dir;
    const std::string big(100000, 'b');
    std::string content;
    ASSERT_TRUE(ReadWholeFile(dir.Write("big.bin", big), content));
    EXPECT_EQ(content, big);
    std::string error;
    // Preset so that the failed read can be shown to leave the caller's string alone.
    content = "unchanged";
    EXPECT_FALSE(ReadWholeFile(dir.File("missing"), content, &error));
    EXPECT_EQ(content, "unchanged");
    EXPECT_NE(error.find("missing"), std::string::npos);
}

namespace {

// The id of a process that has ended (a child reaped at once).
pid_t EndedProcess()
{
    const pid_t child = ::fork();
    // _exit ends the child without running the exit handlers or flushing the output buffers it
    // copied from the parent.
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Until it is waited for, an ended child still holds its id and looks alive to a probe by
    // signal. Once reaped the id is free, though the system could later give it to a new process.
    return child;
}

}  // namespace

TEST(AtomicFile, LeftoversOfEndedWritersAreRemovedAndNothingElse)
{
    ScratchDir dir;
    const std::string dead = std::to_string(EndedProcess());
    // The parent's id stands for a running process other than this one.
    const std::string live = std::to_string(::getppid());
    const std::string self = std::to_string(::getpid());
    dir.Write("Tovrek_Global.ini", "[S]\nk=v\n");

    // A program killed while saving: its stage written, never committed.
    const pid_t saver = ::fork();
    if (saver == 0) {
        // Since _exit runs no destructors, the stage gets no chance to tidy up and its file stays,
        // as after a kill.
        StagedFile stage(dir.File("Demo.sim.ini"));
        ::_exit(WriteFileAtomically(stage.StagePath(), "[Half]\n") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(saver, &status, 0), saver);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string killedStage;
    // The stage's name ends in a part the test does not know, so it is found by what comes before:
    // .Demo.sim.ini.saving-, the child's id and a dash.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().filename().string().rfind(".Demo.sim.ini.saving-" + std::to_string(saver) + "-", 0) == 0)
            killedStage = entry.path().filename().string();
    ASSERT_FALSE(killedStage.empty());

    struct Case { std::string name; bool removed; };
    // A leftover has a leading dot, the saved file's name, then .saving-, process id, dash and
    // number, or .tmp, process id, point and number; the fourth name nests one form in the other,
    // as a temporary file for a stage does. The names that are not ours each break one part: no
    // leading dot, no number, a letter after the number, no file name, no process id, or an id of
    // 99999999999, beyond the 2147483647 a 32-bit id can hold.
    const Case cases[] = {
        {killedStage, true},
        {".Tovrek_Global.ini.saving-" + dead + "-3", true},
        {".Tovrek_Global.ini.tmp" + dead + ".0", true},
        {"..Tovrek_Global.ini.saving-" + dead + "-3.tmp" + dead + ".12", true},
        // A process that runs, this one among them.
        {".Tovrek_Global.ini.saving-" + live + "-0", false},
        {".Tovrek_Global.ini.tmp" + self + ".2", false},
        // Names that are not ours.
        {"Tovrek_Global.ini.saving-" + dead + "-0", false},
        {".Tovrek_Global.ini.tmp" + dead, false},
        {".Tovrek_Global.ini.tmp" + dead + ".1a", false},
        {".tmp" + dead + ".1", false},
        {".x.saving-" + dead + "-", false},
        {".x.saving--" + dead, false},
        {".x.tmp99999999999.1", false},
    };
    for (const Case& c : cases)
        if (c.name != killedStage) dir.Write(c.name, "x");
    // A link and a folder named as leftovers stay, and so does what the link names.
    const std::string link = ".Tovrek_Global.ini.tmp" + dead + ".7";
    ASSERT_EQ(::symlink(dir.File("Tovrek_Global.ini").c_str(), dir.File(link).c_str()), 0);
    ASSERT_TRUE(std::filesystem::create_directory(dir.File(".Folder.saving-" + dead + "-0")));

    const std::vector<std::string> removed = RemoveLeftoverWriteFiles(dir.Path() + "/");
    for (const Case& c : cases) {
        EXPECT_EQ(!std::filesystem::exists(dir.File(c.name)), c.removed) << c.name;
        EXPECT_EQ(std::count(removed.begin(), removed.end(), dir.File(c.name)), c.removed ? 1 : 0) << c.name;
    }
    // The four rows marked true and nothing more, so neither the link nor the folder was reported
    // as removed.
    EXPECT_EQ(removed.size(), 4u);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File(link)));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File(".Folder.saving-" + dead + "-0")));
    EXPECT_EQ(ScratchDir::Read(dir.File("Tovrek_Global.ini")), "[S]\nk=v\n");
    EXPECT_TRUE(RemoveLeftoverWriteFiles(dir.File("missing")).empty());
}
