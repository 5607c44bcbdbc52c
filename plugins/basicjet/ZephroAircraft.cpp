// General jet aircraft: stability-derivative aerodynamics with a stall model, trim offsets,
// separate aerodynamic reference and centre-of-gravity points, and left and right surface
// deflections for display. Runs at 50 Hz.
#include "StabilityJet.h"
#include "ZivaZizevUziz.h"

#include <algorithm>
#include <cmath>

namespace {

// These values index the in array, so their order must match the input names in the block
// descriptor below: Rho is 6 and Velocity 7 in both.
enum Input {
    dElevator, dAileron, dRudder, dThrottle, Flap, Gear, Rho, Velocity,
    P, Q, R, alpha, beta, Fgx, Fgy, Fgz, Mgx, Mgy, Mgz
};
// The first six must stay together and in this order, because loops copy jet.acc[0] to jet.acc[5]
// straight into them.
enum Output {
    udot, vdot, wdot, Pdot, Qdot, Rdot, eng, fuel,
    rud, dele_p, dail_p, dflap_p, dele_s, dail_s, dflap_s
};
// Numbering goes on where the shared jet parameters end and must follow the descriptor's names
// from stallStartDeg to AeroRefZ.
enum Parameter {
    kStallStartDeg = kJetParameterCount, kStallFullDeg, kStallKAlpha,
    kTrimPitch, kTrimRoll, kTrimYaw,
    kCgX, kCgY, kCgZ, kAeroRefX, kAeroRefY, kAeroRefZ
};

// This is one step at the descriptor's 50 Hz; change both together, or the engine and fuel run at
// the wrong speed.
constexpr double kDt = 0.02;
// In radians, about 45 degrees here and 60 degrees for the ailerons.
constexpr double kRudderLimit = 0.7853975;
constexpr double kAileronLimit = 1.0471966666666666;

// One state serves the whole library: Init resets it, and each step builds on the fuel, engine and
// accelerations left by the last.
JetState g_state;

// Lift effectiveness against alpha: falls linearly between the stall angles.
double LiftFactor(double a, const double* par)
{
    // Within 0.45 rad, about 25.8 degrees, lift is full whatever the stall parameters say. With a
    // stall from 20 to 30 degrees the factor therefore drops from 1 to about 0.42 on crossing this
    // limit.
    if (a >= -0.45 && a <= 0.45)
        return 1.0;
    a = std::fabs(a);
    double base = 1.0;
    // Past 90 degrees the angle is mirrored and lift halved: 150 degrees is treated as 30, with a
    // factor of at most 0.5.
    if (a > 1.570796327) {
        a = 3.141592654 - a;
        base = 0.5;
    }
    const double stallStart = par[kStallStartDeg] * 0.017453292;
    const double stallFull = par[kStallFullDeg] * 0.017453292;
    if (a <= stallStart)
        return base;
    // Here a lies strictly between the two angles, so the divisor is positive. For a stall from 30
    // to 40 degrees, 35 degrees gives 0.5.
    if (a < stallFull)
        return base * (1.0 - (a - stallStart) / (stallFull - stallStart));
    return 0.0;
}

}  // namespace

int ZephroAircraftInit(double* in, double* out, double* par)
{
    (void)in;
    JetInitState(g_state, par);
    for (int i = udot; i <= Rdot; ++i)
        out[i] = 0.0;
    out[eng] = 0.0;
    out[fuel] = g_state.fuel;
    for (int i = rud; i <= dflap_s; ++i)
        out[i] = 0.0;
    return 1;
}

int ZephroAircraftStep(double* in, double* out, double* par)
{
    JetState& jet = g_state;
    jet.p = in[P];
    jet.q = in[Q];
    jet.r = in[R];
    const double p = jet.p, q = jet.q, r = jet.r;
    const double v = in[Velocity] * 1.68;
    const double v2 = v * v;
    const double inverseV = v == 0.0 ? 0.0 : 1.0 / v;
    const double a = in[alpha];
    const double b = in[beta];
    const double sinA = std::sin(a);
    const double cosA = std::cos(a);
    // Mass is taken before this step's fuel is burnt.
    const double mass = jet.weight * kJetSlugsPerPound;

    const double k1 = LiftFactor(a, par);
    const double k2 = JetControlFactor(a);

    const double de = in[dElevator] + par[kTrimPitch];
    const double da = in[dAileron] + par[kTrimRoll];
    const double dr = in[dRudder] + par[kTrimYaw];
    const double flap = in[Flap];
    const double gear = in[Gear];

    const JetThrust engine = JetEngineStep(jet, in[dThrottle], k2, par, kDt);
    const double tx = engine.thrust, ty = 0.0, tz = 0.0;
    JetBurnFuel(jet, engine.burn);

    const double cd = par[kDB] + par[kDa] * a + par[kDf] * flap + par[kDg] * gear;
    const double cl = k1 * (par[kLB] + par[kLa] * a + par[kLf] * flap) + k2 * par[kLe] * de;
    // Lift and drag are turned from the airflow to the body axes: at zero alpha cx is -cd and cz
    // is cl. The force z later changes sign because body z points down.
    const double cx = cl * sinA - cd * cosA;
    const double cz = cl * cosA + cd * sinA;
    const double cy = par[kSb] * b + par[kSr] * dr;
    // The cap keeps h at 5 or less when v is tiny, and at v = 0 it is 0.
    const double h = 0.5 * std::min(inverseV, 10.0);
    // As lift is lost, stallKAlpha strengthens the alpha term: k1 = 0.5 with a value of 2 doubles
    // it.
    const double cm = k1 * par[kPB] + par[kPa] * a * (1.0 + (1.0 - k1) * par[kStallKAlpha]) +
                      k2 * (par[kPe] * de + par[kPf] * flap + par[kPg] * gear) + par[kPd] * par[kMc] * q * h;
    const double cRoll = par[kRb] * b + k2 * (par[kRi] * da + par[kRr] * dr) + par[kRd] * par[kWs] * p * h;
    const double cYaw = par[kYb] * b + k2 * par[kYr] * dr + k1 * par[kYd] * par[kWs] * r * h;
    const double qs = v2 < 10.0 ? 0.0 : 0.5 * in[Rho] * v2 * par[kWa];

    const double x = qs * cx;
    const double y = qs * cy;
    const double z = -qs * cz;
    const double ix = par[kIx], iy = par[kIy], iz = par[kIz], iw = par[kIw];
    // The arm from the centre of gravity to the aerodynamic reference point lets x, y and z add
    // moments below.
    const double dX = par[kAeroRefX] - par[kCgX];
    const double dY = par[kAeroRefY] - par[kCgY];
    const double dZ = par[kAeroRefZ] - par[kCgZ];
    JetCheckDivisors(jet, "basicjet", mass, ix, iy, iz);
    // The Fg and Mg inputs are added after the division, so they are accelerations and not forces
    // or moments.
    jet.acc[0] = SafeQuotient(x + tx, mass) + in[Fgx];
    jet.acc[1] = SafeQuotient(y + ty, mass) + in[Fgy];
    jet.acc[2] = SafeQuotient(z + tz, mass) + in[Fgz];

    // Pdot and Rdot depend on each other through iw. Pdot uses the last step's Rdot, saved here,
    // and Rdot then uses the new Pdot, so the order of these statements matters.
    const double previousRdot = jet.acc[5];
    jet.acc[4] =
        SafeQuotient(iw * (r * r - q * q) - (iz - ix) * r * p + dX * z + qs * par[kMc] * cm - dZ * x, iy) + in[Mgy];
    jet.acc[3] =
        SafeQuotient(-(iy - iz) * q * r + iw * (p * q - previousRdot) + dY * z + dZ * y + qs * par[kWs] * cRoll, ix) +
        in[Mgx];
    jet.acc[5] =
        SafeQuotient(iw * (q * r + jet.acc[3]) - (ix - iy) * p * q + dY * x + qs * par[kWs] * cYaw - dX * y, iz) +
        in[Mgz];

    for (int i = udot; i <= Rdot; ++i)
        out[i] = jet.acc[i];
    out[eng] = JetEngineOutput(jet, par);
    out[fuel] = jet.fuel;
    out[rud] = -JetClamp(dr, -kRudderLimit, kRudderLimit);
    // Elevator moves the two sides in opposite signs and aileron moves them in the same sign: de =
    // 0.4 and da = 0.5 give -0.15 here and 0.25 for dele_s.
    out[dele_p] = -JetClamp(0.5 * (de - 0.2 * da), -kRudderLimit, kRudderLimit);
    out[dele_s] = -JetClamp(0.5 * (-de - 0.2 * da), -kRudderLimit, kRudderLimit);
    // Flap is shown on the ailerons, which is why both dflap outputs stay 0: da = 0.1 with flap
    // 0.3 gives -0.4 and -0.2.
    out[dail_p] = JetClamp(-da - in[Flap], -kAileronLimit, kAileronLimit);
    out[dail_s] = JetClamp(da - in[Flap], -kAileronLimit, kAileronLimit);
    out[dflap_p] = 0.0;
    out[dflap_s] = 0.0;
    return 1;
}

namespace {
const CBlockDescriptor kZephroAircraftBlock = {
    1,
    "Zephro Aircraft",
    "dElevator dAileron dRudder dThrottle Flap Gear \t Rho Velocity P Q R alpha beta Fgx Fgy Fgz Mgx Mgy Mgz",
    "udot vdot wdot Pdot Qdot Rdot \t eng fuel rud dele_p dail_p dflap_p dele_s dail_s dflap_s",
    "DB Da Df Dg LB La Le Lf PB Pa Pd Pe Pf Pg Rb Rd Ri Rr Sb Sr Yb Yd Yr \t ix iy iz iw ms fu ffIDL ffMIL ffAB we "
    "thIDL thMIL thAB \t mc wa ws \t stallStartDeg stallFullDeg stallKAlpha trimPitch trimRoll trimYaw \t CGX CGY "
    "CGZ AeroRefX AeroRefY AeroRefZ \t ",
    50,
    ZephroAircraftInit,
    ZephroAircraftStep,
};
}  // namespace

// Without extern "C" these constants would have internal linkage and could not be found by name
// from outside the library.
extern "C" TOVREK_PLUGIN_EXPORT const int nBlocks = 1;
extern "C" TOVREK_PLUGIN_EXPORT const CBlockDescriptor* const pCBlockx[1] = {&kZephroAircraftBlock};
