/*
 * Runs a CCodeBlocks manager through its whole life: construction and default wiring, mode
 * selection, Start, Tick, the frame passes and Stop. In the fixture tests time moves only when a
 * test advances a fake counter, so step sizes are exact, and messages land in a fake UI port and a
 * shared history that the tests read back. Recording blocks appended behind the built-in ones
 * count their calls and write their labels to a common journal, which shows order. Ticks step
 * blocks only between Start and Stop, while frame passes work without a run. One test uses real
 * threads to check that stepping and frame work exclude each other.
 */
#include "manager/CodeBlocks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "manager/CodeBlocksBuiltIns.h"
#include "platform/PeriodicTimer.h"
#include "support/FakeClockSource.h"
#include "support/FakeUiPort.h"
#include "support/RecordingBlock.h"
#include "world/GlobalState.h"

namespace {

// The constructor's blocks take indices 0 to 11, so this is also the first index outside a fresh
// list.
const int kBuiltInCount = 12;

// A manager on a hand-set clock, with a scripted UI and G.mode supplied by the test.
class ManagerFixture : public ::testing::Test {
protected:
    // The manager keeps using this clock source, so source has to be constructed before it.
    // Members are built in declaration order, whatever this list says.
    ManagerFixture() : manager(nullptr, &source)
    {
        // The history is one object for the whole process. Without clearing it, text from an
        // earlier test could satisfy a search in this one.
        CMessageWindowHistory::Instance().Clear();
        CCodeBlocksHooks hooks;
        // The lambda reads the member when it is called, so a test can change uiMode right up to
        // Start, which then selects the matching manager mode.
        hooks.uiMode = [this] { return uiMode; };
        manager.SetHooks(hooks);
    }

    // Appends a test block enabled in every mode.
    RecordingBlock* Add(const std::string& label, int rate = 10, const std::string& inputs = "",
                        const std::string& outputs = "")
    {
        // The shared journal collects labels from all blocks added here, which makes the order
        // between blocks visible. The test keeps the returned pointer for inspection and never
        // deletes it.
        auto* block = new RecordingBlock(label, rate, &manager.GetClock(), &journal, inputs, outputs);
        // A second argument of 7, one past the last mode 6, stands for all modes at once; 0 to 6
        // address a single mode.
        block->EnableInMode(1, 7);
        manager.AppendBlock(block);
        return block;
    }
    // Leaves only the test blocks enabled.
    void DisableBuiltIns()
    {
        // Touches the first twelve indices only, so blocks appended before this call keep their
        // flags.
        for (int i = 0; i < kBuiltInCount; ++i) manager.GetBlock(i)->EnableInMode(0, 7);
    }
    // Advances the fake counter by seconds (1000 counts per second).
    void Advance(double seconds) { source.counter += static_cast<int64_t>(seconds * 1000.0 + 0.5); }
    std::string History() const { return CMessageWindowHistory::Instance().Text(); }

    FakeUiPort port;
    // Sits between port and manager so that the fake is installed before the manager's constructor
    // runs and stays until its destructor has finished.
    FakeUiPort::Installed installed{port};
    FakeClockSource source;
    int uiMode = 2;
    std::vector<std::string> journal;
    // Has to stay the last member: it is destroyed first, while the clock source, journal and
    // uiMode that it or its blocks point to still exist.
    CCodeBlocks manager;
};

using CodeBlocks = ManagerFixture;

}  // namespace

TEST_F(CodeBlocks, BuiltInBlocksStandInTheirFixedOrder)
{
    struct Row { const char* label; int type; int pausable; };
    // Types do not follow the index, and types 0 and 1 both occur twice: the two "Not Used" slots
    // share them with Basic FCS and Basic Aircraft. A type alone therefore does not identify a
    // block.
    const Row rows[kBuiltInCount] = {
        {"Environment", 2, 1},
        {"Model Aircraft", 4, 1},
        {"Gauges", 9, 1},
        {"Record Data To File", 5, 1},
        {"Save Video Block", 7, 0},
        {"Network Block", 6, 0},
        {"Display Charts", 3, 1},
        {"Tovrek Playback Block", 8, 0},
        {"Not Used", 1, 1},
        {"Not Used", 0, 1},
        {"Basic Aircraft", 1, 1},
        {"Basic FCS", 0, 1},
    };
    // Must be fatal, because the loop below dereferences GetBlock(i) for all twelve indices.
    ASSERT_EQ(manager.GetBlockCount(), kBuiltInCount);
    for (int i = 0; i < kBuiltInCount; ++i) {
        EXPECT_EQ(manager.GetBlockLabel(i), rows[i].label) << i;
        EXPECT_EQ(manager.GetBlockType(i), rows[i].type) << i;
        EXPECT_EQ(manager.GetBlock(i)->GetIndex(), i);
        EXPECT_EQ(manager.GetBlock(i)->GetPausable(), rows[i].pausable) << i;
        EXPECT_EQ(manager.GetBlock(i)->GetClock(), &manager.GetClock());
    }
    EXPECT_EQ(manager.GetAircraftPlaceholder()->GetInputCount() + manager.GetAircraftPlaceholder()->GetOutputCount(), 0);
    EXPECT_EQ(manager.GetSaveVideoBlock()->GetOwner(), &manager);
    EXPECT_EQ(manager.GetMode(), 2);
    EXPECT_EQ(manager.GetUpdatePeriod(), 1);
    EXPECT_EQ(manager.GetPaused().load(), 0);
    // One entry for each of the modes 0 to 6.
    EXPECT_EQ(manager.GetModeFiles(), std::vector<std::string>(7, "No Config File"));
}

TEST_F(CodeBlocks, DefaultConnectionsAtConstruction)
{
    EXPECT_EQ(manager.GetSimulationLabel(), "Default Aircraft and FCS");
    EXPECT_EQ(manager.GetFcsBlock(), manager.GetBasicFcs());
    EXPECT_EQ(manager.GetAircraftBlock(), manager.GetBasicAircraft());

    CCodeBlock* aircraft = manager.GetBasicAircraft();
    CCodeBlock* fcs = manager.GetBasicFcs();
    CCodeBlock* environment = manager.GetEnvironment();
    const int elevator = aircraft->GetSignals().FindInput("dElevator");
    EXPECT_EQ(aircraft->GetInputSource(elevator), "Basic FCS");
    EXPECT_EQ(aircraft->GetInputSourceIndex(elevator), fcs->GetIndex());
    // A connection is more than a name: the input record points straight at the producer's output
    // slot, here output 0 of Basic FCS. The source label and index checked above describe the same
    // link.
    EXPECT_EQ(aircraft->GetInputRecord(elevator)->m_pValue, fcs->GetOutputValuePointer(0));
    const int stick = fcs->GetSignals().FindInput("StickPitch");
    EXPECT_EQ(fcs->GetInputSource(stick), "Environment");
    const int udot = environment->GetSignals().FindInput("udot");
    EXPECT_EQ(environment->GetInputSource(udot), "Basic Aircraft");

    // Which blocks run in which mode, modes 0..6.
    struct Row { const char* label; std::vector<int> flags; };
    // Each column is a mode. The simulation set, Environment with the two Basic blocks, runs in
    // modes 2 and 4 only; Gauges, Network Block and Display Charts run in all seven; both "Not
    // Used" slots run in none.
    const Row rows[] = {
        {"Environment", {0, 0, 1, 0, 1, 0, 0}},
        {"Model Aircraft", {0, 0, 0, 1, 0, 0, 0}},
        {"Gauges", {1, 1, 1, 1, 1, 1, 1}},
        {"Record Data To File", {0, 0, 1, 0, 0, 0, 0}},
        {"Save Video Block", {0, 0, 0, 0, 0, 1, 0}},
        {"Network Block", {1, 1, 1, 1, 1, 1, 1}},
        {"Display Charts", {1, 1, 1, 1, 1, 1, 1}},
        {"Tovrek Playback Block", {0, 0, 0, 0, 1, 1, 0}},
        {"Not Used", {0, 0, 0, 0, 0, 0, 0}},
        {"Not Used", {0, 0, 0, 0, 0, 0, 0}},
        {"Basic Aircraft", {0, 0, 1, 0, 1, 0, 0}},
        {"Basic FCS", {0, 0, 1, 0, 1, 0, 0}},
    };
    for (int i = 0; i < kBuiltInCount; ++i)
        for (int mode = 0; mode < 7; ++mode)
            EXPECT_EQ(manager.GetBlock(i)->IsEnabledInMode(mode), rows[i].flags[mode]) << rows[i].label << " " << mode;
}

TEST_F(CodeBlocks, SelectModeMapsUserInterfaceModes)
{
    // The index is the user interface's mode and the value the manager's. The numbers differ, for
    // example 1 becomes 6, and several inputs may share a result: 3, 6 and 7 all give 3.
    const int expected[10] = {2, 6, 2, 3, 4, 5, 3, 3, -1, -1};  // -1: ignored
    for (int ui = 0; ui < 10; ++ui) {
        // Going back to 5 before each request gives an ignored one a known mode to leave in place.
        manager.SetMode(5);
        manager.SelectMode(ui);
        EXPECT_EQ(manager.GetMode(), expected[ui] < 0 ? 5 : expected[ui]) << ui;
    }
    manager.SelectMode(-1);
    EXPECT_EQ(manager.GetMode(), 5);
}

TEST_F(CodeBlocks, UnknownModeIsReportedAndSimulationUsed)
{
    RecordingBlock* block = Add("Test");
    // Starts from 4 because a new manager is already in mode 2, where the fallback would not show
    // as a change.
    manager.SetMode(4);
    manager.SetMode(8);
    EXPECT_EQ(manager.GetMode(), 2);
    ASSERT_EQ(port.boxes.size(), 1u);
    EXPECT_EQ(port.boxes[0].text, "Unknown mode, defaulting to simulation mode: 8");
    EXPECT_EQ(port.boxes[0].style, kMbOk | kMbIconInformation);
    // The block hears of 4 and then of the fallback 2; the rejected 8 is never passed on.
    EXPECT_EQ(block->modesTold, (std::vector<int>{4, 2}));
    // The mode reaches every block in the list, including those not enabled in it.
    for (int i = 0; i < manager.GetBlockCount(); ++i) EXPECT_EQ(manager.GetBlock(i)->m_nMode, 2);
}

TEST_F(CodeBlocks, SetModeChangesToTheModesFolder)
{
    char original[4096];
    // The working directory belongs to the whole process, so it is saved here and put back at the
    // end for the tests that follow.
    ASSERT_NE(::getcwd(original, sizeof original), nullptr);
    const std::string playback = std::string(TOVREK_BINARY_DIR);
    // The directory list is indexed by the manager's mode, so entry 5 is the one SetMode(5)
    // changes to.
    manager.GetModeDirectories()[5] = playback;
    manager.SetMode(5);
    char now[4096];
    ASSERT_NE(::getcwd(now, sizeof now), nullptr);
    EXPECT_EQ(std::string(now), playback);
    ASSERT_EQ(::chdir(original), 0);
}

TEST_F(CodeBlocks, ModeChangesAreRefusedDuringARun)
{
    DisableBuiltIns();
    Add("Test");
    ASSERT_EQ(manager.Start(), 1);
    // Both ways of changing the mode are tried, since each has its own refusal message. The run
    // keeps mode 2, and the same SetMode(5) goes through after Stop.
    manager.SetMode(5);
    manager.SelectMode(5);
    EXPECT_EQ(manager.GetMode(), 2);
    EXPECT_NE(History().find("Setting mode 5 refused: a run is active."), std::string::npos);
    EXPECT_NE(History().find("Selecting mode 5 refused: a run is active."), std::string::npos);
    manager.Stop();
    manager.SetMode(5);
    EXPECT_EQ(manager.GetMode(), 5);
}

TEST_F(CodeBlocks, TickStepsEnabledBlocksInListOrder)
{
    DisableBuiltIns();
    RecordingBlock* a = Add("A");
    RecordingBlock* b = Add("B");
    RecordingBlock* c = Add("C");
    RecordingBlock* off = Add("Off");
    // Switching off mode 2 alone is enough: uiMode is 2 by default, and Start maps that to manager
    // mode 2.
    off->EnableInMode(0, 2);
    b->GetPausable() = 0;
    ASSERT_EQ(manager.Start(), 1);

    struct Case { bool paused; bool failA; int result; std::vector<std::string> computed; };
    // The cases share one run, so time adds up from row to row while the journal, pause flag and
    // A's result are set afresh for each.
    const Case cases[] = {
        {false, false, 1, {"A", "B", "C"}},
        {true, false, 1, {"B"}},             // only blocks that keep running while paused
        {false, true, 0, {"A", "B", "C"}},   // a failing block fails the tick; later ones still step
    };
    for (const Case& c : cases) {
        journal.clear();
        manager.GetPaused() = c.paused ? 1 : 0;
        a->computeResult = c.failA ? 0 : 1;
        // Moves the counter by 100, which is 0.1 s and enough for the rate 10 blocks to step once
        // in the coming tick.
        Advance(0.1);
        double dt = -1.0;
        EXPECT_EQ(manager.Tick(dt), c.result);
        // The tick reports the elapsed time even when it is paused or a block fails.
        EXPECT_DOUBLE_EQ(dt, 0.1);
        EXPECT_EQ(journal, c.computed);
    }
    // Three ticks of 0.1 s. The paused one counts too, although C did not compute in it.
    EXPECT_DOUBLE_EQ(c->GetTime(), 0.3);
    manager.Stop();
}

TEST_F(CodeBlocks, TickDuringTheFramePassStepsNothingAndTimeCarriesOver)
{
    DisableBuiltIns();
    RecordingBlock* block = Add("A", 10);
    double heldOffDt = -1.0;
    int heldOffResult = -1;
    // Calls Tick from inside the frame pass on the same thread. Tick must give up at once here;
    // waiting for the pass to end would hang, because the pass is waiting for this callback.
    block->onFrameUpdate = [&](RecordingBlock&) { heldOffResult = manager.Tick(heldOffDt); };
    ASSERT_EQ(manager.Start(), 1);
    Advance(0.05);
    manager.FrameUpdate();
    // Being held off is not a failure: the result is 1 and the step size is exactly 0.
    EXPECT_EQ(heldOffResult, 1);
    EXPECT_EQ(heldOffDt, 0.0);
    EXPECT_EQ(block->computes.load(), 0);
    // The busy mark must be gone after the pass, or later ticks would be held off as well.
    EXPECT_EQ(manager.GetBusy().load(), 0);
    Advance(0.05);
    double dt = 0.0;
    manager.Tick(dt);
    // The held-off tick left the clock alone, so its 0.05 s joins the second 0.05 s and the block
    // is due with 0.1 s.
    EXPECT_DOUBLE_EQ(dt, 0.1);
    EXPECT_EQ(block->computes.load(), 1);
    manager.Stop();
}

TEST_F(CodeBlocks, NothingStepsOutsideARunAndStopTerminatesOnce)
{
    DisableBuiltIns();
    RecordingBlock* block = Add("A", 10);
    // An impossible value, so the zero checked below must have been written by Tick.
    double dt = -1.0;
    Advance(1.0);
    EXPECT_EQ(manager.Tick(dt), 1);
    EXPECT_EQ(dt, 0.0);
    ASSERT_EQ(manager.Start(), 1);
    EXPECT_TRUE(manager.IsRunning());
    manager.Stop();
    manager.Stop();
    // Stop was called twice, but only the call that ended the run terminates the blocks.
    EXPECT_EQ(block->terminates, 1);
    Advance(1.0);
    EXPECT_EQ(manager.Tick(dt), 1);
    EXPECT_EQ(dt, 0.0);
    EXPECT_EQ(block->computes.load(), 0);
}

TEST_F(CodeBlocks, StartResetsOnlyTheModesBlocksAndCarriesOnAfterAFailure)
{
    DisableBuiltIns();
    RecordingBlock* simulation = Add("Simulation");
    // Clears all modes first, since Add enabled the block everywhere, then leaves it in mode 2
    // only. The observer block gets mode 6 in the same way.
    simulation->EnableInMode(0, 7);
    simulation->EnableInMode(1, 2);
    RecordingBlock* observer = Add("Observer");
    observer->EnableInMode(0, 7);
    observer->EnableInMode(1, 6);
    RecordingBlock* failing = Add("Failing");
    failing->initializeResult = 0;
    RecordingBlock* after = Add("After");

    // Has to be set before Start, which asks the hook and maps 1 to manager mode 6.
    uiMode = 1;  // observer
    // The 0 reports that a block failed to initialize, yet blocks after it are still initialized
    // and the run is active, so Stop is needed as usual.
    EXPECT_EQ(manager.Start(), 0);
    EXPECT_EQ(manager.GetMode(), 6);
    EXPECT_EQ(simulation->initializes, 0);
    EXPECT_EQ(observer->initializes, 1);
    EXPECT_EQ(failing->initializes, 1);
    EXPECT_EQ(after->initializes, 1);
    EXPECT_TRUE(manager.IsRunning());
    EXPECT_EQ(manager.GetClock().GetLapIndex(), 0);
    manager.Stop();
}

TEST_F(CodeBlocks, StartBindsInputsAndZeroesOutputs)
{
    DisableBuiltIns();
    RecordingBlock* source = Add("Source", 10, "", "x y");
    RecordingBlock* idle = Add("Idle", 10, "", "z");
    idle->EnableInMode(0, 7);
    RecordingBlock* sink = Add("Sink", 10, "x y z named", "");
    // Pairs outputs with inputs of the same name: x and y come from Source, and z from Idle in the
    // next call.
    manager.ConnectByName(source, sink);
    manager.ConnectByName(idle, sink);
    // Input 3 gets a source label and an output name but no indices and no pointer, so the link
    // exists in name only.
    sink->GetSignals().ConnectInput(3, -1, "Source", -1, "x", nullptr);  // named, never resolved
    *source->GetOutputValuePointer(1) = 9.0;
    *idle->GetOutputValuePointer(0) = 7.0;

    ASSERT_EQ(manager.Start(), 1);
    // The 9.0 written before Start is gone. Values meant for the first step have to be written
    // after Start.
    EXPECT_EQ(*source->GetOutputValuePointer(1), 0.0);
    *source->GetOutputValuePointer(0) = 1.0;
    *source->GetOutputValuePointer(1) = 2.0;
    *idle->GetOutputValuePointer(0) = 3.0;  // not enabled: it never runs, but the slot is bound
    Advance(0.1);
    double dt;
    manager.Tick(dt);
    // The tick fetched 1.0 and 2.0 through the bound pointers into the sink's own input array.
    EXPECT_EQ(sink->GetInputs()[0], 1.0);
    EXPECT_EQ(sink->GetInputs()[1], 2.0);
    EXPECT_EQ(sink->GetInputs()[3], 0.0);
    // Input 3 is the first without a pointer, so input 2 is bound although Idle is disabled. An
    // unbound input reads as 0.
    EXPECT_EQ(sink->GetSignals().FirstUnboundInput(), 3);
    manager.Stop();
}

TEST_F(CodeBlocks, StartHandsTheWindowRectangleToTheVideoBlock)
{
    DisableBuiltIns();
    // The hook fills the rectangle and returns true to say it is valid. It must be in place before
    // Start, which passes the values on to the video block.
    manager.GetHooks().viewWindowRect = [](int rect[4]) {
        rect[0] = 10;
        rect[1] = 20;
        rect[2] = 650;
        rect[3] = 500;
        return true;
    };
    ASSERT_EQ(manager.Start(), 1);
    int rect[4] = {};
    GetSaveVideoCaptureRect(manager.GetSaveVideoBlock(), rect);
    EXPECT_EQ(rect[0], 10);
    EXPECT_EQ(rect[3], 500);
    manager.Stop();
}

TEST_F(CodeBlocks, FramePassesRunEveryEnabledBlockAndReportFailures)
{
    DisableBuiltIns();
    RecordingBlock* a = Add("A");
    RecordingBlock* b = Add("B");
    RecordingBlock* off = Add("Off");
    off->EnableInMode(0, 7);
    int setups = 0;
    manager.GetHooks().viewSetup = [&] { ++setups; };
    a->frameDrawResult = 0;
    b->frameSwapResult = 0;
    // No Start is needed for the frame passes. A's failed draw turns the result to 0 but does not
    // keep B from being called.
    EXPECT_EQ(manager.AfterDraw(), 0);
    EXPECT_EQ(manager.AfterSwap(), 0);
    // The view is set up once for the frame, not once for each block.
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(a->frameUpdates.load() + b->frameUpdates.load(), 2);
    EXPECT_EQ(a->frameDraws + b->frameDraws, 2);
    EXPECT_EQ(a->frameSwaps + b->frameSwaps, 2);
    EXPECT_EQ(off->frameUpdates.load() + off->frameDraws + off->frameSwaps, 0);
    a->frameDrawResult = 1;
    b->frameSwapResult = 1;
    EXPECT_EQ(manager.AfterDraw(), 1);
    EXPECT_EQ(manager.AfterSwap(), 1);
}

TEST_F(CodeBlocks, ConnectAllByNameLetsTheLastSourceWin)
{
    DisableBuiltIns();
    RecordingBlock* first = Add("First", 10, "", "v");
    RecordingBlock* loop = Add("Loop", 10, "v w", "w");
    RecordingBlock* second = Add("Second", 10, "", "v");
    RecordingBlock* off = Add("Off", 10, "", "w");
    // Off stands last and also offers "w", so it would win that input if disabled blocks took
    // part. Mode 2 is the current mode.
    off->EnableInMode(0, 2);
    manager.ConnectAllByName();
    // First and Second both offer "v"; connecting runs in list order, so the later one overwrites
    // the earlier.
    EXPECT_EQ(loop->GetInputSource(0), "Second");
    EXPECT_EQ(loop->GetInputSource(1), "Loop");  // its own output
    (void)first;
    (void)second;

    RecordingBlock* stranger = Add("Stranger", 10, "q", "");
    // The two blocks have no signal name in common, so the call leaves the input as it was.
    manager.ConnectByName(first, stranger);
    EXPECT_EQ(stranger->GetInputSource(0), "Not Connected");
}

TEST_F(CodeBlocks, DefaultConnectionsOnlyInTheSimulationModes)
{
    RecordingBlock* plugin = Add("Plug-in FCS", 10, "StickPitch", "dElevator");
    // Type 0 is also the type of Basic FCS, so the plug-in is subject to the same disabling by
    // type.
    plugin->SetType(0);
    plugin->EnableInMode(1, 7);
    // In these modes the call must leave label, flight-control slot and enable flags as they are.
    for (int mode : {3, 5, 6}) {
        manager.SetMode(mode);
        manager.SetSimulationLabel("Mine");
        manager.SetFcsIndex(plugin->GetIndex());
        manager.SetDefaultConnections(0);
        EXPECT_EQ(manager.GetSimulationLabel(), "Mine") << mode;
        EXPECT_EQ(manager.GetFcsBlock(), plugin) << mode;
        EXPECT_EQ(plugin->IsEnabledInMode(2), 1) << mode;
    }

    // Aircraft only: the flight-control slot keeps its block, yet every type 0 block is
    // disabled in modes 2 and 4 before the blocks in use are enabled again.
    manager.SetMode(2);
    manager.SetDefaultConnections(1);
    EXPECT_EQ(manager.GetSimulationLabel(), "Default Aircraft");
    EXPECT_EQ(manager.GetFcsBlock(), plugin);
    EXPECT_EQ(plugin->IsEnabledInMode(2), 1);
    // Basic FCS is of type 0 too but is not in the slot, so nothing enables it again.
    EXPECT_EQ(manager.GetBasicFcs()->IsEnabledInMode(2), 0);
    // Environment offers StickPitch, but default wiring for the aircraft alone does not connect
    // the plug-in's inputs.
    EXPECT_EQ(plugin->GetInputSource(0), "Not Connected");
    EXPECT_EQ(plugin->IsEnabledInMode(3), 1);

    // Now the slot itself goes to Basic FCS, so the plug-in is no longer in use and stays disabled
    // after the pass over type 0.
    manager.SetDefaultConnections(2);
    EXPECT_EQ(manager.GetSimulationLabel(), "Default FCS");
    EXPECT_EQ(manager.GetFcsBlock(), manager.GetBasicFcs());
    EXPECT_EQ(plugin->IsEnabledInMode(2), 0);
}

TEST_F(CodeBlocks, OperationsByIndexIgnoreIndicesOutsideTheList)
{
    // One below the range, the first index past its end, and one far outside.
    for (int bad : {-1, kBuiltInCount, 100}) {
        EXPECT_EQ(manager.GetBlockType(bad), 12);
        EXPECT_EQ(manager.GetBlockLabel(bad), "");
        EXPECT_EQ(manager.GetBlockDataFile(bad), "Not Used");
        EXPECT_EQ(manager.PrepareBlock(bad), 0);
        EXPECT_EQ(manager.IsBlockEnabled(bad), 0);
        EXPECT_EQ(manager.GetBlockInputCount(bad), 0);
        EXPECT_EQ(manager.GetBlockOutputCount(bad), 0);
        EXPECT_EQ(manager.GetBlockInputName(bad, 0), "");
        EXPECT_EQ(manager.GetBlockInputSource(bad, 0), "");
        EXPECT_EQ(manager.GetBlockInputSourceIndex(bad, 0), 0);
        EXPECT_EQ(manager.GetBlockInputRecord(bad, 0), nullptr);
        EXPECT_EQ(manager.GetBlockRate(bad), 0);
        // The setters have nothing to return; the point is that they leave the list alone and do
        // not crash.
        manager.SetBlockDataFile(bad, "x");
        manager.SetBlockRate(bad, 5);
        manager.DisconnectBlock(bad);
    }
    const int fcs = manager.GetBasicFcs()->GetIndex();
    const int aircraft = manager.GetBasicAircraft()->GetIndex();
    const std::string before = manager.GetBlockInputSource(aircraft, 0);
    // The arguments are receiving block, its input, source block and its output. Source 100 does
    // not exist, so the old connection must survive.
    manager.ConnectBlocks(aircraft, 0, 100, 0);
    EXPECT_EQ(manager.GetBlockInputSource(aircraft, 0), before);
    manager.ConnectBlocks(aircraft, 0, manager.GetEnvironment()->GetIndex(), 1);
    EXPECT_EQ(manager.GetBlockInputSource(aircraft, 0), "Environment");
    EXPECT_EQ(manager.GetBlockInputSourceOutputIndex(aircraft, 0), 1);
    manager.SetBlockRate(fcs, 50);
    EXPECT_EQ(manager.GetBlockRate(fcs), 50);
    manager.DisconnectBlock(aircraft);
    EXPECT_EQ(manager.GetBlockInputSource(aircraft, 0), "Not Connected");
    // IsBlockEnabled answers for the current mode, which is still 2 here.
    manager.DisableAll(2);
    EXPECT_EQ(manager.IsBlockEnabled(fcs), 0);
}

TEST(CodeBlocksThreads, TickThreadNeverOverlapsTheFramePassAndStopsForGood)
{
    CCodeBlocks manager(nullptr);
    for (int i = 0; i < manager.GetBlockCount(); ++i) manager.GetBlock(i)->EnableInMode(0, 7);

    std::atomic<int> stepping{0};
    std::atomic<int> inFrame{0};
    std::atomic<int> overlaps{0};
    std::atomic<bool> stopped{false};
    std::atomic<int> computesAfterStop{0};
    std::vector<RecordingBlock*> blocks;
    for (int i = 0; i < 3; ++i) {
        auto* block = new RecordingBlock("Block " + std::to_string(i), 1000, &manager.GetClock());
        block->EnableInMode(1, 7);
        // The mark is raised before inFrame is read, and the scene pass does the same the other
        // way round, so whichever side comes second sees the first. The yield keeps the step open
        // longer and makes an overlap likelier to show.
        block->onCompute = [&](RecordingBlock&) {
            ++stepping;
            if (inFrame.load()) ++overlaps;
            if (stopped.load()) ++computesAfterStop;
            std::this_thread::yield();
            --stepping;
        };
        block->onFrameUpdate = [&](RecordingBlock&) {
            if (stepping.load()) ++overlaps;
        };
        manager.AppendBlock(block);
        blocks.push_back(block);
    }
    ASSERT_EQ(manager.Start(), 1);

    // The dynamics timer thread at 1 kHz.
    platform::PeriodicTimer timer;
    std::atomic<int> ticks{0};
    ASSERT_TRUE(timer.Start(std::chrono::milliseconds(1), [&] {
        double dt = 0.0;
        manager.Tick(dt);
        ++ticks;
    }));

    // The window thread's frames: its own dynamics step, the scene pass under the frame lock
    // (skipped when the tick holds it), the frame passes.
    int frames = 0;
    // Limits the loops below, so a timer that stops firing ends in failed counts instead of a
    // hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((frames < 200 || ticks.load() < 200) && std::chrono::steady_clock::now() < deadline) {
        double dt = 0.0;
        // This thread ticks alongside the timer thread, so Tick is exercised from two threads at
        // once.
        manager.Tick(dt);
        // Never waits for a running tick; if the lock is taken, this frame goes without its scene
        // pass.
        if (manager.GetFrameLock().try_lock()) {
            inFrame = 1;
            if (stepping.load()) ++overlaps;
            std::this_thread::yield();
            inFrame = 0;
            manager.GetFrameLock().unlock();
        }
        manager.AfterDraw();
        manager.AfterSwap();
        ++frames;
    }

    // STOP while the timer still fires: no block may compute once Stop has returned.
    manager.Stop();
    // Set only after Stop has returned, because a step that was still finishing while Stop ran is
    // allowed.
    stopped = true;
    const int ticksAtStop = ticks.load();
    // Lets about twenty more ticks arrive, giving a late compute the chance to happen and be
    // counted.
    while (ticks.load() < ticksAtStop + 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Ends the callbacks before the counters and the manager they refer to go out of scope.
    timer.Stop();

    EXPECT_GE(ticks.load(), 200);
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(computesAfterStop.load(), 0);
    for (RecordingBlock* block : blocks) {
        EXPECT_GT(block->computes.load(), 0);
        EXPECT_EQ(block->terminates, 1);
    }
}

TEST(CodeBlocksGlobalState, StartSelectsTheModeOfTheGlobalRecord)
{
    FakeClockSource source;
    CCodeBlocks manager(nullptr, &source);
    for (int i = 0; i < manager.GetBlockCount(); ++i) manager.GetBlock(i)->EnableInMode(0, 7);
    // G is shared by the whole process, so its mode is put back at the end. With no uiMode hook
    // set, Start takes the mode from here, and 1 becomes manager mode 6.
    const int32_t saved = G.mode;
    G.mode = 1;  // observer
    EXPECT_EQ(manager.Start(), 1);
    EXPECT_EQ(manager.GetMode(), 6);
    manager.Stop();
    G.mode = saved;
}

// Without a playback configuration file, the charts dialog is about the simulation's charts: no
// report that the playback's file is missing, no file dialog.
TEST_F(CodeBlocks, ChartsConfiguredWithoutAPlaybackFileAskForNone)
{
    ASSERT_FALSE(manager.HasConfigurationFile(5));
    // Queues an answer for a file dialog. An opened dialog would use it up, so finding it still
    // queued at the end shows that none was opened.
    port.paths.push_back("/nowhere/charts.ply.ini");
    manager.ConfigureCharts();
    for (const FakeUiPort::Box& box : port.boxes) EXPECT_NE(box.text, "Configuration file not specified.");
    EXPECT_EQ(port.paths.size(), 1u) << "a file dialog was opened";
}
