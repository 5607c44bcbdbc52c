// The two stability-derivative jet models (vectorjet, basicjet) driven through their descriptions:
// the alpha factors, actuators, engine, fuel, low-speed and zero-divisor cases, and each
// aerodynamic term on its own.
#include "support/PluginBlockHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// Turns the weights in the parameter table, given in pounds, into the mass that the thrust and the
// forces are divided by.
constexpr double kSlugsPerPound = 0.031080997078386276;
// Expected values must use this rounded constant. At 35 degrees it differs from pi / 180 by about
// 2e-8 rad, which is more than the 1e-9 tolerance of the factor tests.
constexpr double kDegrees = 0.017453292;  // the models' degrees-to-radians constant
// The test below ten squared feet per second fills this many leading entries by index, so it
// relies on the shared parameters coming first in both tables.
constexpr size_t kSharedParameterCount = 39;  // DB .. ws, the same in both models

using plugintest::PluginBlock;
using plugintest::SplitNames;

// The block of a jet library, as the program makes it.
PluginBlock MakeJet(const std::string& library)
{
    return PluginBlock(library, library == "vectorjet" ? "Thrust Vectoring Morvex" : "Zephro Aircraft");
}

using Settings = std::vector<std::pair<const char*, double>>;

// Sets inputs or parameters by name, whichever list holds the name.
void Apply(PluginBlock& b, const Settings& settings)
{
    // Inputs are looked up first, and any other name is taken as a parameter. Nothing is cleared,
    // so values from an earlier call stay unless they are set again; later entries override
    // earlier ones.
    const std::vector<std::string> inputs = SplitNames(b.Descriptor().pInputs);
    for (const auto& [name, value] : settings) {
        if (std::find(inputs.begin(), inputs.end(), name) != inputs.end())
            b.In(name) = value;
        else
            b.Par(name) = value;
    }
}

// The order must match TermCase::expected, which is compared index by index.
const char* const kAccelerations[6] = {"udot", "vdot", "wdot", "Pdot", "Qdot", "Rdot"};

// Air data and mass properties under which every acceleration reads as its coefficient:
// qbar*S = mass = ix = iy = iz, with unit chord and span. No fuel, so the engine stays off and
// gives no thrust.
constexpr double kVelocity = 100.0;
constexpr double kRho = 0.002;
const double kV = kVelocity * 1.68;
// With a speed of 100 * 1.68 = 168 this is 0.001 * 168 * 168 = 28.224, for a wing area of 1.
const double kQs = 0.5 * kRho * (kV * kV) * 1.0;
// The weight is divided by kSlugsPerPound so that the mass comes out as kQs again. A force of kQs
// * C over that mass then reads C. Apply this before a case's own settings.
const Settings kUnitScales = {
    {"Velocity", kVelocity}, {"Rho", kRho}, {"wa", 1.0}, {"mc", 1.0}, {"ws", 1.0},
    {"ix", kQs}, {"iy", kQs}, {"iz", kQs}, {"we", kQs / kSlugsPerPound}, {"fu", 0.0},
};

class JetModel : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        block = std::make_unique<PluginBlock>(MakeJet(GetParam()));
        vectorjet = std::string(GetParam()) == "vectorjet";
        // The models advance by different fixed time steps, so expectations about power and thrust
        // scale with dt instead of being written out twice.
        dt = vectorjet ? 0.05 : 0.02;
    }
    PluginBlock& b() { return *block; }

    std::unique_ptr<PluginBlock> block;
    bool vectorjet = false;
    double dt = 0.0;
};

// --- alpha factors --------------------------------------------------------------------------

// Pitching-moment coefficient read back through Qdot under unit scales.
double PitchCoefficient(PluginBlock& b, double alpha, const Settings& extra)
{
    // Clearing both lists first makes each call independent of the previous one. Alpha is written
    // last, so it wins over any alpha in the extra settings.
    std::fill(b.parameters.begin(), b.parameters.end(), 0.0);
    std::fill(b.inputs.begin(), b.inputs.end(), 0.0);
    Apply(b, kUnitScales);
    Apply(b, extra);
    b.In("alpha") = alpha;
    b.Init();
    b.Step();
    return b.Out("Qdot");
}

TEST(JetModelFactors, LiftAndControlFactorsAgainstAlpha)
{
    // k1 is the factor on the base pitching moment and k2 the factor on the flap's. k2 is 2 -
    // 1.6667 * alpha capped at 1: at 0.675 it is 0.875, while at 30 degrees (0.524 rad) the
    // formula would give 1.13 and the cap holds.
    struct Case {
        const char* library;
        double alpha;
        double k1, k2;
    } cases[] = {
        {"vectorjet", 0.3, 1.0, 1.0},
        {"vectorjet", 0.675, 0.5, 0.875},
        {"vectorjet", -0.675, 0.5, 0.875},
        {"vectorjet", 1.0, 0.0, 1.0 * (2.0 - 1.6666666666666667 * 1.0)},
        {"vectorjet", 3.0, 0.5, -1.0},  // reversed flow
        {"basicjet", 0.3, 1.0, 1.0},
        {"basicjet", 30 * kDegrees, 1.0, 1.0},
        {"basicjet", 35 * kDegrees, 0.5, 2.0 - 1.6666666666666667 * 35 * kDegrees},  // past 0.6 rad
        {"basicjet", 45 * kDegrees, 0.0, 1.0 * (2.0 - 1.6666666666666667 * 45 * kDegrees)},
        {"basicjet", 3.0, 0.5, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library) + " alpha " + std::to_string(c.alpha));
        PluginBlock b = MakeJet(c.library);
        // The size of the parameter table tells the models apart, because the stall angles are
        // parameters in basicjet alone. With 30 and 40 degrees set, 35 lies halfway and k1 is 0.5.
        const Settings stall = b.parameters.size() > 40
                                   ? Settings{{"stallStartDeg", 30.0}, {"stallFullDeg", 40.0}}
                                   : Settings{};
        Settings lift = stall, control = stall;
        // A unit PB makes Qdot read k1 directly, and a unit Pf with Flap at 1 makes it read k2.
        lift.push_back({"PB", 1.0});
        control.insert(control.end(), {{"Pf", 1.0}, {"Flap", 1.0}});
        EXPECT_NEAR(PitchCoefficient(b, c.alpha, lift), c.k1, 1e-9);
        EXPECT_NEAR(PitchCoefficient(b, c.alpha, control), c.k2, 1e-9);
    }
}

TEST(JetModelFactors, BasicJetAlphaTermGrowsPastStall)
{
    PluginBlock b = MakeJet("basicjet");
    const double alpha = 35 * kDegrees;  // k1 = 0.5
    const Settings stall = {{"stallStartDeg", 30.0}, {"stallFullDeg", 40.0}, {"Pa", -0.5}, {"stallKAlpha", 2.0}};
    // Halfway through the stall range the alpha term is multiplied by 1 + 0.5 * 2.0 = 2. It is not
    // reduced by k1 as the PB term is.
    EXPECT_NEAR(PitchCoefficient(b, alpha, stall), -0.5 * alpha * (1.0 + 0.5 * 2.0), 1e-9);
}

// --- each aerodynamic term on its own --------------------------------------------------------

struct TermCase {
    const char* name;
    const char* only;  // nullptr: both models
    // Applied over kUnitScales, so a case lists just the values that make up its term.
    Settings settings;
    double expected[6];  // udot vdot wdot Pdot Qdot Rdot
};

TEST_P(JetModel, EachAerodynamicTermAlone)
{
    // Damping terms are scaled by chord or span over twice the speed. With unit lengths that is
    // 0.5 / 168, so pitch damping gives -10 * 0.2 * h, about -0.006.
    const double h = 0.5 / kV;
    // Drag and lift are turned from the airflow into body axes: drag D gives -D * cos(alpha) along
    // x and -D * sin(alpha) along z, lift L gives L * sin(alpha) and -L * cos(alpha).
    const double a = 0.1, sa = std::sin(0.1), ca = std::cos(0.1);
    const double stalled = 30 * kDegrees;  // halfway between stall angles of 20 and 40 degrees
    // The clamped and unclamped rows share their inputs. vectorjet limits Flap to 1 and Gear to 0,
    // leaving -0.1; basicjet takes them as given, so udot is -(0.1 * 2 - 1) = 0.8. In the
    // reference point rows a force reappears as a moment times its arm: wdot of -0.5 with AeroRefX
    // at 2 gives Qdot of -1.
    const TermCase cases[] = {
        {"drag", nullptr, {{"DB", 0.02}}, {-0.02, 0, 0, 0, 0, 0}},
        {"drag at alpha", nullptr, {{"DB", 0.02}, {"alpha", a}}, {-0.02 * ca, 0, -0.02 * sa, 0, 0, 0}},
        {"drag per alpha", nullptr, {{"Da", 0.5}, {"alpha", a}}, {-0.05 * ca, 0, -0.05 * sa, 0, 0, 0}},
        {"drag per flap", nullptr, {{"Df", 0.1}, {"Flap", 1.0}}, {-0.1, 0, 0, 0, 0, 0}},
        {"drag per gear", nullptr, {{"Dg", 0.03}, {"Gear", 1.0}}, {-0.03, 0, 0, 0, 0, 0}},
        {"lift", nullptr, {{"LB", 0.5}, {"alpha", a}}, {0.5 * sa, 0, -0.5 * ca, 0, 0, 0}},
        {"lift per alpha", nullptr, {{"La", 4.0}, {"alpha", a}}, {0.4 * sa, 0, -0.4 * ca, 0, 0, 0}},
        {"lift per flap", nullptr, {{"Lf", 0.3}, {"Flap", 1.0}}, {0, 0, -0.3, 0, 0, 0}},
        {"lift per elevator", nullptr, {{"Le", 0.4}, {"dElevator", 0.05}}, {0, 0, -0.02, 0, 0, 0}},
        {"pitch", nullptr, {{"PB", 0.1}}, {0, 0, 0, 0, 0.1, 0}},
        {"pitch per alpha", nullptr, {{"Pa", -0.5}, {"alpha", a}}, {0, 0, 0, 0, -0.05, 0}},
        {"pitch per elevator", nullptr, {{"Pe", -1.0}, {"dElevator", 0.05}}, {0, 0, 0, 0, -0.05, 0}},
        {"pitch per flap", nullptr, {{"Pf", 0.2}, {"Flap", 1.0}}, {0, 0, 0, 0, 0.2, 0}},
        {"pitch per gear", nullptr, {{"Pg", 0.1}, {"Gear", 1.0}}, {0, 0, 0, 0, 0.1, 0}},
        {"pitch damping", nullptr, {{"Pd", -10.0}, {"Q", 0.2}}, {0, 0, 0, 0, -10.0 * 0.2 * h, 0}},
        {"side force per beta", nullptr, {{"Sb", -0.8}, {"beta", 0.1}}, {0, -0.08, 0, 0, 0, 0}},
        {"side force per rudder", nullptr, {{"Sr", 0.2}, {"dRudder", 0.05}}, {0, 0.01, 0, 0, 0, 0}},
        {"roll per beta", nullptr, {{"Rb", -0.1}, {"beta", 0.1}}, {0, 0, 0, -0.01, 0, 0}},
        {"roll per aileron", nullptr, {{"Ri", 0.2}, {"dAileron", 0.05}}, {0, 0, 0, 0.01, 0, 0}},
        {"roll per rudder", nullptr, {{"Rr", 0.01}, {"dRudder", 0.05}}, {0, 0, 0, 0.0005, 0, 0}},
        {"roll damping", nullptr, {{"Rd", -0.4}, {"P", 0.5}}, {0, 0, 0, -0.4 * 0.5 * h, 0, 0}},
        {"yaw per beta", nullptr, {{"Yb", 0.1}, {"beta", 0.1}}, {0, 0, 0, 0, 0, 0.01}},
        {"yaw per rudder", nullptr, {{"Yr", -0.1}, {"dRudder", 0.05}}, {0, 0, 0, 0, 0, -0.005}},
        {"yaw damping", nullptr, {{"Yd", -0.2}, {"R", 0.3}}, {0, 0, 0, 0, 0, -0.2 * 0.3 * h}},
        {"flap and gear clamped", "vectorjet", {{"Df", 0.1}, {"Flap", 2.0}, {"Dg", 1.0}, {"Gear", -1.0}},
         {-0.1, 0, 0, 0, 0, 0}},
        {"flap and gear unclamped", "basicjet", {{"Df", 0.1}, {"Flap", 2.0}, {"Dg", 1.0}, {"Gear", -1.0}},
         {0.8, 0, 0, 0, 0, 0}},
        {"trims add to commands", "basicjet",
         {{"Pe", -1.0}, {"trimPitch", 0.05}, {"Ri", 1.0}, {"trimRoll", 0.02}, {"Yr", 1.0}, {"trimYaw", 0.03}},
         {0, 0, 0, 0.02, -0.05, 0.03}},
        {"lift behind the centre of gravity", "basicjet", {{"LB", 0.5}, {"AeroRefX", 2.0}},
         {0, 0, -0.5, 0, 2.0 * -0.5, 0}},
        {"drag below the centre of gravity", "basicjet", {{"DB", 0.1}, {"AeroRefZ", 1.0}},
         {-0.1, 0, 0, 0, -1.0 * -0.1, 0}},
        {"lift beside the centre of gravity", "basicjet", {{"LB", 0.5}, {"CGY", -1.0}}, {0, 0, -0.5, -0.5, 0, 0}},
        {"drag beside the centre of gravity", "basicjet", {{"DB", 0.1}, {"CGY", -1.0}},
         {-0.1, 0, 0, 0, 0, -0.1}},
        {"side force ahead of the centre of gravity", "basicjet", {{"Sb", -0.8}, {"beta", 0.1}, {"CGX", -1.0}},
         {0, -0.08, 0, 0, 0, -1.0 * -0.08}},
        {"side force below the centre of gravity", "basicjet", {{"Sb", -0.8}, {"beta", 0.1}, {"AeroRefZ", 1.0}},
         {0, -0.08, 0, -0.08, 0, 0}},
        {"alpha term past stall", "basicjet",
         {{"Pa", -0.5}, {"stallKAlpha", 2.0}, {"stallStartDeg", 20.0}, {"stallFullDeg", 40.0}, {"alpha", stalled}},
         {0, 0, 0, 0, -0.5 * stalled * 2.0, 0}},
    };
    for (const TermCase& c : cases) {
        if (c.only && c.only != std::string(GetParam()))
            continue;
        SCOPED_TRACE(c.name);
        // All cases share one block, so the last case has to be wiped before the unit scales and
        // then the new settings go in.
        std::fill(b().parameters.begin(), b().parameters.end(), 0.0);
        std::fill(b().inputs.begin(), b().inputs.end(), 0.0);
        Apply(b(), kUnitScales);
        Apply(b(), c.settings);
        b().Init();
        // One step is enough for vectorjet because its actuators move up to 0.05 a step and no
        // command in its rows exceeds 0.05. A larger command would need more steps here.
        b().Step();
        // The relative part of the tolerance suits the large terms, and the 1e-12 floor keeps the
        // axes expected to stay at zero tight.
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(b().Out(kAccelerations[i]), c.expected[i], 1e-12 + 1e-9 * std::fabs(c.expected[i]))
                << kAccelerations[i];
    }
}

// --- actuators and display outputs -----------------------------------------------------------

TEST(JetModelSurfaces, VectorJetActuatorsAreRateAndPositionLimited)
{
    struct Case {
        const char* command;
        const char* position;
        double limit;
    } cases[] = {
        {"dElevator", "dele", 0.37}, {"dAileron", "dail", 0.53},        {"dRudder", "drud", 0.19},
        {"dtPitch", "dtPitchOut", 0.19}, {"dtYaw", "dtYawOut", 0.19},
    };
    for (const Case& c : cases) {
        for (double sign : {1.0, -1.0}) {
            SCOPED_TRACE(std::string(c.command) + (sign > 0 ? " up" : " down"));
            PluginBlock b = MakeJet("vectorjet");
            Apply(b, kUnitScales);
            b.Init();
            // A command of 1 or -1 lies beyond every limit in the table, so the rate limit acts
            // first and the position limit last.
            b.In(c.command) = sign;
            // Steps needed to reach the stop: 0.37 / 0.05 = 7.4 gives 8. The small subtraction
            // keeps rounding from adding a step if a limit is an exact multiple of 0.05.
            const int steps = static_cast<int>(std::ceil(c.limit / 0.05 - 1e-9));
            for (int i = 1; i < steps; ++i) {
                b.Step();
                EXPECT_NEAR(b.Out(c.position), sign * 0.05 * i, 1e-12) << "step " << i;
            }
            // The last step covers just the remainder, for the elevator from 0.35 to 0.37, and one
            // more step must not move the surface past the stop.
            b.Step();
            EXPECT_DOUBLE_EQ(b.Out(c.position), sign * c.limit);
            b.Step();
            EXPECT_DOUBLE_EQ(b.Out(c.position), sign * c.limit);
        }
    }
    // A small change of command is followed within one step.
    PluginBlock b = MakeJet("vectorjet");
    Apply(b, kUnitScales);
    b.Init();
    b.In("dElevator") = 0.03;
    b.Step();
    EXPECT_NEAR(b.Out("dele"), 0.03, 1e-15);
}

TEST(JetModelSurfaces, BasicJetDisplaysTrimmedLimitedSurfaces)
{
    // In the first case the elevator total is 0.1 + 0.05 = 0.15 and a fifth of the aileron, 0.04,
    // is mixed in with the same sign on both sides. dail_p is -(0.2 + 0.3) and dail_s is 0.2 -
    // 0.3, so the flap moves both ailerons together. The other cases drive these sums into the
    // stops near 45 and 60 degrees.
    struct Case {
        Settings settings;
        double rud, dele_p, dele_s, dail_p, dail_s;
    } cases[] = {
        {{{"dElevator", 0.1}, {"trimPitch", 0.05}, {"dAileron", 0.2}, {"dRudder", 0.3}, {"Flap", 0.3}},
         -0.3, -0.5 * (0.15 - 0.04), -0.5 * (-0.15 - 0.04), -0.5, -0.1},
        {{{"dRudder", 0.5}, {"trimYaw", 0.5}, {"dElevator", 2.0}, {"dAileron", 2.0}, {"trimRoll", 0.5}},
         -0.7853975, -0.5 * (2.0 - 0.5), 0.7853975, -1.0471966666666666, 1.0471966666666666},
        {{{"dRudder", -3.0}, {"dElevator", -3.0}, {"Flap", 2.0}}, 0.7853975, 0.7853975, -0.7853975,
         -1.0471966666666666, -1.0471966666666666},
    };
    for (const Case& c : cases) {
        PluginBlock b = MakeJet("basicjet");
        Apply(b, kUnitScales);
        b.Init();
        Apply(b, c.settings);
        // A single step shows the full deflection, as basicjet has no rate limit on these
        // displays.
        b.Step();
        EXPECT_NEAR(b.Out("rud"), c.rud, 1e-12);
        EXPECT_NEAR(b.Out("dele_p"), c.dele_p, 1e-12);
        EXPECT_NEAR(b.Out("dele_s"), c.dele_s, 1e-12);
        EXPECT_NEAR(b.Out("dail_p"), c.dail_p, 1e-12);
        EXPECT_NEAR(b.Out("dail_s"), c.dail_s, 1e-12);
        // The flap outputs stay at zero even with Flap set, since its effect is shown through
        // dail_p and dail_s.
        EXPECT_EQ(b.Out("dflap_p"), 0.0);
        EXPECT_EQ(b.Out("dflap_s"), 0.0);
    }
}

// --- engine and fuel -------------------------------------------------------------------------

// A standing craft with fuel, an engine table and no air load (Velocity 0).
const Settings kEngineBench = {
    {"fu", 1000.0}, {"we", 9000.0}, {"ix", 1.0}, {"iy", 1.0}, {"iz", 1.0},
    {"thIDL", 500.0}, {"thMIL", 10000.0}, {"thAB", 16000.0},
    {"ffIDL", 1800.0}, {"ffMIL", 7200.0}, {"ffAB", 36000.0},
};

TEST_P(JetModel, InitialisesFromTheParameters)
{
    Apply(b(), kEngineBench);
    std::fill(b().outputs.begin(), b().outputs.end(), 7.0);
    b().Init();
    for (const char* name : kAccelerations)
        EXPECT_EQ(b().Out(name), 0.0) << name;
    EXPECT_EQ(b().Out("eng"), 0.0);
    // vectorjet reports fuel as a fraction of the initial load and basicjet as the remaining
    // pounds, a difference the later fuel checks also allow for.
    EXPECT_EQ(b().Out("fuel"), vectorjet ? 1.0 : 1000.0);
    if (!vectorjet) {
        for (const char* name : {"rud", "dele_p", "dail_p", "dflap_p", "dele_s", "dail_s", "dflap_s"})
            EXPECT_EQ(b().Out(name), 0.0) << name;
    }
}

TEST_P(JetModel, FirstStepOfPowerFollowsTheRateFactor)
{
    // From rest the gap d between command and power equals the clamped command, and power grows by
    // r * d per second. For 0.6, r is 1 - 4.905 * 0.04954, about 0.757, so the rate is about
    // 0.454. At 0.73394 the sloping part meets the floor of 0.1.
    struct Case {
        double throttle;
        double power;  // after one step from rest, per second of step
    } cases[] = {
        {1.0, 0.1 * 1.0},                               // d beyond 0.73394: r = 0.1
        {0.6, 0.6 * (1.0 - 4.905 * (0.6 - 0.55046))},   // between the corners
        {0.3, 0.3},                                     // r = 1
        {-0.5, 0.0},                                    // command clamped to 0
        {2.0, 0.1 * 1.0},                               // command clamped to 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.throttle);
        Apply(b(), kEngineBench);
        b().Par("thAB") = 10000.0;  // no afterburner: eng reads the power itself
        // Init runs while the previous case's throttle is still in the inputs, and power must
        // start from zero all the same.
        b().Init();
        b().In("dThrottle") = c.throttle;
        b().Step();
        const double power = c.power * dt;
        EXPECT_NEAR(b().Out("eng"), power, 1e-15);
        // Thrust along x from the idle-to-military table, over the mass before the burn.
        const double thrust = 500.0 + (10000.0 - 500.0) * (2.0 * power);
        EXPECT_NEAR(b().Out("udot"), thrust / (10000.0 * kSlugsPerPound), 1e-9);
        const double burn = (1800.0 + (7200.0 - 1800.0) * (2.0 * power) * dt) / 3600.0;
        const double fuelLeft = 1000.0 - burn;
        EXPECT_NEAR(b().Out("fuel"), vectorjet ? fuelLeft / 1000.0 : fuelLeft, 1e-12);
    }
}

TEST_P(JetModel, EngineOutputDoublesWithAnAfterburner)
{
    Apply(b(), kEngineBench);
    b().Init();
    b().In("dThrottle") = 1.0;
    b().Step();
    // With thAB above thMIL the output is twice the power, so full throttle reads 0.01 after one
    // vectorjet step and 0.004 after one basicjet step.
    EXPECT_NEAR(b().Out("eng"), 2.0 * 0.1 * dt, 1e-15);
}

TEST_P(JetModel, SettledPowerGivesThrustFromTheEngineTable)
{
    // Each throttle sits in the middle of one half of the table: 0.25 lies between idle and
    // military thrust and gives 5250, 0.75 lies between military and afterburner and gives 13000.
    struct Case {
        double throttle, thrust;
    } cases[] = {
        {0.25, 500.0 + (10000.0 - 500.0) * 0.5},
        {0.75, 10000.0 + (16000.0 - 10000.0) * 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.throttle);
        Apply(b(), kEngineBench);
        // Without fuel flow the weight stays at 10000 lb through all the steps, so the thrust can
        // be recovered from udot at the end.
        Apply(b(), {{"ffIDL", 0.0}, {"ffMIL", 0.0}, {"ffAB", 0.0}});
        b().Init();
        b().In("dThrottle") = c.throttle;
        // Power closes in on the throttle gradually, so the run lasts 60 simulated seconds: 1200
        // steps of vectorjet or 3000 of basicjet.
        for (int i = 0; i < static_cast<int>(60.0 / dt); ++i)
            b().Step();
        EXPECT_NEAR(b().Out("eng"), 2.0 * c.throttle, 1e-9);
        EXPECT_NEAR(b().Out("udot") * 10000.0 * kSlugsPerPound, c.thrust, 1e-4);
    }
}

TEST_P(JetModel, ReversedFlowFlamesOutAndTheEngineRestartsAfter149Steps)
{
    Apply(b(), kEngineBench);
    b().Par("thAB") = 10000.0;
    b().Init();
    b().In("dThrottle") = 1.0;
    // One step at an alpha of 3 rad puts the engine out. Alpha goes back to zero afterwards, so
    // the wait that follows is not prolonged by the flow itself.
    b().In("alpha") = 3.0;
    b().Step();
    EXPECT_EQ(b().Out("eng"), 0.0);
    EXPECT_EQ(b().Out("udot"), 0.0);  // off with a positive idle thrust: no thrust
    b().In("alpha") = 0.0;
    // Read after the step that put the engine out, so the burn of that step is not part of the
    // comparison below.
    double fuelBefore = b().Out("fuel");
    // The wait is counted in steps, not in seconds: 149 steps are 7.45 s in vectorjet but 2.98 s
    // in basicjet.
    for (int i = 1; i <= 149; ++i) {
        b().Step();
        ASSERT_EQ(b().Out("eng"), 0.0) << "step " << i;
    }
    // Idle flow per step while the engine is off.
    const double idleBurn = 1800.0 / 3600.0 * 149;
    EXPECT_NEAR(b().Out("fuel"), vectorjet ? fuelBefore - idleBurn / 1000.0 : fuelBefore - idleBurn, 1e-9);
    // The throttle was at full all along, yet power builds from zero as in a first step, so none
    // was stored up during the wait.
    b().Step();
    EXPECT_NEAR(b().Out("eng"), 0.1 * dt, 1e-15);
}

TEST_P(JetModel, NegativeIdleThrustActsWhileTheEngineIsOff)
{
    Apply(b(), kEngineBench);
    b().Par("thIDL") = -100.0;
    b().Init();
    b().In("alpha") = 3.0;
    b().Step();
    // A negative idle thrust pulls back on the full 10000 lb, in contrast to the positive one
    // above, which is dropped when the engine is off.
    EXPECT_NEAR(b().Out("udot"), -100.0 / (10000.0 * kSlugsPerPound), 1e-9);
}

TEST_P(JetModel, RunningDryLeavesTheEmptyWeightAndStopsTheEngine)
{
    Apply(b(), kEngineBench);
    Apply(b(), {{"fu", 1.0}, {"ffIDL", 7200.0}, {"thIDL", -100.0}});  // 2 lb a step at idle
    b().Init();
    // The step asks for 2 lb with 1 lb on board; the remainder must stop at zero rather than go
    // negative.
    b().Step();
    EXPECT_EQ(b().Out("fuel"), 0.0);
    EXPECT_EQ(b().Out("eng"), 0.0);
    for (int i = 0; i < 3; ++i) {
        // Full throttle must not bring the engine back once the fuel is gone.
        b().In("dThrottle") = 1.0;
        b().Step();
        EXPECT_EQ(b().Out("fuel"), 0.0);
        EXPECT_EQ(b().Out("eng"), 0.0);
        // Off, so the negative idle thrust acts on the empty weight alone.
        EXPECT_NEAR(b().Out("udot"), -100.0 / (9000.0 * kSlugsPerPound), 1e-9);
    }
    // A new run starts full again.
    b().Init();
    // One pound of fuel makes both units agree, as the full fraction and the full load are each
    // 1.0.
    EXPECT_EQ(b().Out("fuel"), 1.0);
}

TEST(JetModelEngine, VectorJetNozzlesTiltThrustAndAddMoments)
{
    PluginBlock b = MakeJet("vectorjet");
    Apply(b, kEngineBench);
    // Unequal iy and iz show up a swap of the two moments, and equal thMIL and thAB keep the
    // afterburner out of it.
    Apply(b, {{"thAB", 10000.0}, {"xEX", 20.0}, {"iy", 50.0}, {"iz", 70.0}});
    b.Init();
    b.In("dThrottle") = 1.0;
    // Both nozzle commands are smaller than the 0.05 an actuator moves in a step, so they are
    // reached in full before the thrust is checked.
    b.In("dtPitch") = 0.04;
    b.In("dtYaw") = -0.03;
    b.Step();
    const double power = 0.1 * 0.05;
    const double thrust = 500.0 + (10000.0 - 500.0) * (2.0 * power);
    const double p = 0.04, y = -0.03;
    // The three components are one thrust vector turned by both angles. A positive pitch angle
    // gives a negative z force, and through the 20 ft arm that becomes a positive Qdot.
    const double tx = thrust * std::cos(y) * std::cos(p);
    const double ty = thrust * std::sin(y) * std::cos(p);
    const double tz = -thrust * std::cos(y) * std::sin(p);
    const double mass = 10000.0 * kSlugsPerPound;
    EXPECT_NEAR(b.Out("udot"), tx / mass, 1e-9);
    EXPECT_NEAR(b.Out("vdot"), ty / mass, 1e-9);
    EXPECT_NEAR(b.Out("wdot"), tz / mass, 1e-9);
    EXPECT_NEAR(b.Out("Qdot"), -20.0 * tz / 50.0, 1e-9);
    EXPECT_NEAR(b.Out("Rdot"), 20.0 * ty / 70.0, 1e-9);
    EXPECT_NEAR(b.Out("dtPitchOut"), p, 1e-15);
    EXPECT_NEAR(b.Out("dtYawOut"), y, 1e-15);
}

// --- low speed, gyroscopic and added terms -----------------------------------------------------

TEST_P(JetModel, BelowTenSquaredFeetPerSecondOnlyThrustInertiaAndAddedTermsRemain)
{
    // Every aerodynamic coefficient set; at Velocity 1.8 (V^2 = 9.144576) none of them acts.
    for (size_t i = 0; i < kSharedParameterCount; ++i)
        b().parameters[i] = 0.37 + 0.01 * static_cast<double>(i);
    const double ix = 900.0, iy = 1500.0, iz = 2000.0, iw = 60.0;
    Apply(b(), kEngineBench);
    Apply(b(), {{"ix", ix}, {"iy", iy}, {"iz", iz}, {"iw", iw}, {"thAB", 10000.0}, {"ms", 0.0}, {"wa", 300.0},
                {"mc", 10.0}, {"ws", 30.0}});
    // The reference point is moved off centre in basicjet on purpose: without aerodynamic forces
    // the arms must produce no moment. In vectorjet a zero xEX removes the nozzle arm instead.
    if (!vectorjet)
        Apply(b(), {{"AeroRefX", 1.0}, {"AeroRefY", 0.5}, {"AeroRefZ", -0.5}});
    else
        b().Par("xEX") = 0.0;
    const double P = 0.2, Q = -0.1, R = 0.3;
    Apply(b(), {{"Velocity", 1.8}, {"Rho", 0.0023769}, {"P", P}, {"Q", Q}, {"R", R}, {"alpha", 0.1},
                {"beta", 0.05}, {"dElevator", 0.02}, {"dAileron", 0.01}, {"dRudder", 0.01}, {"Flap", 0.5},
                {"Fgx", 1.0}, {"Fgy", 2.0}, {"Fgz", 3.0}, {"Mgx", 0.1}, {"Mgy", 0.2}, {"Mgz", 0.3}});
    b().Init();
    // The roll equation uses the yaw acceleration of the step before, which is zero after Init.
    // The second pass of the loop is what checks that this value is carried over.
    double previousRdot = 0.0;
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        b().Step();
        const double mass = (10000.0 - 0.5 * step) * kSlugsPerPound;  // idle burn of 0.5 lb a step
        const double qdot = vectorjet ? (iw * (R * R - Q * Q) - (iz - ix) * R * Q) / iy + 0.2
                                      : (iw * (R * R - Q * Q) - (iz - ix) * R * P) / iy + 0.2;
        // pdot has to be worked out before rdot, because the yaw equation uses the roll
        // acceleration of the same step.
        const double pdot = (-(iy - iz) * Q * R + iw * (P * Q - previousRdot)) / ix + 0.1;
        const double rdot = vectorjet ? (-(ix - iy) * P * Q + iw * (pdot + Q * R)) / iz + 0.3
                                      : (iw * (Q * R + pdot) - (ix - iy) * P * Q) / iz + 0.3;
        EXPECT_NEAR(b().Out("Qdot"), qdot, 1e-12);
        EXPECT_NEAR(b().Out("Pdot"), pdot, 1e-12);
        EXPECT_NEAR(b().Out("Rdot"), rdot, 1e-12);
        EXPECT_NEAR(b().Out("vdot"), 2.0, 1e-12);
        EXPECT_NEAR(b().Out("wdot"), 3.0, 1e-12);
        // Idle thrust over the current mass plus Fgx. The Fg inputs are added as accelerations and
        // are not divided by the mass.
        EXPECT_NEAR(b().Out("udot"), 500.0 / mass + 1.0, 1e-9);
        previousRdot = rdot;
    }
}

// --- a parameter table without mass or inertia ------------------------------------------------

TEST_P(JetModel, ZeroMassOrInertiaGivesFiniteOutputsAndOneReportPerRun)
{
    // Each quotient by a zero divisor reads zero, so what is left is the added term.
    struct Case {
        const char* name;
        Settings settings;
        Settings expected;  // outputs after the last step
    } cases[] = {
        {"all zero", {}, {{"udot", 0.0}, {"vdot", 0.0}, {"wdot", 0.0}, {"Pdot", 0.0}, {"Qdot", 0.0}, {"Rdot", 0.0}}},
        {"no mass", {{"ix", 1.0}, {"iy", 1.0}, {"iz", 1.0}, {"Fgx", 0.5}, {"Fgz", -0.25}},
         {{"udot", 0.5}, {"vdot", 0.0}, {"wdot", -0.25}}},
        {"no iy", {{"fu", 100.0}, {"we", 1000.0}, {"ix", 1.0}, {"iz", 1.0}, {"Mgy", 0.125}}, {{"Qdot", 0.125}}},
        {"weight burnt to nothing", {{"fu", 1.0}, {"ffIDL", 7200.0}, {"ffMIL", 7200.0}, {"ix", 1.0}, {"iy", 1.0},
                                     {"iz", 1.0}},
         {{"udot", 0.0}, {"wdot", 0.0}, {"fuel", 0.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first leaves every mass or inertia that a case does not name at zero, and that
        // is the divisor under test.
        std::fill(b().parameters.begin(), b().parameters.end(), 0.0);
        std::fill(b().inputs.begin(), b().inputs.end(), 0.0);
        // Lift, pitching moment, roll damping and thrust are nonzero, so a plain division by zero
        // would give infinity and fail the finite check.
        Apply(b(), {{"Velocity", 300.0}, {"Rho", 0.002}, {"wa", 300.0}, {"mc", 10.0}, {"ws", 30.0}, {"LB", 0.3},
                    {"PB", 0.1}, {"Rd", -0.3}, {"P", 0.1}, {"Q", 0.1}, {"R", 0.1}, {"thIDL", 500.0},
                    {"thMIL", 9000.0}, {"dThrottle", 1.0}});
        Apply(b(), c.settings);
        // The second run shows that Init allows a new report, while the five steps within a run
        // must share a single one.
        for (int run = 0; run < 2; ++run) {
            // Capturing starts before Init so that the report is counted whether Init or a Step
            // writes it.
            testing::internal::CaptureStderr();
            b().Init();
            for (int i = 0; i < 5; ++i) {
                b().Step();
                for (size_t k = 0; k < b().outputs.size(); ++k)
                    ASSERT_TRUE(std::isfinite(b().outputs[k])) << SplitNames(b().Descriptor().pOutputs)[k];
            }
            const std::string err = testing::internal::GetCapturedStderr();
            // One newline means one report line, and it has to name the library it came from.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find(GetParam()), std::string::npos) << err;
            for (const auto& [name, value] : c.expected)
                EXPECT_EQ(b().Out(name), value) << name;
        }
    }
}

TEST_P(JetModel, StandingStillGivesFiniteOutputs)
{
    // Speed is a divisor in the damping terms, and a negative zero would flip the sign of an
    // infinity, so both zeros are tried. The rates and damping coefficients are nonzero to bring
    // those terms into play.
    for (double velocity : {0.0, -0.0}) {
        SCOPED_TRACE(velocity);
        Apply(b(), kEngineBench);
        Apply(b(), {{"Velocity", velocity}, {"Pd", -5.0}, {"Rd", -0.3}, {"Yd", -0.2}, {"mc", 10.0}, {"ws", 30.0},
                    {"P", 0.1}, {"Q", 0.1}, {"R", 0.1}});
        b().Init();
        b().Step();
        for (size_t k = 0; k < b().outputs.size(); ++k)
            EXPECT_TRUE(std::isfinite(b().outputs[k])) << SplitNames(b().Descriptor().pOutputs)[k];
    }
}

// Runs every TEST_P above once per library. The library name becomes the test suffix, so it may
// contain nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Jets, JetModel, ::testing::Values("vectorjet", "basicjet"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
