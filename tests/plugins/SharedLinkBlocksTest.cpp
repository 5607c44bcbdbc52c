// The three shared-memory link blocks run by the block manager as in the program (plug-in list,
// configuration file, start, ticks, stop) against a partner process: values cross both ways in the
// channels' layouts, a partner that came first keeps its values, the stop writes zeros, a partner's
// NaN is refused, and a partner killed holding a lock leaves the run going. Every test runs with a
// private /dev/shm.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/CodeBlock.h"
#include "manager/CodeBlocks.h"
#include "manager/ProgramAssembly.h"
#include "support/FakeClockSource.h"
#include "support/FakeUiPort.h"
#include "support/PluginModelDir.h"
#include "support/PrivateSharedMemory.h"
#include "support/ShmPartner.h"

namespace {

using testsupport::ShmPartner;

std::vector<double> FileDoubles(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<double> values;
    for (double v; in.read(reinterpret_cast<char*>(&v), sizeof v);)
        values.push_back(v);
    return values;
}

// "write <number> <first> v..." for a partner.
std::string WriteCommand(int number, int first, const std::vector<double>& values)
{
    std::ostringstream command;
    command.precision(17);
    command << "write " << number << " " << first;
    for (double v : values)
        command << " " << v;
    return command.str();
}

std::vector<double> Slice(const std::vector<double>& values, size_t first, size_t count)
{
    return first + count <= values.size() ? std::vector<double>(values.begin() + first, values.begin() + first + count)
                                          : std::vector<double>{};
}

// One library's block in the program's own assembly, enabled alone in the simulation mode, whose
// folder (the run's current folder, where the channels' files go) is a scratch folder.
class LinkBlocks : public ::testing::Test {
protected:
    LinkBlocks() { manager.GetHooks().uiMode = [] { return 2; }; }
    ~LinkBlocks() override { manager.Stop(); }

    // Loads the library, enables its block alone and gives its inputs 1, 2, 3, ... as values.
    CCodeBlock* Load(const std::string& library, const std::string& label)
    {
        EXPECT_TRUE(dir.Link(library));
        dir.WriteList(library + ".dll\n");
        EXPECT_EQ(manager.LoadPlugins(), 1);
        for (int i = 0; i < manager.GetBlockCount(); ++i)
            manager.GetBlock(i)->EnableInMode(0, 7);
        block = manager.FindBlock(label);
        EXPECT_NE(block, nullptr);
        if (!block)
            return nullptr;
        block->EnableInMode(1, 2);
        for (int k = 0; k < block->GetInputCount(); ++k)
            block->GetInputRecord(k)->m_dDefault = k + 1.0;
        manager.GetModeDirectories()[2] = dir.Path();
        manager.GetModeFiles()[2] = dir.File("run.sim.ini");
        return block;
    }

    void Start()
    {
        manager.SaveConfiguration(2, 1);
        ASSERT_EQ(manager.Start(), 1);
    }
    // One tick of 20 ms: one step of a 50 or 60 Hz block.
    void Tick()
    {
        source.counter += 20;
        double dt = 0.0;
        EXPECT_EQ(manager.Tick(dt), 1);
    }
    std::vector<double> Outputs() const
    {
        return std::vector<double>(block->GetOutputs(), block->GetOutputs() + block->GetOutputCount());
    }
    std::vector<double> InputValues(double runFlag) const
    {
        std::vector<double> values{runFlag};
        for (int k = 0; k < block->GetInputCount(); ++k)
            values.push_back(k + 1.0);
        return values;
    }

    FakeUiPort port;
    FakeUiPort::Installed installed{port};
    FakeClockSource source;
    testsupport::PluginModelDir dir;
    ProgramParts program = AssembleProgram(nullptr, &source);
    CCodeBlocks& manager = *program.blocks;
    CCodeBlock* block = nullptr;
};

}  // namespace

// bridgefcs, no partner at the start: it creates both channels in the run's folder; the run flag
// and inputs go out on channel 2, the partner's commands come back from channel 1 with the throttle
// scaled to 250; the stop writes the flag 0 and zeroed inputs, which its file on disk keeps.
TEST_F(LinkBlocks, BridgeFcsExchangesWithItsPartner)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    ASSERT_NE(Load("bridgefcs", "bridgefcs"), nullptr);
    Start();
    EXPECT_EQ(Outputs(), std::vector<double>(14, 0.0));
    EXPECT_EQ(FileDoubles(dir.File("SharedFile1")), std::vector<double>(512, 0.0));

    ShmPartner partner;
    ASSERT_EQ(partner.Ask("open 2 19"), "attached");
    ASSERT_EQ(partner.Ask("open 1 14"), "attached");
    EXPECT_EQ(ShmPartner::Values(partner.Ask("read 2")), InputValues(1.0));
    EXPECT_EQ(block->GetInputName(7), "ElapsedTime");

    std::vector<double> commands(14);
    for (int k = 0; k < 14; ++k)
        commands[static_cast<size_t>(k)] = 0.5 + k;
    commands[3] = 0.5;
    ASSERT_EQ(partner.Ask(WriteCommand(1, 0, commands)), "ok");
    Tick();
    std::vector<double> expected = commands;
    expected[3] = 125.0;
    EXPECT_EQ(Outputs(), expected);

    manager.Stop();
    EXPECT_EQ(ShmPartner::Values(partner.Ask("read 2")), std::vector<double>(19, 0.0));
    EXPECT_EQ(Slice(FileDoubles(dir.File("SharedFile2")), 0, 19), std::vector<double>(19, 0.0));
    EXPECT_TRUE(port.Boxes().empty());
}

// bridgecraft with its partner already running: the block attaches (no files of its own) and takes
// the partner's values at once; angles come back in degrees and z up; the stop zeroes channel 4.
TEST_F(LinkBlocks, BridgeCraftTakesThePartnersStateAndConvertsIt)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    ShmPartner partner;
    ASSERT_EQ(partner.Ask("open 3 25"), "created");
    ASSERT_EQ(partner.Ask("open 4 16"), "created");
    std::vector<double> state(25);
    for (int k = 0; k < 25; ++k)
        state[static_cast<size_t>(k)] = 10.0 + k;
    state[2] = 100.0;
    state[3] = state[4] = state[5] = 1.0;
    ASSERT_EQ(partner.Ask(WriteCommand(3, 0, state)), "ok");

    ASSERT_NE(Load("bridgecraft", "bridgecraft"), nullptr);
    Start();
    std::vector<double> expected = state;
    expected[2] = -100.0;
    expected[3] = expected[4] = expected[5] = 57.29577951308232;
    EXPECT_EQ(Outputs(), expected) << "the init's exchange";
    EXPECT_FALSE(std::filesystem::exists(dir.File("SharedFile3")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("SharedFile4")));
    EXPECT_EQ(ShmPartner::Values(partner.Ask("read 4")), InputValues(1.0));

    ASSERT_EQ(partner.Ask("write 3 0 -4.25"), "ok");
    Tick();
    EXPECT_EQ(block->GetOutputs()[0], -4.25);

    manager.Stop();
    EXPECT_EQ(ShmPartner::Values(partner.Ask("read 4")), std::vector<double>(16, 0.0));
    EXPECT_EQ(ShmPartner::Values(partner.Ask("read 3"))[0], -4.25) << "the partner's channel is left as it was";
}

// mirrorcraft: inputs on channel 1, the parameters its tables give on channel 2, the partner's
// 23 values back on channel 3. It has no exit function: its channels stay as they are at the stop.
TEST_F(LinkBlocks, MirrorCraftSendsInputsAndParameters)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    ASSERT_NE(Load("mirrorcraft", "SharedPositions"), nullptr);
    std::string tables;
    for (int k = 0; k < block->GetParameterCount(); ++k)
        tables += ":" + block->GetParameterNames()[static_cast<size_t>(k)] + " 0 0 0 None None None 1.0 " + std::to_string(0.5 * (k + 1)) + "\n";
    block->SetDataFile(dir.Write("mirror.tab", tables));
    Start();

    ShmPartner partner;
    for (const char* open : {"open 1 10", "open 2 39", "open 3 23"})
        ASSERT_EQ(partner.Ask(open), "attached") << open;
    EXPECT_EQ(ShmPartner::Values(partner.Ask("read 1")), Slice(InputValues(0.0), 1, 10));
    const std::vector<double> parameters = ShmPartner::Values(partner.Ask("read 2"));
    ASSERT_EQ(parameters.size(), 39u);
    for (int k = 0; k < 39; ++k)
        EXPECT_EQ(parameters[static_cast<size_t>(k)], 0.5 * (k + 1)) << block->GetParameterNames()[static_cast<size_t>(k)];

    std::vector<double> positions(23);
    for (int k = 0; k < 23; ++k)
        positions[static_cast<size_t>(k)] = -1.5 * k;
    ASSERT_EQ(partner.Ask(WriteCommand(3, 0, positions)), "ok");
    Tick();
    EXPECT_EQ(Outputs(), positions);

    manager.Stop();
    EXPECT_EQ(ShmPartner::Values(partner.Ask("read 1")), Slice(InputValues(0.0), 1, 10));
}

// A partner's NaN or infinity is refused: the output keeps its last good value, told once a run;
// a partner killed while holding the channel's lock leaves it free: the run goes on, unreported.
TEST_F(LinkBlocks, BadValuesAndADeadPartnerLeaveTheRunGoing)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    ASSERT_NE(Load("bridgefcs", "bridgefcs"), nullptr);
    Start();
    ShmPartner partner;
    ASSERT_EQ(partner.Ask("open 1 14"), "attached");
    ASSERT_EQ(partner.Ask("write 1 0 0.25 0 0 0.5"), "ok");
    Tick();
    ASSERT_EQ(block->GetOutputs()[3], 125.0);

    testing::internal::CaptureStderr();
    ASSERT_EQ(partner.Ask("write 1 0 nan 0.75 0 inf"), "ok");
    Tick();
    Tick();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(block->GetOutputs()[0], 0.25);
    EXPECT_EQ(block->GetOutputs()[1], 0.75);
    EXPECT_EQ(block->GetOutputs()[3], 125.0);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("bridgefcs: the partner sent NaN for ElevatorCmd"), std::string::npos) << log;

    ASSERT_EQ(partner.Ask("write 1 0 1 2 3 0.1"), "ok");
    ASSERT_EQ(partner.Ask("hold 1"), "held");
    partner.Kill();
    testing::internal::CaptureStderr();
    Tick();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(block->GetOutputs()[2], 3.0);
    EXPECT_DOUBLE_EQ(block->GetOutputs()[3], 25.0);
}

// A partner that removes the lock object's name when it ends and makes a new one when started
// again (twenty times) still keeps the block's writes out while it holds the lock: the block moves
// to the new lock object, and says so once.
class PartnerStartedAgain : public LinkBlocks {
protected:
    void Rounds(const std::string& library, const std::string& label, int channel, int count)
    {
        ASSERT_NE(Load(library, label), nullptr);
        Start();
        const std::string number = std::to_string(channel);
        const std::string open = "open " + number + " " + std::to_string(count);
        auto partner = std::make_unique<ShmPartner>();
        ASSERT_EQ(partner->Ask(open), "attached");
        testing::internal::CaptureStderr();
        int overwritten = 0;
        for (int round = 0; round < 20; ++round) {
            ASSERT_EQ(partner->Ask("unlink " + number + " lock"), "unlinked");
            partner = std::make_unique<ShmPartner>();
            ASSERT_EQ(partner->Ask(open), "attached");
            ASSERT_EQ(partner->Ask("hold " + number), "held");
            ASSERT_EQ(partner->Ask("write " + number + " 0 -7"), "ok");
            Tick();
            overwritten += ShmPartner::Values(partner->Ask("read " + number)).at(0) != -7.0;
            ASSERT_EQ(partner->Ask("release " + number), "released");
            Tick();
            ASSERT_EQ(ShmPartner::Values(partner->Ask("read " + number)).at(0), 1.0) << "the block's writes resume";
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(overwritten, 0) << "rounds whose value the block overwrote while the partner held the lock";
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
        const std::string followed = ": Copy - a partner replaced the object under this name";
        EXPECT_NE(log.find(library + ": SharedMutex" + number + followed), std::string::npos) << log;
    }
};

TEST_F(PartnerStartedAgain, BridgeFcsChannel2)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    Rounds("bridgefcs", "bridgefcs", 2, 19);
}

TEST_F(PartnerStartedAgain, MirrorCraftChannel1)
{
    TOVREK_WITH_PRIVATE_SHARED_MEMORY();
    Rounds("mirrorcraft", "SharedPositions", 1, 10);
}
