/*
 * Checks how CProgramSettings loads, publishes and saves Tovrek.ini, using real files in a scratch
 * folder. A test puts a file there, or none, calls ReadProgramSettings and compares the object's
 * own strings, the global record G and the texture path held behind a callback. Network settings
 * pass through two further callbacks, which show when they are read and what is saved. G and the
 * profile cache outlive a single test, so the fixture clears both before anything is read.
 */
#include "world/ProgramSettings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "support/FakeUiPort.h"
#include "support/ScratchDir.h"
#include "world/GlobalState.h"

using testsupport::ScratchDir;

namespace {

class ProgramSettingsTest : public ::testing::Test {
protected:
    ProgramSettingsTest()
    {
        zephro_global_clear();
        platform::ProfileClearCache();
        // The trailing slash is needed: file names are joined straight onto this path, giving for
        // example the folder, the slash and then Tovrek.ini.
        settings.SetStartDirectory(dir.Path() + "/");
        settings.textureDirectory = [this]() -> std::string& { return textures; };
        settings.readNetworkSettings = [this](const std::string& file) { networkReads.push_back(file); };
        // Captures nothing of the fixture, so a second CProgramSettings can take a copy. The fixed
        // Group value keeps the saved text predictable.
        settings.writeNetworkSettings = [](const std::string& path, const std::string&) {
            platform::ProfileWriteString("NetworkAddressesMulticast", "Group", "239.1.2.3", path);
        };
    }

    FakeUiPort port;
    // Built from port, so it must stay declared after it: members are destroyed in reverse order,
    // and port then outlives it.
    FakeUiPort::Installed installed{port};
    ScratchDir dir;
    CProgramSettings settings;
    std::string textures = "before";
    std::vector<std::string> networkReads;
};

}  // namespace

TEST_F(ProgramSettingsTest, FirstStartWritesTheDefaults)
{
    const std::string start = dir.Path() + "/";
    EXPECT_EQ(settings.m_strProgramFile, start + "Tovrek.ini");
    // Still relative at this point. The read below puts the start folder in front and leaves the
    // "./../" part as it is.
    EXPECT_EQ(settings.m_strGlobalFile, "./../userfiles/Tovrek_Global.ini");
    EXPECT_EQ(settings.m_strDefaultDir, start);

    settings.ReadProgramSettings();
    // There was no file to take network settings from, so the reader is not called, although the
    // writer adds its section to the new file.
    EXPECT_TRUE(networkReads.empty());
    EXPECT_EQ(settings.m_bTitlePending, 0);
    EXPECT_EQ(settings.m_strGlobalFile, start + "./../userfiles/Tovrek_Global.ini");
    EXPECT_EQ(std::string(G.global_file), settings.m_strGlobalFile);
    EXPECT_EQ(std::string(G.texture_dir), start + "./../texture/");
    EXPECT_EQ(textures, start + "./../texture/");
    EXPECT_EQ(ScratchDir::Read(settings.m_strProgramFile),
              "[Tovrek Configuration File]\n"
              "Global Configuration File=" + start + "./../userfiles/Tovrek_Global.ini\n"
              "Default Directory=" + start + "./../userfiles/\n"
              "Model Directory=" + start + "./../model/\n"
              "Craft Directory=" + start + "./../craft/\n"
              "Ports Directory=" + start + "./../ports/\n"
              "Terrain Directory=" + start + "./../terrain/\n"
              "Texture Directory=" + start + "./../texture/\n"
              "[NetworkAddressesMulticast]\n"
              "Group=239.1.2.3\n");
}

TEST_F(ProgramSettingsTest, HandWrittenFileLoadsAndRewritesByteIdentically)
{
    // Keys match whatever their case, and CR line ends and blanks around the equals sign or after
    // the value are dropped.
    dir.Write("Tovrek.ini",
              "[Tovrek Configuration File]\r\n"
              "global configuration file=..\\userfiles\\Mine.ini\r\n"
              "MODEL DIRECTORY=..\\model\\\r\n"
              "Terrain Directory = D:\\terrain\\ \r\n");
    settings.ReadProgramSettings();
    // Paths hold from the file's folder wherever the program works later; the file keeps its text.
    const std::string parent = platform::PathFolder(dir.Path());
    EXPECT_EQ(settings.m_strGlobalFile, parent + "userfiles/Mine.ini");
    EXPECT_EQ(std::string(G.global_file), parent + "userfiles/Mine.ini");
    EXPECT_EQ(settings.m_bTitlePending, 1);
    EXPECT_EQ(settings.m_strModelDir, parent + "model/");
    EXPECT_EQ(std::string(G.model_dir), parent + "model/");
    // A path with a drive letter is already absolute, so it gets no folder in front and keeps its
    // backslashes.
    EXPECT_EQ(settings.m_strTerrainDir, "D:\\terrain\\");
    EXPECT_EQ(settings.m_strDefaultDir, dir.Path() + "/");  // absent: as the view set it
    // A missing key publishes nothing for this directory, so the record keeps the empty text left
    // by the clearing in the fixture.
    EXPECT_EQ(std::string(G.default_dir), "");
    EXPECT_EQ(textures, parent + "texture/");   // absent: the default place
    EXPECT_EQ(networkReads, std::vector<std::string>{settings.m_strProgramFile});

    ASSERT_EQ(settings.WriteProgramSettings(), 1);
    // The reference text is taken after the first save, so what must stay stable is the saved form
    // through another load and save.
    const std::string first = ScratchDir::Read(settings.m_strProgramFile);
    CProgramSettings again;
    again.SetStartDirectory(dir.Path() + "/");
    again.writeNetworkSettings = settings.writeNetworkSettings;
    again.ReadProgramSettings();
    EXPECT_EQ(again.m_strGlobalFile, settings.m_strGlobalFile);
    // This object has no texture callback, yet it must report the same directory as the one that
    // stores it in the fixture.
    EXPECT_EQ(again.GetTextureDirectory(), textures);
    ASSERT_EQ(again.WriteProgramSettings(), 1);
    EXPECT_EQ(ScratchDir::Read(settings.m_strProgramFile), first);
}

// The file exists but lacks the main section, so the paths stay as they were before the read, with
// the global one still relative. The network reader runs all the same.
TEST_F(ProgramSettingsTest, SectionWithoutKeysKeepsThePathsAndReadsTheNetwork)
{
    dir.Write("Tovrek.ini", "[NetworkAddressesMulticast]\nGroup=239.9.9.9\n");
    settings.ReadProgramSettings();
    EXPECT_EQ(settings.m_strDefaultDir, dir.Path() + "/");
    EXPECT_EQ(settings.m_strGlobalFile, "./../userfiles/Tovrek_Global.ini");
    EXPECT_EQ(settings.m_bTitlePending, 0);
    EXPECT_EQ(networkReads.size(), 1u);
}

TEST_F(ProgramSettingsTest, LongPathsAreCutInTheGlobalRecord)
{
    const std::string longPath(1500, 'p');
    dir.Write("Tovrek.ini", "[Tovrek Configuration File]\nCraft Directory=" + longPath + "\n");
    settings.ReadProgramSettings();
    EXPECT_EQ(settings.m_strCraftDir, dir.Path() + "/" + longPath);
    // The cut comes after the start folder is added: with a 20-character folder and its slash,
    // 1002 of the 1500 letters fit into the 1023 characters. The object's own string keeps the
    // full length.
    EXPECT_EQ(std::string(G.craft_dir), settings.m_strCraftDir.substr(0, 1023));
}

TEST_F(ProgramSettingsTest, FileThatCannotBeReadIsNeverWrittenOver)
{
    // A folder in the file's place cannot be read; text without any section is no settings file.
    for (bool folder : {true, false}) {
        // The first pass leaves a folder here, which must go before a text file can take its name.
        // Removing a path that does not exist is no error.
        std::filesystem::remove_all(settings.m_strProgramFile);
        if (folder)
            std::filesystem::create_directory(settings.m_strProgramFile);
        else
            dir.Write("Tovrek.ini", "my notes\n");
        // The file was changed without going through the profile functions, so cached content from
        // the previous pass must not answer the read.
        platform::ProfileClearCache();
        settings.ReadProgramSettings();
        EXPECT_FALSE(settings.IsWritable()) << folder;
        EXPECT_EQ(settings.m_strModelDir, dir.Path() + "/./../model/") << "runs on the defaults";
        EXPECT_EQ(settings.WriteProgramSettings(), 0);
        // The refused save must leave the same kind of entry in place: a folder stays a folder and
        // the notes stay a file.
        EXPECT_EQ(std::filesystem::is_directory(settings.m_strProgramFile), folder);
        if (!folder) {
            EXPECT_EQ(ScratchDir::Read(settings.m_strProgramFile), "my notes\n");
        }
    }
}
