#include "platform/AtomicFile.h"

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/FileSizeLimit.h"
#include "support/ScratchDir.h"

using namespace platform;
using testsupport::FileSizeLimit;
using testsupport::ScratchDir;

namespace {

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

TEST(AtomicFile, ReadsWholeFiles)
{
    ScratchDir dir;
    const std::string big(100000, 'b');
    std::string content;
    ASSERT_TRUE(ReadWholeFile(dir.Write("big.bin", big), content));
    EXPECT_EQ(content, big);
    std::string error;
    content = "unchanged";
    EXPECT_FALSE(ReadWholeFile(dir.File("missing"), content, &error));
    EXPECT_EQ(content, "unchanged");
    EXPECT_NE(error.find("missing"), std::string::npos);
}
