// Flies each jet model from a hand-solved level trim. The test integrates the rigid body itself
// (gravity and the kinematic terms, as the program's environment block does) and feeds the
// flight state back through the model's inputs at the model's own rate.
#include "support/PluginBlockHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

using plugintest::PluginBlock;

constexpr double kSlugsPerPound = 0.031080997078386276;
constexpr double kGravity = 32.174;

// A mid-size jet; no fuel flow, so the weight, and with it the trim, stays put.
struct Airframe {
    double DB = 0.02, Da = 0.3, LB = 0.1, La = 4.0, Le = 0.4, PB = 0.05, Pa = -0.5, Pd = -10.0, Pe = -1.2;
    double Rb = -0.1, Rd = -0.4, Ri = 0.1, Rr = 0.01, Sb = -0.8, Sr = 0.2, Yb = 0.1, Yd = -0.2, Yr = -0.1;
    double ix = 10000.0, iy = 50000.0, iz = 60000.0, iw = 0.0;
    double we = 16000.0, thIDL = 500.0, thMIL = 10000.0, thAB = 16000.0;
    double mc = 10.0, wa = 300.0, ws = 30.0;
};

struct Trim {
    double velocityInput, speed, alpha, rho;
    double elevator, throttle, weight;
};

// Level flight at a chosen alpha and speed, with theta = alpha, solved in closed form:
// pitching moment zero gives the elevator, the normal force balancing gravity gives the weight
// that flies there, and the axial force balance gives the thrust and so the throttle.
Trim SolveLevelTrim(const Airframe& f, double velocityInput, double alpha, double rho)
{
    Trim t{};
    t.velocityInput = velocityInput;
    t.speed = velocityInput * 1.68;
    t.alpha = alpha;
    t.rho = rho;
    t.elevator = -(f.PB + f.Pa * alpha) / f.Pe;
    const double cl = f.LB + f.La * alpha + f.Le * t.elevator;
    const double cd = f.DB + f.Da * alpha;
    const double cx = cl * std::sin(alpha) - cd * std::cos(alpha);
    const double cz = cl * std::cos(alpha) + cd * std::sin(alpha);
    const double qs = 0.5 * rho * t.speed * t.speed * f.wa;
    // qS*CZ = m*g*cos(theta), m = W * slugs per pound
    t.weight = qs * cz / (kSlugsPerPound * kGravity * std::cos(alpha));
    const double thrust = t.weight * kSlugsPerPound * kGravity * std::sin(alpha) - qs * cx;
    t.throttle = (thrust - f.thIDL) / (2.0 * (f.thMIL - f.thIDL));  // idle-to-military half of the table
    return t;
}

void SetParameters(PluginBlock& b, const Airframe& f, const Trim& t)
{
    const std::pair<const char*, double> values[] = {
        {"DB", f.DB}, {"Da", f.Da}, {"LB", f.LB}, {"La", f.La}, {"Le", f.Le}, {"PB", f.PB}, {"Pa", f.Pa},
        {"Pd", f.Pd}, {"Pe", f.Pe}, {"Rb", f.Rb}, {"Rd", f.Rd}, {"Ri", f.Ri}, {"Rr", f.Rr}, {"Sb", f.Sb},
        {"Sr", f.Sr}, {"Yb", f.Yb}, {"Yd", f.Yd}, {"Yr", f.Yr}, {"ix", f.ix}, {"iy", f.iy}, {"iz", f.iz},
        {"iw", f.iw}, {"fu", t.weight - f.we}, {"we", f.we}, {"thIDL", f.thIDL}, {"thMIL", f.thMIL},
        {"thAB", f.thAB}, {"mc", f.mc}, {"wa", f.wa}, {"ws", f.ws},
    };
    for (const auto& [name, value] : values)
        b.Par(name) = value;
    if (b.parameters.size() > 40) {
        b.Par("stallStartDeg") = 25.0;
        b.Par("stallFullDeg") = 40.0;
        b.Par("stallKAlpha") = 1.0;
    } else {
        b.Par("xEX") = 15.0;
    }
}

// Body-axis rigid body with Euler angles; w positive down, altitude up.
struct Body {
    double u, v, w, p, q, r, phi, theta, psi, altitude;
};

// Largest departures from the trim seen after a given time.
struct Departures {
    double speed = 0, alpha = 0, theta = 0, altitude = 0, pitchRate = 0, lateral = 0;
};

// Flies the block from the body state for the given time: the block steps at its own rate with
// the state of that moment, its accelerations held while the body integrates at 200 Hz.
Departures Fly(PluginBlock& b, Body s, const Trim& trim, double seconds, double watchFrom)
{
    const double g = kGravity;
    const double period = 1.0 / b.Descriptor().nRate;
    const double h = 1.0 / 200.0;
    const int substeps = static_cast<int>(std::lround(period / h));
    const double altitude0 = s.altitude;
    Departures worst;
    for (int step = 0; step < static_cast<int>(std::lround(seconds / period)); ++step) {
        const double speed = std::sqrt(s.u * s.u + s.v * s.v + s.w * s.w);
        b.In("Velocity") = speed / 1.68;
        b.In("alpha") = std::atan2(s.w, s.u);
        b.In("beta") = std::asin(s.v / speed);
        b.In("P") = s.p;
        b.In("Q") = s.q;
        b.In("R") = s.r;
        b.Step();
        const double acc[6] = {b.Out("udot"), b.Out("vdot"), b.Out("wdot"),
                               b.Out("Pdot"), b.Out("Qdot"), b.Out("Rdot")};
        for (int k = 0; k < substeps; ++k) {
            const double sphi = std::sin(s.phi), cphi = std::cos(s.phi);
            const double sth = std::sin(s.theta), cth = std::cos(s.theta);
            const double du = acc[0] - g * sth + s.r * s.v - s.q * s.w;
            const double dv = acc[1] + g * sphi * cth + s.p * s.w - s.r * s.u;
            const double dw = acc[2] + g * cphi * cth + s.q * s.u - s.p * s.v;
            const double dphi = s.p + (s.q * sphi + s.r * cphi) * std::tan(s.theta);
            const double dtheta = s.q * cphi - s.r * sphi;
            const double dpsi = (s.q * sphi + s.r * cphi) / cth;
            const double climb = s.u * sth - s.v * sphi * cth - s.w * cphi * cth;
            s.u += du * h;
            s.v += dv * h;
            s.w += dw * h;
            s.p += acc[3] * h;
            s.q += acc[4] * h;
            s.r += acc[5] * h;
            s.phi += dphi * h;
            s.theta += dtheta * h;
            s.psi += dpsi * h;
            s.altitude += climb * h;
        }
        if ((step + 1) * period < watchFrom)
            continue;
        const double speed1 = std::sqrt(s.u * s.u + s.v * s.v + s.w * s.w);
        worst.speed = std::max(worst.speed, std::fabs(speed1 - trim.speed));
        worst.alpha = std::max(worst.alpha, std::fabs(std::atan2(s.w, s.u) - trim.alpha));
        worst.theta = std::max(worst.theta, std::fabs(s.theta - trim.alpha));
        worst.altitude = std::max(worst.altitude, std::fabs(s.altitude - altitude0));
        worst.pitchRate = std::max(worst.pitchRate, std::fabs(s.q));
        worst.lateral = std::max({worst.lateral, std::fabs(s.v), std::fabs(s.p), std::fabs(s.r), std::fabs(s.phi),
                                  std::fabs(s.psi)});
    }
    return worst;
}

class JetTrimFlight : public ::testing::TestWithParam<const char*> {
protected:
    // Loads the block, trims it and steps it frozen at the trim until the engine has spooled up.
    void SetUp() override
    {
        const std::string library = GetParam();
        block = std::make_unique<PluginBlock>(
            library, library == "vectorjet" ? "Thrust Vectoring Morvex" : "Zephro Aircraft");
        PluginBlock& b = *block;
        trim = SolveLevelTrim(frame, 500.0 / 1.68, 0.05, 0.0023769);
        ASSERT_GT(trim.throttle, 0.0);
        ASSERT_LT(trim.throttle, 0.5);
        ASSERT_GT(trim.weight, frame.we);
        SetParameters(b, frame, trim);
        b.In("Velocity") = trim.velocityInput;
        b.In("Rho") = trim.rho;
        b.In("alpha") = trim.alpha;
        b.In("dElevator") = trim.elevator;
        b.In("dThrottle") = trim.throttle;
        b.Init();
        for (int i = 0; i < 30 * b.Descriptor().nRate; ++i)
            b.Step();
    }
    Body TrimBody(double alphaOffset) const
    {
        const double a = trim.alpha + alphaOffset;
        return Body{trim.speed * std::cos(a), 0, trim.speed * std::sin(a), 0, 0, 0, 0, trim.alpha, 0, 10000.0};
    }

    const Airframe frame;
    Trim trim{};
    std::unique_ptr<PluginBlock> block;
};

TEST_P(JetTrimFlight, LevelTrimHoldsForTenSeconds)
{
    PluginBlock& b = *block;
    // The settled engine balances the trim: only gravity is left to cancel.
    EXPECT_NEAR(b.Out("eng"), 2.0 * trim.throttle, 1e-9);
    EXPECT_NEAR(b.Out("udot") - kGravity * std::sin(trim.alpha), 0.0, 1e-9);
    EXPECT_NEAR(b.Out("wdot") + kGravity * std::cos(trim.alpha), 0.0, 1e-9);
    EXPECT_NEAR(b.Out("Qdot"), 0.0, 1e-12);

    const Departures worst = Fly(b, TrimBody(0.0), trim, 10.0, 0.0);
    // A tenth of a knot, a twentieth of a degree, a foot; nothing lateral at all.
    EXPECT_LT(worst.speed, 0.17);
    EXPECT_LT(worst.alpha, 0.001);
    EXPECT_LT(worst.theta, 0.001);
    EXPECT_LT(worst.pitchRate, 0.001);
    EXPECT_LT(worst.altitude, 1.0);
    EXPECT_LT(worst.lateral, 1e-9);
}

// Started 0.02 rad off the trim alpha, the short-period motion dies out: the craft neither
// diverges nor keeps pitching, which a sign error in the pitch or lift terms would cause.
TEST_P(JetTrimFlight, AlphaDisturbanceIsDamped)
{
    const Departures late = Fly(*block, TrimBody(0.02), trim, 10.0, 5.0);
    EXPECT_LT(late.alpha, 0.002);
    EXPECT_LT(late.pitchRate, 0.002);
    EXPECT_LT(late.speed, 10.0);
    EXPECT_LT(late.lateral, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Jets, JetTrimFlight, ::testing::Values("vectorjet", "basicjet"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
