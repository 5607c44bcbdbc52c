// statespace: the state-space aircraft flown on matrices from "matrix.txt" in the current directory.
#include "support/PluginBlockHarness.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

using plugintest::PluginBlock;
using plugintest::ScopedTempCwd;

namespace {

// Init reads "matrix.txt" from the current directory, so a test sets up its ScopedTempCwd and
// writes the file before it calls Init on the block made here.
PluginBlock Aircraft()
{
    return PluginBlock("statespace", "State Space Aircraft");
}

// Returns all that Init printed on stderr. The capture ends before any Step, so messages from
// stepping are not in the result, and a caller must not have a capture of its own open, as gtest
// allows one at a time.
std::string InitCapturingStderr(PluginBlock& block)
{
    testing::internal::CaptureStderr();
    block.Init();
    return testing::internal::GetCapturedStderr();
}

// Forward speed after one step when only the longitudinal B row 0 is (b0, b1) and U0 = 673.
float ForwardSpeedAfterOneStep(float b0, float b1, double elevator, double throttle)
{
    // The subtraction is done in double and only its result is narrowed to float. The tests
    // compare with EXPECT_EQ, so narrowing the elevator first could change the last bit and fail
    // them. An elevator of 0.1 gives u0 = 0.25.
    const float u0 = static_cast<float>(0.35 - elevator), u1 = static_cast<float>(throttle);
    float xdot = 0.0f;
    xdot += b0 * u0;
    xdot += b1 * u1;
    // With the A matrix zero, the derivative is the B row alone, over one step of 0.02. For the
    // row (1, 2), elevator 0.1 and throttle 0.5 it is 0.25 + 1.0 = 1.25, so the speed becomes
    // 673.025.
    return 673.0f + 0.02f * xdot;
}

}  // namespace

// With no file the matrices act as zeros: the stick and throttle reach the surface outputs but
// change neither speed nor angles, and the craft moves 673 x 0.02 = 13.46 a step.
TEST(StateSpace, WithoutMatrixFileFliesStraightAtU0)
{
    ScopedTempCwd dir;
    PluginBlock block = Aircraft();
    const std::string log = InitCapturingStderr(block);
    EXPECT_NE(log.find("matrix.txt"), std::string::npos);
    block.In("dElevator") = 0.1;
    block.In("dAileron") = 0.2;
    block.In("dRudder") = 0.3;
    block.In("dThrottle") = 0.4;
    block.Step();
    // This is the float nearest to 13.46 written out as a double, so the check also fixes the
    // position as single precision.
    EXPECT_EQ(block.Out("xpos"), 13.460000038146973);
    EXPECT_EQ(block.Out("zpos"), 0.0);
    EXPECT_EQ(block.Out("Velocity"), 673.0);
    EXPECT_EQ(block.Out("xrot"), 0.0);
    EXPECT_EQ(block.Out("yrot"), 0.0);
    EXPECT_EQ(block.Out("ypos"), 0.0);
    EXPECT_EQ(block.Out("zrot"), 0.0);
    // The surface outputs are the inputs in full double precision; a pass through float would turn
    // 0.3 into 0.30000001. Elevator and aileron leave with opposite signs on the _p and _s
    // outputs, while rudder and throttle keep theirs.
    EXPECT_EQ(block.Out("rud"), 0.3);
    EXPECT_EQ(block.Out("dele_p"), -0.1);
    EXPECT_EQ(block.Out("dail_p"), -0.2);
    EXPECT_EQ(block.Out("dele_s"), 0.1);
    EXPECT_EQ(block.Out("dail_s"), 0.2);
    EXPECT_EQ(block.Out("dthrottle"), 0.4);
    block.Step();
    EXPECT_EQ(block.Out("xpos"), static_cast<double>(13.46f + 13.46f));
}

// File syntax, observed through the forward speed after one step (dElevator 0.1, dThrottle 0.5).
TEST(StateSpace, MatrixFileSyntax)
{
    struct Case {
        const char* name;
        const char* text;
        float speed;
    };
    // What a case does not name stays at its default: U0 673 and zero matrices. In "comments" the
    // 5 5 after the header on its own line is not data, or 1 2 would land in the second row and
    // the speed would differ. In "fifth row ignored" a row that wrapped round to the first would
    // add 673 to the derivative.
    const Case cases[] = {
        {"U0", "U0:\n500\n", 500.0f},
        {"last U0 wins", "U0:\n500\n600\n", 600.0f},
        {"LONG_B row", "LONG_B:\n1 2\n", ForwardSpeedAfterOneStep(1, 2, 0.1, 0.5)},
        {"extra numbers ignored", "LONG_B:\n1 2 3 4\n", ForwardSpeedAfterOneStep(1, 2, 0.1, 0.5)},
        {"short row keeps the rest", "LONG_B:\n1\n", ForwardSpeedAfterOneStep(1, 0, 0.1, 0.5)},
        {"fifth row ignored", "LONG_A:\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n1 1 1 1\n", 673.0f},
        {"comments", "   \n# 1 1 1 1\n\n\t\r\nLONG_B: 5 5\n1 2\n", ForwardSpeedAfterOneStep(1, 2, 0.1, 0.5)},
        {"header resets the row", "LONG_B:\n7 7\nLONG_B:\n1 2\n", ForwardSpeedAfterOneStep(1, 2, 0.1, 0.5)},
        {"data before any header", "1 1 1 1\nU0:\n500\n", 500.0f},
        {"unknown line ignored", "LONG_B:\nrow 9 9\n1 2\n", ForwardSpeedAfterOneStep(1, 2, 0.1, 0.5)},
        // "long_b:" is no header, so the data line under it still belongs to U0.
        {"lower-case header is no header", "U0:\n500\nlong_b:\n1 2\n", 1.0f},
        {"CRLF", "U0:\r\n500\r\nLONG_B:\r\n1 2\r\n", 500.0f + 0.02f * (1.0f * 0.25f + 2.0f * 0.5f)},
    };
    for (const Case& c : cases) {
        ScopedTempCwd dir;
        dir.Write("matrix.txt", c.text);
        PluginBlock block = Aircraft();
        // The capture only keeps warnings about incomplete files out of the test's output; its
        // text is not checked here.
        testing::internal::CaptureStderr();
        block.Init();
        testing::internal::GetCapturedStderr();
        block.In("dElevator") = 0.1;
        block.In("dThrottle") = 0.5;
        block.Step();
        EXPECT_EQ(block.Out("Velocity"), static_cast<double>(c.speed)) << c.name;
    }
}

TEST(StateSpace, PitchControlColumnFeedsThePitchAngle)
{
    ScopedTempCwd dir;
    // Only the fourth row's first column is set, so the elevator term is the whole rate of the
    // pitch angle and no other state changes.
    dir.Write("matrix.txt", "LONG_B:\n0 0\n0 0\n0 0\n1 0\n");
    PluginBlock block = Aircraft();
    block.Init();
    float pitch = 0.0f;
    // The values include 0.35, where the input is zero and the angle must hold. The pitch runs
    // about 0.005, 0.005, 0.016, 0.023.
    for (double elevator : {0.1, 0.35, -0.2, 0.0}) {
        block.In("dElevator") = elevator;
        block.Step();
        float rate = 0.0f;
        rate += 1.0f * static_cast<float>(0.35 - elevator);
        pitch += 0.02f * rate;
        EXPECT_EQ(block.Out("yrot"), static_cast<double>(pitch)) << elevator;
    }
}

// Each step is x + dt (A x + B u) in single precision, summed A row first then B row, every
// derivative formed before any state changes; the position follows the updated angles.
TEST(StateSpace, StepIsSinglePrecisionEulerOfTheLinearModel)
{
    // The fixed seed repeats the same matrices and stick movements from run to run, so a failing
    // step can be reproduced.
    std::mt19937 random(673);
    std::uniform_real_distribution<float> entry(-0.5f, 0.5f);
    float A[2][4][4], B[2][4][2];
    std::string text = "# random longitudinal and lateral models\n";
    const char* headers[2][2] = {{"LONG_A:", "LONG_B:"}, {"LAT_A:", "LAT_B:"}};
    char number[32];
    for (int s = 0; s < 2; ++s) {
        text += std::string(headers[s][0]) + "\n";
        for (auto& row : A[s]) {
            for (float& a : row) {
                a = entry(random);
                // Nine significant digits bring any float back unchanged from text. With fewer,
                // the block's matrices would differ from A and B in the last bits and the exact
                // comparisons below would fail.
                std::snprintf(number, sizeof number, "%.9g ", a);
                text += number;
            }
            text += "\n";
        }
        text += std::string(headers[s][1]) + "\n";
        for (auto& row : B[s]) {
            for (float& b : row) {
                b = entry(random);
                std::snprintf(number, sizeof number, "%.9g ", b);
                text += number;
            }
            text += "\n";
        }
    }
    // U0 is the starting forward speed, x[0][0] below. The altitude of 1000 does not show in zpos,
    // which is still expected to start from 0.
    text += "U0:\n300\nALT:\n1000\n";
    ScopedTempCwd dir;
    dir.Write("matrix.txt", text);
    PluginBlock block = Aircraft();
    EXPECT_EQ(InitCapturingStderr(block), "");

    float x[2][4] = {{300.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    double p1 = 0.0, p3 = 0.0;
    std::uniform_real_distribution<double> stick(-0.5, 0.5);
    for (int step = 0; step < 40; ++step) {
        const double dE = stick(random), dA = stick(random), dR = stick(random), dT = stick(random);
        block.In("dElevator") = dE;
        block.In("dAileron") = dA;
        block.In("dRudder") = dR;
        block.In("dThrottle") = dT;
        block.In("Alt") = 1e9;   // not used
        block.Step();
        const float u[2][2] = {{static_cast<float>(0.35 - dE), static_cast<float>(dT)},
                               {static_cast<float>(-dA), static_cast<float>(dR)}};
        for (int s = 0; s < 2; ++s) {
            // All four rates are stored first because each row reads the whole state; updating
            // x[s][0] at once would feed its new value into the second row.
            float xdot[4];
            for (int i = 0; i < 4; ++i) {
                float sum = 0.0f;
                for (int j = 0; j < 4; ++j)
                    sum = sum + A[s][i][j] * x[s][j];
                for (int k = 0; k < 2; ++k)
                    sum = sum + B[s][i][k] * u[s][k];
                xdot[i] = sum;
            }
            for (int i = 0; i < 4; ++i)
                x[s][i] = x[s][i] + 0.02f * xdot[i];
        }
        // ASSERT ends the test at the first step that differs, since an error in the state would
        // carry into each later step.
        ASSERT_EQ(block.Out("yrot"), static_cast<double>(x[0][3])) << "step " << step;
        ASSERT_EQ(block.Out("xrot"), static_cast<double>(x[1][3])) << "step " << step;
        // The squares are added in this order on purpose: float sums depend on their order, and
        // the speed is compared exactly.
        const float speed = std::sqrt(x[0][1] * x[0][1] + x[1][0] * x[1][0] + x[0][0] * x[0][0]);
        ASSERT_EQ(block.Out("Velocity"), static_cast<double>(speed)) << "step " << step;

        const double theta = x[0][3], phi = x[1][3];
        p1 += 0.02 * (std::cos(phi) * x[0][0] + std::sin(phi) * x[0][1]);
        p3 += 0.02 * (-std::sin(phi) * std::cos(theta) * x[0][0] + std::cos(phi) * std::cos(theta) * x[0][1]
                      + std::sin(theta) * x[1][0]);
        // The positions are summed here in double, so they only agree within a tolerance that
        // grows with the distance flown: 240 units allow 0.00241. zpos uses the same allowance,
        // because p3 can stay near zero while the rounding does not.
        EXPECT_NEAR(block.Out("xpos"), p1, 1e-5 * (std::fabs(p1) + 1.0)) << "step " << step;
        EXPECT_NEAR(block.Out("zpos"), -p3, 1e-5 * (std::fabs(p1) + 1.0)) << "step " << step;
    }
}

// Missing or damaged files are told once on stderr and the outputs stay finite; a line longer than
// the read buffer loses its tail instead of having it read as a line of its own.
TEST(StateSpace, DamagedFiles)
{
    // Read as a line of its own, the tail 7 7 7 7 would become the first row of LONG_A and raise
    // the speed by 0.02 x 7 x 673, about 94.
    const std::string hiddenTail = "LONG_A:\n#" + std::string(4500, ' ') + "7 7 7 7\n";
    // The last U0 number wins, so a tail read as its own line would make the speed 9 instead of
    // 500.
    const std::string longDataLine = "U0:\n500" + std::string(5000, ' ') + "9\n";
    struct Case {
        const char* name;
        bool write;
        std::string text;
        float speed;   // forward speed after one step with zero stick
    };
    // Numbers read before the damage are kept: "1" without a line end, or "1 abc", still sets the
    // first entry of LONG_B, and the zero stick gives 500 + 0.02 x 0.35 = 500.007. A U0 that is a
    // word, a NaN or beyond the float range (1e39) leaves 673.
    const Case cases[] = {
        {"missing", false, "", 673.0f},
        {"empty", true, "", 673.0f},
        {"only comments", true, "# nothing\n\n", 673.0f},
        {"truncated row", true, "U0:\n500\nLONG_B:\n1", 500.0f + 0.02f * 0.35f},
        {"truncated matrix", true, "U0:\n500\nLONG_B:\n1 0\n0 0\n", 500.0f + 0.02f * 0.35f},
        {"word in a row", true, "U0:\n500\nLONG_B:\n1 abc\n", 500.0f + 0.02f * 0.35f},
        {"word for a number", true, "U0:\nfast\n", 673.0f},
        {"nan", true, "U0:\nnan\n", 673.0f},
        {"float overflow", true, "U0:\n1e39\n", 673.0f},
        {"long comment hiding numbers", true, hiddenTail, 673.0f},
        {"long data line", true, longDataLine, 500.0f},
    };
    for (const Case& c : cases) {
        ScopedTempCwd dir;
        if (c.write)
            dir.Write("matrix.txt", c.text);
        PluginBlock block = Aircraft();
        const std::string log = InitCapturingStderr(block);
        int lines = 0;
        for (char ch : log)
            lines += ch == '\n';
        // One line per file, however many rows or matrices it lacks.
        EXPECT_EQ(lines, 1) << c.name << ": " << log;
        EXPECT_NE(log.find("matrix.txt"), std::string::npos) << c.name;
        block.Step();
        EXPECT_EQ(block.Out("Velocity"), static_cast<double>(c.speed)) << c.name;
        testing::internal::CaptureStderr();
        // Steps must stay silent, as a message from each would flood stderr during a run.
        for (int i = 0; i < 50; ++i)
            block.Step();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        for (double value : block.outputs)
            EXPECT_TRUE(std::isfinite(value)) << c.name;
    }
}

// A pipe where the matrix file belongs is told once and read as no file instead of blocking.
TEST(StateSpace, APipeIsNoMatrixFile)
{
    ScopedTempCwd dir;
    // The pipe has no writer, so a plain blocking open for reading would wait here forever and
    // hang the test.
    ASSERT_EQ(::mkfifo("matrix.txt", 0600), 0);
    PluginBlock block = Aircraft();
    const std::string log = InitCapturingStderr(block);
    EXPECT_NE(log.find("\"matrix.txt\" is not a regular file"), std::string::npos) << log;
    block.Step();
    EXPECT_EQ(block.Out("Velocity"), 673.0);
}
