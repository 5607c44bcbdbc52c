// The "Display Charts" block: its keys in a configuration section (read, improper keys, written,
// read back), the inputs built from the charted signals, what each step hands the bar, the bar's
// show toggle and the run's refresh rate.
#include "datablocks/CBDisplayCharts.h"

#include <gtest/gtest.h>

#include "support/ChartFixtures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "datablocks/ChartsConfigDlg.h"
#include "platform/ProfileFile.h"
#include "support/RecordingChartBar.h"
#include "support/ScratchDir.h"

namespace {

using testsupport::ChartRecord;

// Fixture with one block wired to small simulation and playback data. The scratch directory must
// precede the file name taken from it, and the port must be installed before the block is
// constructed, because the tests find the block's bar through that port. Members are constructed
// in the order they are declared, so keep it.
class DisplayChartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Signal positions matter to the tests: Altitude, Velocity and Phi are 0, 1 and 2 of block
        // 0, dElevator and dAileron are 0 and 1 of block 1.
        sim.m_blockSignals.push_back(ChartRecord(0, "Environment", {"Altitude", "Velocity", "Phi"}));
        sim.m_blockSignals.push_back(ChartRecord(1, "Basic FCS", {"dElevator", "dAileron"}));
        playback.SetEntityCount(2);
        for (int k = 0; k < 2; ++k)
            for (const char* column : {"time", "x", "y"}) {
                // Each entity gets its columns under a one-based prefix, so entity index 1 holds
                // "[2]time", "[2]x" and "[2]y" at positions 0, 1 and 2.
                CPlaybackChartSignal signal;
                signal.SetSource(k);
                signal.SetName("[" + std::to_string(k + 1) + "]" + column);
                playback.m_entitySignals[static_cast<size_t>(k)].push_back(signal);
            }
        block.SetSimulationChartData(&sim);
        block.SetPlaybackChartData(&playback);
    }

    // Reads a section of the given keys as the manager hands it over.
    void Read(const std::string& keys)
    {
        // Opening the stream truncates the file, so a section holds only the keys of the latest
        // call. The temporary stream closes at the end of the statement, and the profile cache is
        // dropped before loading so that the new text is what gets read.
        std::ofstream(file) << "[Block 1 ]\nBlock Label=Display Charts\n" << keys;
        platform::ProfileClearCache();
        block.LoadSection("Block 1 ", file, 1);
    }

    // The texts add up over a test; a second read does not start a new list.
    std::vector<std::string> Boxes() const { return port.BoxTexts(); }

    testsupport::ScratchDir dir;
    std::string file = dir.File("charts.sim.ini");
    ChartBarPort port;
    FakeUiPort::Installed installed{port};
    CSimClock clock;
    CBDisplayCharts block{&clock};
    CSimulationChartData sim;
    CPlaybackChartData playback;
};

TEST_F(DisplayChartsTest, PerChartKeysNameTheirChartFromOne)
{
    // Chart numbers in the keys count from 1 and the accessors from 0, so "Gallery:3" lands in
    // index 2. Numbers 0 and 11 lie just outside the ten charts on either side.
    Read("Gallery:3=2\nGallery:0=4\nGallery:11=4\nY Axis Maximum:1=2.5\nTitle:2=Rates\nChart Refresh Rate=75\n"
         "X Window Size=250\nX Increment=3\nNumber of Charts=4\n");
    EXPECT_EQ(sim.GetGallery(2), 2);
    // Still the default: "Gallery:0" must not spill into the first chart.
    EXPECT_EQ(sim.GetGallery(0), 1);
    EXPECT_EQ(sim.GetYMax(0), 2.5);
    EXPECT_EQ(sim.GetTitle(1), "Rates");
    // The 75 asked for is brought down to the upper limit of 50.
    EXPECT_EQ(sim.GetRefreshRate(), 50);
    EXPECT_EQ(sim.GetXWindowSize(), 250);
    EXPECT_EQ(sim.GetXIncrement(), 5) << "a simulation section has no increment";
    EXPECT_EQ(block.GetSimChartCount(), 4);
    const std::string improper = "Encountered improper input key while reading chart data: ";
    EXPECT_EQ(Boxes(), (std::vector<std::string>{improper + "Gallery:0", improper + "Gallery:11", improper + "X Increment"}));

    // A playback section ignores the window size without a word.
    block.SetMode(5);
    // The box count below stays at the three from the first read, which shows that neither of
    // these keys was reported.
    Read("X Window Size=7\nX Increment=9\n");
    EXPECT_EQ(playback.GetXIncrement(), 9);
    EXPECT_EQ(Boxes().size(), 3u);
}

// Keys outside what the charts can take are brought within it, or ignored when they are no
// number, and each correction is logged: a window of points within 1 to 100,000 (a negative or
// INT_MIN one made the axis run to INT_MAX), a title of at most 256 bytes (cut at a whole
// character), finite vertical limits.
TEST_F(DisplayChartsTest, KeysOutOfRangeAreKeptInRangeAndLogged)
{
    // The state expected after reading the keys, with the title given as a byte count; logged says
    // whether a correction must appear in the message history.
    struct Case {
        std::string keys;
        int window;
        double yMax, yMin;
        size_t titleBytes;
        bool logged;
    };
    // 20,002 bytes in all, as the accented letter takes two in UTF-8. Cut to 256, it keeps that
    // letter and 254 of the others.
    const std::string longTitle = "\xC3\xA9" + std::string(20000, 't');  // an accented letter, then 20,000 more
    // A number out of range moves to the nearer limit, even 99999999999, which does not fit an
    // int, while text and fractions leave the 100 set beforehand. The 36 is the length of the
    // default title. In the last case the text has 257 bytes and byte 256 is the first half of the
    // letter, so the whole letter goes and 255 remain.
    const Case cases[] = {
        {"X Window Size=250\n", 250, 10, -10, 36, false},
        {"X Window Size=-5\n", 1, 10, -10, 36, true},
        {"X Window Size=-2147483648\n", 1, 10, -10, 36, true},
        {"X Window Size=99999999999\n", 100000, 10, -10, 36, true},
        {"X Window Size=lots\n", 100, 10, -10, 36, true},
        {"X Window Size=2.5\n", 100, 10, -10, 36, true},
        {"Line Width:1=thick\nMarker Step:1=\n", 100, 10, -10, 36, true},
        {"Y Axis Maximum:1=inf\nY Axis Minimum:1=nan\n", 100, 10, -10, 36, true},
        {"Y Axis Maximum:1=1e308\nY Axis Minimum:1=-2.5\n", 100, 1e308, -2.5, 36, false},
        {"Title:1=" + longTitle + "\n", 100, 10, -10, 256, true},
        {"Title:1=" + std::string(256, 't') + "\n", 100, 10, -10, 256, false},
        {"Title:1=" + std::string(255, 't') + "\xC3\xA9\n", 100, 10, -10, 255, true},  // the letter would be split
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.substr(0, 40));
        // An ignored key leaves the old value standing, so known values are put back before every
        // case; otherwise a leftover from the previous case could pass for the result of this one.
        sim.SetXWindowSize(100);
        sim.SetYMax(0, 10);
        sim.SetYMin(0, -10);
        sim.SetTitle(0, CChartSettings::kDefaultTitle);
        // The history is shared by the whole process, so it is emptied to make the search below
        // see this case's messages only.
        CMessageWindowHistory::Instance().Clear();
        Read(c.keys);
        EXPECT_EQ(sim.GetXWindowSize(), c.window);
        EXPECT_EQ(sim.GetYMax(0), c.yMax);
        EXPECT_EQ(sim.GetYMin(0), c.yMin);
        EXPECT_EQ(sim.GetTitle(0).size(), c.titleBytes);
        // Compared with the flag in both directions: a valid key that logs a correction fails just
        // as a silent correction does.
        EXPECT_EQ(CMessageWindowHistory::Instance().Text().find("Display Charts: ") != std::string::npos, c.logged)
            << CMessageWindowHistory::Instance().Text();
    }
}

TEST_F(DisplayChartsTest, SimulationEntriesMarkBlockOutputs)
{
    // A key reads "Chart Entry:chart:number" and its value "block:signal". Only the first entry is
    // good; the others have no signal, one part too many, a chart beyond ten, an unknown signal
    // and an unknown block.
    Read("Chart Entry:2:7=Environment:Velocity\nChart Entry:1:1=Environment\nChart Entry:1:2=Environment:Altitude:x\n"
         "Chart Entry:11:3=Environment:Phi\nChart Entry:3:4=Environment:Nothing\nChart Entry:3:5=Gauges:Phi\n");
    EXPECT_TRUE(sim.GetBlock(0).GetSignal(1).IsInChart(1));
    // The entry number 7 plays no part in the placing: the signal is the first and only series of
    // its chart.
    EXPECT_EQ(sim.GetSeriesCount(1), 1);
    const std::string improper = "Encountered improper input key while reading chart data: ";
    const std::string unreconciled = "While reading chart data was unable to reconcile input key with selected blocks: ";
    // A malformed value is reported by the value, a bad chart number by the key. Well-formed
    // entries that match no block output get the other message.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{improper + "Environment", improper + "Environment:Altitude:x",
                                                  improper + "Chart Entry:11:3", unreconciled + "Environment:Nothing",
                                                  unreconciled + "Gauges:Phi"}));
}

TEST_F(DisplayChartsTest, ReadingASectionStartsFromNoMarks)
{
    // A mark in the sixth chart that the section below does not mention, so it has to be gone
    // after the read.
    sim.GetBlock(1).GetSignal(0).SetInChart(5, 1);
    Read("Chart Entry:1:1=Environment:Phi\n");
    EXPECT_FALSE(sim.GetBlock(1).GetSignal(0).IsSelected());
    EXPECT_EQ(block.GetSimChartCount(), 1);
}

TEST_F(DisplayChartsTest, WrittenSectionHoldsUsedChartsOnlyAndReadsBack)
{
    // Charts 1 and 3 are used and chart 2 is left empty. Phi is marked in both used charts, so it
    // must be written twice.
    sim.GetBlock(0).GetSignal(0).SetInChart(0, 1);
    sim.GetBlock(0).GetSignal(2).SetInChart(2, 1);
    sim.GetBlock(0).GetSignal(2).SetInChart(0, 1);
    sim.GetBlock(1).GetSignal(1).SetInChart(2, 1);
    sim.SetGallery(2, 3);
    sim.SetYMin(2, -0.25);
    sim.SetTitle(0, "Heights");
    sim.SetRefreshRate(20);
    sim.SetXWindowSize(400);
    block.WriteConfiguration("Block 3 ", file);

    platform::ProfileClearCache();
    const std::vector<std::string> keys = platform::ProfileKeyNames("Block 3 ", file);
    auto value = [&](const std::string& key) { return platform::ProfileGetString("Block 3 ", key, "none", file); };
    EXPECT_EQ(keys.front(), "Block Label");
    // Entries go out chart by chart, and within a chart by block and output, not in the order they
    // were marked. The second number runs on across charts: chart 3 begins with 3, not 1.
    EXPECT_EQ(value("Chart Entry:1:1"), "Environment:Altitude");
    EXPECT_EQ(value("Chart Entry:1:2"), "Environment:Phi");
    EXPECT_EQ(value("Chart Entry:3:3"), "Environment:Phi");
    EXPECT_EQ(value("Chart Entry:3:4"), "Basic FCS:dAileron");
    // A used chart writes its gallery even when it was left at the default.
    EXPECT_EQ(value("Gallery:1"), "1");
    EXPECT_EQ(value("Gallery:3"), "3");
    EXPECT_EQ(value("Gallery:2"), "none") << "chart 2 holds nothing";
    EXPECT_EQ(value("Y Axis Minimum:3"), "-0.25");
    EXPECT_EQ(value("Chart Refresh Rate"), "20");
    EXPECT_EQ(value("X Window Size"), "400");
    // The increment belongs to playback sections, and reading it back here would count as an
    // improper key.
    EXPECT_EQ(value("X Increment"), "none");
    EXPECT_EQ(keys.back(), "Number of Charts");

    // Back into fresh data: the same marks and settings.
    CSimulationChartData again;
    // Separate, unmarked data with the same blocks, so that a match can come only from the file
    // and not from marks still standing in sim.
    again.m_blockSignals = {ChartRecord(0, "Environment", {"Altitude", "Velocity", "Phi"}),
                            ChartRecord(1, "Basic FCS", {"dElevator", "dAileron"})};
    block.SetSimulationChartData(&again);
    block.LoadSection("Block 3 ", file, 1);
    // All ten slots of each signal are compared, which catches a mark too many as well as one
    // missing.
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < sim.GetBlock(b).GetSignalCount(); ++i)
            for (int slot = 0; slot < 10; ++slot)
                EXPECT_EQ(again.GetBlock(b).IsSignalInChart(i, slot), sim.GetBlock(b).IsSignalInChart(i, slot))
                    << b << " " << i << " " << slot;
    EXPECT_EQ(again.GetGallery(2), 3);
    EXPECT_EQ(again.GetYMin(2), -0.25);
    EXPECT_EQ(again.GetTitle(0), "Heights");
    EXPECT_EQ(again.GetRefreshRate(), 20);
    EXPECT_EQ(again.GetXWindowSize(), 400);
    // No box from the read back means that every key the block writes is one it also accepts.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DisplayChartsTest, PlaybackEntriesWaitForTheirDataAndRoundTrip)
{
    // The mode comes first, since it decides whether the section is read as playback or
    // simulation.
    block.SetMode(5);
    // In "2:[2]y" the entity number stands before the colon and the column name after it. Two of
    // the four cannot be matched: there is no third entity, and the first has no "speed" column.
    Read("Chart Entry:2:1=2:[2]y\nChart Entry:1:2=1:[1]x\nChart Entry:1:3=3:[3]x\nChart Entry:1:4=1:[1]speed\n"
         "X Increment=4\nChart Refresh Rate=8\n");
    // Reading only queues the entries, including the two that will not match; nothing is looked up
    // until they are reconciled.
    EXPECT_EQ(block.GetPendingEntries().size(), 4u);
    EXPECT_FALSE(playback.m_entitySignals[1][2].IsSelected()) << "marked only once the data are there";
    block.ReconcileChartEntries();
    EXPECT_TRUE(block.GetPendingEntries().empty());
    EXPECT_TRUE(playback.m_entitySignals[1][2].IsInChart(1));
    EXPECT_TRUE(playback.m_entitySignals[0][1].IsInChart(0));
    const std::string unreconciled = "While reading chart data was unable to reconcile input key with selected blocks: ";
    // The boxes do not follow the file, where the entry for entity 3 comes before the one for
    // "speed".
    EXPECT_EQ(Boxes(), (std::vector<std::string>{unreconciled + "1:[1]speed", unreconciled + "3:[3]x"}));

    block.WriteConfiguration("Block 2 ", file);
    platform::ProfileClearCache();
    auto value = [&](const std::string& key) { return platform::ProfileGetString("Block 2 ", key, "none", file); };
    // In the file's order, the entries whose signal the data lack among them: they are kept.
    EXPECT_EQ(value("Chart Entry:2:1"), "2:[2]y");
    EXPECT_EQ(value("Chart Entry:1:2"), "1:[1]x");
    EXPECT_EQ(value("Chart Entry:1:3"), "3:[3]x");
    EXPECT_EQ(value("Chart Entry:1:4"), "1:[1]speed");
    // Four entries went in and four come out; keeping the unmatched ones must not duplicate those
    // that were marked.
    EXPECT_EQ(value("Chart Entry:1:5"), "none");
    EXPECT_EQ(value("X Increment"), "4");
    EXPECT_EQ(value("Chart Refresh Rate"), "8");
    EXPECT_EQ(value("X Window Size"), "none");
}

// A recording taken in place of the file's two entities: the file's entries stay in force on the
// new data, the one whose entity is gone is kept with its chart's title, and the dialog's OK
// changes only what the user changed there.
TEST_F(DisplayChartsTest, PlaybackEntriesOutliveTheDataTheyWereReadFor)
{
    block.SetMode(5);
    Read("Chart Entry:1:1=1:[1]y\nChart Entry:1:2=2:[2]y\nChart Entry:2:3=1:[1]x\nTitle:1=East (ft)\n"
         "Title:2=Heading (deg)\nNumber of Charts=2\n");
    block.ReconcileChartEntries();
    // Checked as a precondition: entity 2's entry was in force before its data disappear below.
    ASSERT_TRUE(playback.m_entitySignals[1][2].IsInChart(0));
    const size_t boxes = Boxes().size();

    // The data rebuilt for the one entity of the recording, unmarked.
    playback.m_entitySignals.resize(1);
    // The surviving entity loses its marks too, so the marks found below can only have been set
    // again from the remembered entries.
    playback.ClearAllCharts(0);
    // The result tells whether a mark was newly set, hence true now and false for the same call
    // repeated on unchanged data.
    EXPECT_TRUE(block.ApplyPlaybackEntries());
    EXPECT_TRUE(playback.m_entitySignals[0][2].IsInChart(0));
    EXPECT_TRUE(playback.m_entitySignals[0][1].IsInChart(1));
    EXPECT_FALSE(block.ApplyPlaybackEntries()) << "nothing new to mark";
    EXPECT_EQ(Boxes().size(), boxes) << "the missing entry is logged, not asked about";

    auto written = [&] {
        // The old file is removed so that keys from an earlier write cannot survive into the
        // comparison; this matters for the second use, where a chart has to disappear.
        std::remove(file.c_str());
        block.WriteConfiguration("Block 2 ", file);
        platform::ProfileClearCache();
        std::map<std::string, std::string> keys;
        for (const std::string& key : platform::ProfileKeyNames("Block 2 ", file))
            if (key.find("Chart Entry") == 0 || key.find("Title") == 0)
                keys[key] = platform::ProfileGetString("Block 2 ", key, "", file);
        return keys;
    };
    const std::map<std::string, std::string> asRead = {{"Chart Entry:1:1", "1:[1]y"},
                                                       {"Chart Entry:1:2", "2:[2]y"},
                                                       {"Chart Entry:2:3", "1:[1]x"},
                                                       {"Title:1", "East (ft)"},
                                                       {"Title:2", "Heading (deg)"}};
    // The comparison covers the whole map, so the entry of the missing entity must keep its number
    // and chart 2 its title.
    EXPECT_EQ(written(), asRead);

    // The user takes [1]x out of chart 2 and puts [1]time into chart 1: the missing entry stays.
    CBDisplayCharts::s_showDialog = [this](CChartsConfigDlg& dialog, void*) {
        // Column 1 is "[1]x" and column 0 "[1]time"; the change is made directly on the signals
        // before OK is pressed.
        playback.m_entitySignals[0][1].SetInChart(1, 0);
        playback.m_entitySignals[0][0].SetInChart(0, 1);
        dialog.OnOK("1", "2");
    };
    EXPECT_EQ(block.Configure(nullptr), 1);
    // The hook is static and its lambda holds this fixture, so it must be cleared before the
    // fixture goes away, or a later test would call into a dead object.
    CBDisplayCharts::s_showDialog = nullptr;
    // The freed number 3 goes to the new entry in chart 1. Chart 2 now plots nothing, so its title
    // is no longer written.
    const std::map<std::string, std::string> changed = {{"Chart Entry:1:1", "1:[1]y"},
                                                        {"Chart Entry:1:2", "2:[2]y"},
                                                        {"Chart Entry:1:3", "1:[1]time"},
                                                        {"Title:1", "East (ft)"}};
    EXPECT_EQ(written(), changed);
}

TEST_F(DisplayChartsTest, InputsFollowTheChartedSignalsSlotBySlot)
{
    // The file names chart 2 first and the second block before the first, so an input list built
    // in file order would fail.
    Read("Chart Entry:2:1=Basic FCS:dElevator\nChart Entry:1:2=Environment:Phi\nChart Entry:2:3=Environment:Altitude\n");
    ASSERT_EQ(block.GetInputCount(), 3);
    // Slot 0 first, then slot 1 in the order of the blocks and their outputs.
    const std::pair<const char*, const char*> expected[] = {
        {"Environment", "Phi"}, {"Environment", "Altitude"}, {"Basic FCS", "dElevator"}};
    for (int i = 0; i < 3; ++i) {
        // The number in the name counts inputs, not charts: "Chart2" and "Chart3" both feed the
        // second chart.
        EXPECT_EQ(block.GetInputName(i), "Chart" + std::to_string(i + 1));
        EXPECT_EQ(block.GetInputSource(i), expected[i].first);
        EXPECT_EQ(block.GetInputSourceOutput(i), expected[i].second);
    }
    // One count per chart, ten in all; their sum is the number of inputs.
    EXPECT_EQ(block.GetInputCounts(), (std::vector<int>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0}));

    // In a playback mode the simulation signals are not wired: they would run in the playback.
    block.SetMode(5);
    block.BuildInputs();
    // The first input still exists in playback but has lost its source.
    EXPECT_EQ(block.GetInputSource(0), "Not Connected");
    EXPECT_EQ(block.GetInputCounts(), std::vector<int>(10, 0));
}

TEST_F(DisplayChartsTest, EachStepHandsTheShownBarOneSamplePerChart)
{
    Read("Chart Entry:1:1=Environment:Altitude\nChart Entry:3:2=Environment:Velocity\nChart Entry:3:3=Basic FCS:dAileron\n"
         "Chart Refresh Rate=40\n");
    RecordingChartBar& bar = *port.last;
    EXPECT_EQ(bar.applyFromFile, 1) << "read while hidden: the file's settings stand";
    double altitude = 1000.0, velocity = 400.0, aileron = -0.5;
    // The inputs follow the chart slots: 0 feeds the first chart, 1 and 2 the third. The block
    // keeps the addresses, so the variables have to outlive the steps below.
    block.SetInputValuePointer(0, &altitude);
    block.SetInputValuePointer(1, &velocity);
    block.SetInputValuePointer(2, &aileron);

    ASSERT_EQ(block.Reset(), 1);
    EXPECT_EQ(bar.starts, 1);
    EXPECT_EQ(block.GetRate(), 40);
    EXPECT_DOUBLE_EQ(block.GetPeriod(), 1.0 / 40) << "the refresh rate governs the run that starts";
    block.Step(0.025, 0.025);
    EXPECT_TRUE(bar.samples.empty()) << "a hidden bar gets nothing";

    EXPECT_EQ(block.ShowWindow(1), 1);
    block.Step(0.025, 0.05);
    // Changed through the variable alone; the next step must pick up the new value through the
    // pointer it was given.
    altitude = 1010.0;
    block.Step(0.025, 0.075);
    // Two steps while shown, times two charts in use. The empty second chart gets no sample, and
    // the step taken while hidden is not made up for.
    ASSERT_EQ(bar.samples.size(), 4u);
    EXPECT_EQ(bar.samples[0], (std::pair<int, std::vector<double>>{0, {1000.0}}));
    // The first member is the zero-based chart slot; both series of a chart travel in one sample,
    // in input order.
    EXPECT_EQ(bar.samples[1], (std::pair<int, std::vector<double>>{2, {400.0, -0.5}}));
    EXPECT_EQ(bar.samples[2].second, std::vector<double>{1010.0});

    block.SetMode(5);
    EXPECT_EQ(bar.chartMode, 1);
    // In playback the step refreshes the bar's playback view once instead of handing over samples.
    block.Step(0.025, 0.1);
    EXPECT_EQ(bar.playbackUpdates, 1);
    block.Terminate();
    EXPECT_EQ(bar.stops, 1);
}

TEST_F(DisplayChartsTest, ShowRequestsToggleTheBar)
{
    RecordingChartBar& bar = *port.last;
    // A request to hide a bar that is already hidden changes nothing; only requests to show act as
    // a toggle.
    EXPECT_EQ(block.ShowWindow(0), 0);
    EXPECT_EQ(bar.windowShown, 0);
    EXPECT_EQ(block.ShowWindow(1), 1);
    EXPECT_EQ(bar.windowShown, 1);
    EXPECT_EQ(block.IsWindowVisible(), 1);
    EXPECT_EQ(block.ShowWindow(1), 0) << "a second show request hides it";
    EXPECT_EQ(block.IsWindowVisible(), 0);
}

TEST(DisplayChartsNoBarTest, WithoutABarTheKeysStillRoundTrip)
{
    ChartBarPort port;
    // Has to be set before the block is constructed, as that is when it would obtain its bar.
    port.makeBars = false;
    FakeUiPort::Installed installed(port);
    testsupport::ScratchDir dir;
    CSimClock clock;
    CBDisplayCharts block(&clock);
    CSimulationChartData sim;
    sim.m_blockSignals.push_back(ChartRecord(0, "Environment", {"Altitude"}));
    block.SetSimulationChartData(&sim);
    EXPECT_EQ(block.GetBar(), nullptr);
    // Without a bar there is nothing to configure, and the result differs from the 1 of an
    // accepted dialog.
    EXPECT_EQ(block.Configure(nullptr), 3);
    EXPECT_EQ(block.IsWindowVisible(), 0);
    EXPECT_EQ(block.ShowWindow(1), 0);
    // The block still reports success, so a run that includes it can go on without a bar.
    EXPECT_EQ(block.Compute(), 1);

    // "-no_charts" must not lose the charts of a configuration saved meanwhile.
    const std::string file = dir.File("a.sim.ini");
    std::ofstream(file) << "[Block 1 ]\nBlock Label=Display Charts\nChart Entry:1:1=Environment:Altitude\n";
    block.LoadSection("Block 1 ", file, 1);
    block.WriteConfiguration("Block 1 ", file);
    platform::ProfileClearCache();
    EXPECT_EQ(platform::ProfileGetString("Block 1 ", "Chart Entry:1:1", "none", file), "Environment:Altitude");
}

// Every demo configuration titles each chart in the unit of the signals it plots. The units are
// those of the signals as their blocks give them: the "Environment" block's Alt in feet and its
// Velocity in knots (the HUD shows feet per second); a playback column as its data file holds it
// (the demo files: positions in feet, angles in degrees).
TEST(DemoChartsTest, EveryDemoChartIsTitledInTheUnitItPlots)
{
    // Simulation signals are looked up by block and name together, playback columns by the bare
    // column name, whichever entity they belong to.
    const std::map<std::string, std::string> simulationUnits = {{"Environment:Alt", "ft"}, {"Environment:Velocity", "kt"}};
    const std::map<std::string, std::string> playbackUnits = {{"x", "ft"}, {"y", "ft"}, {"z", "ft"},
                                                              {"xrot", "deg"}, {"yrot", "deg"}, {"zrot", "deg"}};
    int charts = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TOVREK_DATA_DIR)) {
        if (entry.path().extension() != ".ini") continue;
        const std::string file = entry.path().string();
        std::ifstream in(file);
        // The "Display Charts" section's entries and titles, by chart number.
        std::map<std::string, std::set<std::string>> units;
        std::map<std::string, std::string> titles;
        bool charting = false;
        for (std::string line; std::getline(in, line);) {
            // Files with CRLF line ends leave a carriage return that would break the label
            // comparison and the signal lookup.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Any section header ends the charting, and only the label line starts it, so keys of
            // other blocks are not collected.
            if (line.rfind('[', 0) == 0) charting = false;
            if (line == "Block Label=Display Charts") charting = true;
            if (!charting) continue;
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            if (key.rfind("Title:", 0) == 0) titles[key.substr(6)] = value;
            if (key.rfind("Chart Entry:", 0) != 0) continue;
            // The prefix is 12 characters long, so "Chart Entry:2:7" gives the text between
            // position 12 and the next colon, "2". It matches the text after "Title:", which is
            // why both can key the maps.
            const std::string chart = key.substr(12, key.find(':', 12) - 12);
            // A playback entry is "<entity>:[<k>]<column>"; a simulation one "<block>:<signal>".
            const size_t bracket = value.find(']');
            const auto& table = bracket == std::string::npos ? simulationUnits : playbackUnits;
            // "2:[2]y" becomes "y"; a value without a bracket is used whole.
            const std::string signal = bracket == std::string::npos ? value : value.substr(bracket + 1);
            const auto unit = table.find(signal);
            if (unit == table.end()) {
                // Does not stop the test, so one run lists all the signals that need a unit.
                ADD_FAILURE() << file << ": no unit known for the charted " << value << "; add it here";
                continue;
            }
            units[chart].insert(unit->second);
        }
        for (const auto& [chart, plotted] : units) {
            SCOPED_TRACE(file + ", chart " + chart);
            ++charts;
            // As a set, several signals in feet count once, while feet and degrees in one chart
            // make two. It ends the test on failure, because the title check below relies on a
            // single unit.
            ASSERT_EQ(plotted.size(), 1u) << "a chart of signals in different units";
            // A chart without a title gets an empty one from the map lookup and fails here as
            // well.
            EXPECT_NE(titles[chart].find("(" + *plotted.begin() + ")"), std::string::npos)
                << "titled \"" << titles[chart] << "\", plots " << *plotted.begin();
        }
    }
    // Keeps the test from passing without having checked anything when the files hold no charts or
    // their labels change.
    EXPECT_GE(charts, 4) << "the demo's simulation and playback charts were not found";
}

}  // namespace
