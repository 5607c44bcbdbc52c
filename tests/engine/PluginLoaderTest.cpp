#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/CBUserC.h"
#include "engine/CBUserObject.h"
#include "manager/CodeBlocks.h"
#include "support/FakeClockSource.h"
#include "support/FakeUiPort.h"
#include "support/PluginModelDir.h"
#include "world/GlobalState.h"

namespace {

const int kBuiltInCount = 12;

std::string PluginFile(const std::string& name) { return testsupport::PluginModelDir::Built(name); }

// The library's own counters of init, step and exit calls (the library is shared by every test).
int* TestCalls()
{
    void* handle = dlopen(PluginFile("testtwoblocks").c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle ? static_cast<int*>(dlsym(handle, "testCalls")) : nullptr;
}

// A manager whose model directory is a scratch folder holding links to the built plug-ins.
class PluginLoader : public ::testing::Test {
protected:
    PluginLoader() : manager(nullptr, &source)
    {
        CCodeBlocksHooks hooks;
        hooks.uiMode = [] { return 2; };
        manager.SetHooks(hooks);
        for (const char* name : {"testtwoblocks", "testobject", "testobject_nover", "testbad_nonblocks",
                                 "testbad_zeroblocks", "testbad_nopcblockx", "testbad_version", "testbad_nouser",
                                 "testbad_nulllabel"})
            EXPECT_TRUE(dir.Link(name)) << name;
        CMessageWindowHistory::Instance().Clear();
    }

    void WriteList(const std::string& text) { dir.WriteList(text); }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const FakeUiPort::Box& box : port.Boxes()) texts.push_back(box.text);
        return texts;
    }
    std::string InDir(const std::string& name) const { return dir.File(name); }

    FakeUiPort port;
    FakeUiPort::Installed installed{port};
    FakeClockSource source;
    testsupport::PluginModelDir dir;
    CCodeBlocks manager;
};

}  // namespace

// Every refused library is reported with its own text and skipped; the rest load, descriptor
// blocks of all libraries first, then the object blocks, ordinals running across both.
TEST_F(PluginLoader, FailuresAreReportedAndTheOtherLibrariesLoad)
{
    dir.Write("notalib.so", "this is no library\n");
    WriteList("testobject.dll\n"
              "testbad_nonblocks.dll\n"
              "testtwoblocks.dll\n"
              "testbad_zeroblocks.dll\n"
              "testbad_nopcblockx.dll\n"
              "testbad_version.dll\n"
              "testbad_nouser.dll\n"
              "missing.dll\n"
              "notalib.dll\n"
              "testobject_nover.dll\n");
    ASSERT_EQ(manager.LoadPlugins(), 1);

    // One box per kind of complaint: the second library without blocks is only logged.
    const std::vector<std::string> expected = {
        "nBlocks" + InDir("testbad_nonblocks.so"),
        "pCBlockx" + InDir("testbad_nopcblockx.so"),
        "CCodeBlocks:: The following DLL returns version #1 for its cbVersion. The version used in this copy of "
        "Tovrek is #1.1.\n Please recompile with the correct version of ZivaZizevUziz.\n DLL:" +
            InDir("testbad_version.so"),
        "CCodeBlocks:: could not read the following DLL:\n" + InDir("testbad_nouser.so"),
        "MODEL: Could not find:" + InDir("missing.so"),
        InDir("notalib.so"),
    };
    EXPECT_EQ(BoxTexts(), expected);
    for (const FakeUiPort::Box& box : port.Boxes()) EXPECT_EQ(box.style, CMessageReporter::StyleForKind(2));
    EXPECT_NE(CMessageWindowHistory::Instance().Text().find("nBlocks" + InDir("testbad_zeroblocks.so")),
              std::string::npos);

    struct Row {
        const char* label;
        int type;
        int rate;
        int inputs, outputs, parameters;
    };
    const Row rows[] = {
        {"Test Block A", 0, 10, 1, 1, 1},
        {"Test Block B", 1, 0, 0, 0, 0},
        {"Test Object", 11, 25, 2, 1, 0},
        {"Test Object", 11, 25, 2, 1, 0},
    };
    ASSERT_EQ(manager.GetBlockCount(), kBuiltInCount + 4);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const int i = kBuiltInCount + k;
        CCodeBlock* block = manager.GetBlock(i);
        EXPECT_EQ(block->GetLabel(), rows[k].label);
        EXPECT_EQ(block->GetType(), rows[k].type);
        EXPECT_EQ(block->GetRate(), rows[k].rate);
        EXPECT_EQ(block->GetInputCount(), rows[k].inputs);
        EXPECT_EQ(block->GetOutputCount(), rows[k].outputs);
        EXPECT_EQ(block->GetParameterCount(), rows[k].parameters);
        EXPECT_EQ(block->GetIndex(), i);
        EXPECT_EQ(block->GetPluginOrdinal(), k + 1);
    }
    CCodeBlock* a = manager.GetBlock(kBuiltInCount);
    CCodeBlock* b = manager.GetBlock(kBuiltInCount + 1);
    EXPECT_NE(dynamic_cast<CBUserC*>(a), nullptr);
    EXPECT_EQ(a->GetOwner(), nullptr);
    EXPECT_EQ(a->GetUserStruct(), nullptr);
    EXPECT_NE(a->m_pfnInit, nullptr);
    EXPECT_NE(a->m_pfnExit, nullptr);
    EXPECT_EQ(b->m_pfnExit, a->m_pfnExit);
    EXPECT_EQ(b->m_pfnStep, nullptr);

    for (int k = 2; k < 4; ++k) {
        CCodeBlock* object = manager.GetBlock(kBuiltInCount + k);
        EXPECT_NE(dynamic_cast<CBUserObject*>(object), nullptr);
        EXPECT_EQ(object->GetOwner(), &manager);
        EXPECT_NE(object->GetUserStruct(), nullptr);
        EXPECT_EQ(object->GetInputName(1), "b");
        EXPECT_EQ(object->IsConfigured(), 1);
        EXPECT_EQ(object->IsReady(), 1);
        for (int mode = 0; mode < 7; ++mode) EXPECT_EQ(object->IsEnabledInMode(mode), 0) << mode;
    }
    EXPECT_EQ(manager.GetPluginFunctionBlocks().size(), 2u);
    EXPECT_EQ(manager.GetPluginObjectBlocks().size(), 2u);

    // Each library that loaded is logged with where it really lies.
    const std::string log = CMessageWindowHistory::Instance().Text();
    EXPECT_NE(log.find("Loaded plug-in library " + PluginFile("testtwoblocks")), std::string::npos) << log;
}

// List lines: leading blanks and trailing comments, a word that is absolute from the root, a
// blank line (the model directory itself, which is no library), and a line longer than a read,
// whose second piece is read as a line of its own.
TEST_F(PluginLoader, ListLinesNameLibrariesByTheirFirstWord)
{
    std::string absolute = PluginFile("testobject_nover");
    for (char& c : absolute)
        if (c == '/') c = '\\';
    absolute.replace(absolute.size() - 3, 3, ".DLL");
    WriteList(" \t  testtwoblocks.dll   the two test blocks\n" + absolute + "\r\n\n" + std::string(255, ' ') +
              "testobject.dll\n");
    ASSERT_EQ(manager.LoadPlugins(), 1);

    ASSERT_EQ(manager.GetBlockCount(), kBuiltInCount + 4);
    EXPECT_EQ(manager.GetBlockLabel(kBuiltInCount), "Test Block A");
    EXPECT_EQ(manager.GetBlockLabel(kBuiltInCount + 1), "Test Block B");
    EXPECT_EQ(manager.GetBlockType(kBuiltInCount + 2), 11);
    EXPECT_EQ(manager.GetBlockType(kBuiltInCount + 3), 11);
    // The blank line and the blank first piece of the long line: one box, the second only logged.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>(1, dir.Path() + "/"));
}

TEST_F(PluginLoader, DisabledPlugInsStillNeedTheList)
{
    G.plugins_enabled = 0;
    EXPECT_EQ(manager.LoadPlugins(), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{InDir("modelcap.txt")});

    WriteList("testtwoblocks.dll\nmissing.dll\n");
    EXPECT_EQ(manager.LoadPlugins(), 1);
    EXPECT_EQ(manager.GetBlockCount(), kBuiltInCount);
    EXPECT_EQ(port.Boxes().size(), 1u);
}

// Null labels and name lists are reported, never read: the labelled description still gives
// its block, with no signals.
TEST_F(PluginLoader, NullFieldsOfADescriptionAreReported)
{
    WriteList("testbad_nulllabel.dll\n");
    ASSERT_EQ(manager.LoadPlugins(), 1);
    ASSERT_EQ(manager.GetBlockCount(), kBuiltInCount + 1);
    CCodeBlock* block = manager.GetBlock(kBuiltInCount);
    EXPECT_EQ(block->GetLabel(), "Test Null Lists");
    EXPECT_EQ(block->GetInputCount() + block->GetOutputCount() + block->GetParameterCount(), 0);
    const std::string path = InDir("testbad_nulllabel.so");
    const std::vector<std::string> expected = {
        "CCodeBlocks:: description 0 has no label; it gives no block. DLL:" + path,
        "CCodeBlocks:: description 1 has no input list; it is read as empty. DLL:" + path,
    };
    EXPECT_EQ(BoxTexts(), expected);
    const std::string log = CMessageWindowHistory::Instance().Text();
    for (const char* list : {"output", "parameter"})
        EXPECT_NE(log.find("description 1 has no " + std::string(list) + " list; it is read as empty. DLL:" + path),
                  std::string::npos)
            << list;
}

// A list naming hundreds of missing libraries raises one box before the window shows; the first
// few are logged in full, the rest counted, and the libraries that are there still load.
TEST_F(PluginLoader, AListOfManyMissingLibrariesCostsOneBox)
{
    std::string list;
    for (int i = 0; i < 300; ++i) list += "gone" + std::to_string(i) + ".dll\n";
    list += "testtwoblocks.dll\n";
    WriteList(list);
    ASSERT_EQ(manager.LoadPlugins(), 1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"MODEL: Could not find:" + InDir("gone0.so")});
    const std::string log = CMessageWindowHistory::Instance().Text();
    EXPECT_NE(log.find("MODEL: Could not find:" + InDir("gone20.so")), std::string::npos);
    EXPECT_EQ(log.find("MODEL: Could not find:" + InDir("gone21.so")), std::string::npos);
    EXPECT_NE(log.find("279 more reports of missing libraries were left out"), std::string::npos) << log;
    EXPECT_EQ(manager.GetBlockCount(), kBuiltInCount + 2);
}

// A real library through a whole run: initialise at start, one compute per period, and the
// library's exit function from each of its blocks at stop.
TEST_F(PluginLoader, DescriptorBlocksRunThroughTheManager)
{
    int* calls = TestCalls();
    ASSERT_NE(calls, nullptr);
    WriteList("testtwoblocks.dll\n");
    ASSERT_EQ(manager.LoadPlugins(), 1);
    for (int i = 0; i < kBuiltInCount; ++i) manager.GetBlock(i)->EnableInMode(0, 7);
    CCodeBlock* a = manager.GetBlock(kBuiltInCount);
    CCodeBlock* b = manager.GetBlock(kBuiltInCount + 1);
    a->EnableInMode(1, 2);
    b->EnableInMode(1, 2);
    a->SetDataFile(dir.Write("k.tab", ":k 0 0 0 None None None 1.0 2.5\n"));
    a->GetInputRecord(0)->m_dDefault = 4.0;

    // A run of the simulation mode takes its blocks from the mode's configuration file.
    manager.GetModeFiles()[2] = dir.File("run.sim.ini");
    manager.SaveConfiguration(2, 1);
    const int before[3] = {calls[0], calls[1], calls[2]};
    ASSERT_EQ(manager.Start(), 1);
    EXPECT_EQ(calls[0] - before[0], 1);
    double dt = 0.0;
    for (int tick = 0; tick < 3; ++tick) {
        source.counter += 100;  // one period of 10 Hz
        EXPECT_EQ(manager.Tick(dt), 1);
    }
    EXPECT_EQ(calls[1] - before[1], 3);
    EXPECT_DOUBLE_EQ(a->GetOutputs()[0], 10.0);
    manager.Stop();
    EXPECT_EQ(calls[2] - before[2], 2);
    EXPECT_TRUE(port.Boxes().empty());
}

// The object block of the test library: its step computes a + b, a failed step is reported
// with the library's own text and stops the run's tick, and a failed configure is reported.
TEST_F(PluginLoader, ObjectBlockRunsThroughTheManager)
{
    WriteList("testobject.dll\n");
    ASSERT_EQ(manager.LoadPlugins(), 1);
    for (int i = 0; i < kBuiltInCount; ++i) manager.GetBlock(i)->EnableInMode(0, 7);
    CCodeBlock* object = manager.GetBlock(kBuiltInCount);
    object->EnableInMode(1, 2);
    object->GetInputRecord(0)->m_dDefault = 1.0;
    object->GetInputRecord(1)->m_dDefault = 2.0;
    manager.GetModeFiles()[2] = dir.File("run.sim.ini");
    manager.SaveConfiguration(2, 1);

    ASSERT_EQ(manager.Start(), 1);
    double dt = 0.0;
    source.counter += 40;  // one period of 25 Hz
    EXPECT_EQ(manager.Tick(dt), 1);
    EXPECT_DOUBLE_EQ(object->GetOutputs()[0], 3.0);
    object->GetInputRecord(0)->m_dDefault = -1.0;
    source.counter += 40;
    EXPECT_EQ(manager.Tick(dt), 0);
    manager.Stop();
    EXPECT_EQ(object->Configure(nullptr), 0);
    const std::vector<std::string> expected = {"Test Object: negative input", "Test Object has no dialog"};
    EXPECT_EQ(BoxTexts(), expected);
}
