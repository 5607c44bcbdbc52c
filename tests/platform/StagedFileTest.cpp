/*
 * Text written to a stage's own path reaches the target file only through Commit, and these tests
 * check that by reading the target before and after. Each test has its own ScratchDir, whose entry
 * count shows whether a stage file was left behind. A failed Commit is reported by its return
 * value and an error text.
 */
#include "platform/StagedFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/ProfileFile.h"
#include "support/FileSizeLimit.h"
#include "support/ScratchDir.h"

using platform::StagedFile;
using testsupport::ScratchDir;

TEST(StagedFile, CommitReplacesTheFileInOneStepAndKeepsItsMode)
{
    ScratchDir dir;
    const std::string path = dir.Write("a.ini", "[Old]\nk=1\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    {
        // The scope destroys the stage before the entries are counted, so a stage file left behind
        // would make the count 2.
        StagedFile stage(path);
        ASSERT_TRUE(platform::ProfileWriteString("New", "k", "2", stage.StagePath()));
        EXPECT_EQ(ScratchDir::Read(path), "[Old]\nk=1\n");
        ASSERT_TRUE(stage.Commit());
    }
    EXPECT_EQ(ScratchDir::Read(path), "[New]\nk=2\n");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(StagedFile, UncommittedOrEmptyStages)
{
    ScratchDir dir;
    const std::string path = dir.Write("a.ini", "old");
    {
        StagedFile stage(path);
        ASSERT_TRUE(platform::ProfileWriteString("New", "k", "2", stage.StagePath()));
    }
    EXPECT_EQ(ScratchDir::Read(path), "old");
    EXPECT_EQ(dir.EntryCount(), 1u);

    // Committing a stage without writes succeeds and empties the target.
    StagedFile empty(path);
    ASSERT_TRUE(empty.Commit());
    EXPECT_EQ(ScratchDir::Read(path), "");
}

TEST(StagedFile, WindowsPathAndMissingFolder)
{
    ScratchDir dir;
    StagedFile stage(dir.Path() + "\\b.ini");
    EXPECT_EQ(stage.TargetPath(), dir.Path() + "/b.ini");
    ASSERT_TRUE(platform::ProfileWriteString("S", "k", "v", stage.StagePath()));
    EXPECT_TRUE(stage.Commit());
    EXPECT_EQ(ScratchDir::Read(dir.File("b.ini")), "[S]\nk=v\n");

    StagedFile nowhere(dir.File("no/such/c.ini"));
    std::string error;
    EXPECT_FALSE(nowhere.Commit(&error));
    EXPECT_FALSE(error.empty());
}
