/*
 * Tests how the manager loads, saves and opens the INI file that each mode has for its
 * configuration, and what a load does to the enables, data files and connections of the blocks. A
 * test typically adds recording blocks, points a mode at a scratch file, loads or saves, and then
 * compares the wiring, the reported messages and the bytes on disk. A loaded flag per mode tells
 * whether its file is in effect. Saves go through a stage, so a failed one leaves the old file
 * whole. The last tests add a chart bar and compare files across whole runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "datablocks/CBPlayBack.h"
#include "datablocks/CBSaveVideo.h"

#include "support/FileSizeLimit.h"
#include "support/ManagerSettingsFixture.h"
#include "support/RecordingBlock.h"
#include "support/RecordingChartBar.h"

using testsupport::ScratchDir;

namespace {

class Configuration : public testsupport::ManagerSettingsFixture {
protected:
    // Blocks added here follow those the fixture has made, so they also come last in a saved file.
    // Inputs and outputs are names separated by blanks, and the label is what a configuration file
    // knows the block by.
    RecordingBlock* Add(const std::string& label, const std::string& inputs = "", const std::string& outputs = "")
    {
        auto* block = new RecordingBlock(label, 10, &manager.GetClock(), nullptr, inputs, outputs);
        manager.AppendBlock(block);
        return block;
    }

    // The mode's file, written from text.
    std::string UseFile(int mode, const std::string& name, const std::string& text)
    {
        // Chooses the file without the Open dialog and without loading it; the mode's loaded flag
        // stays as it was.
        const std::string path = dir.Write(name, text);
        manager.GetModeFiles()[static_cast<size_t>(mode)] = path;
        return path;
    }

    // What a load decides: every block's enables in the mode, data file and input sources.
    std::map<std::string, std::string> Wiring(int mode)
    {
        std::map<std::string, std::string> state;
        for (int i = 0; i < manager.GetBlockCount(); ++i) {
            CCodeBlock* block = manager.GetBlock(i);
            // The position is part of the key, so two blocks with the same label do not fall
            // together.
            std::string& s = state[std::to_string(i) + " " + block->GetLabel()];
            s = std::to_string(block->IsEnabledInMode(mode)) + " " + block->GetDataFile();
            // Connections are noted by name only. Whether an input is bound, and the index of its
            // source block, do not show here and need checks of their own.
            for (int k = 0; k < block->GetInputCount(); ++k)
                s += " " + block->GetInputName(k) + "<" + block->GetInputSource(k) + ":" +
                     block->GetInputSourceOutput(k);
        }
        return state;
    }
};

}  // namespace

TEST_F(Configuration, SaveLoadSaveRestoresWiringAndIsByteIdentical)
{
    RecordingBlock* source = Add("Source", "", "a b");
    RecordingBlock* sink = Add("Sink", "a b", "");
    source->EnableInMode(1, 2);
    sink->EnableInMode(1, 2);
    // A Windows path has to come back exactly as it was set, with its backslashes and the leading
    // dots.
    sink->SetDataFile("..\\data\\sink.dat");
    // Joins inputs and outputs of the same name, here a to a and b to b, which the file then holds
    // as Input:b=Source:b.
    manager.ConnectByName(source, sink);
    manager.SetSimulationLabel("Hand made");
    const std::string first = dir.File("first.sim.ini");
    manager.GetModeFiles()[2] = first;
    manager.SaveConfiguration(2, 1);
    const auto written = Wiring(2);

    const std::vector<std::string> sections = platform::ProfileSectionNames(first);
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ(sections[0], "Simulation Configuration");
    std::vector<std::string> labels;
    // Only the first section describes the simulation; each of the others describes one block,
    // whatever number its name carries, and the label inside says which.
    for (size_t i = 1; i < sections.size(); ++i) {
        EXPECT_EQ(sections[i].rfind("Block ", 0), 0u) << sections[i];
        labels.push_back(platform::ProfileGetString(sections[i], "Block Label", "", first));
    }
    EXPECT_EQ(labels.back(), "Sink");
    EXPECT_EQ(platform::ProfileGetString(sections.back(), "Input:b", "", first), "Source:b");
    EXPECT_EQ(platform::ProfileGetString(sections.back(), "Data File", "", first), "..\\data\\sink.dat");
    // The global settings went to their own file.
    EXPECT_EQ(platform::ProfileGetString("General Section", "Start-Up Mode", "", dir.File("global.ini")), "2");
    EXPECT_EQ(ScratchDir::Read(first).find("General Section"), std::string::npos);

    // Undoes what the file describes, so that the match after the load can only come from reading
    // it.
    manager.DisconnectAllBlocks();
    manager.DisableAll(2);
    manager.SetSimulationLabel("changed");
    sink->SetDataFile("Not_Used");
    EXPECT_EQ(manager.LoadConfiguration(2, 1), 0);
    EXPECT_EQ(manager.GetModeLoaded()[2], 1);
    EXPECT_EQ(manager.GetSimulationLabel(), "Hand made");
    EXPECT_EQ(Wiring(2), written);
    // The load has done more than copy names: it found the source block and bound the inputs, so
    // none is left waiting.
    EXPECT_EQ(sink->GetSignals().FirstUnboundInput(), -1);
    EXPECT_EQ(sink->GetInputSourceIndex(1), source->GetIndex());

    const std::string second = dir.File("second.sim.ini");
    manager.GetModeFiles()[2] = second;
    manager.SaveConfiguration(2, 1);
    // Comparing bytes also covers the order of sections and keys, which the wiring map cannot
    // show.
    EXPECT_EQ(ScratchDir::Read(second), ScratchDir::Read(first));
}

TEST_F(Configuration, HandWrittenWindowsFileLoadsWithItsSettingsSections)
{
    RecordingBlock* source = Add("Source", "", "a b");
    RecordingBlock* sink = Add("Sink", "a b", "");
    // The text has CRLF line ends, keys in another letter case, blanks around an equals sign and a
    // settings section between the block sections. All of these have to be read as if the program
    // had written them.
    const std::string path = UseFile(2, "hand.sim.ini",
                                     "[Block 1 ]\r\n"
                                     "Block Label=Display Charts\r\n"
                                     "[Simulation Configuration]\r\n"
                                     "simulation label=Hand made\r\n"
                                     "[General Section]\r\n"
                                     "start-up mode=5\r\n"
                                     "[Block 2 ]\r\n"
                                     "BLOCK LABEL=Sink\r\n"
                                     "Data File=..\\data\\sink.dat\r\n"
                                     "Input:a=Source:b\r\n"
                                     "Input:b = Source:a\r\n");
    EXPECT_EQ(manager.LoadConfiguration(2, 0), 0);
    EXPECT_EQ(manager.GetSimulationLabel(), "Hand made");
    EXPECT_TRUE(sink->IsEnabledInMode(2));
    EXPECT_TRUE(source->IsEnabledInMode(2));  // it feeds an enabled block
    EXPECT_EQ(sink->GetDataFile(), "..\\data\\sink.dat");
    // The wires are crossed on purpose: input a takes output b, index 1, and input b takes output
    // a, index 0. Joining them by position would fail here.
    EXPECT_EQ(sink->GetInputSourceOutputIndex(0), 1);
    EXPECT_EQ(sink->GetInputSourceOutputIndex(1), 0);
    EXPECT_EQ(Count("Unknown ini key type encountered"), 1);
    // The start-up mode in the configuration file reaches the settings in memory, but the path of
    // the global settings file must not move to the file just loaded.
    EXPECT_EQ(G.mode, 5);
    EXPECT_EQ(manager.GetGlobalFile(), dir.File("global.ini"));

    // The charts section was read after every other one, so the chart lists know the sink.
    bool sinkCollected = false;
    for (const CBlockChartSignals& lists : manager.GetSimulationChartData().m_blockSignals)
        sinkCollected = sinkCollected || lists.GetLabel() == "Sink";
    EXPECT_TRUE(sinkCollected);

    // Settings brought in by a configuration file reach the global settings file at its next write.
    ASSERT_EQ(manager.SaveSettings(manager.GetGlobalFile()), 1);
    EXPECT_EQ(platform::ProfileGetString("General Section", "Start-Up Mode", "", manager.GetGlobalFile()), "5");
    EXPECT_EQ(ScratchDir::Read(path).find("Start-Up Mode=2"), std::string::npos);
}

TEST_F(Configuration, BadSectionsAreReportedAndTheRestLoads)
{
    Add("Source", "", "a b");
    RecordingBlock* sink = Add("Sink", "a b", "");
    RecordingBlock* observerOnly = Add("Observer Only");
    // Supports only mode 6, so its section in a file for mode 2 has to be refused.
    observerOnly->m_supportedModes = {6};
    // Each section brings its own error: a label no block has, an input the sink lacks next to a
    // source without a colon and output, and a block that does not support the mode. Input:b is
    // correct and must work in spite of its neighbours.
    const std::string body = "[Block 1 ]\nBlock Label=Nowhere\n"
                             "[Block 2 ]\nBlock Label=Sink\nInput:nothing=Source:a\nInput:a=Source\nInput:b=Source:b\n"
                             "[Block 3 ]\nBlock Label=Observer Only\n";
    struct Case {
        const char* name;
        std::string text;
        int expected;
    };
    // The result depends on where the section without a label stands. At the end the load returns
    // 1 and the mode is not marked as loaded; at the start, with other sections after it, the load
    // returns 0. Either way two unknown blocks are reported: this section and the one labelled
    // Nowhere.
    const Case cases[] = {
        {"last.sim.ini", body + "[Block 4 ]\nData File=x\n", 1},
        {"first.sim.ini", "[Block 0 ]\nData File=x\n" + body, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The history is one shared object, so without this the reports of the first case would be
        // counted again in the second.
        CMessageWindowHistory::Instance().Clear();
        const std::string path = UseFile(2, c.name, c.text);
        EXPECT_EQ(manager.LoadConfiguration(2, 0), c.expected);
        EXPECT_EQ(manager.GetModeLoaded()[2], c.expected == 0 ? 1 : 0);
        EXPECT_EQ(Count("Unknown block type encountered."), 2);
        EXPECT_EQ(Count("Improper input key encountered while reading data for Sink block, key value: "
                        "Input:nothing"),
                  1);
        EXPECT_EQ(Count("Improper input key encountered while reading data for Sink block, key value: Input:a"), 1);
        EXPECT_EQ(Count("Error encountered while loading the file:\n   " + path +
                        "\nBlock, Observer Only is not configured for use in the current mode."),
                  1);
        EXPECT_TRUE(sink->IsEnabledInMode(2));
        EXPECT_EQ(sink->GetInputSource(1), "Source");
        // Input a was refused when its key was read, so it counts as not connected rather than
        // unbound, and b found its source.
        EXPECT_EQ(sink->GetSignals().FirstUnboundInput(), -1);
        EXPECT_FALSE(observerOnly->IsEnabledInMode(2));
    }
}

TEST_F(Configuration, ResolutionErrorsGiveTheirMessagesAndLeaveTheInputUnbound)
{
    Add("Source", "", "a");
    RecordingBlock* empty = Add("Sink1", "a b");
    RecordingBlock* noBlock = Add("Sink2", "a b");
    RecordingBlock* noOutput = Add("Sink3", "a b");
    // In each sink input a is the broken one: an empty output name, an unknown block, an unknown
    // output. Input b is well formed throughout, which shows how far the resolving gets after an
    // error.
    UseFile(2, "resolve.sim.ini",
            "[Block 1 ]\nBlock Label=Sink1\nInput:a=Source:\nInput:b=Source:a\n"
            "[Block 2 ]\nBlock Label=Sink2\nInput:a=Nowhere:a\nInput:b=Source:a\n"
            "[Block 3 ]\nBlock Label=Sink3\nInput:a=Source:zzz\nInput:b=Source:a\n");
    // Connections that cannot be resolved are reported but do not fail the load.
    EXPECT_EQ(manager.LoadConfiguration(2, 0), 0);
    EXPECT_EQ(Count("Encountered an unknown block or output while resolving connections: "
                    "\nFrom (unknown) Source :  To Sink1 : a"),
              1);
    EXPECT_EQ(Count("Encountered an unknown block while resolving connections: \nFrom (unknown) Nowhere To Sink2"), 1);
    EXPECT_EQ(Count("Encountered an unknown output while resolving connections: "
                    "\nFrom (unknown) Source : zzz -> To Sink3 : a"),
              1);
    // The empty output name disconnects input a and ends the work on that block, so its good input
    // b, index 1, is the first unbound one. In the other two blocks the broken input keeps its
    // source name and is itself the first unbound, index 0.
    EXPECT_EQ(empty->GetInputSource(0), "Not Connected");
    EXPECT_EQ(empty->GetSignals().FirstUnboundInput(), 1);  // resolving that block stopped
    EXPECT_EQ(noBlock->GetSignals().FirstUnboundInput(), 0);
    EXPECT_EQ(noOutput->GetSignals().FirstUnboundInput(), 0);
}

TEST_F(Configuration, MissingOrEmptyFilesFallBackAsReported)
{
    struct Case {
        int mode;
        std::string file;
        int expected;
        std::string message;
    };
    // Mode 2 can do without a file: it falls back on the default connections and returns 0. Mode 4
    // has no such default and returns 1. An empty file and one whose only key stands outside any
    // section get different messages, though neither holds a section.
    const Case cases[] = {
        {2, "No Config File", 0, "Configuration file not specified, proceeding with default connections"},
        // A file was chosen: the box says what is wrong with it.
        {2, dir.File("missing.sim.ini"), 0,
         "The configuration file " + dir.File("missing.sim.ini") + " was not found, proceeding with default connections"},
        {2, dir.Write("empty.sim.ini", ""), 0,
         "The configuration file " + dir.File("empty.sim.ini") + " holds no sections, proceeding with default connections"},
        {2, dir.Write("keys.sim.ini", "Block Label=Sink\r\n"), 0,
         dir.File("keys.sim.ini") +
             " is not a configuration file (it holds no section), proceeding with default connections"},
        {4, "No Config File", 1, "Configuration file not specified."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CMessageWindowHistory::Instance().Clear();
        // A label other than the default one shows that the fallback really sets it.
        manager.SetSimulationLabel("before");
        manager.GetModeFiles()[static_cast<size_t>(c.mode)] = c.file;
        EXPECT_EQ(manager.LoadConfiguration(c.mode, 0), c.expected);
        EXPECT_EQ(Count(c.message), 1);
        // Mode 2 stays current throughout, also after the failed load for mode 4.
        EXPECT_EQ(manager.GetMode(), 2);
        if (c.mode == 2) {
            EXPECT_EQ(manager.GetSimulationLabel(), "Default Aircraft and FCS");
            EXPECT_TRUE(manager.GetBasicAircraft()->IsEnabledInMode(2));
        }
    }
}

TEST_F(Configuration, OnlyTheLastAircraftBlockStaysEnabled)
{
    RecordingBlock* jet = Add("Jet");
    // Type 1 makes this an aircraft block, so it competes with Basic Aircraft. The file lists it
    // second, and of two aircraft blocks the later one stays enabled.
    jet->SetType(1);
    UseFile(2, "two.sim.ini", "[Block 1 ]\nBlock Label=Basic Aircraft\n[Block 2 ]\nBlock Label=Jet\n");
    manager.LoadConfiguration(2, 0);
    EXPECT_FALSE(manager.GetBasicAircraft()->IsEnabledInMode(2));
    EXPECT_TRUE(jet->IsEnabledInMode(2));
    EXPECT_EQ(manager.GetAircraftBlock(), jet);
    EXPECT_EQ(manager.GetFcsBlock(), nullptr);
}

TEST_F(Configuration, PlaybackFileIsReadAgainOnlyAfterAnotherModeLoaded)
{
    RecordingBlock* sink = Add("Sink");
    const std::string path = UseFile(5, "play.ply.ini", "[Block 1 ]\nBlock Label=Sink\n");
    manager.SetSimulationLabel("kept");
    EXPECT_EQ(manager.LoadConfiguration(5, 1), 0);
    // Loading for playback leaves the current mode alone, so a load for mode 5 can happen while
    // mode 2 is in use.
    EXPECT_EQ(manager.GetMode(), 2);
    EXPECT_TRUE(sink->IsEnabledInMode(5));
    EXPECT_EQ(manager.GetSimulationLabel(), "kept");

    // Not read again: what the file would decide is not applied...
    sink->EnableInMode(0, 5);
    // With 0 as the second argument and the loaded flag set, the file is not read, so the enable
    // switched off by hand stays off.
    EXPECT_EQ(manager.LoadConfiguration(5, 0), 0);
    EXPECT_FALSE(sink->IsEnabledInMode(5));
    // ...until another mode's file has been loaded, which may have rewired the shared blocks.
    manager.LoadConfiguration(2, 0);
    // A load for mode 2 clears the playback's flag, and that alone makes the next call read the
    // file again.
    EXPECT_EQ(manager.GetModeLoaded()[5], 0);
    EXPECT_EQ(manager.LoadConfiguration(5, 0), 0);
    EXPECT_TRUE(sink->IsEnabledInMode(5));

    // A playback file has no simulation label.
    const std::string saved = dir.File("saved.ply.ini");
    manager.GetModeFiles()[5] = saved;
    manager.SaveConfiguration(5, 0);
    EXPECT_EQ(ScratchDir::Read(saved).find("Simulation Configuration"), std::string::npos);
    EXPECT_NE(ScratchDir::Read(saved).find("Block Label=Sink"), std::string::npos);
}

TEST_F(Configuration, DialogsChooseTheFileAndCancelWritesNothing)
{
    manager.SaveConfiguration(2, 0);  // the name prompt is cancelled
    EXPECT_EQ(dir.EntryCount(), 0u);
    EXPECT_EQ(manager.GetModeFiles()[2], "No Config File");
    // A name typed without an extension gets the mode's, so the Open dialog lists the file.
    for (const auto& [mode, suffix] : {std::pair{2, "sim.ini"}, std::pair{4, "simply.ini"}, std::pair{5, "ply.ini"}}) {
        port.saveDialogs.clear();
        // No path is queued, so each of these dialogs ends as cancelled and only what it was asked
        // to show is examined.
        manager.SaveConfigurationAs(mode, 0);
        ASSERT_EQ(port.saveDialogs.size(), 1u) << mode;
        EXPECT_EQ(port.saveDialogs[0].defaultSuffix, suffix) << mode;
    }

    const std::string chosen = dir.File("chosen.sim.ini");
    port.paths = {chosen};
    manager.SaveConfiguration(2, 0);
    // An accepted name becomes the mode's file, and its folder, with a slash at the end, becomes
    // the mode's directory. Both are needed for the next save to go to the same place.
    EXPECT_EQ(manager.GetModeFiles()[2], chosen);
    EXPECT_EQ(manager.GetModeDirectories()[2], dir.Path() + "/");
    EXPECT_NE(ScratchDir::Read(chosen).find("[Simulation Configuration]"), std::string::npos);

    // Forgets the file, so the name found afterwards must come from the Open dialog. The loaded
    // flag shows that opening also loads it at once.
    manager.GetModeFiles()[2] = "No Config File";
    port.paths = {chosen};
    manager.OpenConfiguration(2);
    EXPECT_EQ(manager.GetModeFiles()[2], chosen);
    EXPECT_EQ(manager.GetModeLoaded()[2], 1);
}

TEST_F(Configuration, LoadDuringARunChangesNothing)
{
    RecordingBlock* sink = Add("Sink");
    UseFile(2, "run.sim.ini", "[Block 1 ]\nBlock Label=Sink\n");
    ASSERT_EQ(manager.Start(), 1);
    ASSERT_TRUE(manager.IsRunning());
    // Goes against what the file says, so a load that took place would switch the sink on again
    // and change the wiring.
    sink->EnableInMode(0, 2);
    const auto before = Wiring(2);
    // The result is 0 although nothing is read, so it does not tell a load that was passed over
    // from one that worked.
    EXPECT_EQ(manager.LoadConfiguration(2, 1), 0);
    EXPECT_EQ(Wiring(2), before);
    manager.Stop();
}

TEST_F(Configuration, FailedSaveKeepsTheOldFileAndIsReported)
{
    const std::string path = UseFile(2, "kept.sim.ini", "[Simulation Configuration]\r\nSimulation Label=old\r\n");
    {
        // 64 bytes are too few for the new text, so the write breaks off. The limit is confined to
        // this scope because the checks after it need normal file access.
        testsupport::FileSizeLimit limit(64);
        manager.SaveConfiguration(2, 1);
    }
    EXPECT_EQ(ScratchDir::Read(path), "[Simulation Configuration]\r\nSimulation Label=old\r\n");
    EXPECT_EQ(Count("The configuration file could not be saved; the previous file is kept: " + path), 1);
    // The stage carries .saving in its name; a failed save has to remove it as well as keep the
    // old file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".saving"), std::string::npos);
    // The save was rendered into a stage that is gone: no block takes it for its file.
    for (int i = 0; i < manager.GetBlockCount(); ++i)
        EXPECT_EQ(manager.GetBlock(i)->GetSectionPlace().file.find(".saving"), std::string::npos)
            << manager.GetBlock(i)->GetLabel();
}

TEST_F(Configuration, AFileThatDidNotLoadAsAConfigurationIsNeverWrittenOver)
{
    // A script opened by mistake as a configuration: saving must not turn it into INI text.
    const std::string script = "#!/usr/bin/env python3\nprint('flight data')\n";
    const std::string path = UseFile(2, "fly.py", script);
    manager.LoadConfiguration(2, 0);
    // Loading a file without a section opens or logs its own message, so the boxes are emptied to
    // make sure that the one counted below comes from the save.
    port.boxes.clear();
    manager.SaveConfiguration(2, 0);
    EXPECT_EQ(ScratchDir::Read(path), script);
    ASSERT_EQ(port.boxes.size(), 1u);
    // The refusal rests on how the last load went and not on the file's name or ending.
    EXPECT_NE(port.boxes[0].text.find("did not load as a configuration file"), std::string::npos);

    // Chosen again in Save As, the file is the user's to replace.
    port.paths.push_back(path);
    manager.SaveConfigurationAs(2, 0);
    EXPECT_NE(ScratchDir::Read(path).find("[Simulation Configuration]"), std::string::npos);
}

TEST_F(Configuration, OpenRefusesAFileThatIsNoConfigurationAndKeepsTheOneInUse)
{
    RecordingBlock* sink = Add("Sink");
    const std::string kept = UseFile(2, "kept.sim.ini", "[Block 1 ]\nBlock Label=Sink\n");
    // A good load comes first, so that there is a configuration in use which the refused ones
    // could disturb.
    ASSERT_EQ(manager.LoadConfiguration(2, 1), 0);
    const auto wiring = Wiring(2);
    const std::string folder = manager.GetModeDirectories()[2];
    const std::string readme = dir.Write("README.md", "# Notes\n\nNot a configuration.\n");
    // One file exists but has no section, the other does not exist; the box has to give the reason
    // that fits.
    const struct {
        std::string chosen, why;
    } cases[] = {
        {readme, "it is not a configuration file: it holds no section"},
        {dir.File("gone.sim.ini"), "it was not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        port.boxes.clear();
        port.paths = {c.chosen};
        manager.OpenConfiguration(2);
        // File name, folder and wiring must all be as before, so a chosen file has to be examined
        // before any of them is changed. Compare the load of a mode's own file, which falls back
        // on default connections instead.
        EXPECT_EQ(manager.GetModeFiles()[2], kept);
        EXPECT_EQ(manager.GetModeDirectories()[2], folder);
        EXPECT_EQ(Wiring(2), wiring);
        EXPECT_TRUE(sink->IsEnabledInMode(2));
        ASSERT_EQ(port.boxes.size(), 1u);
        EXPECT_EQ(port.boxes[0].text, "The configuration file " + c.chosen + " was not opened (" + c.why +
                                          "); the configuration in use stays.");
    }
    // The settings name the file in use, so the next start loads it.
    ASSERT_EQ(manager.SaveSettings(manager.GetGlobalFile()), 1);
    // Empties the cache, so that the name is read from the saved file and not from text still held
    // in memory.
    platform::ProfileClearCache();
    EXPECT_EQ(platform::ProfileGetString("General Section", "Simulation Initialization File", "",
                                         manager.GetGlobalFile()),
              kept);
}

namespace {

// The program's assembly with a chart bar standing for the real one.
class ChartSettingsAtStart : public testsupport::ManagerFixtureWith<ChartBarPort> {
protected:
    // Every file of the scratch folder with its bytes.
    std::map<std::string, std::string> Files() const
    {
        // Keyed by the bare file name, so comparing two of these maps shows a changed, an added or
        // a removed file at once.
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            files[entry.path().filename().string()] = ScratchDir::Read(entry.path().string());
        return files;
    }
};

}  // namespace

TEST_F(ChartSettingsAtStart, WhatTheUserChangedOnTheChartsReachesTheFileAndNothingElse)
{
    // The charts section first: a save must keep the file's own order and names.
    const std::string text = "[Display Charts Block]\nBlock Label=Display Charts\n"
                             "Chart Entry:1:1=Environment:Alt\nTitle:1=Altitude\nNumber of Charts=1\n\n"
                             "[Simulation Configuration]\nSimulation Label=Charted\n\n"
                             "[Environment Block]\nBlock Label=Environment\nAccelerations=0\n";
    const std::string file = dir.Write("charted.sim.ini", text);
    // Only the name is set here and no load is called, so the later steps have to bring the file
    // in themselves.
    manager.GetModeFiles()[2] = file;
    ASSERT_NE(port.last, nullptr);
    ASSERT_EQ(manager.ShowCharts(1), 1);
    // Taken after the charts are shown, so a difference found later can only come from the runs.
    const auto before = Files();

    // Nothing changed on the charts: no file is touched.
    ASSERT_EQ(manager.Start(), 1);
    manager.Stop();
    EXPECT_EQ(Files(), before);

    // The bar reads back a chart switched to 3-D as the run sets it up.
    CSimulationChartData& charts = manager.GetSimulationChartData();
    // The hook changes chart 0, which the file calls chart 1 because it counts from 1; hence the
    // new line Chart3D:1=-1. The charts are captured by reference, and they belong to the manager,
    // which outlives the runs.
    port.last->onStartRun = [&charts] { charts.SetChart3D(0, -1); };
    ASSERT_EQ(manager.Start(), 1);
    manager.Stop();
    std::string expected = text;
    // The searched text is 19 characters long with its line break, so the new key lands right
    // behind it, as the last key of the charts section and before the blank line. All other text
    // must stay byte for byte.
    expected.insert(expected.find("Number of Charts=1\n") + 19, "Chart3D:1=-1\n");
    EXPECT_EQ(ScratchDir::Read(file), expected);
    EXPECT_EQ(Files().size(), before.size()) << "a stage or temporary file was left";
    // After the save the block has to refer to the real file and to the section name the user's
    // file has. Holding on to the stage or to a numbered section name would send the next save to
    // the wrong place.
    EXPECT_EQ(manager.GetDisplayChartsBlock()->GetSectionPlace().file, file);
    EXPECT_EQ(manager.GetDisplayChartsBlock()->GetSectionPlace().section, "Display Charts Block");

    // Saved once: the next start has nothing new to write.
    const auto saved = Files();
    ASSERT_EQ(manager.Start(), 1);
    manager.Stop();
    EXPECT_EQ(Files(), saved);
}

// The last recording accepted at START plays in place of the playback file's two jets: the file
// is not rewritten (its chart of the second jet, whose signal the recording lacks, and its titles
// stay), the charts show the recording's columns that the file names, and the video options' OK
// or Cancel leaves the recording loaded for the next START.
TEST_F(ChartSettingsAtStart, AnAcceptedRecordingStaysLoadedAndLeavesThePlaybackFileAsItWas)
{
    // The run works on copies in the scratch folder, so a playback file rewritten by mistake would
    // not be the one in the source tree.
    const std::filesystem::path demo = std::filesystem::path(TOVREK_SOURCE_DIR) / "data" / "playback";
    for (const char* name : {"demo.ply.ini", "lead.save.txt", "wing.save.txt"})
        std::filesystem::copy_file(demo / name, dir.File(name));
    const std::string recording = dir.File("RecordData.save.txt");
    // The recording has the same contents as the lead jet's file, so its columns are ones that the
    // playback file's charts name, yet its path tells the two apart.
    std::filesystem::copy_file(demo / "lead.save.txt", recording);
    manager.GetModeFiles()[5] = dir.File("demo.ply.ini");
    manager.GetModeDirectories()[5] = dir.Path() + "/";
    G.mode = 5;   // Playback, as START selects it
    manager.SetMode(5);
    ASSERT_EQ(manager.ShowCharts(1), 1);
    const auto before = Files();
    auto* playback = dynamic_cast<CBPlayBack*>(manager.GetPlaybackBlock());
    ASSERT_NE(playback, nullptr);
    // The two jets are there before START, so a single entity afterwards shows that the recording
    // took their place.
    ASSERT_EQ(playback->m_entities.size(), 2u);

    auto playsTheRecording = [&] {
        // The size is tested first because entity 0 need not exist. The paths are compared as
        // files and not as text, so another spelling of the same path still counts as the
        // recording.
        return playback->m_entities.size() == 1 &&
               std::filesystem::equivalent(playback->m_entities[0].Path, recording);
    };
    playback->SetLastRecordedFile(recording);
    // Answers the question whether to load the last recording, which the box text checked below
    // repeats.
    port.answers = {kIdYes};
    ASSERT_EQ(manager.Start(), 1);
    manager.Stop();
    ASSERT_EQ(port.BoxTexts().back(), "Load last data recorded?");
    EXPECT_TRUE(playsTheRecording());
    EXPECT_EQ(Files().at("demo.ply.ini"), before.at("demo.ply.ini"));
    EXPECT_EQ(Files().size(), before.size());
    const CPlaybackChartData& charts = playback->GetChartData();
    ASSERT_EQ(charts.GetEntityCount(), 1);
    // Signals 2 and 6 of the recording are the ones that the playback file puts in its first and
    // second chart. They have to be found there although that file was written for other data
    // files.
    EXPECT_TRUE(charts.m_entitySignals[0][2].IsInChart(0)) << charts.m_entitySignals[0][2].GetName();
    EXPECT_TRUE(charts.m_entitySignals[0][6].IsInChart(1)) << charts.m_entitySignals[0][6].GetName();

    // The dialog's result is 1 for OK and 3 for Cancel. Each comes from a lambda of its own that
    // captures nothing, which is why the loop variable is not simply returned.
    for (int answer : {1, 3}) {   // the video options accepted, then cancelled
        CBSaveVideo::s_pfnConfigureDialog = [](CVideoRecorder*, CVideoOptionsValues&, void*) { return 1; };
        if (answer == 3) CBSaveVideo::s_pfnConfigureDialog = [](CVideoRecorder*, CVideoOptionsValues&, void*) { return 3; };
        manager.ConfigureVideo();
        // The hook is static and would outlast this test, so it is cleared as soon as the command
        // is done.
        CBSaveVideo::s_pfnConfigureDialog = nullptr;
        // No new answer is queued for this start, so the recording can only be playing because it
        // stayed loaded.
        ASSERT_EQ(manager.Start(), 1);
        manager.Stop();
        EXPECT_TRUE(playsTheRecording()) << answer;
    }
    const auto after = Files();
    EXPECT_EQ(after.at("demo.ply.ini"), before.at("demo.ply.ini"));
}
