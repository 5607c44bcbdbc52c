/*
 * Checks how paths written with either separator are split, joined, normalised, shown and matched
 * against files on disk. Most tests run a table of inputs and expected strings through one
 * function and print the input when a row fails. Tests that need real files build them in a
 * ScratchDir. Two tests also change the process's working folder and put it back before they end,
 * because the whole process shares it.
 */
#include "platform/Paths.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/ScratchDir.h"

TEST(Paths, SplitsAtEitherSeparator)
{
    struct Case { const char* path; const char* folder; const char* name; };
    // The split falls after the last separator of either kind, so "a\b/c.txt" parts at the slash.
    // The folder keeps that separator and its own spelling, so folder and name put together give
    // the input back.
    const Case cases[] = {
        {"a\\b\\c.txt", "a\\b\\", "c.txt"},
        {"c.txt", "", "c.txt"},
        {"a/b/c.txt", "a/b/", "c.txt"},
        {"a\\b/c.txt", "a\\b/", "c.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::PathFolder(c.path), c.folder) << c.path;
        EXPECT_EQ(platform::PathFileName(c.path), c.name) << c.path;
    }
}

TEST(Paths, JoinsWithOneSlash)
{
    struct Case { const char* folder; const char* name; const char* joined; };
    // Backslashes in both parts come out as slashes, and a slash is added where a non-empty folder
    // lacks one. A name that begins with a separator is absolute and drops the folder; an empty
    // name still leaves the folder closed with a slash.
    const Case cases[] = {
        {"a\\b\\", "c.txt", "a/b/c.txt"},
        {"a/b", "c.txt", "a/b/c.txt"},
        {"a/b/", "sub\\c.txt", "a/b/sub/c.txt"},
        {"", "c.txt", "c.txt"},
        {"/", "c.txt", "/c.txt"},
        {".\\..\\userfiles\\", "Tovrek_Global.ini", "./../userfiles/Tovrek_Global.ini"},
        {"a/b/", "\\root\\c.txt", "/root/c.txt"},
        {"a/b/", "/root/c.txt", "/root/c.txt"},
        {"a\\b", "", "a/b/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST(Paths, FindsAFileWhoseNameDiffersInCase)
{
    testsupport::ScratchDir dir;
    dir.Write("craftcap.txt", "x");
    ::mkdir(dir.File("Terrain").c_str(), 0755);
    dir.Write("Terrain/Tile001_002_0", "x");
    const std::string root = dir.Path() + "/";
    struct Case { std::string asked; std::string found; };
    // Asked for "tile001_002_0", the answer takes the spelling on disk, "Tile001_002_0". The last
    // row asks for the folder itself, whose trailing slash has to survive.
    const Case cases[] = {
        {root + "craftcap.txt", root + "craftcap.txt"},
        {root + "CRAFTCAP.TXT", root + "craftcap.txt"},
        {dir.Path() + "\\CraftCap.txt", root + "craftcap.txt"},
        {root + "Terrain\\tile001_002_0", root + "Terrain/Tile001_002_0"},
        // Not found at all: the native spelling comes back for the caller's report.
        {root + "missing.txt", root + "missing.txt"},
        {root + "Missing\\file.txt", root + "Missing/file.txt"},
        {root, root},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::ResolveExistingPath(c.asked), c.found) << c.asked;
}

TEST(Paths, PicksTheSameFileEveryTimeWhenSeveralMatch)
{
    // Directory order differs between file systems; the answer must not.
    testsupport::ScratchDir dir;
    // These are three separate files only where the file system tells case apart. None is spelled
    // as asked, so the tie has to be broken by rule: "DATA.txt" comes first in byte order, since
    // 'D' sorts before 'd' and its second letter 'A' before 'a'.
    for (const char* name : {"data.txt", "Data.TXT", "DATA.txt"}) dir.Write(name, "x");
    EXPECT_EQ(platform::ResolveExistingPath(dir.File("dAtA.TxT")), dir.File("DATA.txt"));
}

TEST(Paths, ResolvesRelativeToTheCurrentFolder)
{
    testsupport::ScratchDir dir;
    dir.Write("PortsMenu.txt", "x");
    // With a null buffer glibc allocates the string itself, hence the free at the end.
    char* previous = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    // A relative question gets a relative answer, with no folder or "./" put in front.
    EXPECT_EQ(platform::ResolveExistingPath("portsmenu.TXT"), "PortsMenu.txt");
    EXPECT_EQ(::chdir(previous), 0);
    std::free(previous);
}

TEST(Paths, NormalisesFoldersAndDots)
{
    struct Case {
        const char* path;
        const char* normal;
    };
    // A ".." cancels the folder before it, is dropped at the root and stays at the head of a
    // relative path, where there is nothing to cancel. A path ending in ".." names a folder, so
    // "/a/b/.." closes with a slash.
    const Case cases[] = {
        {"/a/./b/../c", "/a/c"},       {"/a/b/./../", "/a/"},     {"/a/b/..", "/a/"},
        {".\\..\\userfiles\\", "../userfiles/"}, {"/../x", "/x"},  {"./", "./"},
        {"a//b", "a/b"},               {"/", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::NormalisePath(c.path), c.normal) << c.path;
}

// Messages name a file by its whole, normal path, whatever form the file that named it wrote.
TEST(Paths, AShownPathIsWholeAndNormal)
{
    const std::string here = platform::CurrentFolder();
    struct Case {
        std::string path;
        std::string shown;
    };
    // The expected parent folder depends on where the tests run, so that row is normalised too. A
    // path with a drive letter keeps its backslashes.
    const Case cases[] = {
        {".\\RecordData.save.txt", here + "RecordData.save.txt"},
        {"/tmp/x/userfiles/.\\RecordData.save.txt", "/tmp/x/userfiles/RecordData.save.txt"},
        {"..\\playback\\lead.save.txt", platform::NormalisePath(here + "../playback/lead.save.txt")},
        {"/a/b/../c.txt", "/a/c.txt"},
        {"D:\\flights\\a.txt", "D:\\flights\\a.txt"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::ShownPath(c.path), c.shown) << c.path;
}

TEST(Paths, APathNamedInAFileHoldsFromThatFilesFolder)
{
    testsupport::ScratchDir dir;
    // The parent comes first in the list because mkdir makes one level at a time.
    for (const char* folder : {"/data", "/data/userfiles", "/data/craft"}) ::mkdir((dir.Path() + folder).c_str(), 0755);
    dir.Write("data/userfiles/Demo.sim.ini", "x");
    dir.Write("data/craft/craftcap.txt", "x");
    const std::string data = dir.Path() + "/data/";
    char* previous = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(data.c_str()), 0);
    struct Case {
        std::string namingFile, text, resolved;
    };
    // A relative naming file is itself taken from the working folder, which is why plain
    // "Tovrek.ini" gives the same answer as its full path.
    const Case cases[] = {
        {data + "Tovrek.ini", "./craft/", data + "craft/"},
        {data + "Tovrek.ini", ".\\userfiles\\Demo.sim.ini", data + "userfiles/Demo.sim.ini"},
        {data + "userfiles/Global.ini", "./Demo.sim.ini", data + "userfiles/Demo.sim.ini"},
        // Not found from the file's folder, found from where the program started: a Windows-made set.
        {data + "userfiles/Global.ini", ".\\craft\\craftcap.txt", data + "craft/craftcap.txt"},
        // Found nowhere: taken from the file's folder.
        {data + "userfiles/Global.ini", "new.sim.ini", data + "userfiles/new.sim.ini"},
        {"Tovrek.ini", "./craft/", data + "craft/"},
        {data + "Tovrek.ini", "/opt/x/", "/opt/x/"},
        {data + "Tovrek.ini", "D:\\terrain\\", "D:\\terrain\\"},
        {data + "Tovrek.ini", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ResolvePathNamedIn(c.namingFile, c.text), c.resolved) << c.namingFile << " " << c.text;

    // A save keeps the text while it names the same place; a changed or moved path is written in full.
    platform::PathTexts texts;
    const std::string craft = texts.Resolve("Craft", data + "Tovrek.ini", "./craft/");
    EXPECT_EQ(texts.TextFor("Craft", data + "Tovrek.ini", craft), "./craft/");
    EXPECT_EQ(texts.TextFor("Craft", data + "Tovrek.ini", "/elsewhere/craft/"), "/elsewhere/craft/");
    // Nothing was resolved under "Other", so there is no text to give back.
    EXPECT_EQ(texts.TextFor("Other", data + "Tovrek.ini", craft), craft);
    EXPECT_EQ(::chdir(previous), 0);
    // This has to follow the return to the old folder. While the working folder was data,
    // "./craft/" could still be found from there; now it would mean a folder beside the moved
    // file, so the full path is written.
    EXPECT_EQ(texts.TextFor("Craft", dir.Path() + "/Tovrek.ini", craft), craft);
    std::free(previous);
}
