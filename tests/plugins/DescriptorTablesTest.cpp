// Every deliverable plug-in library against its published description table: exports, labels,
// types, rates, the exact name lists with their separators, and the counts the engine will split.
#include "support/PluginBlockHarness.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using plugintest::SplitNames;

std::string PluginPath(const std::string& name)
{
    return std::string(TOVREK_PLUGIN_DIR) + "/" + name + ".so";
}

// F_OK asks only whether the file exists. A library that exists but does not load passes here and
// fails in OpenPlugin.
bool PluginBuilt(const std::string& name)
{
    return access(PluginPath(name).c_str(), F_OK) == 0;
}

// Opened as the program opens plug-ins, and like the program never closed.
void* OpenPlugin(const std::string& name)
{
    // RTLD_NOW resolves the library's functions at once, so an unresolved one fails here and not
    // at its first call. RTLD_LOCAL keeps equally named exports such as nBlocks from serving
    // libraries loaded later. Opening a library again yields the same handle.
    void* handle = dlopen(PluginPath(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        ADD_FAILURE() << "cannot load " << PluginPath(name) << ": " << dlerror();
    return handle;
}

// Gives null for a null handle, for a missing export and for an index outside 0 to *nBlocks - 1,
// so callers need a single check.
const CBlockDescriptor* PluginDescriptor(void* handle, int index)
{
    if (!handle)
        return nullptr;
    const int* count = static_cast<const int*>(dlsym(handle, "nBlocks"));
    // dlsym returns the address of the exported object. nBlocks is therefore read through an int
    // pointer, and pCBlockx is itself the array of descriptor pointers, not a pointer to one.
    auto table = static_cast<const CBlockDescriptor* const*>(dlsym(handle, "pCBlockx"));
    if (!count || !table || index < 0 || index >= *count)
        return nullptr;
    return table[index];
}

// The lists are kept as raw text because their separators are compared too. The counts are written
// out by hand, so that the splitter is checked against fixed numbers and not against its own
// result.
struct ExpectedBlock {
    const char* label;
    int type;
    int rate;
    const char* inputs;
    const char* outputs;
    const char* parameters;
    size_t inputCount, outputCount, parameterCount;
};

// The order of blocks matters: entry i is compared with entry i of the library's table.
struct ExpectedLibrary {
    const char* name;
    bool hasExit;
    bool sharedFunction;  // one function serves as init and step
    std::vector<ExpectedBlock> blocks;
};

// Adjacent literals are joined with nothing between them, so the blank that ends the first one is
// needed: without it "we" and "thIDL" would merge and the 39 names would become 38.
const char* const kStabilityParameters =
    "DB Da Df Dg LB La Le Lf PB Pa Pd Pe Pf Pg Rb Rd Ri Rr Sb Sr Yb Yd Yr ix iy iz iw ms fu ffIDL ffMIL ffAB we "
    "thIDL thMIL thAB mc wa ws";

// The table is a local static, built at the first call, so it does not depend on the order in
// which globals are initialised.
const std::vector<ExpectedLibrary>& Libraries()
{
    static const std::vector<ExpectedLibrary> libraries = {
        {"mirrorcraft", false, false,
         {{"SharedPositions", 1, 50, "dElevator dAileron dRudder dThrottle Flap Gear u v w Alt",
           "xpos ypos zpos xrot yrot zrot eng fuel alpha beta G Velocity M rud dele_p dail_p dflap_p dele_s dail_s "
           "dflap_s P Q R",
           kStabilityParameters, 10, 23, 39}}},
        {"bridgefcs", true, false,
         {{"bridgefcs", 0, 60,
           "StickPitch StickRoll StickYaw StickThrottle P Q R  ElapsedTime ToMATLAB01 ToMATLAB02 ToMATLAB03 "
           "ToMATLAB04 ToMATLAB05 ToMATLAB06 ToMATLAB07 ToMATLAB08 ToMATLAB09 ToMATLAB10",
           "ElevatorCmd AileronCmd RudderCmd ThrottleCmd ToTovrek01 ToTovrek02 ToTovrek03 ToTovrek04 ToTovrek05 "
           "ToTovrek06 ToTovrek07 ToTovrek08 ToTovrek09 ToTovrek10",
           "", 18, 14, 0}}},
        {"bridgecraft", true, false,
         {{"bridgecraft", 1, 60,
           "dElevator dAileron dRudder dThrottle ElapsedTime ToMATLAB01 ToMATLAB02 ToMATLAB03 ToMATLAB04 ToMATLAB05 "
           "ToMATLAB06 ToMATLAB07 ToMATLAB08 ToMATLAB09 ToMATLAB10",
           "xpos ypos zpos xrot yrot zrot alpha beta G Velocity M DeltaRudder DeltaElevator DeltaAileron eng "
           "ToTovrek01 ToTovrek02 ToTovrek03 ToTovrek04 ToTovrek05 ToTovrek06 ToTovrek07 ToTovrek08 ToTovrek09 "
           "ToTovrek10",
           "", 15, 25, 0}}},
        {"scriptstick", false, false,
         {{"Inputs From the file Inputs.txt", 0, 60, "", "StickPitch StickRoll StickYaw StickThrottle", "", 0, 4,
           0}}},
        {"statespace", false, false,
         {{"State Space Aircraft", 1, 50, "dElevator dAileron dRudder dThrottle Alt",
           "xpos ypos zpos xrot yrot zrot Velocity rud dele_p dail_p dele_s dail_s dthrottle ", "", 5, 13, 0}}},
        {"vectorjet", false, false,
         {{"Thrust Vectoring Morvex", 1, 20,
           "dElevator dAileron dRudder dThrottle dtPitch dtYaw Flap Gear Rho Velocity P Q R alpha beta Fgx Fgy Fgz "
           "Mgx Mgy Mgz",
           "udot vdot wdot Pdot Qdot Rdot eng fuel dele dail drud dtPitchOut dtYawOut",
           "DB Da Df Dg LB La Le Lf PB Pa Pd Pe Pf Pg Rb Rd Ri Rr Sb Sr Yb Yd Yr ix iy iz iw ms fu ffIDL ffMIL ffAB "
           "we thIDL thMIL thAB mc wa ws xEX",
           21, 13, 40}}},
        {"fighterjet", false, false,
         {{"Fighter Feedback Gains", 0, 20, "StickPitch StickRoll StickYaw P Q R",
           "dElevator dFlaperon dRudder dDiffTail", "kpitch kroll kyaw", 6, 4, 3},
          {"Fighter", 1, 50,
           "StickThrottle dElevator dFlaperon dRudder dDiffTail u v w Velocity Rho Alt alpha beta P Q R Theta Phi",
           "udot vdot wdot Pdot Qdot Rdot eng fuel aoad absbetad dlef",
           "TMILT MASS C B S IX IY IZ IXZ CGX CGY CGZ CGXP CGYP CGZP CMO CMA CMDE CMDLE CMQ CYB CYDR CYDH CNQ CCQ "
           "CNDH CNBLE CLDR CLDH CLBLE CYDF CNDF CNP CLDF CLP CLR CNR CNDR CNB CLB CN CC",
           18, 11, 42}}},
        {"basicjet", false, false,
         {{"Zephro Aircraft", 1, 50,
           "dElevator dAileron dRudder dThrottle Flap Gear \t Rho Velocity P Q R alpha beta Fgx Fgy Fgz Mgx Mgy Mgz",
           "udot vdot wdot Pdot Qdot Rdot \t eng fuel rud dele_p dail_p dflap_p dele_s dail_s dflap_s",
           "DB Da Df Dg LB La Le Lf PB Pa Pd Pe Pf Pg Rb Rd Ri Rr Sb Sr Yb Yd Yr \t ix iy iz iw ms fu ffIDL ffMIL "
           "ffAB we thIDL thMIL thAB \t mc wa ws \t stallStartDeg stallFullDeg stallKAlpha trimPitch trimRoll "
           "trimYaw \t CGX CGY CGZ AeroRefX AeroRefY AeroRefZ \t ",
           19, 15, 51}}},
        {"liftjet", false, false,
         {{"VTOL Vehicle", 1, 50,
           "DeltaSCmd DeltaTCmd DeltaNCmd DeltapCmd DeltaACmd StickThottle \t u v w P Q R Phi Theta Psi",
           "udot vdot wdot Pdot Qdot Rdot \tInCraftMask eng fuel \tDeltaS DeltaT DeltaN Deltap DeltaA "
           "\tDeltaNDisplay1 DeltaNDisplay2 BladeRotation BodyAngleDisplayBias \t",
           "Weight Ixx Iyy Izz Ixz \tXu Xv Xw Xp Xq Xr XDeltaS XDeltaT XDeltaN \tZu Zv Zw Zp Zq Zr ZDeltaS ZDeltaT "
           "ZDeltaN \tMu Mv Mw MwDot Mp Mq Mr MDeltaS MDeltaT MDeltaN \tYu Yv Yw Yp Yq Yr YDeltap \tLu Lv LvDot Lw "
           "Lp Lq Lr LDeltaA LDeltap \tNu Nv NvDot Nw Np Nq Nr NDeltaA NDeltap \tThrustAngleDisplayBias1 "
           "ThrustAngleDisplayBias2 BodyAngleDisplayBias \t",
           15, 18, 61}}},
        {"gainfcs", false, false,
         {{"Feedback Gains", 0, 20, "StickPitch StickRoll StickYaw StickThrottle P Q R ThrottleFeedback",
           "dElevator dAileron dRudder dThrottle",
           "cmd1 cmd2 cmd3 cmd4 fb_k1 fb_k2 fb_k3 fb_k4 fwd_k1 fwd_k2 fwd_k3 fwd_k4", 8, 4, 12}}},
        {"refmodel", false, false,
         {{"Reference", 1, 50, "dElevator dAileron dRudder dThrottle alpha beta Qbar",
           "udot vdot wdot Pdot Qdot Rdot eng", "Kp Kr Ky Kt", 7, 7, 4}}},
        {"liftfcs", false, false,
         {{"liftfcs", 0, 50, "StickPitch StickRoll StickYaw StickThrottle u v w p q r Theta Phi Beta \t",
           "DeltaSCmd DeltaTCmd DeltaNCmd DeltapCmd DeltaACmd ForwardVelocity\t",
           "Kq KTheta KPitchCmd Ku KuCmd KPitchPro KPitchInt CmdBias\t Kp KPhi KRollCmd KRoll Kv KvCmd \t Kr KBeta "
           "KYawCmd KYaw TWashout \t Kw KThrustU KThrustCmd BiasThrustCmd\t ThrustAngle \t",
           13, 6, 24}}},
        {"vectorfcs", false, true,
         {{"Thrust Vectoring FCS", 0, 15, "StickPitch StickRoll StickYaw StickThrottle P Q R alpha beta WtMLG",
           "dElevator dAileron dRudder dThrottle dtPitch dtYaw", "Kq Ka Kp Kr Kb KtP KtY", 10, 6, 7}}},
    };
    return libraries;
}

// googletest finds this overload by the argument's type, so it must stay in the namespace of
// ExpectedLibrary. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const ExpectedLibrary& library, std::ostream* os)
{
    *os << library.name;
}

class DescriptorTables : public ::testing::TestWithParam<ExpectedLibrary> {};

// The exports are checked before the blocks, because the descriptors are reached through them.
TEST_P(DescriptorTables, LibraryPublishesItsTable)
{
    const ExpectedLibrary& expected = GetParam();
    // A deliverable that was not built is a failure here, whereas the separator test below passes
    // over it.
    ASSERT_TRUE(PluginBuilt(expected.name)) << expected.name << ".so was not built";
    void* handle = OpenPlugin(expected.name);
    ASSERT_NE(handle, nullptr);

    // PluginDescriptor looks up both exports as well, but would give a bare null. Asking for them
    // here lets the failure name the missing one.
    const int* count = static_cast<const int*>(dlsym(handle, "nBlocks"));
    ASSERT_NE(count, nullptr) << "nBlocks";
    // The loop below runs over the expected blocks. Equal counts ensure that no further table
    // entry goes unexamined.
    ASSERT_EQ(*count, static_cast<int>(expected.blocks.size()));
    ASSERT_NE(dlsym(handle, "pCBlockx"), nullptr) << "pCBlockx";
    EXPECT_EQ(dlsym(handle, "CBExit") != nullptr, expected.hasExit) << "CBExit";
    // These exports belong to the other form of plug-in, which publishes an object (see testobject
    // below). A library with a block table must have none of them.
    for (const char* objectFormExport : {"cbVersion", "cbUser", "cUserStruct"})
        EXPECT_EQ(dlsym(handle, objectFormExport), nullptr) << objectFormExport;

    // Filled in pairs, init and then step, so the init function of block i is at 2 * i. Index 2 is
    // thus the init function of the second block.
    std::vector<CBlockFunction> functions;
    for (size_t i = 0; i < expected.blocks.size(); ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        const ExpectedBlock& want = expected.blocks[i];
        const CBlockDescriptor* got = PluginDescriptor(handle, static_cast<int>(i));
        ASSERT_NE(got, nullptr);
        // A list without names must be an empty string and not null: bridgefcs has no parameters
        // and still has to publish "".
        ASSERT_NE(got->pLabel, nullptr);
        ASSERT_NE(got->pInputs, nullptr);
        ASSERT_NE(got->pOutputs, nullptr);
        ASSERT_NE(got->pParameters, nullptr);
        EXPECT_STREQ(got->pLabel, want.label);
        EXPECT_EQ(got->nType, want.type);
        EXPECT_EQ(got->nRate, want.rate);
        // The comparison is exact, down to double blanks, tabs and trailing separators, so tidying
        // a list in a plug-in breaks this test even if the names stay the same.
        EXPECT_STREQ(got->pInputs, want.inputs);
        EXPECT_STREQ(got->pOutputs, want.outputs);
        EXPECT_STREQ(got->pParameters, want.parameters);
        // Runs of separators count as one. The bridgefcs inputs hold 18 names, but a cut at each
        // single blank would give 19 pieces, one of them empty, because two blanks follow R.
        EXPECT_EQ(SplitNames(got->pInputs).size(), want.inputCount);
        EXPECT_EQ(SplitNames(got->pOutputs).size(), want.outputCount);
        EXPECT_EQ(SplitNames(got->pParameters).size(), want.parameterCount);
        ASSERT_NE(got->pInit, nullptr);
        ASSERT_NE(got->pStep, nullptr);
        // Checked in both directions: vectorfcs must use one function for init and step, and the
        // other libraries must have two different ones.
        EXPECT_EQ(got->pInit == got->pStep, expected.sharedFunction);
        functions.push_back(got->pInit);
        functions.push_back(got->pStep);
    }
    // Blocks of one library never share functions with each other.
    if (expected.blocks.size() > 1) {
        EXPECT_NE(functions[0], functions[2]);
    }
}

// The library name becomes the last part of the test name, so it has to be unique and made of
// letters, digits or underscores. The Deliverables prefix keeps these tests in a suite apart from
// the plain DescriptorTables tests below.
INSTANTIATE_TEST_SUITE_P(Deliverables, DescriptorTables, ::testing::ValuesIn(Libraries()),
                         [](const ::testing::TestParamInfo<ExpectedLibrary>& info) { return info.param.name; });

// The separators the engine must cope with, on the lists as the libraries store them.
TEST(DescriptorTables, SeparatorQuirksYieldNoEmptyNames)
{
    // index counts from zero in the split list. An empty name ahead of the expected one would
    // shift it: ElapsedTime would be found at 8 in the bridgefcs inputs, not at 7.
    struct Case {
        const char* library;
        int block;
        int list;  // 0 inputs, 1 outputs, 2 parameters
        size_t index;
        const char* name;
    } cases[] = {
        {"bridgefcs", 0, 0, 7, "ElapsedTime"},   // after a double blank
        {"statespace", 0, 1, 12, "dthrottle"},   // last, before a trailing blank
        {"liftfcs", 0, 1, 5, "ForwardVelocity"}, // last, before a trailing tab
        {"basicjet", 0, 0, 6, "Rho"},            // after " \t "
        {"liftjet", 0, 1, 6, "InCraftMask"},     // after a tab with no blank behind it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        // These libraries are also in Libraries(), so a missing one is already reported by
        // LibraryPublishesItsTable.
        if (!PluginBuilt(c.library))
            continue;
        const CBlockDescriptor* d = PluginDescriptor(OpenPlugin(c.library), c.block);
        ASSERT_NE(d, nullptr);
        // The order must match the codes of Case::list.
        const char* lists[] = {d->pInputs, d->pOutputs, d->pParameters};
        const std::vector<std::string> names = SplitNames(lists[c.list]);
        // Has to stop the test on a short list, since the next line indexes it.
        ASSERT_GT(names.size(), c.index);
        EXPECT_EQ(names[c.index], c.name);
        // The index check cannot see an empty name after the expected one. This loop does, for
        // instance behind the trailing tab of the liftfcs outputs.
        for (const std::string& n : names)
            EXPECT_FALSE(n.empty());
    }
}

// The small libraries the loader's tests use: which exports each one has.
TEST(DescriptorTables, TestLibrariesHaveTheirExports)
{
    // The flags cover both forms of plug-in: nBlocks, pCBlockx and CBExit for a block table,
    // cbVersion and cbUser for an object. The last three testbad rows before testtwoblocks and the
    // testbad_version row show that presence alone does not tell a good library from a bad one,
    // which is why some values are read after the loop.
    struct Case {
        const char* library;
        bool nBlocks, pCBlockx, exitFunction, version, user;
    } cases[] = {
        {"testobject", false, false, false, true, true},
        {"testobject_nover", false, false, false, false, true},
        {"testbad_version", false, false, false, true, true},
        {"testbad_nouser", false, false, false, true, false},
        {"testbad_nonblocks", false, true, false, false, false},
        {"testbad_zeroblocks", true, true, false, false, false},
        {"testbad_nopcblockx", true, false, false, false, false},
        {"testbad_nulllabel", true, true, false, false, false},
        {"testtwoblocks", true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        void* handle = OpenPlugin(c.library);
        // A library that does not load ends the test, because the lookups below need a real
        // handle.
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(dlsym(handle, "nBlocks") != nullptr, c.nBlocks);
        EXPECT_EQ(dlsym(handle, "pCBlockx") != nullptr, c.pCBlockx);
        EXPECT_EQ(dlsym(handle, "CBExit") != nullptr, c.exitFunction);
        EXPECT_EQ(dlsym(handle, "cbVersion") != nullptr, c.version);
        EXPECT_EQ(dlsym(handle, "cbUser") != nullptr, c.user);
    }
    // The comparison is exact, so the export must be a double holding the value nearest to 1.1. A
    // float 1.1 widened to double would not be equal.
    EXPECT_EQ(*static_cast<const double*>(dlsym(OpenPlugin("testobject"), "cbVersion")), 1.1);
    EXPECT_NE(*static_cast<const double*>(dlsym(OpenPlugin("testbad_version"), "cbVersion")), 1.1);
    // The count is present but zero, which differs from testbad_nonblocks, where the symbol itself
    // is absent.
    EXPECT_EQ(*static_cast<const int*>(dlsym(OpenPlugin("testbad_zeroblocks"), "nBlocks")), 0);

    // The object's members as the loader will read them.
    auto* object = static_cast<CUserBlockInterface*>(dlsym(OpenPlugin("testobject"), "cbUser"));
    // cbUser is the object itself and not a pointer to it. Reading its members works only while
    // the test and the library are built with the same class layout.
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->label, "Test Object");
    EXPECT_EQ(SplitNames(object->inputs.c_str()).size(), 2u);
    EXPECT_EQ(static_cast<int>(object->rate), 25);
    EXPECT_EQ(object->attitude.size(), 64u);
}

}  // namespace
