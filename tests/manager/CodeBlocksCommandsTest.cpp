/*
 * Tests commands the user gives to the manager: viewport fractions, the signal lists for the
 * charts, and settings dialogs that are cancelled or write to a file. No real dialog is shown
 * here, so a command that opens one behaves as cancelled and reads its settings back from the
 * file. The tests therefore change a value in memory or on disk first, run the command and look at
 * which value won.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <filesystem>

#include "support/ManagerSettingsFixture.h"
#include "support/RecordingBlock.h"
#include "support/OffscreenGL.h"
#include "world/NetworkBlock.h"
#include "world/ProgramSettings.h"

namespace {

using Commands = testsupport::ManagerSettingsFixture;

}  // namespace

TEST_F(Commands, ViewportFractionsAcceptOnlyValuesInTheUnitInterval)
{
    struct Case {
        double value;
        double returned;
        double stored;
    };
    // A rejected value returns 1.0 and leaves the stored fraction alone. The three bad values
    // still read back the 0.5 stored by the first case, so the order of the cases matters. 0 is
    // outside the accepted range and 1 is inside.
    const Case cases[] = {{0.5, 0.5, 0.5}, {0.0, 1.0, 0.5}, {1.5, 1.0, 0.5}, {-0.2, 1.0, 0.5}, {1.0, 1.0, 1.0}};
    for (const Case& c : cases) {
        EXPECT_EQ(manager.SetViewportWidthFraction(c.value), c.returned) << c.value;
        EXPECT_EQ(manager.GetViewportWidthFraction(), c.stored) << c.value;
        EXPECT_EQ(manager.SetViewportHeightFraction(c.value), c.returned) << c.value;
        EXPECT_EQ(manager.GetViewportHeightFraction(), c.stored) << c.value;
    }
}

TEST_F(Commands, ViewportIsTheViewsSizeTimesTheFractionsTruncated)
{
    // The viewport is state of an OpenGL context, so one has to be current before it can be set
    // and queried.
    OffscreenGL gl{1, 1};
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    CCodeBlocksHooks hooks;
    // The rectangle holds left, top, right and bottom: 811 - 10 = 801 wide and 621 - 20 = 601
    // high. Half of 801 is 400.5 and a quarter of 601 is 150.25, cut down to 400 and 150.
    hooks.viewWindowRect = [](int rect[4]) {
        rect[0] = 10;
        rect[1] = 20;
        rect[2] = 811;
        rect[3] = 621;
        return true;
    };
    manager.SetHooks(hooks);
    manager.SetViewportWidthFraction(0.5);
    manager.SetViewportHeightFraction(0.25);
    manager.SetViewport();
    GLint box[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[2], 400);
    EXPECT_EQ(box[3], 150);
}

TEST_F(Commands, ChartSignalsListEveryOutputOfTheSimulationBlocks)
{
    auto* extra = new RecordingBlock("Extra", 10, &manager.GetClock(), nullptr, "", "p q r");
    extra->EnableInMode(1, 2);
    manager.AppendBlock(extra);
    // Mode 3 is current while the lists are collected for mode 2, so the collection has to go by
    // its argument and leave the current mode as it was.
    manager.SetMode(3);
    manager.CollectChartSignals(2);
    EXPECT_EQ(manager.GetMode(), 3);

    const std::vector<CBlockChartSignals>& lists = manager.GetSimulationChartData().m_blockSignals;
    std::vector<CCodeBlock*> enabled;
    for (int i = 0; i < manager.GetBlockCount(); ++i)
        if (manager.GetBlock(i)->IsEnabledInMode(2)) enabled.push_back(manager.GetBlock(i));
    ASSERT_EQ(lists.size(), enabled.size());
    bool sawEmpty = false;
    for (size_t k = 0; k < lists.size(); ++k) {
        // List k belongs to the k-th block enabled in mode 2, so this index can differ from the
        // block's own position in the manager. Its signals carry the same number as their source.
        EXPECT_EQ(lists[k].GetIndex(), static_cast<int>(k));
        EXPECT_EQ(lists[k].GetLabel(), enabled[k]->GetLabel());
        ASSERT_EQ(lists[k].GetSignalCount(), enabled[k]->GetOutputCount());
        sawEmpty = sawEmpty || lists[k].GetSignalCount() == 0;
        for (int i = 0; i < lists[k].GetSignalCount(); ++i) {
            EXPECT_EQ(lists[k].GetSignal(i).GetName(), enabled[k]->GetOutputName(i));
            EXPECT_EQ(lists[k].GetSignal(i).GetSource(), static_cast<int>(k));
        }
    }
    EXPECT_TRUE(sawEmpty);  // a block without outputs still has its list
    EXPECT_EQ(lists.back().GetLabel(), "Extra");

    // The playback modes keep the lists of the last simulation-mode collection.
    extra->EnableInMode(0, 2);
    // The extra block is now off in mode 2, so newly collected lists would lack it; finding it
    // still at the end shows that the old ones were kept.
    manager.CollectChartSignals(5);
    EXPECT_EQ(manager.GetSimulationChartData().m_blockSignals.back().GetLabel(), "Extra");
}

TEST_F(Commands, PlaybackSettingsRevertIntoTheRightModesFile)
{
    for (int mode : {4, 5})
        manager.GetModeFiles()[static_cast<size_t>(mode)] =
            dir.Write("m" + std::to_string(mode) + ".ini", "[Block 1 ]\nBlock Label=Gauges\n");
    struct Case {
        int from;
        int target;
    };
    // Started from mode 2 the command works on mode 5, started from mode 4 it stays with 4. Both
    // loaded flags are cleared first, so a set flag proves that the target's file was read.
    for (const Case c : {Case{2, 5}, Case{4, 4}}) {
        manager.SetMode(c.from);
        manager.GetModeLoaded()[4] = manager.GetModeLoaded()[5] = 0;
        manager.ConfigurePlayback();  // the dialog is cancelled: the file is read again
        EXPECT_EQ(manager.GetMode(), c.from);
        EXPECT_EQ(manager.GetModeLoaded()[static_cast<size_t>(c.target)], 1) << c.from;
    }
    EXPECT_EQ(platform::ProfileGetString("General Section", "Start-Up Mode", "", manager.GetGlobalFile()), "2");
}

TEST_F(Commands, CancelledVideoOptionsReadTheSettingsBack)
{
    ASSERT_EQ(manager.SaveSettings(manager.GetGlobalFile()), 1);
    // The file saved above still holds 70; this change exists only in memory, and the cancelled
    // dialog has to undo it.
    G.hud_x = 5;
    manager.ConfigureVideo();
    EXPECT_EQ(G.hud_x, 70);
    EXPECT_EQ(manager.ShowCharts(1), 0);
    EXPECT_EQ(manager.GetBusy().load(), 0);
}

TEST_F(Commands, TheNetworkDialogWritesToTheProgramFileNotToTheStageItWasSavedThrough)
{
    CProgramSettings settings;
    settings.SetStartDirectory(dir.Path() + "/");
    // The save goes through a stage, so the hook gets two paths. The dialog has to remember the
    // program file, as the stage is gone once the save is done.
    settings.writeNetworkSettings = [this](const std::string& path, const std::string& file) {
        manager.WriteNetworkSettings(path, file);
    };
    ASSERT_EQ(settings.WriteProgramSettings(), 1);
    auto* network = dynamic_cast<CBNetwork*>(manager.GetNetworkBlock());
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->GetDialog().GetFile(), settings.m_strProgramFile);

    // The dialog's simulation ID edit writes the settings where they are.
    std::filesystem::remove(settings.m_strProgramFile);
    // The program file was just removed, so finding the network key in it shows that this edit
    // wrote there and not to the old stage.
    network->GetDialog().ExchangeSimulationId("Tower");
    EXPECT_NE(testsupport::ScratchDir::Read(settings.m_strProgramFile).find("MultiCastInterface"), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".saving"), std::string::npos) << entry.path();
}

// The video options read back on Cancel keep the playback loaded, unless the settings file names
// another playback file, which then has to be read.
TEST_F(Commands, SettingsReadBackKeepThePlaybackLoadedWhileTheyNameItsFile)
{
    const std::string file = dir.Write("play.ply.ini", "[Block 1 ]\nBlock Label=Gauges\n");
    manager.GetModeFiles()[5] = file;
    ASSERT_EQ(manager.SaveSettings(manager.GetGlobalFile()), 1);
    // Set by hand without any load, so a flag that is still 1 afterwards was left alone by the
    // read-back.
    manager.GetModeLoaded()[5] = 1;
    manager.ConfigureVideo();   // no dialog: cancelled, the settings read back
    EXPECT_EQ(manager.GetModeLoaded()[5], 1);

    // The key must be spelled exactly like this, since the settings are looked up by this text.
    // The file it names does not exist; the different name alone is enough to clear the loaded
    // flag.
    platform::ProfileWriteString("General Section", "Playback Initializtion File", dir.File("other.ply.ini"),
                                 manager.GetGlobalFile());
    manager.ConfigureVideo();
    EXPECT_EQ(manager.GetModeFiles()[5], dir.File("other.ply.ini"));
    EXPECT_EQ(manager.GetModeLoaded()[5], 0);
}
